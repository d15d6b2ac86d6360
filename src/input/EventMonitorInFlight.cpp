#include "input/EventMonitor.h"

#include <QLineF>

#include "appconfig/AppConfigManager.h"
#include "appconfig/TriggerGestureRouting.h"
#include "diagnostics/events/InputDiagnostics.h"
#include "input/EventMonitorSupport.h"
#include "platform/Platform.h"
#include "settings/PreferencesManager.h"
#include "settings/PreferencesSettings.h"

namespace EventMonitorInFlightDetail {
qint64 milliseconds(double seconds)
{
    return qint64(seconds * 1000);
}
}  // namespace EventMonitorInFlightDetail

void EventMonitor::matchInFlightQuickTrigger(quint64 flags, const QList<quint16>& held, const InputEvent& event)
{
    if (!m_mouseDownPoint || m_gestureModifierTapTrackingSuppressed) return;
    if (flags == 0 && event.keyCode != EventMonitorSupport::capsLockKeyCode) return;
    InputMonitor* input = Platform::current().inputMonitor;
    if (!input) return;
    const QPointF pointer = input->mouseLocation();
    if (QLineF(pointer, *m_mouseDownPoint).length() <= dragThreshold) return;

    const SelectionGestureType gesture = SelectionGestureType::drag(*m_mouseDownPoint, pointer);
    const std::optional<QString> bundle = routedBundleID();
    const TriggerModifierSnapshot start = m_gestureStartModifierSnapshot.value_or(TriggerModifierSnapshot{});
    const QList<TriggerModifierSnapshot> taps = observedTaps();
    const std::optional<ShortcutRecord> basicPanel = customBasicPanelShortcut(bundle);
    const std::optional<TriggerConfigurationResolution> resolution = configs().resolveTriggerConfiguration(bundle);
    const TriggerGestureRoutingEvaluation v =
        evaluateTriggerGestureRouting(gesture, resolution, start, {flags, held}, taps, basicPanel);

    std::optional<ShortcutRecord> shortcut;
    switch (v.disposition) {
    case TriggerRoutingDisposition::immediateQuickTrigger:
        if (!v.immediateQuickTrigger || !v.immediateQuickTrigger->shortcut) return;
        shortcut = v.immediateQuickTrigger->shortcut;
        break;
    case TriggerRoutingDisposition::immediateStandardToolbar:
        shortcut = v.standardToolbarTriggerShortcut ? v.standardToolbarTriggerShortcut : v.requiredEnhancedShortcut;
        if (!shortcut) return;
        break;
    case TriggerRoutingDisposition::pending:
    case TriggerRoutingDisposition::ignored: return;
    }
    const ShortcutRecord s = *shortcut;
    if (!shortcutMatchesModifierState(s, flags, held)) return;

    const QString key = s.identityKey() + QLatin1Char('|') + gesture.logDescription();
    if (m_claimedInFlightSelectionShortcutKeys.contains(key)) {
        if (!m_claimedInFlightSelectionShortcut)
            m_claimedInFlightSelectionShortcut = ClaimedInFlightSelectionShortcut{s, gesture, "inFlightGesture"};
        return;
    }
    m_claimedInFlightSelectionShortcutKeys.insert(key);
    m_claimedInFlightSelectionShortcut = ClaimedInFlightSelectionShortcut{s, gesture, "inFlightGesture"};
    InputDiagnostics::selectionTriggerShortcutClaimed(QStringLiteral("inFlightGesture"), s, gesture);
    if (onSelectionTriggerShortcutMatched) onSelectionTriggerShortcutMatched(s, gesture);

    if (v.disposition == TriggerRoutingDisposition::immediateStandardToolbar) {
        const bool singleModifier = ShortcutRecord::isModifierKeyCode(s.keyCode) && s.tapCount == 1;
        if (!singleModifier || m_didDispatchInFlightSelectionTrigger) return;
        const bool compatible =
            preferences().selectionModifierResponseMode() == SelectionModifierResponseMode::compatible;
        if (compatible && canStillCompleteModifierQuickTrigger(gesture, configs().resolveTriggerConfiguration(bundle),
                                                               start, {flags, held}, taps)) {
            scheduleInFlightSelectionTriggerDispatch(s, gesture, event);
            return;
        }
        m_didDispatchInFlightSelectionTrigger = true;
        InputDiagnostics::inFlightSingleModifierCommitted(s, gesture);
        if (onSelectionTriggerRouteActivated) onSelectionTriggerRouteActivated(gesture);
        emitSelectionGesture(gesture, event);
        return;
    }
    // A quick trigger whose chord is held: more specific than a single modifier still waiting.
    if (m_didDispatchInFlightSelectionTrigger) return;
    clearInFlightSelectionTrigger(QStringLiteral("More specific in-flight quick trigger matched."), true);
    m_didDispatchInFlightSelectionTrigger = true;
    EventMonitorSupport::logMonitor([&] {
        return QStringLiteral("In-flight modifier-combination quick trigger committed on key press. trigger=") +
               describeQuickTrigger(*v.immediateQuickTrigger) + QStringLiteral(" shortcut=") + describeShortcut(s) +
               QStringLiteral(" gesture=") + gesture.logDescription() +
               QStringLiteral(" mouseUpWillSkipDuplicate=true");
    });
    if (onSelectionTriggerRouteActivated) onSelectionTriggerRouteActivated(gesture);
    emitQuickTrigger(*v.immediateQuickTrigger, gesture, event);
}

void EventMonitor::scheduleInFlightSelectionTriggerDispatch(const ShortcutRecord& shortcut,
                                                            const SelectionGestureType& gesture,
                                                            const InputEvent& event)
{
    clearInFlightSelectionTrigger(QString(), false);
    const double delay =
        InputDiagnostics::compatibilityDelay(preferences().value(Settings::selectionModifierCompatibilityDelay));
    const QUuid id = QUuid::createUuid();
    m_pendingInFlightSelectionTriggerDispatch =
        PendingInFlightSelectionTriggerDispatch{id, shortcut, gesture, event, Scheduler::shared().uptime(), delay};
    m_pendingInFlightSelectionTriggerDispatchWorkItem = post(
        delay, [this, id] { commitInFlightSelectionTrigger(id, QStringLiteral("compatible modifier wait elapsed")); });
    InputDiagnostics::inFlightWaitingForCompatibleCombination(shortcut, gesture, delay);
}

void EventMonitor::commitInFlightSelectionTrigger(const std::optional<QUuid>& expectedID, const QString& reason)
{
    if (!m_pendingInFlightSelectionTriggerDispatch) {
        cancel(m_pendingInFlightSelectionTriggerDispatchWorkItem);
        return;
    }
    if (expectedID && *expectedID != m_pendingInFlightSelectionTriggerDispatch->id) return;
    cancel(m_pendingInFlightSelectionTriggerDispatchWorkItem);
    const PendingInFlightSelectionTriggerDispatch wait = *m_pendingInFlightSelectionTriggerDispatch;
    m_pendingInFlightSelectionTriggerDispatch.reset();
    if (m_didDispatchInFlightSelectionTrigger) return;
    m_didDispatchInFlightSelectionTrigger = true;
    const double elapsed = toSeconds(Scheduler::shared().uptime() - wait.createdAt);
    EventMonitorSupport::logMonitor([&] {
        using EventMonitorInFlightDetail::milliseconds;
        return QStringLiteral(
                   "In-flight single-modifier selection trigger committed after compatible wait. shortcut=") +
               describeShortcut(wait.shortcut) + QStringLiteral(" gesture=") + wait.gesture.logDescription() +
               QStringLiteral(" elapsedMs=") + QString::number(milliseconds(elapsed)) +
               QStringLiteral(" configuredDelayMs=") + QString::number(milliseconds(wait.delay)) +
               QStringLiteral(" reason=") + reason + QStringLiteral(" mouseUpWillSkipDuplicate=true");
    });
    if (onSelectionTriggerRouteActivated) onSelectionTriggerRouteActivated(wait.gesture);
    emitSelectionGesture(wait.gesture, wait.event);
}

void EventMonitor::clearInFlightSelectionTrigger(const QString& reason, bool log)
{
    cancel(m_pendingInFlightSelectionTriggerDispatchWorkItem);
    if (!m_pendingInFlightSelectionTriggerDispatch) return;
    const PendingInFlightSelectionTriggerDispatch wait = *m_pendingInFlightSelectionTriggerDispatch;
    m_pendingInFlightSelectionTriggerDispatch.reset();
    if (!log) return;
    const double elapsed = toSeconds(Scheduler::shared().uptime() - wait.createdAt);
    EventMonitorSupport::logMonitor([&] {
        return QStringLiteral("Cancelled pending in-flight single-modifier selection trigger. shortcut=") +
               describeShortcut(wait.shortcut) + QStringLiteral(" gesture=") + wait.gesture.logDescription() +
               QStringLiteral(" elapsedMs=") + QString::number(EventMonitorInFlightDetail::milliseconds(elapsed)) +
               QStringLiteral(" reason=") + reason;
    });
}

void EventMonitor::resetInFlightSelectionState()
{
    clearInFlightSelectionTrigger(QString(), false);
    m_claimedInFlightSelectionShortcutKeys.clear();
    m_claimedInFlightSelectionShortcut.reset();
    m_didDispatchInFlightSelectionTrigger = false;
    m_didCancelInFlightSelectionTriggerForChord = false;
}

void EventMonitor::cancelInFlightOnNonModifierKeyDown(const InputEvent& event)
{
    if (!m_mouseDownPoint || ShortcutRecord::isModifierKeyCode(event.keyCode) || m_gestureModifierTapTrackingSuppressed)
        return;
    if (m_pendingInFlightSelectionTriggerDispatch) {
        m_didCancelInFlightSelectionTriggerForChord = true;
        clearInFlightSelectionTrigger(QStringLiteral("Non-modifier keyDown ") +
                                          EventMonitorSupport::hexKeyCode(event.keyCode) +
                                          QStringLiteral(" formed a key combination before compatible wait completed."),
                                      true);
        if (onInFlightSelectionTriggerCancelled) onInFlightSelectionTriggerCancelled();
    }
    if (m_didDispatchInFlightSelectionTrigger) {
        m_didCancelInFlightSelectionTriggerForChord = true;
        if (onInFlightSelectionTriggerCancelled) onInFlightSelectionTriggerCancelled();
        InputDiagnostics::inFlightCancelledByKeyDown(event.keyCode);
    }
    m_gestureModifierTapTrackingSuppressed = true;
    m_activeGestureModifierSequence.reset();
    m_completedGestureModifierTapSnapshots.clear();
}
