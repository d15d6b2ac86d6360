#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

#include "settings/ShortcutRecord.h"
#include "shortcuts/model/GlobalShortcutIdentifiers.h"
#include "shortcuts/model/ModifierKeyFamilies.h"
#include "shortcuts/model/ShortcutLogDescription.h"

// The trace of the global shortcut manager: its event-monitor and hot-key backends, dispatch
// and handler invocation. Every event names the frontmost application as its source.
class GlobalShortcutDiagnostics {
public:
    // identifier + "=" + log description, sorted, joined by ";".
    static QString candidateList(const QList<QPair<QString, ShortcutRecord>>& candidates);

    // Event-monitor backend.
    static void holdShortcutBypassed(const std::optional<QString>& bundle, quint16 keyCode, quint64 eventFlags);
    static void shortcutMatched(const QStringList& identifiers);
    struct KeyDownMiss {
        quint16 keyCode = 0;
        quint64 eventFlags = 0;
        QList<quint16> activeModifierKeyCodes;
        int registeredShortcutCount = 0;
        int handlerCount = 0;
        bool ocrEnabled = false;
        bool ocrHasHandler = false;
        std::optional<ShortcutRecord> ocrShortcut;
        QList<QPair<QString, ShortcutRecord>> sameKeyCandidates;
        QList<QPair<QString, ShortcutRecord>> sameModifierCandidates;
    };
    // Records nothing when none of Caps Lock, shift, control, option and command is down.
    static void keyDownDidNotMatch(const KeyDownMiss& miss);
    static void modifierCandidateMatched(const QStringList& identifiers, const ShortcutRecord& shortcut);

    // Hot-key backend.
    static void carbonCallbackReceived(const QString& registrationIdentifier, const QStringList& targets,
                                       const ShortcutRecord& shortcut);
    static void carbonTargetFiltering(const QStringList& requestedTargets, const QStringList& matchedTargets,
                                      const QList<quint16>& heldKeyCodes);
    static void carbonCallbackIgnored(const QString& registrationIdentifier, const QStringList& targets,
                                      const ShortcutRecord& shortcut);
    static void carbonModifierChange(const QList<quint16>& heldKeyCodes, const QList<quint16>& pressed,
                                     const QList<quint16>& released);
    static void carbonModifierCandidateMatched(const QStringList& identifiers, const ShortcutRecord& shortcut);
    static void carbonHotkeyEventReceived(quint32 id, quint32 signature, int registeredCount);
    // registeredIDs: registration identifier + ":" + id, sorted.
    static void carbonHotkeyHadNoHandler(quint32 id, const QStringList& registeredIDs);
    static void carbonHotkeyBypassed(const std::optional<QString>& bundle, quint64 flags,
                                     const QList<quint16>& heldKeyCodes);
    static void carbonHotkeyDispatching(const QString& identifier, quint32 id, const std::optional<QString>& bundle,
                                        quint64 flags, const QList<quint16>& heldKeyCodes);

    // Dispatch and invocation.
    static void duplicateDispatchSuppressed(const QStringList& identifiers, const QString& source,
                                            const ShortcutRecord& shortcut);
    static void ignoredForPendingSelectionTrigger(const QStringList& identifiers, const QString& source);
    static void ignoredForSelectionTriggerClaim(const QStringList& identifiers, const QString& source,
                                                const QString& reason);
    static void sharedShortcutResolved(const QStringList& candidates, const QStringList& resolved,
                                       const QString& source, const ShortcutRecord& shortcut);
    static void sharedShortcutResolvedToNone(const QStringList& candidates, const QString& source,
                                             const ShortcutRecord& shortcut);
    static void invokingHandler(const QString& identifier, const QString& source);
    static void blockedBeforeHandler(const QString& identifier, bool quivyxEnabled, bool axTrusted);
    static void allowed(const QString& identifier, bool quivyxEnabled, bool axTrusted);

    static QString holdShortcutBypassedMessage(const std::optional<QString>& bundle, quint16 keyCode,
                                               quint64 eventFlags);
    static QString keyDownDidNotMatchMessage(const KeyDownMiss& miss);
    static QString carbonTargetFilteringMessage(const QStringList& requestedTargets, const QStringList& matchedTargets,
                                                const QList<quint16>& heldKeyCodes);
    static QString carbonModifierChangeMessage(const QList<quint16>& heldKeyCodes, const QList<quint16>& pressed,
                                               const QList<quint16>& released);
    static QString duplicateDispatchSuppressedMessage(const QStringList& identifiers, const QString& source,
                                                      const ShortcutRecord& shortcut);
    static QString allowedMessage(const QString& identifier, bool quivyxEnabled, bool axTrusted);
};
