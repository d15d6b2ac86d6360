#include "diagnostics/events/InputDiagnostics.h"

#include <algorithm>

#include "diagnostics/DiagnosticFormat.h"
#include "diagnostics/LogManager.h"
#include "diagnostics/events/GlobalShortcutDiagnostics.h"

using namespace DiagnosticFormat;

namespace {
template <typename F>
void logMonitor(F&& message)
{
    LogManager::logDiagnostic(std::forward<F>(message), "EventMonitor", std::nullopt, false);
}
template <typename F>
void logMonitorOwn(F&& message)
{
    LogManager::logDiagnostic(std::forward<F>(message), "EventMonitor", std::nullopt, true);
}
template <typename F>
void logHotkey(F&& message)
{
    LogManager::logDiagnostic(std::forward<F>(message), "CarbonHotkeyManager", std::nullopt, false);
}
QString rawFlags(quint64 flags)
{
    return QString::number(flags & 0xFFFF0000ULL);
}
}  // namespace

QString InputDiagnostics::describeKeyCodes(const QList<quint16>& keyCodes)
{
    return QLatin1Char('[') + keyCodeList(keyCodes) + QLatin1Char(']');
}

QString InputDiagnostics::describeModifierSnapshot(quint64 flags, const QList<quint16>& keyCodes)
{
    return QStringLiteral("{flags=") + eventModifierFlagNames(flags) + QStringLiteral(",keyCodes=") +
           describeKeyCodes(keyCodes) + QLatin1Char('}');
}

QString InputDiagnostics::describeShortcut(const std::optional<ShortcutRecord>& shortcut)
{
    if (!shortcut) return QStringLiteral("none");
    return shortcut->displayString() + QStringLiteral("{flags=") + eventModifierFlagNames(shortcut->modifierFlags) +
           QStringLiteral(",modifierKeyCodes=") +
           describeKeyCodes(shortcut->modifierKeyCodes.value_or(QList<quint16>())) + QStringLiteral(",keyCode=") +
           keyCode(shortcut->keyCode) + QStringLiteral(",tapCount=") + QString::number(shortcut->tapCount) +
           QLatin1Char('}');
}

QString InputDiagnostics::describeQuickTrigger(const QuickTriggerDescription& t)
{
    return t.identifier + QStringLiteral("{name=") + t.name + QStringLiteral(",timing=") +
           (t.timingAfter ? QStringLiteral("after") : QStringLiteral("before")) + QStringLiteral(",shortcut=") +
           describeShortcut(t.shortcut) + QStringLiteral(",gestures=") + t.gestures.join(QLatin1Char('+')) +
           QStringLiteral(",target=") + t.targetName + QLatin1Char('}');
}

double InputDiagnostics::compatibilityDelay(double setting)
{
    if (!(setting > 0)) return 0.08;
    return std::clamp(setting, 0.04, 0.2);
}

QString InputDiagnostics::mouseDownMessage(int clickCount, quint64 modifierFlags, bool hasPendingGesture)
{
    return QStringLiteral("INPUT mouseDown clickCount=") + QString::number(clickCount) +
           QStringLiteral(" modifierFlags=") + rawFlags(modifierFlags) + QStringLiteral(" hasPendingGesture=") +
           boolText(hasPendingGesture);
}

QString InputDiagnostics::visualOverlayMouseDownMessage(const QPointF& point,
                                                        const std::optional<QString>& overlayBundle,
                                                        const std::optional<QString>& overlayApp,
                                                        const std::optional<QString>& frontmostBundle)
{
    return QStringLiteral("VISUAL-OVERLAY mouseDown point=") + roundedPoint(point) + QStringLiteral(" overlayBundle=") +
           optionalText(overlayBundle) + QStringLiteral(" overlayApp=") + optionalText(overlayApp) +
           QStringLiteral(" fallbackFrontmost=") + optionalText(frontmostBundle) + QStringLiteral(" routedBundle=") +
           optionalText(overlayBundle ? overlayBundle : frontmostBundle);
}

QString InputDiagnostics::flagsChangedMessage(quint16 code, quint64 activeModifierFlags,
                                              const QList<quint16>& activeModifierKeyCodes)
{
    return QStringLiteral("flagsChanged keyCode=") + keyCode(code) + QStringLiteral(" flags=") +
           eventModifierFlagNames(activeModifierFlags) + QStringLiteral(" keyCodes=") +
           describeKeyCodes(activeModifierKeyCodes);
}

QString InputDiagnostics::inFlightWaitingMessage(const std::optional<ShortcutRecord>& shortcut,
                                                 const SelectionGestureType& gesture, double delaySeconds)
{
    return QStringLiteral("In-flight single-modifier selection trigger waiting for compatible combination. shortcut=") +
           describeShortcut(shortcut) + QStringLiteral(" gesture=") + gesture.logDescription() +
           QStringLiteral(" delayMs=") + QString::number(milliseconds(delaySeconds));
}

QString InputDiagnostics::keyDownMessage(quint16 code, quint64 modifierFlags, const QList<quint16>& activeKeyCodes)
{
    return QStringLiteral("keyDown keyCode=") + keyCode(code) + QStringLiteral(" current=") +
           describeModifierSnapshot(modifierFlags & ShortcutRecord::modifierOnlyMask, activeKeyCodes);
}

QString InputDiagnostics::hotkeyBypassedMessage(const std::optional<QString>& bundle,
                                                const QList<quint16>& heldKeyCodes)
{
    return QStringLiteral("Ignoring Carbon hotkey because the trigger bypass hold shortcut is active. bundle=") +
           optionalText(bundle) + QStringLiteral(" flags=") + modifierFlagNames(flagsForHeldKeys(heldKeyCodes)) +
           QStringLiteral(" keyCodes=[") + keyCodeList(heldKeyCodes) + QLatin1Char(']');
}

QString InputDiagnostics::hotkeyDispatchingMessage(const QString& identifier, quint32 id,
                                                   const std::optional<QString>& bundle,
                                                   const QList<quint16>& heldKeyCodes)
{
    return QStringLiteral("Dispatching Carbon hotkey handler. identifier=") + identifier + QStringLiteral(" id=") +
           QString::number(id) + QStringLiteral(" bundle=") + optionalText(bundle) + QStringLiteral(" flags=") +
           modifierFlagNames(flagsForHeldKeys(heldKeyCodes)) + QStringLiteral(" keyCodes=[") +
           keyCodeList(heldKeyCodes) + QLatin1Char(']');
}

QString InputDiagnostics::hotkeyWithoutHandlerMessage(quint32 id,
                                                      const QList<QPair<QString, quint32>>& registeredHotkeys)
{
    QStringList ids = registeredHotkeyIDList(registeredHotkeys);
    ids.sort();
    return QStringLiteral("Carbon hotkey event had no registered handler. id=") + QString::number(id) +
           QStringLiteral(" registeredIDs=") + ids.join(QLatin1Char(','));
}

void InputDiagnostics::mouseDown(int clickCount, quint64 modifierFlags, bool hasPendingGesture)
{
    logMonitor([=] { return mouseDownMessage(clickCount, modifierFlags, hasPendingGesture); });
}

void InputDiagnostics::mouseDownIgnoredByDelegateFilter()
{
    logMonitor([] { return QStringLiteral("INPUT mouseDown ignored by delegate filter."); });
}

void InputDiagnostics::visualOverlayMouseDown(const QPointF& point, const std::optional<QString>& overlayBundle,
                                              const std::optional<QString>& overlayApp,
                                              const std::optional<QString>& frontmostBundle)
{
    logMonitorOwn([=] { return visualOverlayMouseDownMessage(point, overlayBundle, overlayApp, frontmostBundle); });
}

void InputDiagnostics::outsideFrontmostAppWindowCleared(const std::optional<QString>& routedBundle)
{
    logMonitorOwn([=] {
        return QStringLiteral("INPUT mouseDown outsideFrontmostAppWindow cleared active gesture state routedBundle=") +
               optionalText(routedBundle);
    });
}

void InputDiagnostics::mouseUp(int clickCount, bool isDragging, quint64 modifierFlags)
{
    logMonitor([=] {
        return QStringLiteral("INPUT mouseUp clickCount=") + QString::number(clickCount) +
               QStringLiteral(" isDragging=") + boolText(isDragging) + QStringLiteral(" modifierFlags=") +
               rawFlags(modifierFlags);
    });
}

void InputDiagnostics::selectionTriggerIgnoredAfterChord()
{
    logMonitor([] {
        return QStringLiteral(
            "Selection trigger ignored because a non-modifier key converted the in-flight modifier press "
            "into a key combination.");
    });
}

void InputDiagnostics::mouseUpSkippedAlreadyCommitted(const SelectionGestureType& gesture)
{
    logMonitor([=] {
        return QStringLiteral(
                   "Selection trigger mouseUp routing skipped because the in-flight shortcut already committed "
                   "this gesture. gesture=") +
               gesture.logDescription();
    });
}

void InputDiagnostics::selectionTriggerShortcutClaimed(const QString& claimer,
                                                       const std::optional<ShortcutRecord>& shortcut,
                                                       const SelectionGestureType& gesture)
{
    logMonitor([=] {
        return QStringLiteral("Selection trigger shortcut claimed by ") + claimer + QStringLiteral(". shortcut=") +
               describeShortcut(shortcut) + QStringLiteral(" gesture=") + gesture.logDescription();
    });
}

void InputDiagnostics::routingEngineIgnoredGesture(const std::optional<QString>& bundle, const QString& reason)
{
    logMonitor([=] {
        return QStringLiteral("Routing engine ignored gesture for bundle=") + optionalText(bundle) +
               QStringLiteral(". reason=") + reason;
    });
}

void InputDiagnostics::flagsChanged(quint16 code, quint64 activeModifierFlags,
                                    const QList<quint16>& activeModifierKeyCodes)
{
    logMonitor([=] { return flagsChangedMessage(code, activeModifierFlags, activeModifierKeyCodes); });
}

void InputDiagnostics::inFlightWaitingForCompatibleCombination(const std::optional<ShortcutRecord>& shortcut,
                                                               const SelectionGestureType& gesture, double delaySeconds)
{
    logMonitor([=] { return inFlightWaitingMessage(shortcut, gesture, delaySeconds); });
}

void InputDiagnostics::inFlightSingleModifierCommitted(const std::optional<ShortcutRecord>& shortcut,
                                                       const SelectionGestureType& gesture)
{
    logMonitor([=] {
        return QStringLiteral("In-flight single-modifier selection trigger committed on key press. shortcut=") +
               describeShortcut(shortcut) + QStringLiteral(" gesture=") + gesture.logDescription() +
               QStringLiteral(" mouseUpWillSkipDuplicate=true");
    });
}

void InputDiagnostics::inFlightQuickTriggerCommitted(const QuickTriggerDescription& trigger,
                                                     const std::optional<ShortcutRecord>& shortcut,
                                                     const SelectionGestureType& gesture)
{
    logMonitor([=] {
        return QStringLiteral("In-flight modifier-combination quick trigger committed on key press. trigger=") +
               describeQuickTrigger(trigger) + QStringLiteral(" shortcut=") + describeShortcut(shortcut) +
               QStringLiteral(" gesture=") + gesture.logDescription() +
               QStringLiteral(" mouseUpWillSkipDuplicate=true");
    });
}

void InputDiagnostics::inFlightCancelledByKeyDown(quint16 code)
{
    logMonitor([=] {
        return QStringLiteral("Cancelled in-flight single-modifier selection trigger because non-modifier keyDown ") +
               keyCode(code) + QStringLiteral(" formed a key combination.");
    });
}

void InputDiagnostics::keyDown(quint16 code, quint64 modifierFlags, const QList<quint16>& activeKeyCodes)
{
    logMonitor([=] { return keyDownMessage(code, modifierFlags, activeKeyCodes); });
}

void InputDiagnostics::injectedKeyDownIgnored(quint16 code)
{
    logMonitor([=] {
        return QStringLiteral("Ignoring internally injected keyDown while a selection gesture is active. keyCode=") +
               keyCode(code);
    });
}

void InputDiagnostics::quickPasteKeyDownMatched()
{
    logMonitor([] { return QStringLiteral("Quick paste toolbar keyDown matched during pending gesture."); });
}

void InputDiagnostics::quickTriggerKeyDownMatched(const QuickTriggerDescription& trigger)
{
    logMonitor([=] {
        return QStringLiteral("Quick trigger keyDown matched. Handling shortcut tap for pending quick trigger ") +
               describeQuickTrigger(trigger) + QLatin1Char('.');
    });
}

void InputDiagnostics::enhancedTriggerKeyDownMatched(const std::optional<ShortcutRecord>& shortcut)
{
    logMonitor([=] {
        return QStringLiteral(
                   "Enhanced trigger keyDown matched. Handling shortcut tap for pending enhanced shortcut=") +
               describeShortcut(shortcut) + QLatin1Char('.');
    });
}

void InputDiagnostics::hotkeyEventReceived(quint32 id, quint32 signature, int registeredCount)
{
    logHotkey([=] {
        return QStringLiteral("Carbon hotkey event received. id=") + QString::number(id) +
               QStringLiteral(" signature=") + QString::number(signature) + QStringLiteral(" registeredCount=") +
               QString::number(registeredCount);
    });
}

void InputDiagnostics::hotkeyBypassed(const std::optional<QString>& bundle, const QList<quint16>& heldKeyCodes)
{
    logHotkey([=] { return hotkeyBypassedMessage(bundle, heldKeyCodes); });
}

void InputDiagnostics::hotkeyDispatching(const QString& identifier, quint32 id, const std::optional<QString>& bundle,
                                         const QList<quint16>& heldKeyCodes)
{
    logHotkey([=] { return hotkeyDispatchingMessage(identifier, id, bundle, heldKeyCodes); });
}

void InputDiagnostics::hotkeyWithoutHandler(quint32 id, const QList<QPair<QString, quint32>>& registeredHotkeys)
{
    logHotkey([=] { return hotkeyWithoutHandlerMessage(id, registeredHotkeys); });
}
