#include "input/EventMonitor.h"

#include "access/AXManager.h"
#include "access/ClipboardMonitorSuppression.h"
#include "appconfig/AppConfigManager.h"
#include "appconfig/TriggerGestureRouting.h"
#include "clipboard/model/CombinedPasteActionFilters.h"
#include "clipboard/model/EditableDoubleTapEvaluation.h"
#include "diagnostics/events/InputDiagnostics.h"
#include "input/EventMonitorSupport.h"

namespace EventMonitorRoutingDetail {
CombinedPasteModifierObservation observation(const TriggerModifierSnapshot& s)
{
    return {s.flags, s.keyCodes};
}

EditableDoubleTapEvaluation evaluateEditableDoubleTap(const QList<ClipboardHistoryCombinedPasteAction>& actions,
                                                      const TriggerModifierSnapshot& start,
                                                      const TriggerModifierSnapshot& current,
                                                      const QList<TriggerModifierSnapshot>& taps)
{
    const ClipboardPasteActionShortcutMatcher matcher(
        [](const ShortcutRecord& s, quint64 flags, const QList<quint16>& keys) {
            return shortcutMatchesModifierState(s, flags, keys);
        },
        [](const ShortcutRecord& s, const QList<CombinedPasteModifierObservation>& observed) {
            QList<TriggerModifierSnapshot> snapshots;
            for (const auto& o : observed) snapshots.append({o.flags, o.keyCodes});
            return modifierTapSnapshotsSatisfyShortcut(s, snapshots);
        });
    QList<CombinedPasteModifierObservation> observed;
    for (const TriggerModifierSnapshot& t : taps) observed.append(observation(t));
    return matcher.evaluate(actions, observation(start), observation(current), observed);
}
}  // namespace EventMonitorRoutingDetail

bool EventMonitor::isEditableTargetAtPoint(const QPointF& point)
{
    if (isSandboxed()) return true;
    return ax().assessEditableTargetAtPoint(point, false) == TargetAssessment::editable;
}

void EventMonitor::claim(const QString& route, const ShortcutRecord& shortcut, const SelectionGestureType& gesture)
{
    InputDiagnostics::selectionTriggerShortcutClaimed(route, shortcut, gesture);
    if (onSelectionTriggerShortcutMatched) onSelectionTriggerShortcutMatched(shortcut, gesture);
}

void EventMonitor::finish(const SelectionGestureType& gesture)
{
    m_gestureStartModifierSnapshot.reset();
    if (onSelectionTriggerRouteActivated) onSelectionTriggerRouteActivated(gesture);
}

void EventMonitor::selectRoute(const SelectionGestureType& gesture, const MouseEvent& event,
                               const std::optional<QString>& bundleID, const TriggerModifierSnapshot& start,
                               const TriggerModifierSnapshot& current, const QList<TriggerModifierSnapshot>& taps)
{
    const std::optional<ShortcutRecord> basicPanel = customBasicPanelShortcut(bundleID);
    const std::optional<TriggerConfigurationResolution> resolution = configs().resolveTriggerConfiguration(bundleID);
    const TriggerGestureRoutingEvaluation v =
        evaluateTriggerGestureRouting(gesture, resolution, start, current, taps, basicPanel);
    const EditableDoubleTapEvaluation editable = EventMonitorRoutingDetail::evaluateEditableDoubleTap(
        enabledEditableDoubleTapPasteActions(configs().combinedPasteActions(bundleID)), start, current, taps);
    const std::optional<QuickPasteToolbarFallbackRoute> fallback = quickPasteFallbackRoute(v, editable.immediateAction);
    EventMonitorSupport::logMonitor([&] {
        QStringList observed;
        for (const TriggerModifierSnapshot& t : taps) observed.append(describeModifierSnapshot(t));
        return QStringLiteral("Routing engine evaluation gesture=") + gesture.logDescription() +
               QStringLiteral(" gestureStart=") + describeModifierSnapshot(start) + QStringLiteral(" current=") +
               describeModifierSnapshot(current) + QStringLiteral(" observedModifierTaps=") +
               observed.join(QLatin1Char(',')) + QLatin1Char(' ') + v.diagnosticDescription() +
               QStringLiteral(" quickPasteFallback=") + describePendingRoute(fallback);
    });

    auto scheduleWait = [&](PendingGestureResolution resolution) {
        resolution.gesture = gesture;
        resolution.event = event;
        resolution.gestureStartSnapshot = start;
        schedulePendingGestureResolution(std::move(resolution));
        m_gestureStartModifierSnapshot.reset();
        if (onSelectionTriggerRouteActivated) onSelectionTriggerRouteActivated(gesture);
    };

    if (gesture.isDrag()) ClipboardMonitorSuppression::shared().noteSelectionGestureMouseUp();
    if (gesture.isClick() && gesture.count >= 2) {
        std::optional<bool> editableTarget;
        auto editableAtClick = [&] {
            if (!editableTarget) editableTarget = isEditableTargetAtPoint(gesture.location);
            return *editableTarget;
        };
        if (configs().isQuickPasteTriggerActionAvailable(bundleID) && editableAtClick()) {
            const QuickPasteTriggerResolution q = configs().quickPasteTriggerResolution(bundleID);
            if (q.actionKind == QuickPasteTriggerActionKind::none || !q.effectiveShortcut) {
                finish(gesture);
                emitQuickPasteToolbarTrigger(gesture, event, fallback);
                return;
            }
            const ShortcutRecord s = *q.effectiveShortcut;
            const bool satisfied =
                ShortcutRecord::isModifierKeyCode(s.keyCode) &&
                ((s.tapCount < 2 && (shortcutMatchesModifierState(s, start.flags, start.keyCodes) ||
                                     shortcutMatchesModifierState(s, current.flags, current.keyCodes))) ||
                 modifierTapSnapshotsSatisfyShortcut(s, taps));
            if (satisfied) {
                claim(QStringLiteral("quickPasteTriggerAction"), s, gesture);
                finish(gesture);
                emitQuickPasteToolbarTrigger(gesture, event, fallback);
                return;
            }
            PendingGestureResolution wait;
            wait.quickPasteToolbarShortcut = s;
            wait.quickPasteToolbarFallbackRoute = fallback;
            scheduleWait(std::move(wait));
            return;
        }
        if (editable.hasMatch() && editableAtClick()) {
            if (editable.immediateAction) {
                if (editable.immediateAction->shortcut)
                    claim(QStringLiteral("editableDoubleTapCombinedPaste"), *editable.immediateAction->shortcut,
                          gesture);
                finish(gesture);
                emitEditableDoubleTapCombinedPaste(*editable.immediateAction, gesture, event);
                return;
            }
            if (!editable.pendingActions.isEmpty()) {
                PendingGestureResolution wait;
                wait.editableDoubleTapCombinedPasteActions = editable.pendingActions;
                scheduleWait(std::move(wait));
                return;
            }
        }
    }

    switch (v.disposition) {
    case TriggerRoutingDisposition::immediateQuickTrigger:
        if (!v.immediateQuickTrigger) {
            m_gestureStartModifierSnapshot.reset();
            return;
        }
        if (v.immediateQuickTrigger->shortcut)
            claim(QStringLiteral("immediateQuickTrigger"), *v.immediateQuickTrigger->shortcut, gesture);
        finish(gesture);
        emitQuickTrigger(*v.immediateQuickTrigger, gesture, event);
        return;
    case TriggerRoutingDisposition::pending: {
        PendingGestureResolution wait;
        wait.enhancedShortcut = v.pendingEnhancedShortcut;
        wait.quickTriggers = v.pendingQuickTriggers;
        scheduleWait(std::move(wait));
        if (v.shouldOpenStandardToolbarImmediately) emitSelectionGesture(gesture, event);
        return;
    }
    case TriggerRoutingDisposition::immediateStandardToolbar: {
        const std::optional<ShortcutRecord> confirming =
            v.standardToolbarTriggerShortcut ? v.standardToolbarTriggerShortcut : v.requiredEnhancedShortcut;
        if (confirming) claim(QStringLiteral("immediateStandardToolbar"), *confirming, gesture);
        finish(gesture);
        emitSelectionGesture(gesture, event);
        return;
    }
    case TriggerRoutingDisposition::ignored:
        InputDiagnostics::routingEngineIgnoredGesture(bundleID, v.reason);
        m_gestureStartModifierSnapshot.reset();
        return;
    }
}
