// The copy trigger's confirmation shortcut: how a pending trigger is confirmed or dropped by key
// presses, modifier changes and the timer.
#include "clipboard/ClipboardMonitor.h"

#include "appconfig/ShortcutMatching.h"

namespace {

quint64 confirmationFlagOf(quint16 keyCode)
{
    return modifierFlagForKeyCode(keyCode).value_or(0);
}

}  // namespace

bool ClipboardMonitor::applyPendingStep(PendingTriggerStep step, PendingClipboardTrigger working)
{
    switch (step) {
    case PendingTriggerStep::none: return false;
    case PendingTriggerStep::releaseObserved:
        working.hasObservedReleaseSinceArming = true;
        m_pending = working;
        return true;
    case PendingTriggerStep::awaitFullRelease:
        working.matchedSequentialModifierTapCount = 0;
        working.activeSequentialModifierKeyCode.reset();
        working.lastSequentialModifierTransitionAt.reset();
        working.isAwaitingModifierOnlyReleaseConfirmation = true;
        m_pending = working;
        return true;
    case PendingTriggerStep::fire:
    case PendingTriggerStep::fireAfterFullRelease:
        m_pending.reset();
        deliverTrigger(working.triggerContent, working.sourceBundleID);
        return true;
    }
    return false;
}

ClipboardMonitor::PendingTriggerStep ClipboardMonitor::modifierOnlyStep(const PendingClipboardTrigger& p, quint64 flags,
                                                                        const QList<quint16>& held,
                                                                        bool releaseObserved) const
{
    using Kind = ModifierOnlyShortcutConfirmationOutcome::Kind;
    const ShortcutRecord& required = p.requiredShortcut;
    if (isCapsLockOnlyShortcut(required) && held.contains(57)) return PendingTriggerStep::fire;
    const auto outcome =
        advanceModifierOnlyConfirmation({required, p.isAwaitingModifierOnlyReleaseConfirmation}, true, flags, held);
    if (!releaseObserved)
        return outcome.kind == Kind::noMatch ? PendingTriggerStep::releaseObserved : PendingTriggerStep::none;
    switch (outcome.kind) {
    case Kind::noMatch: return PendingTriggerStep::none;
    case Kind::waiting:
        return outcome.state.isAwaitingFullRelease && !p.isAwaitingModifierOnlyReleaseConfirmation
                   ? PendingTriggerStep::awaitFullRelease
                   : PendingTriggerStep::none;
    case Kind::trigger:
        if (p.isAwaitingModifierOnlyReleaseConfirmation) return PendingTriggerStep::fireAfterFullRelease;
        if (required.strictModifierOrder && required.modifierKeyCodes && required.modifierKeyCodes->size() > 1)
            return PendingTriggerStep::awaitFullRelease;
        return PendingTriggerStep::fire;
    }
    return PendingTriggerStep::none;
}

void ClipboardMonitor::rejectPendingTrigger()
{
    if (!m_pending) return;
    m_pending.reset();
    if (m_pendingDispatchWorkItem) Scheduler::shared().cancel(*m_pendingDispatchWorkItem);
    m_pendingDispatchWorkItem.reset();
}

void ClipboardMonitor::evaluatePendingTrigger()
{
    if (!m_pending) return;
    if (isBypassShortcutHeld(m_activeModifierFlags, m_activeModifierKeyCodes)) return;
    if (!m_pending) return;
    PendingClipboardTrigger p = *m_pending;
    if (now() - p.armedAt > fromSeconds(pendingTriggerTimeout)) {
        m_pending.reset();
        return;
    }
    const ClipboardTriggerResolution resolution = m_environment.clipboardTriggerResolution
                                                      ? m_environment.clipboardTriggerResolution(p.sourceBundleID)
                                                      : ClipboardTriggerResolution{};
    const auto normalized = resolution.isEnabled && resolution.effectiveShortcut
                                ? ShortcutRecord::normalized(resolution.effectiveShortcut, 0x1F0000, true)
                                : std::nullopt;
    // The record's own equality compares exactly these five fields.
    if (!normalized || !(*normalized == p.requiredShortcut)) {
        m_pending.reset();
        return;
    }
    const ShortcutRecord& required = p.requiredShortcut;
    const Snapshot snapshot = heldKeySnapshot(shortcutKeyCodes(required));
    const bool chordHeld = modifierChordMatchesHeldKeys(required, snapshot.flags, snapshot.held, true);
    if (!p.hasObservedReleaseSinceArming) {
        if (!chordHeld) {
            p.hasObservedReleaseSinceArming = true;
            m_pending = p;
        }
        return;
    }
    if (!ShortcutRecord::isModifierKeyCode(required.keyCode)) {
        if (chordHeld) {
            m_pending.reset();
            deliverTrigger(p.triggerContent, p.sourceBundleID);
        }
        return;
    }
    applyPendingStep(modifierOnlyStep(p, snapshot.flags, snapshot.held, true), p);
}

ClipboardMonitor::Snapshot ClipboardMonitor::eventKeySnapshot(const InputEvent& event,
                                                              const QList<quint16>& keyCodes) const
{
    Snapshot snapshot{event.modifierFlags & keyboardStateModifierMask,
                      hasFlagsMonitor() ? m_activeModifierKeyCodes : QList<quint16>{}};
    for (quint16 code : keyCodes)
        if (ShortcutRecord::isModifierKeyCode(code) && !hasFlagsMonitor() && m_environment.input &&
            m_environment.input->isKeyDown(code))
            snapshot.held.append(code);
    if (keyCodes.contains(event.keyCode)) snapshot.held.append(event.keyCode);
    snapshot.held = deduplicateKeyCodes(snapshot.held);
    return snapshot;
}

void ClipboardMonitor::handleKeyDown(const InputEvent& event)
{
    const Snapshot bypass = heldKeySnapshot({});
    if (isBypassShortcutHeld(bypass.flags, bypass.held)) return;
    if (event.keyCode == 8 && (event.modifierFlags & keyboardStateModifierMask) == ShortcutRecord::commandFlag) {
        m_lastObservedKeyboardCopyAt = now();
        const bool leftButtonDown = m_environment.input && (m_environment.input->pressedMouseButtons() & 1);
        m_activeExplicitKeyboardCopyGraceWindow =
            leftButtonDown ? selectionGestureKeyboardCopyGraceWindow : standardExplicitKeyboardCopyGraceWindow;
        scheduleCopyChecks(keyboardCopyCheckRetryOffsets, true);
    }
    if (!m_pending) return;
    const PendingClipboardTrigger p = *m_pending;
    const ShortcutRecord& required = p.requiredShortcut;
    if (event.keyCode != required.keyCode) {
        rejectPendingTrigger();
        return;
    }
    const Snapshot snapshot = eventKeySnapshot(event, shortcutKeyCodes(required));
    if (!modifierChordMatchesHeldKeys(required, snapshot.flags, snapshot.held, true)) {
        rejectPendingTrigger();
        return;
    }
    if (p.hasObservedReleaseSinceArming && !ShortcutRecord::isModifierKeyCode(required.keyCode)) {
        m_pending.reset();
        deliverTrigger(p.triggerContent, p.sourceBundleID);
    }
}

void ClipboardMonitor::handleFlagsChanged(const InputEvent& event)
{
    static const QList<quint16> monitoredModifierKeyCodes{55, 54, 58, 61, 56, 60, 59, 62, 57};
    if (!monitoredModifierKeyCodes.contains(event.keyCode)) return;
    m_activeModifierFlags = event.modifierFlags & keyboardStateModifierMask;
    const QList<quint16> before = m_activeModifierKeyCodes;
    InputMonitor* input = m_environment.input;
    m_activeModifierKeyCodes =
        reconcileHeldModifierKeyCodes(before, event.keyCode, event.modifierFlags & ~quint64(0xFFFF),
                                      [input](quint16 code) { return input && input->isKeyDown(code); });
    const TriggerModifierSnapshot updated =
        updateHeldModifierKeyCodes(before, m_activeModifierFlags, m_activeModifierKeyCodes, event.keyCode);
    m_activeModifierKeyCodes = updated.keyCodes;
    if (isBypassShortcutHeld(updated.flags, updated.keyCodes)) return;
    if (handleCapsLockTrigger(event)) return;
    cancelOnModifierConflict(event, updated.flags, updated.keyCodes);
    advanceModifierOnlyTrigger(event, updated.flags, updated.keyCodes);
}

bool ClipboardMonitor::handleCapsLockTrigger(const InputEvent& event)
{
    if (event.keyCode != 57 || !m_pending || !isCapsLockShortcutEvent(m_pending->requiredShortcut, 57)) return false;
    const PendingClipboardTrigger p = *m_pending;
    m_pending.reset();
    deliverTrigger(p.triggerContent, p.sourceBundleID);
    return true;
}

void ClipboardMonitor::cancelOnModifierConflict(const InputEvent& event, quint64 flags, const QList<quint16>& held)
{
    if (!m_pending) return;
    const PendingClipboardTrigger& p = *m_pending;
    const ModifierChordDeviation conflict =
        modifierChordDeviation(p.requiredShortcut, event.keyCode, m_activeModifierFlags);
    if (conflict == ModifierChordDeviation::unexpectedModifier ||
        conflict == ModifierChordDeviation::oppositeSideModifier) {
        rejectPendingTrigger();
        return;
    }
    if (!p.isAwaitingModifierOnlyReleaseConfirmation && p.matchedSequentialModifierTapCount == 0 &&
        !p.activeSequentialModifierKeyCode &&
        strictModifierOrderDeviation(p.requiredShortcut, flags, held) == ModifierChordDeviation::orderViolation)
        rejectPendingTrigger();
}

void ClipboardMonitor::advanceModifierOnlyTrigger(const InputEvent& event, quint64 flags, const QList<quint16>& held)
{
    if (!m_pending) return;
    PendingClipboardTrigger p = *m_pending;
    const ShortcutRecord& required = p.requiredShortcut;
    const PendingTriggerStep step = ShortcutRecord::isModifierKeyCode(required.keyCode)
                                        ? modifierOnlyStep(p, flags, held, p.hasObservedReleaseSinceArming)
                                        : PendingTriggerStep::none;
    if (applyPendingStep(step, p)) return;
    const qsizetype n = required.modifierKeyCodes ? required.modifierKeyCodes->size() : 0;
    if (!required.strictModifierOrder || n <= 1 || p.isAwaitingModifierOnlyReleaseConfirmation) return;

    const Instant at = now();
    if (p.lastSequentialModifierTransitionAt &&
        at - *p.lastSequentialModifierTransitionAt > fromSeconds(sequentialModifierTapTimeout)) {
        p.matchedSequentialModifierTapCount = 0;
        p.activeSequentialModifierKeyCode.reset();
        p.lastSequentialModifierTransitionAt.reset();
    }
    const quint64 f = confirmationFlagOf(event.keyCode);
    if (!f) return;
    QList<quint16> heldRequired;
    for (quint16 code : held)
        if (confirmationFlagOf(code) & flags & keyboardStateModifierMask) heldRequired.append(code);
    heldRequired = deduplicateKeyCodes(heldRequired);

    const bool release = f == ShortcutRecord::capsLockFlag || !(flags & keyboardStateModifierMask & f);
    if (release) {
        if (p.activeSequentialModifierKeyCode != event.keyCode) return;
        const int t = p.matchedSequentialModifierTapCount + 1;
        if (t >= n) {
            m_pending.reset();
            deliverTrigger(p.triggerContent, p.sourceBundleID);
            return;
        }
        p.activeSequentialModifierKeyCode.reset();
        p.matchedSequentialModifierTapCount = t;
        p.lastSequentialModifierTransitionAt = at;
        m_pending = p;
        return;
    }
    if (p.activeSequentialModifierKeyCode || p.matchedSequentialModifierTapCount >= n) return;
    const quint16 expected = required.modifierKeyCodes->at(p.matchedSequentialModifierTapCount);
    if (event.keyCode == expected && heldRequired == QList<quint16>{expected}) {
        if (p.matchedSequentialModifierTapCount + 1 >= n) {
            m_pending.reset();
            deliverTrigger(p.triggerContent, p.sourceBundleID);
            return;
        }
        p.activeSequentialModifierKeyCode = event.keyCode;
        p.lastSequentialModifierTransitionAt = at;
        m_pending = p;
        return;
    }
    rejectPendingTrigger();
}
