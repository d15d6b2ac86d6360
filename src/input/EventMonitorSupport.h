#pragma once

#include <QString>

#include "diagnostics/LogManager.h"
#include "input/EventMonitor.h"

// Shared by the event monitor's source files.
namespace EventMonitorSupport {

inline constexpr quint64 keyboardFlagsMask = 0x1E0000;
inline constexpr quint16 capsLockKeyCode = 57;

template <typename F>
void logMonitor(F&& message)
{
    LogManager::logDiagnostic(std::forward<F>(message), "EventMonitor", std::nullopt, false);
}

inline QString hexKeyCode(quint16 keyCode)
{
    return QStringLiteral("0x") + QString::number(keyCode, 16).toUpper();
}

}  // namespace EventMonitorSupport

// While a handler runs, the frontmost application is asked of the workspace at most once.
struct EventMonitorEventScope {
    explicit EventMonitorEventScope(const EventMonitor& monitor) : m_monitor(monitor) { ++m_monitor.m_eventScopes; }
    ~EventMonitorEventScope()
    {
        if (--m_monitor.m_eventScopes == 0) m_monitor.m_frontmostDuringEvent.reset();
    }
    EventMonitorEventScope(const EventMonitorEventScope&) = delete;
    EventMonitorEventScope& operator=(const EventMonitorEventScope&) = delete;

private:
    const EventMonitor& m_monitor;
};
