#pragma once

#include "settings/ToolbarAppearanceTypes.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <array>
#include <optional>

// Where the toolbar, its close button and its tooltips go. Pure geometry in screen coordinates
// (origin at the bottom left of the main screen, y upwards), so every rule is checked without a
// display.
namespace ToolbarPlacement {

// The visible frame of the screen that shows the selection: the first whose visible frame holds
// the selection's centre, else the one overlapping it most (the earlier on a tie), else the main
// screen's, else the zero rectangle.
QRectF chooseScreenFrame(const QRectF& selection, const QList<QRectF>& visibleFrames,
                         const std::optional<QRectF>& mainVisibleFrame);

struct SizeLimits {
    double maxWidth = 0;
    double maxHeight = 0;
    bool operator==(const SizeLimits&) const = default;
};
// The screen less a 12-point margin each side, never below 240 wide or one item high.
SizeLimits sizeLimits(const QRectF& screenFrame, double itemHeight);

struct PanelSettings {
    ToolbarOrientation orientation = ToolbarOrientation::vertical;
    ToolbarPosition position = ToolbarPosition::aboveSelection;
    double offsetX = 0;
    double offsetY = 10;
};
// The settings as stored; any unknown text falls back to vertical and above.
PanelSettings readPanelSettings(const std::optional<ToolbarOrientation>& orientationOverride);

// The panel's origin. The avoidance frame (the text recognition window), when set, replaces the
// position settings and offsets.
QPointF panelOrigin(const QSizeF& panelSize, const QRectF& selection, const QRectF& screenFrame,
                    const PanelSettings& settings, const std::optional<QRectF>& avoidanceFrame);

// The close button's 20-point square beside the toolbar panel.
QPointF closeButtonOrigin(ToolbarOrientation orientation, const QRectF& panelFrame, const QRectF& selection,
                          const QRectF& screenFrame);

// Tooltip origin beside an item: away from the rect to avoid (the toolbar window, with the
// avoidance frame), inside the visible frame with a 4-point margin.
std::array<QPointF, 2> tooltipCandidates(const QRectF& anchor, const QRectF& avoid, bool horizontal,
                                         const QSizeF& size);
QPointF fitTooltipOrigin(const std::array<QPointF, 2>& candidates, const QRectF& avoid, bool horizontal,
                         const QSizeF& size, const QRectF& visible);
QPointF tooltipOrigin(const QRectF& anchor, const QRectF& avoid, bool horizontal, const QSizeF& size,
                      const QRectF& visible);

}  // namespace ToolbarPlacement
