// Matching priorities and dispatch of the global shortcut manager: duplicate suppression across
// backends, claims of selection triggers, tap sequences, modifier-only confirmation and the
// application's choice among handlers that share one input.
#include "shortcuts/GlobalShortcutManager.h"

#include <QSet>

#include "diagnostics/events/GlobalShortcutDiagnostics.h"
#include "settings/PreferencesManager.h"
#include "settings/PreferencesSettings.h"

using namespace GlobalShortcutIdentifiers;

QList<GlobalShortcutManager::ShortcutMatch> GlobalShortcutManager::collectCandidates(
    const std::function<bool(const ShortcutRecord&)>& rule) const
{
    QList<ShortcutMatch> matches;
    for (auto it = m_registeredShortcuts.cbegin(); it != m_registeredShortcuts.cend(); ++it)
        if (m_handlers.contains(it.key()) && rule(it.value()))
            matches.append({it.key(), it.value()});  // in identifier order
    return resolveShortcutPriority(matches);
}

QList<GlobalShortcutManager::ShortcutMatch> GlobalShortcutManager::filterCarbonTargetsBySide(
    const QList<ShortcutMatch>& targets, quint16 groupKeyCode, quint64 groupFlags)
{
    const PhysicalModifierState physical = physicalModifierState(m_activeModifierKeyCodes);
    const quint64 mask = ShortcutRecord::allModifiersMask;
    QList<ShortcutMatch> passing;
    for (const ShortcutMatch& target : targets) {
        if (target.shortcut.keyCode != groupKeyCode || (target.shortcut.modifierFlags & mask) != (groupFlags & mask))
            continue;
        const auto& recorded = target.shortcut.modifierKeyCodes;
        if (!recorded || recorded->isEmpty()) {
            passing.append(target);
            continue;
        }
        const QList<quint16> required = deduplicateKeyCodes(*recorded);
        const QList<quint16> held = keysBackedByFlags(physical.keyCodes, groupFlags);
        QList<quint16> sortedRequired = required, sortedHeld = held;
        std::sort(sortedRequired.begin(), sortedRequired.end());
        std::sort(sortedHeld.begin(), sortedHeld.end());
        const bool exact = target.shortcut.strictModifierOrder ? held == required : sortedHeld == sortedRequired;
        if (exact ||
            toleratedSiblingSideState(required, physical.keyCodes, groupFlags & ShortcutRecord::modifierOnlyMask))
            passing.append(target);
    }
    const QList<ShortcutMatch> result = resolveShortcutPriority(passing);
    GlobalShortcutDiagnostics::carbonTargetFiltering(identifiersOf(targets), identifiersOf(result), physical.keyCodes);
    return result;
}

QList<GlobalShortcutManager::ShortcutMatch> GlobalShortcutManager::resolveShortcutPriority(
    const QList<ShortcutMatch>& candidates) const
{
    QSet<int> historyTaps;
    for (const ShortcutMatch& c : candidates)
        if (c.identifier == clipboardHistoryShow) historyTaps.insert(c.shortcut.tapCount);
    if (historyTaps.isEmpty()) return candidates;
    const QStringList all = identifiersOf(candidates);
    QSet<int> basicPanelWins;
    if (basicPanelTriggerPrecedencePredicate)
        for (const ShortcutMatch& c : candidates)
            if (c.identifier.startsWith(basicPanelTriggerPrefix) && historyTaps.contains(c.shortcut.tapCount) &&
                basicPanelTriggerPrecedencePredicate(c.shortcut, all))
                basicPanelWins.insert(c.shortcut.tapCount);
    if (!basicPanelWins.isEmpty()) {
        QList<ShortcutMatch> rest;
        for (const ShortcutMatch& c : candidates)
            if (!(c.identifier == clipboardHistoryShow && basicPanelWins.contains(c.shortcut.tapCount))) rest.append(c);
        if (rest.size() != candidates.size()) return rest;
    }
    QList<ShortcutMatch> rest;
    for (const ShortcutMatch& c : candidates)
        if (!(c.identifier.startsWith(basicPanelTriggerPrefix) && historyTaps.contains(c.shortcut.tapCount)))
            rest.append(c);
    return rest;
}

void GlobalShortcutManager::logUnmatchedKeyDown(quint16 keyCode, quint64 flags) const
{
    GlobalShortcutDiagnostics::KeyDownMiss miss;
    miss.keyCode = keyCode;
    miss.eventFlags = flags;
    miss.activeModifierKeyCodes = m_activeModifierKeyCodes;
    miss.registeredShortcutCount = int(m_registeredShortcuts.size());
    miss.handlerCount = int(m_handlers.size());
    const quint64 normalized = flags & ShortcutRecord::allModifiersMask;
    for (auto it = m_registeredShortcuts.cbegin(); it != m_registeredShortcuts.cend(); ++it) {
        if (!m_handlers.contains(it.key())) continue;
        if (it->keyCode == keyCode) miss.sameKeyCandidates.append({it.key(), it.value()});
        if ((it->modifierFlags & ShortcutRecord::allModifiersMask) == normalized)
            miss.sameModifierCandidates.append({it.key(), it.value()});
    }
    if (m_registeredShortcuts.contains(ocrTrigger)) miss.ocrShortcut = m_registeredShortcuts.value(ocrTrigger);
    miss.ocrHasHandler = m_handlers.contains(ocrTrigger);
    miss.ocrEnabled = m_environment.preferences && m_environment.preferences->value(Settings::isOCRTriggerEnabled);
    GlobalShortcutDiagnostics::keyDownDidNotMatch(miss);
}

// MARK: Dispatch

QStringList GlobalShortcutManager::runnableIdentifiers(const QStringList& identifiers) const
{
    QStringList runnable;
    for (const QString& identifier : identifiers)
        if (m_handlers.contains(identifier) && !runnable.contains(identifier)) runnable << identifier;
    runnable.sort();
    return runnable;
}

void GlobalShortcutManager::dispatchShortcut(const QStringList& requested, const ShortcutRecord& shortcut,
                                             const QString& source)
{
    const QStringList identifiers = runnableIdentifiers(requested);
    if (identifiers.isEmpty()) return;
    const Instant now = uptime();
    if (const auto& recent = m_recentCompletedShortcutDispatch;
        recent && recent->source != source && recent->identifiers == identifiers &&
        now - recent->completedAt <= fromSeconds(duplicateDispatchWindow) && shortcutRecordsMatch(recent->shortcut, shortcut)) {
        GlobalShortcutDiagnostics::duplicateDispatchSuppressed(identifiers, source, shortcut);
        return;
    }
    m_recentCompletedShortcutDispatch = GlobalShortcutRecentDispatch{identifiers, shortcut, source, now};
    if (m_pendingModifierOnlyShortcutConfirmation && !ShortcutRecord::isModifierKeyCode(shortcut.keyCode))
        cancelModifierOnlyConfirmation();
    if (isClaimedBySelectionTrigger(shortcut, identifiers, source)) {
        clearPendingTapSequence();
        return;
    }
    if (shortcut.tapCount <= 1) {
        clearPendingTapSequence();
        runHandlers(identifiers, shortcut, source);
        return;
    }
    std::optional<ShortcutTapSequenceState> previous;
    if (m_pendingShortcutTapSequence && m_pendingShortcutTapSequence->identifiers == identifiers)
        previous = m_pendingShortcutTapSequence->state;
    const Instant tapNow = uptime();
    const ShortcutRecord tapShortcut = shortcut.withTapCount(2);
    if (previous && shortcutRecordsMatch(previous->shortcut, tapShortcut) &&
        tapNow - previous->lastTapCompletedAt <= fromSeconds(tapWindow)) {
        clearPendingTapSequence();
        runHandlers(identifiers, shortcut, source);
        return;
    }
    const PendingShortcutTapSequence sequence{identifiers, ShortcutTapSequenceState{tapShortcut, 1, tapNow}};
    m_pendingShortcutTapSequence = sequence;
    Scheduler::shared().cancel(m_shortcutTapSequenceWorkItem);
    std::weak_ptr<bool> alive = m_alive;
    m_shortcutTapSequenceWorkItem = Scheduler::shared().after(fromSeconds(tapWindow), [this, alive, sequence] {
        if (!alive.lock()) return;
        if (m_pendingShortcutTapSequence == sequence) {
            m_shortcutTapSequenceWorkItem = 0;
            clearPendingTapSequence();
        }
    });
}

void GlobalShortcutManager::runHandlers(const QStringList& identifiers, const ShortcutRecord& shortcut,
                                        const QString& source)
{
    const QStringList runnable = runnableIdentifiers(identifiers);
    if (runnable.size() > 1 && shortcutCandidateResolver) {
        resolveAndInvoke(runnable, shortcut, source);  // the dispatch does not wait for it
        return;
    }
    for (const QString& identifier : runnable) invokeHandler(identifier, source);
}

QCoro::Task<> GlobalShortcutManager::resolveAndInvoke(QStringList runnable, ShortcutRecord shortcut, QString source)
{
    std::weak_ptr<bool> alive = m_alive;
    const auto resolver = shortcutCandidateResolver;
    const QStringList answer = co_await resolver(runnable, shortcut, source);
    if (!alive.lock()) co_return;
    const QStringList resolved = runnableIdentifiers(answer);
    if (resolved.isEmpty()) {
        GlobalShortcutDiagnostics::sharedShortcutResolvedToNone(runnable, source, shortcut);
        co_return;
    }
    GlobalShortcutDiagnostics::sharedShortcutResolved(runnable, resolved, source, shortcut);
    for (const QString& identifier : resolved) {
        const AwaitableHandler awaitable = m_awaitableHandlers.value(identifier);
        if (!awaitable) {
            invokeHandler(identifier, source);
            continue;
        }
        if (!m_handlers.contains(identifier) || !admitsHandler(identifier, source)) continue;
        // The next one starts once this one is done.
        auto run = awaitable();
        co_await run;
        if (!alive.lock()) co_return;
    }
}

bool GlobalShortcutManager::isClaimedBySelectionTrigger(const ShortcutRecord& shortcut, const QStringList& identifiers,
                                                        const QString& source)
{
    if (const auto deferral = m_selectionTriggerShortcutDeferrals.takeMatching(shortcut, Scheduler::shared().now())) {
        GlobalShortcutDiagnostics::ignoredForSelectionTriggerClaim(identifiers, source, deferral->reason);
        return true;
    }
    if (selectionTriggerDeferralPredicate && selectionTriggerDeferralPredicate(shortcut, identifiers, source)) {
        GlobalShortcutDiagnostics::ignoredForPendingSelectionTrigger(identifiers, source);
        return true;
    }
    return false;
}

void GlobalShortcutManager::deferShortcutForSelectionTrigger(const ShortcutRecord& shortcut, const QString& reason)
{
    m_selectionTriggerShortcutDeferrals.claim(shortcut, reason, Scheduler::shared().now());
    if (m_pendingModifierOnlyShortcutConfirmation &&
        shortcutRecordsMatch(m_pendingModifierOnlyShortcutConfirmation->confirmationState.requiredShortcut, shortcut))
        cancelModifierOnlyConfirmation();
}

void GlobalShortcutManager::beginModifierOnlyConfirmation(const QStringList& identifiers,
                                                          const ShortcutRecord& shortcut)
{
    cancelModifierOnlyConfirmation();
    m_pendingModifierOnlyShortcutConfirmation = PendingModifierOnlyShortcutConfirmation{
        identifiers, ModifierOnlyShortcutConfirmationState{shortcut, true}, uptime()};
    std::weak_ptr<bool> alive = m_alive;
    m_modifierOnlyShortcutConfirmationWorkItem =
        Scheduler::shared().after(fromSeconds(modifierOnlyConfirmationTimeout), [this, alive] {
            if (!alive.lock()) return;
            m_modifierOnlyShortcutConfirmationWorkItem = 0;
            if (m_pendingModifierOnlyShortcutConfirmation) cancelModifierOnlyConfirmation();
        });
}

void GlobalShortcutManager::completeModifierOnlyConfirmation()
{
    Scheduler::shared().cancel(m_modifierOnlyShortcutConfirmationWorkItem);
    m_modifierOnlyShortcutConfirmationWorkItem = 0;
    if (!m_pendingModifierOnlyShortcutConfirmation) return;
    const PendingModifierOnlyShortcutConfirmation pending = *m_pendingModifierOnlyShortcutConfirmation;
    m_pendingModifierOnlyShortcutConfirmation.reset();
    dispatchShortcut(pending.identifiers, pending.confirmationState.requiredShortcut, QStringLiteral("modifier-only"));
}

void GlobalShortcutManager::cancelModifierOnlyConfirmation()
{
    if (!m_pendingModifierOnlyShortcutConfirmation) return;
    Scheduler::shared().cancel(m_modifierOnlyShortcutConfirmationWorkItem);
    m_modifierOnlyShortcutConfirmationWorkItem = 0;
    m_pendingModifierOnlyShortcutConfirmation.reset();
}

void GlobalShortcutManager::clearPendingTapSequence()
{
    Scheduler::shared().cancel(m_shortcutTapSequenceWorkItem);
    m_shortcutTapSequenceWorkItem = 0;
    m_pendingShortcutTapSequence.reset();
}

QStringList GlobalShortcutManager::selectContextActionCandidates(
    const QList<ShortcutContextActionCandidate>& candidates, std::optional<PluginExtensionKind> preferredKind)
{
    const bool hasPreferred = preferredKind && std::any_of(candidates.begin(), candidates.end(), [&](const auto& c) {
                                  return c.extensionKind == preferredKind;
                              });
    QStringList identifiers;
    for (const ShortcutContextActionCandidate& c : candidates)
        if (c.isAvailable && (!hasPreferred || c.extensionKind == preferredKind)) identifiers << c.identifier;
    return identifiers;
}
