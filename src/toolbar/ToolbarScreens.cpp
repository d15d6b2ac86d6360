#include "toolbar/ToolbarScreens.h"

#include "platform/Platform.h"
#include "platform/WindowServer.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace ToolbarScreens {
namespace {
double primaryScreenHeight()
{
    const QScreen* primary = QGuiApplication::primaryScreen();
    return primary ? primary->geometry().height() : 0;
}
}  // namespace

QRectF cocoaFromGlobal(const QRect& g)
{
    return QRectF(g.x(), primaryScreenHeight() - g.y() - g.height(), g.width(), g.height());
}

QPointF cocoaPointFromGlobal(const QPointF& g)
{
    return {g.x(), primaryScreenHeight() - g.y()};
}

QPointF globalPointFromCocoa(const QPointF& c)
{
    return {c.x(), primaryScreenHeight() - c.y()};
}

QPointF globalOriginFromCocoa(const QPointF& o, double height)
{
    return {o.x(), primaryScreenHeight() - o.y() - height};
}

QList<QRectF> visibleFrames()
{
    QList<QRectF> frames;
    WindowServer* server = Platform::current().windowServer;
    if (server) {
        for (const ScreenInfo& s : server->screens()) frames.append(s.visibleFrame);
        return frames;
    }
    for (const QScreen* s : QGuiApplication::screens()) frames.append(cocoaFromGlobal(s->availableGeometry()));
    return frames;
}

std::optional<QRectF> mainVisibleFrame()
{
    const QList<QRectF> frames = visibleFrames();
    if (!frames.isEmpty()) return frames.first();
    return std::nullopt;
}

QRectF visibleFrameForWidget(const QWidget* widget)
{
    if (widget && widget->window() && widget->window()->screen())
        return cocoaFromGlobal(widget->window()->screen()->availableGeometry());
    if (const QScreen* primary = QGuiApplication::primaryScreen()) return cocoaFromGlobal(primary->availableGeometry());
    return mainVisibleFrame().value_or(QRectF());
}
}  // namespace ToolbarScreens
