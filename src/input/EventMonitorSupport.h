#pragma once

#include <QString>

#include "diagnostics/LogManager.h"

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
