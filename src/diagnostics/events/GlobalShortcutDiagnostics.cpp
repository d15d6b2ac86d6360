#include "diagnostics/events/GlobalShortcutDiagnostics.h"

#include <algorithm>

#include "diagnostics/DiagnosticFormat.h"
#include "diagnostics/LogManager.h"

using namespace DiagnosticFormat;

namespace {
template <typename F>
void logTrace(F&& message)
{
    LogManager::logDiagnostic(std::forward<F>(message), "ShortcutTrace", std::nullopt, false);
}
template <typename F>
void logManager(F&& message)
{
    LogManager::logDiagnostic(std::forward<F>(message), "GlobalShortcutManager", std::nullopt, false);
}
QString joined(const QStringList& list)
{
    return list.join(QLatin1Char(','));
}
}  // namespace

QString GlobalShortcutDiagnostics::candidateList(const QList<QPair<QString, ShortcutRecord>>& candidates)
{
    QStringList entries;
    for (const auto& [identifier, shortcut] : candidates)
        entries << identifier + QLatin1Char('=') + shortcutLogDescription(shortcut);
    entries.sort();
    return entries.join(QLatin1Char(';'));
}

QString GlobalShortcutDiagnostics::holdShortcutBypassedMessage(const std::optional<QString>& bundle, quint16 code,
                                                               quint64 eventFlags)
{
    return QStringLiteral("Global shortcut input bypassed because the hold shortcut is active. bundle=") +
           optionalText(bundle) + QStringLiteral(" keyCode=") + keyCode(code) + QStringLiteral(" flags=") +
           describeModifierFlags(eventFlags);
}

QString GlobalShortcutDiagnostics::keyDownDidNotMatchMessage(const KeyDownMiss& m)
{
    const quint64 raw = m.eventFlags & 0xFFFF0000ULL;
    const quint64 normalized = raw & ShortcutRecord::allModifiersMask;
    return QStringLiteral("Global shortcut keyDown did not match. keyCode=") + keyCode(m.keyCode) +
           QStringLiteral(" rawFlags=") + describeModifierFlags(raw) + QStringLiteral(" rawFlagValue=") +
           QString::number(raw) + QStringLiteral(" normalizedFlags=") + describeModifierFlags(normalized) +
           QStringLiteral(" activeKeyCodes=[") + keyCodeList(m.activeModifierKeyCodes) +
           QStringLiteral("] registeredShortcuts=") + QString::number(m.registeredShortcutCount) +
           QStringLiteral(" handlers=") + QString::number(m.handlerCount) + QStringLiteral(" ocrEnabled=") +
           boolText(m.ocrEnabled) + QStringLiteral(" ocrHasHandler=") + boolText(m.ocrHasHandler) +
           QStringLiteral(" ocrShortcut=") +
           (m.ocrShortcut ? shortcutLogDescription(*m.ocrShortcut) : QStringLiteral("none")) +
           QStringLiteral(" sameKeyCandidates=") + candidateList(m.sameKeyCandidates) +
           QStringLiteral(" sameModifierCandidates=") + candidateList(m.sameModifierCandidates);
}

QString GlobalShortcutDiagnostics::carbonTargetFilteringMessage(const QStringList& requestedTargets,
                                                                const QStringList& matchedTargets,
                                                                const QList<quint16>& heldKeyCodes)
{
    return QStringLiteral("Carbon shortcut target filtering. requestedTargets=") + joined(requestedTargets) +
           QStringLiteral(" matchedTargets=") + joined(matchedTargets) + QStringLiteral(" flags=") +
           describeModifierFlags(flagsForHeldKeys(heldKeyCodes)) + QStringLiteral(" keyCodes=[") +
           keyCodeList(heldKeyCodes) + QLatin1Char(']');
}

QString GlobalShortcutDiagnostics::carbonModifierChangeMessage(const QList<quint16>& heldKeyCodes,
                                                               const QList<quint16>& pressed,
                                                               const QList<quint16>& released)
{
    return QStringLiteral("Carbon modifier-only fallback observed modifier change. flags=") +
           describeModifierFlags(flagsForHeldKeys(heldKeyCodes)) + QStringLiteral(" keyCodes=[") +
           keyCodeList(heldKeyCodes) + QStringLiteral("] pressed=[") + keyCodeList(pressed) +
           QStringLiteral("] released=[") + keyCodeList(released) + QLatin1Char(']');
}

QString GlobalShortcutDiagnostics::duplicateDispatchSuppressedMessage(const QStringList& identifiers,
                                                                      const QString& source,
                                                                      const ShortcutRecord& shortcut)
{
    return QStringLiteral("Suppressed duplicate global shortcut dispatch across backends. identifiers=") +
           joined(identifiers) + QStringLiteral(" source=") + source + QStringLiteral(" shortcut=") +
           shortcutLogDescription(shortcut) + QLatin1Char('.');
}

QString GlobalShortcutDiagnostics::allowedMessage(const QString& identifier, bool quivyxEnabled, bool axTrusted)
{
    return QStringLiteral("Global shortcut allowed. identifier=") + identifier + QStringLiteral(" quivyxEnabled=") +
           boolText(quivyxEnabled) + QStringLiteral(" axTrusted=") + boolText(axTrusted) +
           QStringLiteral(" requiresAX=") + boolText(isActionShortcutIdentifier(identifier));
}

void GlobalShortcutDiagnostics::holdShortcutBypassed(const std::optional<QString>& bundle, quint16 code,
                                                     quint64 eventFlags)
{
    logManager([=] { return holdShortcutBypassedMessage(bundle, code, eventFlags); });
}

void GlobalShortcutDiagnostics::shortcutMatched(const QStringList& identifiers)
{
    logManager([=] { return QStringLiteral("Shortcut matched for identifiers: ") + joined(identifiers); });
}

void GlobalShortcutDiagnostics::keyDownDidNotMatch(const KeyDownMiss& miss)
{
    if ((miss.eventFlags & ShortcutRecord::allModifiersMask) == 0) return;
    logTrace([=] { return keyDownDidNotMatchMessage(miss); });
}

void GlobalShortcutDiagnostics::modifierCandidateMatched(const QStringList& identifiers, const ShortcutRecord& shortcut)
{
    logTrace([=] {
        return QStringLiteral("NSEvent modifier shortcut candidate matched. identifiers=") + joined(identifiers) +
               QStringLiteral(" shortcut=") + shortcutLogDescription(shortcut);
    });
}

void GlobalShortcutDiagnostics::carbonCallbackReceived(const QString& registrationIdentifier,
                                                       const QStringList& targets, const ShortcutRecord& shortcut)
{
    logTrace([=] {
        return QStringLiteral("Carbon shortcut callback received. registrationIdentifier=") + registrationIdentifier +
               QStringLiteral(" targets=") + joined(targets) + QStringLiteral(" shortcut=") +
               shortcutLogDescription(shortcut);
    });
}

void GlobalShortcutDiagnostics::carbonTargetFiltering(const QStringList& requestedTargets,
                                                      const QStringList& matchedTargets,
                                                      const QList<quint16>& heldKeyCodes)
{
    logTrace([=] { return carbonTargetFilteringMessage(requestedTargets, matchedTargets, heldKeyCodes); });
}

void GlobalShortcutDiagnostics::carbonCallbackIgnored(const QString& registrationIdentifier, const QStringList& targets,
                                                      const ShortcutRecord& shortcut)
{
    logTrace([=] {
        return QStringLiteral(
                   "Carbon shortcut callback ignored after side-aware target filtering. registrationIdentifier=") +
               registrationIdentifier + QStringLiteral(" targets=") + joined(targets) + QStringLiteral(" shortcut=") +
               shortcutLogDescription(shortcut);
    });
}

void GlobalShortcutDiagnostics::carbonModifierChange(const QList<quint16>& heldKeyCodes, const QList<quint16>& pressed,
                                                     const QList<quint16>& released)
{
    logTrace([=] { return carbonModifierChangeMessage(heldKeyCodes, pressed, released); });
}

void GlobalShortcutDiagnostics::carbonModifierCandidateMatched(const QStringList& identifiers,
                                                               const ShortcutRecord& shortcut)
{
    logTrace([=] {
        return QStringLiteral("Carbon modifier-only fallback matched shortcut candidate. identifiers=") +
               joined(identifiers) + QStringLiteral(" shortcut=") + shortcutLogDescription(shortcut);
    });
}

void GlobalShortcutDiagnostics::carbonHotkeyEventReceived(quint32 id, quint32 signature, int registeredCount)
{
    LogManager::logDiagnostic(
        [=] {
            return QStringLiteral("Carbon hotkey event received. id=") + QString::number(id) +
                   QStringLiteral(" signature=") + QString::number(signature) + QStringLiteral(" registeredCount=") +
                   QString::number(registeredCount);
        },
        "CarbonHotkeyManager", std::nullopt, false);
}

void GlobalShortcutDiagnostics::carbonHotkeyHadNoHandler(quint32 id, const QStringList& registeredIDs)
{
    LogManager::logDiagnostic(
        [=] {
            return QStringLiteral("Carbon hotkey event had no registered handler. id=") + QString::number(id) +
                   QStringLiteral(" registeredIDs=") + joined(registeredIDs);
        },
        "CarbonHotkeyManager", std::nullopt, false);
}

void GlobalShortcutDiagnostics::carbonHotkeyBypassed(const std::optional<QString>& bundle, quint64 flags,
                                                     const QList<quint16>& heldKeyCodes)
{
    LogManager::logDiagnostic(
        [=] {
            return QStringLiteral(
                       "Ignoring Carbon hotkey because the trigger bypass hold shortcut is active. bundle=") +
                   optionalText(bundle) + QStringLiteral(" flags=") + describeModifierFlags(flags) +
                   QStringLiteral(" keyCodes=[") + keyCodeList(heldKeyCodes) + QLatin1Char(']');
        },
        "CarbonHotkeyManager", std::nullopt, false);
}

void GlobalShortcutDiagnostics::carbonHotkeyDispatching(const QString& identifier, quint32 id,
                                                        const std::optional<QString>& bundle, quint64 flags,
                                                        const QList<quint16>& heldKeyCodes)
{
    LogManager::logDiagnostic(
        [=] {
            return QStringLiteral("Dispatching Carbon hotkey handler. identifier=") + identifier +
                   QStringLiteral(" id=") + QString::number(id) + QStringLiteral(" bundle=") + optionalText(bundle) +
                   QStringLiteral(" flags=") + describeModifierFlags(flags) + QStringLiteral(" keyCodes=[") +
                   keyCodeList(heldKeyCodes) + QLatin1Char(']');
        },
        "CarbonHotkeyManager", std::nullopt, false);
}

void GlobalShortcutDiagnostics::ignoredForSelectionTriggerClaim(const QStringList& identifiers, const QString& source,
                                                                const QString& reason)
{
    logManager([=] {
        return QStringLiteral("Ignored global shortcut identifiers=") + joined(identifiers) +
               QStringLiteral(" source=") + source +
               QStringLiteral(" because a selection trigger claimed the same shortcut. Reason: ") + reason;
    });
}

void GlobalShortcutDiagnostics::duplicateDispatchSuppressed(const QStringList& identifiers, const QString& source,
                                                            const ShortcutRecord& shortcut)
{
    logTrace([=] { return duplicateDispatchSuppressedMessage(identifiers, source, shortcut); });
}

void GlobalShortcutDiagnostics::ignoredForPendingSelectionTrigger(const QStringList& identifiers, const QString& source)
{
    logManager([=] {
        return QStringLiteral("Ignored global shortcut identifiers=") + joined(identifiers) +
               QStringLiteral(" source=") + source +
               QStringLiteral(" because a pending selection trigger is waiting for the same shortcut.");
    });
}

void GlobalShortcutDiagnostics::sharedShortcutResolved(const QStringList& candidates, const QStringList& resolved,
                                                       const QString& source, const ShortcutRecord& shortcut)
{
    logTrace([=] {
        return QStringLiteral("Shared shortcut resolved handlers. candidates=") + joined(candidates) +
               QStringLiteral(" resolved=") + joined(resolved) + QStringLiteral(" source=") + source +
               QStringLiteral(" shortcut=") + shortcutLogDescription(shortcut);
    });
}

void GlobalShortcutDiagnostics::sharedShortcutResolvedToNone(const QStringList& candidates, const QString& source,
                                                             const ShortcutRecord& shortcut)
{
    logTrace([=] {
        return QStringLiteral("Shared shortcut resolved to no runnable handlers. candidates=") + joined(candidates) +
               QStringLiteral(" source=") + source + QStringLiteral(" shortcut=") + shortcutLogDescription(shortcut);
    });
}

void GlobalShortcutDiagnostics::invokingHandler(const QString& identifier, const QString& source)
{
    logTrace([=] {
        return QStringLiteral("Invoking global shortcut handler. identifier=") + identifier +
               QStringLiteral(" source=") + source;
    });
}

void GlobalShortcutDiagnostics::blockedBeforeHandler(const QString& identifier, bool quivyxEnabled, bool axTrusted)
{
    logTrace([=] {
        return QStringLiteral("Global shortcut blocked before handler. identifier=") + identifier +
               QStringLiteral(" quivyxEnabled=") + boolText(quivyxEnabled) + QStringLiteral(" axTrusted=") +
               boolText(axTrusted);
    });
}

void GlobalShortcutDiagnostics::allowed(const QString& identifier, bool quivyxEnabled, bool axTrusted)
{
    logTrace([=] { return allowedMessage(identifier, quivyxEnabled, axTrusted); });
}
