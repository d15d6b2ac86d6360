#pragma once

#include "platform/WindowManager.h"

#include <QList>
#include <QSet>
#include <utility>

// A window manager whose compositor the test turns on; records the windows put on every desktop.
class FakeWindowManager : public WindowManager {
public:
    bool compositorRunning() override { return m_compositor; }
    void showOnAllDesktops(quint32 windowNumber) override { m_allDesktopWindows.append(windowNumber); }
    bool activateWindow(quint32 windowNumber, quint32 userTime) override
    {
        if (!m_takesActivationRequests) return false;
        m_activations.append({windowNumber, userTime});
        return true;
    }

    void setKeepAbove(quint32 windowNumber, bool above) override
    {
        m_keepAboveRequests.append({windowNumber, above});
        if (above)
            m_keptAbove.insert(windowNumber);
        else
            m_keptAbove.remove(windowNumber);
    }

    void setCompositorRunning(bool running) { m_compositor = running; }
    QList<quint32> allDesktopWindows() const { return m_allDesktopWindows; }
    // Without a window manager nothing takes activation requests.
    void setTakesActivationRequests(bool takes) { m_takesActivationRequests = takes; }
    // Window and user time of every activation request, in order.
    QList<std::pair<quint32, quint32>> activations() const { return m_activations; }

    bool isKeptAbove(quint32 windowNumber) const { return m_keptAbove.contains(windowNumber); }
    QList<std::pair<quint32, bool>> keepAboveRequests() const { return m_keepAboveRequests; }

private:
    bool m_compositor = false;
    QSet<quint32> m_keptAbove;
    QList<std::pair<quint32, bool>> m_keepAboveRequests;
    QList<quint32> m_allDesktopWindows;
    bool m_takesActivationRequests = true;
    QList<std::pair<quint32, quint32>> m_activations;
};
