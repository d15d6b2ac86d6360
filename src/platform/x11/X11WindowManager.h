#pragma once

#include "platform/WindowManager.h"

// EWMH on Qt's own X connection: the compositor is the owner of _NET_WM_CM_S0; a window on every
// desktop has _NET_WM_DESKTOP 0xFFFFFFFF and the sticky state. Does nothing off the xcb platform.
class X11WindowManager : public WindowManager {
public:
    bool compositorRunning() override;
    void showOnAllDesktops(quint32 windowNumber) override;
    // A _NET_ACTIVE_WINDOW request from an application (source 1) with the user's time, when the
    // window manager lists _NET_ACTIVE_WINDOW in _NET_SUPPORTED.
    bool activateWindow(quint32 windowNumber, quint32 userTime) override;
    // _NET_WM_STATE_ABOVE: in the property before the window is managed, by a request after.
    void setKeepAbove(quint32 windowNumber, bool above) override;
};
