#pragma once

#include <QList>
#include <QRect>
#include <QRectF>
#include <optional>

// Screen geometry in the coordinates the toolbar places itself in: origin at the bottom left of
// the main screen, y upwards.
namespace ToolbarScreens {
QRectF cocoaFromGlobal(const QRect& global);
QPointF cocoaPointFromGlobal(const QPointF& global);
QPointF globalPointFromCocoa(const QPointF& cocoa);
QPointF globalOriginFromCocoa(const QPointF& cocoaOrigin, double height);
// Visible frames of the screens, the main screen first, from the platform layer.
QList<QRectF> visibleFrames();
std::optional<QRectF> mainVisibleFrame();
// The visible frame of the screen holding a widget's window, else of the main screen.
QRectF visibleFrameForWidget(const QWidget* widget);
}  // namespace ToolbarScreens
