#include "input/EventMonitor.h"

#include "access/InjectedShortcutEventLedger.h"
#include "appconfig/AppConfigManager.h"
#include "diagnostics/events/InputDiagnostics.h"
#include "input/EventMonitorSupport.h"
#include "platform/Platform.h"
#include "shortcuts/model/ShortcutMatchingRules.h"

using EventMonitorSupport::capsLockKeyCode;
using EventMonitorSupport::keyboardFlagsMask;

// --- modifier changes and key presses ---

void EventMonitor::handleFlagsChanged(const InputEvent& event)
{
    const EventMonitorEventScope scope(*this);
    const quint64 flags = event.modifierFlags;
    m_activeModifierFlags = flags & keyboardFlagsMask;
    InputMonitor* input = Platform::current().inputMonitor;
    const QList<quint16> before = m_activeModifierKeyCodes;
    m_activeModifierKeyCodes =
        reconcileHeldModifierKeyCodes(m_activeModifierKeyCodes, event.keyCode, flags & 0xFFFF0000ULL,
                                      [input](quint16 key) { return input && input->isKeyDown(key); });
    const TriggerModifierSnapshot updated = updateHeldModifierKeyCodes(
        before, m_activeModifierFlags, activeModifierKeyCodes(m_activeModifierFlags), event.keyCode);
    m_activeModifierKeyCodes = updated.keyCodes;
    const TriggerModifierSnapshot current{updated.flags, updated.keyCodes};

    if (m_pendingGestureResolution || m_pendingOCRSelectionTrigger)
        InputDiagnostics::flagsChanged(event.keyCode, m_activeModifierFlags, m_activeModifierKeyCodes);
    if (checkTriggerBypassShortcut(current.flags, current.keyCodes)) return;
    recordGestureModifierTap(current.flags, current.keyCodes, event.keyCode);
    matchInFlightQuickTrigger(current.flags, current.keyCodes, event);

    if (m_pendingOCRSelectionTrigger) {
        const ShortcutRecord& s = m_pendingOCRSelectionTrigger->shortcut;
        const bool confirmed = (event.keyCode == capsLockKeyCode && isCapsLockShortcutEvent(s, capsLockKeyCode)) ||
                               (ShortcutRecord::isModifierKeyCode(s.keyCode) &&
                                shortcutMatchesModifierState(s, current.flags, current.keyCodes));
        if (confirmed) {
            dispatchOCRSelectionTrigger(*m_pendingOCRSelectionTrigger);
            return;
        }
    }
    if (m_pendingGestureResolution) resolvePendingByModifierChange(event, current);
}

void EventMonitor::handleKeyDown(const InputEvent& event)
{
    const EventMonitorEventScope scope(*this);
    const TriggerModifierSnapshot current = snapshotOf(event.modifierFlags);
    if (m_pendingGestureResolution || m_pendingOCRSelectionTrigger)
        InputDiagnostics::keyDown(event.keyCode, event.modifierFlags, current.keyCodes);
    if (checkTriggerBypassShortcut(current.flags, current.keyCodes) || event.isARepeat) return;
    bool injected = false;
    {
        std::lock_guard guard(InjectedShortcutEventLedger::lock());
        injected = InjectedShortcutEventLedger::shared().consume(event.keyCode, event.modifierFlags,
                                                                 Scheduler::shared().now());
    }
    if (injected) {
        InputDiagnostics::injectedKeyDownIgnored(event.keyCode);
        return;
    }
    cancelInFlightOnNonModifierKeyDown(event);
    if (m_pendingOCRSelectionTrigger) {
        const ShortcutRecord& s = m_pendingOCRSelectionTrigger->shortcut;
        if (!ShortcutRecord::isModifierKeyCode(s.keyCode) && matchesKeyShortcut(s, event)) {
            dispatchOCRSelectionTrigger(*m_pendingOCRSelectionTrigger);
            return;
        }
        m_pendingOCRSelectionTrigger.reset();
    }
    if (m_pendingGestureResolution) resolvePendingByKeyPress(event, current);
}

bool EventMonitor::matchesKeyShortcut(const ShortcutRecord& shortcut, const InputEvent& event) const
{
    if (ShortcutRecord::isModifierKeyCode(shortcut.keyCode) || shortcut.keyCode != event.keyCode) return false;
    const quint64 flags = event.modifierFlags & keyboardFlagsMask;
    return shortcutMatchesModifierState(shortcut, flags, activeModifierKeyCodes(flags));
}

// --- the gesture waiting for a follow-up ---

void EventMonitor::schedulePendingGestureResolution(PendingGestureResolution resolution)
{
    clearPendingGestureResolution();
    resolution.id = QUuid::createUuid();
    resolution.createdAt = Scheduler::shared().uptime();
    const QUuid id = resolution.id;
    const Instant createdAt = resolution.createdAt;
    m_pendingGestureResolution = std::move(resolution);
    m_pendingGestureResolutionWorkItem = post(pendingResolutionWindow, [this, id, createdAt] {
        if (!m_pendingGestureResolution || m_pendingGestureResolution->id != id) return;
        if (Scheduler::shared().uptime() - createdAt < fromSeconds(pendingResolutionWindow)) return;
        clearPendingGestureResolution();
        clearPendingGestureShortcutTapSequence();
    });
}

namespace EventMonitorKeysDetail {
bool isCapsLockAlone(const ShortcutRecord& s)
{
    if (s.keyCode != capsLockKeyCode || (s.modifierFlags & keyboardFlagsMask) != 0) return false;
    if (!s.modifierKeyCodes) return true;
    for (quint16 code : *s.modifierKeyCodes)
        if (code != capsLockKeyCode) return false;
    return true;
}

QList<quint16> modifierKeysAmong(const QList<quint16>& codes)
{
    QList<quint16> keys;
    for (quint16 c : codes)
        if (ShortcutRecord::isModifierKeyCode(c)) keys.append(c);
    return keys;
}

bool sameKeyLists(QList<quint16> a, QList<quint16> b, bool strict)
{
    if (!strict) {
        std::sort(a.begin(), a.end());
        std::sort(b.begin(), b.end());
    }
    return a == b;
}
}  // namespace EventMonitorKeysDetail

void EventMonitor::resolvePendingByModifierChange(const InputEvent& event, const TriggerModifierSnapshot& current)
{
    using namespace EventMonitorKeysDetail;
    const PendingGestureResolution pending = *m_pendingGestureResolution;
    auto fire = [&](const TapCandidate& candidate) {
        if (onSelectionTriggerShortcutMatched) onSelectionTriggerShortcutMatched(candidate.shortcut, pending.gesture);
        tapStep(candidate);
    };

    if (const auto& q = pending.quickPasteToolbarShortcut) {
        if ((event.keyCode == capsLockKeyCode && isCapsLockShortcutEvent(*q, capsLockKeyCode)) ||
            (ShortcutRecord::isModifierKeyCode(q->keyCode) &&
             shortcutMatchesModifierState(*q, current.flags, current.keyCodes))) {
            fire({*q, std::nullopt, std::nullopt, q, pending.quickPasteToolbarFallbackRoute});
            return;
        }
    }
    for (const ClipboardHistoryCombinedPasteAction& action : pending.editableDoubleTapCombinedPasteActions) {
        if (action.triggerMode != ClipboardPasteActionTriggerMode::editableDoubleTap || !action.isEnabled ||
            !action.shortcut)
            continue;
        const ShortcutRecord& s = *action.shortcut;
        const bool matched = ShortcutRecord::isModifierKeyCode(s.keyCode)
                                 ? modifierChordMatchesHeldKeys(s, current.flags, current.keyCodes, true)
                                 : s.keyCode == event.keyCode &&
                                       (s.modifierFlags & 0x1F0000) == (current.flags & 0x1F0000) &&
                                       modifierKeyCodesMatch(s.modifierKeyCodes, s.strictModifierOrder, current.flags,
                                                             current.keyCodes, true);
        if (!matched) continue;
        if (onSelectionTriggerShortcutMatched) onSelectionTriggerShortcutMatched(s, pending.gesture);
        clearPendingGestureResolution();
        emitEditableDoubleTapCombinedPaste(action, pending.gesture, pending.event);
        return;
    }
    if (event.keyCode == capsLockKeyCode) {
        for (const QuickTriggerConfig& trigger : pending.quickTriggers) {
            if (trigger.shortcut && isCapsLockAlone(*trigger.shortcut)) {
                fire({*trigger.shortcut, trigger, std::nullopt, std::nullopt, std::nullopt});
                return;
            }
        }
    }
    if (const auto& n = pending.enhancedShortcut; n && isCapsLockShortcutEvent(*n, event.keyCode)) {
        fire({*n, std::nullopt, n, std::nullopt, std::nullopt});
        return;
    }
    for (const QuickTriggerConfig& trigger : pending.quickTriggers) {
        if (!trigger.shortcut || !ShortcutRecord::isModifierKeyCode(trigger.shortcut->keyCode)) continue;
        const ShortcutRecord& s = *trigger.shortcut;
        const bool matched = isCapsLockAlone(s)
                                 ? current.keyCodes.contains(capsLockKeyCode)
                                 : modifierOnlyShortcutMatchesExactly(s, current.flags, current.keyCodes) !=
                                       ModifierOnlyShortcutSnapshotMatchKind::none;
        if (matched) {
            fire({s, trigger, std::nullopt, std::nullopt, std::nullopt});
            return;
        }
    }
    if (const auto& n = pending.enhancedShortcut; n && ShortcutRecord::isModifierKeyCode(n->keyCode) &&
                                                  shortcutMatchesModifierState(*n, current.flags, current.keyCodes)) {
        fire({*n, std::nullopt, n, std::nullopt, std::nullopt});
        return;
    }
}

void EventMonitor::resolvePendingByKeyPress(const InputEvent& event, const TriggerModifierSnapshot& current)
{
    using namespace EventMonitorKeysDetail;
    const PendingGestureResolution pending = *m_pendingGestureResolution;
    EventMonitorSupport::logMonitor([&] {
        QStringList triggers;
        for (const QuickTriggerConfig& t : pending.quickTriggers) triggers.append(describeQuickTrigger(t));
        return QStringLiteral("keyDown pendingRoute keyCode=") + EventMonitorSupport::hexKeyCode(event.keyCode) +
               QStringLiteral(" current=") + describeModifierSnapshot(current) + QStringLiteral(" pendingGesture=") +
               pending.gesture.logDescription() + QStringLiteral(" pendingQuickTriggers=") +
               triggers.join(QLatin1Char(',')) + QStringLiteral(" pendingEnhancedShortcut=") +
               describeShortcut(pending.enhancedShortcut) + QStringLiteral(" pendingQuickPasteShortcut=") +
               describeShortcut(pending.quickPasteToolbarShortcut);
    });
    auto matched = [&](const ShortcutRecord& s) {
        if (onSelectionTriggerShortcutMatched) onSelectionTriggerShortcutMatched(s, pending.gesture);
    };

    if (const auto& q = pending.quickPasteToolbarShortcut;
        q && !ShortcutRecord::isModifierKeyCode(q->keyCode) && matchesKeyShortcut(*q, event)) {
        matched(*q);
        InputDiagnostics::quickPasteKeyDownMatched();
        tapStep({*q, std::nullopt, std::nullopt, q, pending.quickPasteToolbarFallbackRoute});
        return;
    }
    const quint64 eventFlags = event.modifierFlags;
    for (const ClipboardHistoryCombinedPasteAction& action : pending.editableDoubleTapCombinedPasteActions) {
        if (action.triggerMode != ClipboardPasteActionTriggerMode::editableDoubleTap || !action.isEnabled ||
            !action.shortcut)
            continue;
        const ShortcutRecord& s = *action.shortcut;
        bool ok = false;
        if (!ShortcutRecord::isModifierKeyCode(s.keyCode)) {
            ok = s.keyCode == event.keyCode && (s.modifierFlags & 0x1F0000) == (eventFlags & 0x1F0000) &&
                 modifierKeyCodesMatch(s.modifierKeyCodes, s.strictModifierOrder, eventFlags, m_activeModifierKeyCodes,
                                       true);
        } else if (isCapsLockAlone(s)) {
            ok = m_activeModifierKeyCodes.contains(capsLockKeyCode);
        } else {
            ok = (s.modifierFlags & keyboardFlagsMask) == (eventFlags & keyboardFlagsMask) &&
                 m_activeModifierKeyCodes.contains(s.keyCode);
            if (ok && s.modifierKeyCodes && !s.modifierKeyCodes->isEmpty())
                ok = sameKeyLists(modifierKeysAmong(m_activeModifierKeyCodes), *s.modifierKeyCodes,
                                  s.strictModifierOrder);
        }
        if (!ok) continue;
        matched(s);
        clearPendingGestureResolution();
        emitEditableDoubleTapCombinedPaste(action, pending.gesture, pending.event);
        return;
    }
    for (const QuickTriggerConfig& trigger : pending.quickTriggers) {
        if (!trigger.shortcut) continue;
        const ShortcutRecord& s = *trigger.shortcut;
        if (ShortcutRecord::isModifierKeyCode(s.keyCode) || s.keyCode != event.keyCode ||
            !shortcutMatchesModifierState(s, current.flags, current.keyCodes))
            continue;
        matched(s);
        EventMonitorSupport::logMonitor([&] {
            return QStringLiteral("Quick trigger keyDown matched. Handling shortcut tap for pending quick trigger ") +
                   describeQuickTrigger(trigger);
        });
        tapStep({s, trigger, std::nullopt, std::nullopt, std::nullopt});
        return;
    }
    const auto& n = pending.enhancedShortcut;
    if (!n || ShortcutRecord::isModifierKeyCode(n->keyCode) || !matchesKeyShortcut(*n, event)) {
        clearPendingGestureShortcutTapSequence();
        clearPendingGestureResolution();
        return;
    }
    matched(*n);
    InputDiagnostics::enhancedTriggerKeyDownMatched(n);
    tapStep({*n, std::nullopt, n, std::nullopt, std::nullopt});
}

// --- tap sequences ---

void EventMonitor::deliver(const TapCandidate& candidate, const SelectionGestureType& gesture, const MouseEvent& event)
{
    if (candidate.quickTrigger)
        emitQuickTrigger(*candidate.quickTrigger, gesture, event);
    else if (candidate.enhancedShortcut)
        emitSelectionGesture(gesture, event);
    else if (candidate.quickPasteToolbarShortcut)
        emitQuickPasteToolbarTrigger(gesture, event, candidate.quickPasteToolbarFallbackRoute);
}

void EventMonitor::tapStep(const TapCandidate& candidate)
{
    if (!m_pendingGestureResolution) return;
    const SelectionGestureType gesture = m_pendingGestureResolution->gesture;
    const MouseEvent event = m_pendingGestureResolution->event;
    if (candidate.shortcut.tapCount <= 1) {
        clearPendingGestureShortcutTapSequence();
        clearPendingGestureResolution();
        deliver(candidate, gesture, event);
        return;
    }
    const std::optional<ShortcutTapSequenceState> existing = pendingTapSequenceState(candidate);
    const Instant now = Scheduler::shared().uptime();
    const ShortcutRecord doubled = candidate.shortcut.withTapCount(2);
    if (existing && shortcutRecordsMatch(existing->shortcut, doubled) &&
        now - existing->lastTapCompletedAt <= fromSeconds(tapSequenceWindow)) {
        if (existing->completedTapCount + 1 > 1) {
            clearPendingGestureShortcutTapSequence();
            clearPendingGestureResolution();
            deliver(candidate, gesture, event);
            return;
        }
    }
    PendingGestureShortcutTapSequence sequence{gesture,
                                               event,
                                               candidate.quickTrigger,
                                               candidate.enhancedShortcut,
                                               candidate.quickPasteToolbarShortcut,
                                               candidate.quickPasteToolbarFallbackRoute,
                                               ShortcutTapSequenceState{doubled, 1, now}};
    m_pendingGestureShortcutTapSequence = sequence;
    scheduleShortcutTapSequence(sequence);
}

namespace EventMonitorKeysDetail {
bool sameCandidate(const std::optional<QuickTriggerConfig>& qa, const std::optional<ShortcutRecord>& ea,
                   const std::optional<ShortcutRecord>& pa, const std::optional<QuickPasteToolbarFallbackRoute>& ra,
                   const std::optional<QuickTriggerConfig>& qb, const std::optional<ShortcutRecord>& eb,
                   const std::optional<ShortcutRecord>& pb, const std::optional<QuickPasteToolbarFallbackRoute>& rb)
{
    const bool sameTrigger = qa.has_value() == qb.has_value() && (!qa || qa->id == qb->id);
    return sameTrigger && ea == eb && pa == pb && ra == rb;
}
}  // namespace EventMonitorKeysDetail

std::optional<ShortcutTapSequenceState> EventMonitor::pendingTapSequenceState(const TapCandidate& c) const
{
    const auto& s = m_pendingGestureShortcutTapSequence;
    if (!s) return std::nullopt;
    if (!EventMonitorKeysDetail::sameCandidate(s->quickTrigger, s->enhancedShortcut, s->quickPasteToolbarShortcut,
                                               s->quickPasteToolbarFallbackRoute, c.quickTrigger, c.enhancedShortcut,
                                               c.quickPasteToolbarShortcut, c.quickPasteToolbarFallbackRoute))
        return std::nullopt;
    return s->state;
}

void EventMonitor::scheduleShortcutTapSequence(const PendingGestureShortcutTapSequence& sequence)
{
    cancel(m_shortcutTapSequenceWorkItem);
    m_shortcutTapSequenceWorkItem = post(tapSequenceWindow, [this, sequence] {
        const auto& s = m_pendingGestureShortcutTapSequence;
        if (s && s->state == sequence.state &&
            EventMonitorKeysDetail::sameCandidate(s->quickTrigger, s->enhancedShortcut, s->quickPasteToolbarShortcut,
                                                  s->quickPasteToolbarFallbackRoute, sequence.quickTrigger,
                                                  sequence.enhancedShortcut, sequence.quickPasteToolbarShortcut,
                                                  sequence.quickPasteToolbarFallbackRoute))
            clearPendingGestureShortcutTapSequence();
    });
}

void EventMonitor::clearPendingGestureShortcutTapSequence()
{
    cancel(m_shortcutTapSequenceWorkItem);
    m_pendingGestureShortcutTapSequence.reset();
}

void EventMonitor::clearPendingGestureResolution()
{
    cancel(m_pendingGestureResolutionWorkItem);
    m_pendingGestureResolution.reset();
}

bool EventMonitor::checkTriggerBypassShortcut(quint64 flags, const QList<quint16>& held,
                                              const std::optional<QString>& bundleID)
{
    // A modifier shortcut cannot be held without a modifier: no need to ask whose it is.
    if (flags == 0 && held.isEmpty()) return false;
    const std::optional<QString> bundle = bundleID ? bundleID : routedBundleID();
    const TriggerBypassShortcutResolution r = configs().triggerBypassShortcutResolution(bundle);
    if (!r.effectiveShortcut) return false;
    if (!isModifierShortcutHeld(*r.effectiveShortcut, flags, held)) return false;
    clearPendingGestureResolution();
    clearPendingGestureShortcutTapSequence();
    return true;
}

void EventMonitor::recordGestureModifierTap(quint64 flags, const QList<quint16>& held, quint16 keyCode)
{
    if (!m_mouseDownPoint || m_gestureModifierTapTrackingSuppressed) return;
    if (keyCode == capsLockKeyCode) {
        m_completedGestureModifierTapSnapshots.append(TriggerModifierSnapshot{0x10000, {capsLockKeyCode}});
        m_activeGestureModifierSequence.reset();
        return;
    }
    if (flags != 0) {
        if (!m_activeGestureModifierSequence) {
            m_activeGestureModifierSequence = GestureModifierSequenceObservation{{flags, held}};
        } else {
            const TriggerModifierSnapshot& peak = m_activeGestureModifierSequence->peakSnapshot;
            if (held.size() > peak.keyCodes.size() || (held.size() == peak.keyCodes.size() && held != peak.keyCodes))
                m_activeGestureModifierSequence->peakSnapshot = {flags, held};
        }
        return;
    }
    if (m_activeGestureModifierSequence)
        m_completedGestureModifierTapSnapshots.append(m_activeGestureModifierSequence->peakSnapshot);
    m_activeGestureModifierSequence.reset();
}
