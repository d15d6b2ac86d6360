#pragma once

#include "platform/Workspace.h"

#include <QList>
#include <QRect>
#include <QString>

#include <xcb/xcb.h>

#include <optional>

// What the window server and the workspace read from the X server: top-level windows in
// stacking order, their process, identity and frame. Any thread (xcb is thread safe).
namespace X11Desktop {

struct Window {
    xcb_window_t topLevel = XCB_NONE;  // the child of the root (the WM frame for managed windows)
    xcb_window_t client = XCB_NONE;    // the application's window (with WM_STATE), else topLevel
    bool overrideRedirect = false;
    bool managed = false;    // has WM_STATE
    bool normalType = true;  // a normal or dialog window (not dock, popup, utility...)
    QRect frame;             // X pixels, WM decorations included, client-side shadows excluded
    int decorationTop = 0;   // X pixels of the WM's decoration above the client (its title bar)
    int layer = 0;
    double alpha = 1.0;
    QString title;
    qint32 pid = -1;
    QString wmInstance;
    QString wmClass;
};

// Viewable windows of the current desktop, front to back, desktop-type windows excluded.
std::optional<QList<Window>> stackedWindows(xcb_connection_t* c);
std::optional<Window> describe(xcb_connection_t* c, xcb_window_t topLevel, bool requireViewable = true);
// The frame of a client window (decorations included) in X pixels.
std::optional<QRect> frameOf(xcb_connection_t* c, xcb_window_t client);
// _NET_ACTIVE_WINDOW of the root while the window manager lists it as managed, else (no active
// window) the window with the input focus, resolved to its client.
xcb_window_t activeClient(xcb_connection_t* c);
// _NET_WM_PID, else the X-Resource extension's answer for the window's client; -1 when unknown.
qint32 pidOf(xcb_connection_t* c, xcb_window_t window);
// The managed client windows of the window manager's list, bottom to top.
QList<xcb_window_t> clientList(xcb_connection_t* c);

struct Identity {
    QString identity;  // desktop-entry id, else WM_CLASS class
    QString name;
    QString desktopEntryPath;
    QString icon;
};
// Identity of a process, from its window when one is known (may be XCB_NONE).
std::optional<Identity> identify(xcb_connection_t* c, qint32 pid, xcb_window_t client);
QString executableOf(qint32 pid);

}  // namespace X11Desktop
