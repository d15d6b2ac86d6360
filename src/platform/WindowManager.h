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
};
