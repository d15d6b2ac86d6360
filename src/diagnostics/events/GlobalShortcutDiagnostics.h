#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

#include "settings/ShortcutRecord.h"

// The trace of the global shortcut manager: its event-monitor and hot-key backends, dispatch
// and handler invocation. Every event names the frontmost application as its source.
class GlobalShortcutDiagnostics {
public:
    // Display text + "{keyCode=0x8,flags=command,modifierKeyCodes=[0x37],strict=true,tapCount=1}";
    // "nil" between the brackets when the shortcut records no modifier key codes.
    static QString shortcutLogDescription(const ShortcutRecord& shortcut);
    // The flags of held modifier keys: 54/55 command, 56/60 shift, 58/61 option, 59/62 control, 57 Caps Lock.
    static quint64 flagsForHeldKeys(const QList<quint16>& keyCodes);
    // False for the pause, clipboard-history and text-recognition triggers, menu items and the
    // basic-panel trigger; true for every action shortcut.
    static bool isActionShortcutIdentifier(const QString& identifier);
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

    // Dispatch and invocation.
    static void duplicateDispatchSuppressed(const QStringList& identifiers, const QString& source,
                                            const ShortcutRecord& shortcut);
    static void ignoredForPendingSelectionTrigger(const QStringList& identifiers, const QString& source);
    static void sharedShortcutResolved(const QStringList& candidates, const QStringList& resolved, const QString& source,
                                       const ShortcutRecord& shortcut);
    static void sharedShortcutResolvedToNone(const QStringList& candidates, const QString& source,
                                             const ShortcutRecord& shortcut);
    static void invokingHandler(const QString& identifier, const QString& source);
    static void blockedBeforeHandler(const QString& identifier, bool quivyxEnabled, bool axTrusted);
    static void allowed(const QString& identifier, bool quivyxEnabled, bool axTrusted);

    static QString holdShortcutBypassedMessage(const std::optional<QString>& bundle, quint16 keyCode, quint64 eventFlags);
    static QString keyDownDidNotMatchMessage(const KeyDownMiss& miss);
    static QString carbonTargetFilteringMessage(const QStringList& requestedTargets, const QStringList& matchedTargets,
                                                const QList<quint16>& heldKeyCodes);
    static QString carbonModifierChangeMessage(const QList<quint16>& heldKeyCodes, const QList<quint16>& pressed,
                                               const QList<quint16>& released);
    static QString duplicateDispatchSuppressedMessage(const QStringList& identifiers, const QString& source,
                                                      const ShortcutRecord& shortcut);
    static QString allowedMessage(const QString& identifier, bool quivyxEnabled, bool axTrusted);
};
