#pragma once

#include "platform/WindowManager.h"

#include <QList>

// A window manager whose compositor the test turns on; records the windows put on every desktop.
class FakeWindowManager : public WindowManager {
public:
    bool compositorRunning() override { return m_compositor; }
    void showOnAllDesktops(quint32 windowNumber) override { m_allDesktopWindows.append(windowNumber); }

    void setCompositorRunning(bool running) { m_compositor = running; }
    QList<quint32> allDesktopWindows() const { return m_allDesktopWindows; }

private:
    bool m_compositor = false;
    QList<quint32> m_allDesktopWindows;
};
