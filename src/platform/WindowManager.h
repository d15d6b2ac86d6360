#pragma once

#include <QtGlobal>

// What the window manager and the compositor do for our own windows.
class WindowManager {
public:
    virtual ~WindowManager() = default;

    // Whether a compositor blends translucent windows; without one, panels draw opaque.
    virtual bool compositorRunning() = 0;
    // Keeps one of our windows (by its window id) on every desktop.
    virtual void showOnAllDesktops(quint32 windowNumber) = 0;
    // Asks the window manager to activate one of our mapped windows for the user's input at
    // `userTime` (server time; 0: the latest time we know). False when no window manager takes
    // such requests; the caller then focuses the window itself.
    virtual bool activateWindow(quint32 windowNumber, quint32 userTime) = 0;
    // Keeps one of our windows above normal windows, or lets it back to the normal level, through
    // the window manager's state (changing window flags would re-create the native window).
    virtual void setKeepAbove(quint32 windowNumber, bool above) = 0;
};
