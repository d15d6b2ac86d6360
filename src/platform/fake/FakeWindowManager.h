#pragma once

#include "platform/WindowManager.h"

#include <QList>

// A window manager whose compositor the test turns on; records the windows put on every desktop.
class FakeWindowManager : public WindowManager {
public:
    bool compositorRunning() override { return compositor_; }
    void showOnAllDesktops(quint32 windowNumber) override { allDesktopWindows_.append(windowNumber); }

    void setCompositorRunning(bool running) { compositor_ = running; }
    QList<quint32> allDesktopWindows() const { return allDesktopWindows_; }

private:
    bool compositor_ = false;
    QList<quint32> allDesktopWindows_;
};
