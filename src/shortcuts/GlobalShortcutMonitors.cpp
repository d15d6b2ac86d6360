// The input paths of the global shortcut manager besides the hot keys: the global key-down and
// modifier-change monitors while trusted, and the poll of the physical modifier keys while not.
#include "shortcuts/GlobalShortcutManager.h"

#include "appconfig/AppConfigManager.h"
#include "diagnostics/events/GlobalShortcutDiagnostics.h"

namespace {
constexpr quint16 capsLockKey = 57;
constexpr quint64 deviceIndependentMask = 0xFFFF0000ULL;

bool isAcceptedModifierChange(quint16 keyCode)
{
    return ShortcutRecord::isModifierKeyCode(keyCode);  // the nine codes 54...62
}

}  // namespace

PhysicalModifierState GlobalShortcutManager::physicalModifierState(const QList<quint16>& previous) const
{
    const QList<quint16> down = m_environment.inputMonitor
                                    ? m_environment.inputMonitor->keysDown(physicalModifierKeyCodes())
                                    : QList<quint16>{};
    return currentPhysicalModifierState(previous, down);
}

std::optional<ShortcutRecord> GlobalShortcutManager::heldBypassShortcut(quint64 flags, const QList<quint16>& held,
                                                                        std::optional<QString>* bundleID) const
{
    if (!m_environment.appConfig) return std::nullopt;
    *bundleID = m_environment.frontmostBundleIdentifier ? m_environment.frontmostBundleIdentifier() : std::nullopt;
    const auto bypass = m_environment.appConfig->triggerBypassShortcutResolution(*bundleID).effectiveShortcut;
    if (bypass && isModifierShortcutHeld(*bypass, flags, held)) return bypass;
    return std::nullopt;
}

void GlobalShortcutManager::startEventMonitorBackend()
{
    if (m_isUsingNSEventBackend) return;
    if (InputMonitor* monitor = m_environment.inputMonitor) {
        std::weak_ptr<bool> alive = m_alive;
        m_globalMonitor = monitor->addGlobalMonitor(InputEventMask::keyDown, [this, alive](const InputEvent& event) {
            if (alive.lock()) handleKeyDown(event);
        });
        m_globalFlagsMonitor =
            monitor->addGlobalMonitor(InputEventMask::flagsChanged, [this, alive](const InputEvent& event) {
                if (alive.lock()) handleFlagsChanged(event);
            });
    }
    m_isUsingNSEventBackend = true;
}

void GlobalShortcutManager::stopEventMonitorBackend()
{
    if (InputMonitor* monitor = m_environment.inputMonitor) {
        if (m_globalMonitor) monitor->removeMonitor(m_globalMonitor);
        if (m_globalFlagsMonitor) monitor->removeMonitor(m_globalFlagsMonitor);
    }
    m_globalMonitor = 0;
    m_globalFlagsMonitor = 0;
    m_activeModifierKeyCodes.clear();
    m_activeModifierFlags = 0;
    cancelModifierOnlyConfirmation();
    clearPendingTapSequence();
    m_selectionTriggerShortcutDeferrals.entries.clear();
    m_isUsingNSEventBackend = false;
}

void GlobalShortcutManager::handleKeyDown(const InputEvent& event)
{
    if (event.isARepeat) return;
    m_inputServerTime = event.serverTime;
    if (m_pendingModifierOnlyShortcutConfirmation && !ShortcutRecord::isModifierKeyCode(event.keyCode))
        cancelModifierOnlyConfirmation();
    const quint64 flags = event.modifierFlags & deviceIndependentMask;
    const QList<quint16> held = keysBackedByFlags(m_activeModifierKeyCodes, flags);
    std::optional<QString> bundleID;
    if (heldBypassShortcut(flags & ShortcutRecord::modifierOnlyMask, held, &bundleID)) {
        GlobalShortcutDiagnostics::holdShortcutBypassed(bundleID, event.keyCode, flags);
        return;
    }
    const QList<ShortcutMatch> matches = collectCandidates(
        [&](const ShortcutRecord& s) { return isKeyDownCandidate(s, event.keyCode, flags, m_activeModifierKeyCodes); });
    if (!matches.isEmpty()) {
        GlobalShortcutDiagnostics::shortcutMatched(identifiersOf(matches));
        dispatchShortcut(identifiersOf(matches), matches.first().shortcut, QStringLiteral("NSEvent"));
        return;
    }
    if (flags & ShortcutRecord::allModifiersMask) logUnmatchedKeyDown(event.keyCode, flags);
}

bool GlobalShortcutManager::advancePendingConfirmation(quint64 flags, const QList<quint16>& held, bool pollingPath)
{
    auto& pending = m_pendingModifierOnlyShortcutConfirmation;
    const auto outcome = advanceModifierOnlyConfirmation(pending->confirmationState, false, flags, held);
    using Kind = ModifierOnlyShortcutConfirmationOutcome::Kind;
    if (outcome.kind == Kind::trigger) {
        completeModifierOnlyConfirmation();
        return true;
    }
    if (outcome.kind == Kind::waiting) {
        pending->confirmationState = outcome.state;
        return true;
    }
    if (pollingPath && isPartialModifierOnlyPress(pending->confirmationState.requiredShortcut,
                                                  flags & ShortcutRecord::modifierOnlyMask, held))
        return true;
    cancelModifierOnlyConfirmation();
    return false;
}

void GlobalShortcutManager::handleFlagsChanged(const InputEvent& event)
{
    if (!isAcceptedModifierChange(event.keyCode)) return;
    m_inputServerTime = event.serverTime;
    const quint64 raw = event.modifierFlags;
    const quint64 flags = raw & deviceIndependentMask;
    const QList<quint16> before = m_activeModifierKeyCodes;
    InputMonitor* monitor = m_environment.inputMonitor;
    const QList<quint16> reconciled = reconcileHeldModifierKeyCodes(
        before, event.keyCode, flags, [monitor](quint16 code) { return monitor && monitor->isKeyDown(code); });
    m_activeModifierFlags = raw & ShortcutRecord::modifierOnlyMask;
    m_activeModifierKeyCodes =
        updateHeldModifierKeyCodes(before, flags, keysBackedByFlags(reconciled, flags), event.keyCode).keyCodes;
    const QList<quint16> held = m_activeModifierKeyCodes;

    std::optional<QString> bundleID;
    if (heldBypassShortcut(flags, held, &bundleID)) {
        cancelModifierOnlyConfirmation();
        return;
    }
    if (m_pendingModifierOnlyShortcutConfirmation) {
        if (event.keyCode == capsLockKey)
            cancelModifierOnlyConfirmation();
        else if (advancePendingConfirmation(flags, held, false))
            return;
    }
    if (event.keyCode == capsLockKey) {
        const QList<ShortcutMatch> matches =
            collectCandidates([](const ShortcutRecord& s) { return isCapsLockCandidate(s); });
        if (!matches.isEmpty())
            dispatchShortcut(identifiersOf(matches), matches.first().shortcut, QStringLiteral("caps-lock"));
        return;
    }
    const quint64 family = modifierFlagForKeyCode(event.keyCode).value_or(0);
    if (!(raw & family)) return;  // a release never starts a candidate
    const QList<ShortcutMatch> matches = collectCandidates(
        [&](const ShortcutRecord& s) { return isModifierPressCandidate(s, event.keyCode, flags, held); });
    if (matches.isEmpty()) return;
    const QStringList identifiers = identifiersOf(matches);
    GlobalShortcutDiagnostics::modifierCandidateMatched(identifiers, matches.first().shortcut);
    if (!isClaimedBySelectionTrigger(matches.first().shortcut, identifiers,
                                     QStringLiteral("NSEvent-modifier-candidate")))
        beginModifierOnlyConfirmation(identifiers, matches.first().shortcut);
}

// MARK: Polling fallback

void GlobalShortcutManager::startCarbonModifierOnlyFallback(const QList<CarbonShortcutGroup>& groups)
{
    m_carbonModifierOnlyShortcutGroups = groups;
    Scheduler::shared().cancel(m_carbonModifierOnlyFallbackTimer);
    m_carbonModifierOnlyFallbackTimer = 0;
    cancelModifierOnlyConfirmation();
    if (groups.isEmpty()) {
        m_activeModifierKeyCodes.clear();
        m_activeModifierFlags = 0;
        return;
    }
    const PhysicalModifierState state = physicalModifierState({});
    m_activeModifierKeyCodes = state.keyCodes;
    m_activeModifierFlags = state.flags;
    std::weak_ptr<bool> alive = m_alive;
    m_carbonModifierOnlyFallbackTimer = Scheduler::shared().every(fromSeconds(pollInterval), [this, alive] {
        if (alive.lock()) pollCarbonModifierState();
    });
}

void GlobalShortcutManager::stopCarbonModifierOnlyFallback()
{
    Scheduler::shared().cancel(m_carbonModifierOnlyFallbackTimer);
    m_carbonModifierOnlyFallbackTimer = 0;
    m_carbonModifierOnlyShortcutGroups.clear();
    cancelModifierOnlyConfirmation();
}

void GlobalShortcutManager::pollCarbonModifierState()
{
    if (!m_isUsingCarbonBackend || m_carbonModifierOnlyShortcutGroups.isEmpty()) return;
    const PhysicalModifierState state = physicalModifierState(m_activeModifierKeyCodes);
    if (state.flags == m_activeModifierFlags && state.keyCodes == m_activeModifierKeyCodes) return;
    QList<quint16> pressed, released;
    for (quint16 code : state.keyCodes)
        if (!m_activeModifierKeyCodes.contains(code)) pressed << code;
    for (quint16 code : std::as_const(m_activeModifierKeyCodes))
        if (!state.keyCodes.contains(code)) released << code;
    m_activeModifierFlags = state.flags;
    m_activeModifierKeyCodes = state.keyCodes;
    GlobalShortcutDiagnostics::carbonModifierChange(state.keyCodes, pressed, released);
    for (quint16 code : released) handleCarbonModifierChange(code, state.flags, state.keyCodes, false);
    for (quint16 code : pressed) handleCarbonModifierChange(code, state.flags, state.keyCodes, true);
}

void GlobalShortcutManager::handleCarbonModifierChange(quint16 keyCode, quint64 flags, const QList<quint16>& held,
                                                       bool pressed)
{
    if (m_pendingModifierOnlyShortcutConfirmation && advancePendingConfirmation(flags, held, true)) return;
    const quint64 family = modifierFlagForKeyCode(keyCode).value_or(0);
    if (!pressed || !ShortcutRecord::isModifierKeyCode(keyCode) || !(flags & family)) return;
    QList<ShortcutMatch> matches;
    for (const CarbonShortcutGroup& group : std::as_const(m_carbonModifierOnlyShortcutGroups))
        if (carbonModifierOnlyCandidateMatches(group.shortcut, keyCode, flags, held))
            matches.append(group.targetMatches);
    matches = resolveShortcutPriority(matches);
    if (matches.isEmpty()) return;
    const QStringList identifiers = identifiersOf(matches);
    GlobalShortcutDiagnostics::carbonModifierCandidateMatched(identifiers, matches.first().shortcut);
    if (!isClaimedBySelectionTrigger(matches.first().shortcut, identifiers,
                                     QStringLiteral("CarbonModifierPoll-modifier-candidate")))
        beginModifierOnlyConfirmation(identifiers, matches.first().shortcut);
}
