#pragma once

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QtGlobal>

#include <optional>

// Window levels as the window list reports them.
namespace WindowLevel {
constexpr int normal = 0;
constexpr int floating = 3;     // kept-above and utility windows
constexpr int popUpMenu = 101;  // override-redirect windows, menus, popups
constexpr int screenSaver = 1000;
}  // namespace WindowLevel

// One on-screen window. Bounds are in display coordinates: origin at the top left of the main
// display, y downwards, grown by the window manager's frame.
struct WindowInfo {
    quint32 windowNumber = 0;       // the X window id
    qint32 ownerPID = -1;           // -1 when no process is known
    QString ownerName;              // the owning application's display name
    QString applicationIdentifier;  // the owning application's identity (see Workspace)
    QString title;
    QRectF bounds;
    int layer = WindowLevel::normal;
    double alpha = 1.0;
    bool isOnScreen = true;
    // The window manager's title bar above the client window, at the top of `bounds`; 0 where the
    // client draws its own title bar (client-side decorations, header bars) or has none.
    double frameTitleBarHeight = 0;
};

// One screen. `frame` and `visibleFrame` are in screen coordinates (origin at the bottom left
// of the main screen, y upwards); `displayBounds` is the same area in display coordinates.
struct ScreenInfo {
    quint32 screenNumber = 0;  // stable for the session
    QString identifier;        // output name ("HDMI-1"), or a name made from the geometry
    QString name;
    QRectF frame;
    QRectF visibleFrame;  // less panels and docks (the work area)
    QRectF displayBounds;
    double backingScaleFactor = 1.0;
};

class WindowServer {
public:
    virtual ~WindowServer() = default;

    // Viewable windows of the current desktop, front to back, desktop windows excluded; override-
    // redirect overlays included. Absent when the window list cannot be read.
    virtual std::optional<QList<WindowInfo>> onScreenWindows() = 0;
    // The frontmost window containing a display point.
    virtual std::optional<WindowInfo> windowAtPoint(const QPointF& displayPoint) = 0;
    // The focused window of the frontmost application, in display coordinates.
    virtual std::optional<QRectF> frontmostWindowFrame() = 0;
    // Screens; the first is the main screen (the one at the origin).
    virtual QList<ScreenInfo> screens() = 0;
};
