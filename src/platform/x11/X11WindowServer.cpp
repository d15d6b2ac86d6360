#include "platform/x11/X11WindowServer.h"

#include "platform/ApplicationAliases.h"
#include "platform/x11/X11Connection.h"
#include "platform/x11/X11Desktop.h"

#include <QGuiApplication>
#include <QScreen>

namespace {
WindowInfo toInfo(xcb_connection_t* c, const X11Desktop::Window& window)
{
    WindowInfo info;
    info.windowNumber = window.client;
    info.ownerPID = window.pid;
    info.title = window.title;
    info.bounds = X11Connection::quartzRectFromX(window.frame);
    info.frameTitleBarHeight = X11Connection::quartzRectFromX(QRect(0, 0, 1, window.decorationTop)).height();
    info.layer = window.layer;
    info.alpha = window.alpha;
    if (auto identity = X11Desktop::identify(c, window.pid, window.client)) {
        info.applicationIdentifier =
            ApplicationAliases::bundleIdentifierFor(identity->identity).value_or(identity->identity);
        info.ownerName = identity->name;
    }
    return info;
}
}  // namespace

std::optional<QList<WindowInfo>> X11WindowServer::onScreenWindows()
{
    xcb_connection_t* c = X11Connection::gui();
    auto windows = X11Desktop::stackedWindows(c);
    if (!windows) return std::nullopt;
    QList<WindowInfo> list;
    for (const auto& window : *windows) list.append(toInfo(c, window));
    return list;
}

std::optional<WindowInfo> X11WindowServer::windowAtPoint(const QPointF& displayPoint)
{
    xcb_connection_t* c = X11Connection::gui();
    auto windows = X11Desktop::stackedWindows(c);
    if (!windows) return std::nullopt;
    const QPointF x = X11Connection::xFromQuartz(displayPoint);
    for (const auto& window : *windows) {
        if (QRectF(window.frame).contains(x)) return toInfo(c, window);
    }
    return std::nullopt;
}

std::optional<QRectF> X11WindowServer::frontmostWindowFrame()
{
    xcb_connection_t* c = X11Connection::gui();
    xcb_window_t client = X11Desktop::activeClient(c);
    if (!client) return std::nullopt;
    auto frame = X11Desktop::frameOf(c, client);
    if (!frame) return std::nullopt;
    return X11Connection::quartzRectFromX(*frame);
}

QList<ScreenInfo> X11WindowServer::screens()
{
    QList<ScreenInfo> list;
    if (!qGuiApp) return list;
    QList<QScreen*> screens = QGuiApplication::screens();
    QScreen* primary = QGuiApplication::primaryScreen();
    if (primary) {
        screens.removeAll(primary);
        screens.prepend(primary);
    }
    const QRect primaryGeometry = primary ? primary->geometry() : QRect();
    for (QScreen* screen : screens) {
        ScreenInfo info;
        const QRect g = screen->geometry();
        const QRect a = screen->availableGeometry();
        info.name = screen->name();
        info.identifier =
            info.name.isEmpty()
                ? QStringLiteral("display-%1-%2-%3-%4").arg(g.x()).arg(g.y()).arg(g.width()).arg(g.height())
                : info.name;
        info.screenNumber = quint32(qHash(info.identifier) & 0x7fffffff) | 1u;
        // Qt gives device-independent geometry with the origin at the virtual desktop's top left.
        auto cocoa = [&](const QRect& r) {
            return QRectF(r.x() - primaryGeometry.x(),
                          primaryGeometry.y() + primaryGeometry.height() - (r.y() + r.height()), r.width(), r.height());
        };
        info.frame = cocoa(g);
        info.visibleFrame = cocoa(a);
        info.displayBounds = QRectF(g.x() - primaryGeometry.x(), g.y() - primaryGeometry.y(), g.width(), g.height());
        info.backingScaleFactor = screen->devicePixelRatio();
        list.append(info);
    }
    return list;
}
