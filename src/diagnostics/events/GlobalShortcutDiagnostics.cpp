#include "diagnostics/events/GlobalShortcutDiagnostics.h"

#include <algorithm>

#include "diagnostics/DiagnosticFormat.h"
#include "diagnostics/LogManager.h"

using namespace DiagnosticFormat;

namespace {
template <typename F>
void logTrace(F&& message) {
    LogManager::logDiagnostic(std::forward<F>(message), "ShortcutTrace", std::nullopt, false);
}
template <typename F>
void logManager(F&& message) {
    LogManager::logDiagnostic(std::forward<F>(message), "GlobalShortcutManager", std::nullopt, false);
}
QString joined(const QStringList& list) { return list.join(QLatin1Char(',')); }
}  // namespace

QString GlobalShortcutDiagnostics::shortcutLogDescription(const ShortcutRecord& s) {
    return s.displayString() + QStringLiteral("{keyCode=") + keyCode(s.keyCode) + QStringLiteral(",flags=") +
           modifierFlagNames(s.modifierFlags) + QStringLiteral(",modifierKeyCodes=[") +
           (s.modifierKeyCodes ? keyCodeList(*s.modifierKeyCodes) : QStringLiteral("nil")) + QStringLiteral("],strict=") +
           boolText(s.strictModifierOrder) + QStringLiteral(",tapCount=") + QString::number(s.tapCount) +
           QLatin1Char('}');
}

quint64 GlobalShortcutDiagnostics::flagsForHeldKeys(const QList<quint16>& keyCodes) {
    quint64 flags = 0;
    for (quint16 code : keyCodes) {
        switch (code) {
        case 54: case 55: flags |= ShortcutRecord::commandFlag; break;
        case 56: case 60: flags |= ShortcutRecord::shiftFlag; break;
        case 58: case 61: flags |= ShortcutRecord::optionFlag; break;
        case 59: case 62: flags |= ShortcutRecord::controlFlag; break;
        case 57: flags |= ShortcutRecord::capsLockFlag; break;
        default: break;
        }
    }
    return flags;
}

bool GlobalShortcutDiagnostics::isActionShortcutIdentifier(const QString& identifier) {
    if (identifier == QLatin1String("com.Quivyx.system.pause") ||
        identifier == QLatin1String("com.Quivyx.system.clipboardHistory.show") ||
        identifier == QLatin1String("com.Quivyx.system.ocrTrigger"))
        return false;
    return !identifier.startsWith(QLatin1String("com.Quivyx.preferences.menuItem.")) &&
           !identifier.startsWith(QLatin1String("com.Quivyx.system.basicPanelTrigger"));
}

QString GlobalShortcutDiagnostics::candidateList(const QList<QPair<QString, ShortcutRecord>>& candidates) {
    QStringList entries;
    for (const auto& [identifier, shortcut] : candidates) entries << identifier + QLatin1Char('=') + shortcutLogDescription(shortcut);
    entries.sort();
    return entries.join(QLatin1Char(';'));
}

QString GlobalShortcutDiagnostics::holdShortcutBypassedMessage(const std::optional<QString>& bundle, quint16 code,
                                                               quint64 eventFlags) {
    return QStringLiteral("Global shortcut input bypassed because the hold shortcut is active. bundle=") +
           optionalText(bundle) + QStringLiteral(" keyCode=") + keyCode(code) + QStringLiteral(" flags=") +
           modifierFlagNames(eventFlags);
}

QString GlobalShortcutDiagnostics::keyDownDidNotMatchMessage(const KeyDownMiss& m) {
    const quint64 raw = m.eventFlags & 0xFFFF0000ULL;
    const quint64 normalized = raw & ShortcutRecord::allModifiersMask;
    return QStringLiteral("Global shortcut keyDown did not match. keyCode=") + keyCode(m.keyCode) +
           QStringLiteral(" rawFlags=") + modifierFlagNames(raw) + QStringLiteral(" rawFlagValue=") + QString::number(raw) +
           QStringLiteral(" normalizedFlags=") + modifierFlagNames(normalized) + QStringLiteral(" activeKeyCodes=[") +
           keyCodeList(m.activeModifierKeyCodes) + QStringLiteral("] registeredShortcuts=") +
           QString::number(m.registeredShortcutCount) + QStringLiteral(" handlers=") + QString::number(m.handlerCount) +
           QStringLiteral(" ocrEnabled=") + boolText(m.ocrEnabled) + QStringLiteral(" ocrHasHandler=") +
           boolText(m.ocrHasHandler) + QStringLiteral(" ocrShortcut=") +
           (m.ocrShortcut ? shortcutLogDescription(*m.ocrShortcut) : QStringLiteral("none")) +
           QStringLiteral(" sameKeyCandidates=") + candidateList(m.sameKeyCandidates) +
           QStringLiteral(" sameModifierCandidates=") + candidateList(m.sameModifierCandidates);
}

QString GlobalShortcutDiagnostics::carbonTargetFilteringMessage(const QStringList& requestedTargets,
                                                                const QStringList& matchedTargets,
                                                                const QList<quint16>& heldKeyCodes) {
    return QStringLiteral("Carbon shortcut target filtering. requestedTargets=") + joined(requestedTargets) +
           QStringLiteral(" matchedTargets=") + joined(matchedTargets) + QStringLiteral(" flags=") +
           modifierFlagNames(flagsForHeldKeys(heldKeyCodes)) + QStringLiteral(" keyCodes=[") + keyCodeList(heldKeyCodes) +
           QLatin1Char(']');
}

QString GlobalShortcutDiagnostics::carbonModifierChangeMessage(const QList<quint16>& heldKeyCodes,
                                                               const QList<quint16>& pressed,
                                                               const QList<quint16>& released) {
    return QStringLiteral("Carbon modifier-only fallback observed modifier change. flags=") +
           modifierFlagNames(flagsForHeldKeys(heldKeyCodes)) + QStringLiteral(" keyCodes=[") + keyCodeList(heldKeyCodes) +
           QStringLiteral("] pressed=[") + keyCodeList(pressed) + QStringLiteral("] released=[") + keyCodeList(released) +
           QLatin1Char(']');
}

QString GlobalShortcutDiagnostics::duplicateDispatchSuppressedMessage(const QStringList& identifiers, const QString& source,
                                                                      const ShortcutRecord& shortcut) {
    return QStringLiteral("Suppressed duplicate global shortcut dispatch across backends. identifiers=") +
           joined(identifiers) + QStringLiteral(" source=") + source + QStringLiteral(" shortcut=") +
           shortcutLogDescription(shortcut) + QLatin1Char('.');
}

QString GlobalShortcutDiagnostics::allowedMessage(const QString& identifier, bool quivyxEnabled, bool axTrusted) {
    return QStringLiteral("Global shortcut allowed. identifier=") + identifier + QStringLiteral(" quivyxEnabled=") +
           boolText(quivyxEnabled) + QStringLiteral(" axTrusted=") + boolText(axTrusted) + QStringLiteral(" requiresAX=") +
           boolText(isActionShortcutIdentifier(identifier));
}

void GlobalShortcutDiagnostics::holdShortcutBypassed(const std::optional<QString>& bundle, quint16 code, quint64 eventFlags) {
    logManager([=] { return holdShortcutBypassedMessage(bundle, code, eventFlags); });
}

void GlobalShortcutDiagnostics::shortcutMatched(const QStringList& identifiers) {
    logManager([=] { return QStringLiteral("Shortcut matched for identifiers: ") + joined(identifiers); });
}

void GlobalShortcutDiagnostics::keyDownDidNotMatch(const KeyDownMiss& miss) {
    if ((miss.eventFlags & ShortcutRecord::allModifiersMask) == 0) return;
    logTrace([=] { return keyDownDidNotMatchMessage(miss); });
}

void GlobalShortcutDiagnostics::modifierCandidateMatched(const QStringList& identifiers, const ShortcutRecord& shortcut) {
    logTrace([=] {
        return QStringLiteral("NSEvent modifier shortcut candidate matched. identifiers=") + joined(identifiers) +
               QStringLiteral(" shortcut=") + shortcutLogDescription(shortcut);
    });
}

void GlobalShortcutDiagnostics::carbonCallbackReceived(const QString& registrationIdentifier, const QStringList& targets,
                                                       const ShortcutRecord& shortcut) {
    logTrace([=] {
        return QStringLiteral("Carbon shortcut callback received. registrationIdentifier=") + registrationIdentifier +
               QStringLiteral(" targets=") + joined(targets) + QStringLiteral(" shortcut=") + shortcutLogDescription(shortcut);
    });
}

void GlobalShortcutDiagnostics::carbonTargetFiltering(const QStringList& requestedTargets, const QStringList& matchedTargets,
                                                      const QList<quint16>& heldKeyCodes) {
    logTrace([=] { return carbonTargetFilteringMessage(requestedTargets, matchedTargets, heldKeyCodes); });
}

void GlobalShortcutDiagnostics::carbonCallbackIgnored(const QString& registrationIdentifier, const QStringList& targets,
                                                      const ShortcutRecord& shortcut) {
    logTrace([=] {
        return QStringLiteral("Carbon shortcut callback ignored after side-aware target filtering. registrationIdentifier=") +
               registrationIdentifier + QStringLiteral(" targets=") + joined(targets) + QStringLiteral(" shortcut=") +
               shortcutLogDescription(shortcut);
    });
}

void GlobalShortcutDiagnostics::carbonModifierChange(const QList<quint16>& heldKeyCodes, const QList<quint16>& pressed,
                                                     const QList<quint16>& released) {
    logTrace([=] { return carbonModifierChangeMessage(heldKeyCodes, pressed, released); });
}

void GlobalShortcutDiagnostics::carbonModifierCandidateMatched(const QStringList& identifiers,
                                                               const ShortcutRecord& shortcut) {
    logTrace([=] {
        return QStringLiteral("Carbon modifier-only fallback matched shortcut candidate. identifiers=") + joined(identifiers) +
               QStringLiteral(" shortcut=") + shortcutLogDescription(shortcut);
    });
}

void GlobalShortcutDiagnostics::duplicateDispatchSuppressed(const QStringList& identifiers, const QString& source,
                                                            const ShortcutRecord& shortcut) {
    logTrace([=] { return duplicateDispatchSuppressedMessage(identifiers, source, shortcut); });
}

void GlobalShortcutDiagnostics::ignoredForPendingSelectionTrigger(const QStringList& identifiers, const QString& source) {
    logManager([=] {
        return QStringLiteral("Ignored global shortcut identifiers=") + joined(identifiers) + QStringLiteral(" source=") +
               source + QStringLiteral(" because a pending selection trigger is waiting for the same shortcut.");
    });
}

void GlobalShortcutDiagnostics::sharedShortcutResolved(const QStringList& candidates, const QStringList& resolved,
                                                       const QString& source, const ShortcutRecord& shortcut) {
    logTrace([=] {
        return QStringLiteral("Shared shortcut resolved handlers. candidates=") + joined(candidates) +
               QStringLiteral(" resolved=") + joined(resolved) + QStringLiteral(" source=") + source +
               QStringLiteral(" shortcut=") + shortcutLogDescription(shortcut);
    });
}

void GlobalShortcutDiagnostics::sharedShortcutResolvedToNone(const QStringList& candidates, const QString& source,
                                                             const ShortcutRecord& shortcut) {
    logTrace([=] {
        return QStringLiteral("Shared shortcut resolved to no runnable handlers. candidates=") + joined(candidates) +
               QStringLiteral(" source=") + source + QStringLiteral(" shortcut=") + shortcutLogDescription(shortcut);
    });
}

void GlobalShortcutDiagnostics::invokingHandler(const QString& identifier, const QString& source) {
    logTrace([=] {
        return QStringLiteral("Invoking global shortcut handler. identifier=") + identifier + QStringLiteral(" source=") + source;
    });
}

void GlobalShortcutDiagnostics::blockedBeforeHandler(const QString& identifier, bool quivyxEnabled, bool axTrusted) {
    logTrace([=] {
        return QStringLiteral("Global shortcut blocked before handler. identifier=") + identifier +
               QStringLiteral(" quivyxEnabled=") + boolText(quivyxEnabled) + QStringLiteral(" axTrusted=") + boolText(axTrusted);
    });
}

void GlobalShortcutDiagnostics::allowed(const QString& identifier, bool quivyxEnabled, bool axTrusted) {
    logTrace([=] { return allowedMessage(identifier, quivyxEnabled, axTrusted); });
}
