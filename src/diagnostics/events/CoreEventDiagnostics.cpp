#include "diagnostics/events/CoreEventDiagnostics.h"

#include "core/DiagnosticLogBridge.h"
#include "diagnostics/DiagnosticFormat.h"
#include "diagnostics/LogManager.h"

using namespace DiagnosticFormat;

void CoreEventDiagnostics::appDiagnosticSink(const QString& code)
{
    LogManager::logDiagnostic([code] { return coreEventMessage(code); }, "CoreBridge", std::nullopt, true);
}

void CoreEventDiagnostics::installAppDiagnosticSink()
{
    QuivyxCore::DiagnosticLogBridge::registerSink(&CoreEventDiagnostics::appDiagnosticSink);
}

QString CoreEventDiagnostics::coreEventMessage(const QString& code)
{
    return QStringLiteral("CORE event=") + code;
}

QString CoreEventDiagnostics::fastPathArmedMessage(const SelectionTriggerShortcutFastPath& fastPath)
{
    return QStringLiteral("Selection trigger shortcut fast path armed timeoutMs=2000 settleDelayMs=25 shortcut=") +
           fastPath.shortcut.displayString() + QStringLiteral(" disabledGestureBypass=") +
           boolText(fastPath.allowsDisabledGestureStandardToolbarRoute) + QStringLiteral(" gesture=") +
           fastPath.gesture.description();
}

QString CoreEventDiagnostics::fastPathClearedMessage(const QString& reason)
{
    return QStringLiteral("Selection trigger shortcut fast path cleared. Reason: ") + reason;
}

QString CoreEventDiagnostics::fastPathConsumedMessage(const QString& route,
                                                      const SelectionTriggerShortcutFastPath& fastPath,
                                                      const SelectionGestureType& gesture)
{
    return QStringLiteral("Selection trigger shortcut fast path consumed route=") + route +
           QStringLiteral(" settleDelayMs=25 respectsToolbarDelay=true shortcut=") + fastPath.shortcut.displayString() +
           QStringLiteral(" disabledGestureBypass=") + boolText(fastPath.allowsDisabledGestureStandardToolbarRoute) +
           QStringLiteral(" gesture=") + gesture.description();
}

QString CoreEventDiagnostics::fastPathExpiredMessage(const QString& route,
                                                     const SelectionTriggerShortcutFastPath& fastPath, Instant now,
                                                     const SelectionGestureType& gesture)
{
    return QStringLiteral("Selection trigger shortcut fast path expired before route=") + route +
           QStringLiteral(" shortcut=") + fastPath.shortcut.displayString() + QStringLiteral(" ageMs=") +
           QString::number(milliseconds(toSeconds(now - fastPath.armedAt))) + QStringLiteral(" gesture=") + gesture.description() +
           QLatin1Char('.');
}

void CoreEventDiagnostics::fastPathArmed(const SelectionTriggerShortcutFastPath& fastPath)
{
    LogManager::logDiagnostic([=] { return fastPathArmedMessage(fastPath); }, "ShortcutTrace", std::nullopt, false);
}

void CoreEventDiagnostics::fastPathCleared(const QString& reason)
{
    LogManager::logDiagnostic([=] { return fastPathClearedMessage(reason); }, "ShortcutTrace", std::nullopt, false);
}

void CoreEventDiagnostics::fastPathConsumed(const QString& route, const SelectionTriggerShortcutFastPath& fastPath,
                                            const SelectionGestureType& gesture)
{
    LogManager::logDiagnostic([=] { return fastPathConsumedMessage(route, fastPath, gesture); }, "ShortcutTrace",
                              std::nullopt, false);
}

void CoreEventDiagnostics::fastPathExpired(const QString& route, const SelectionTriggerShortcutFastPath& fastPath,
                                           Instant now, const SelectionGestureType& gesture)
{
    LogManager::logDiagnostic([=] { return fastPathExpiredMessage(route, fastPath, now, gesture); }, "ShortcutTrace",
                              std::nullopt, false);
}
