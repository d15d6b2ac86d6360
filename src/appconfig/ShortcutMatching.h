#pragma once

#include "foundation/Time.h"
#include <QList>
#include <QtGlobal>

#include <optional>

#include "settings/ShortcutRecord.h"

// The one place that decides whether a recorded shortcut is satisfied by the keyboard state the
// monitors observe (the latest event's flags and the held modifier keys in press order), or equals
// another recorded shortcut. Pure functions; no state.

// Shift, control, option, command: the flags compared against keyboard state.
inline constexpr quint64 keyboardStateModifierMask = 0x1E0000;
// The same plus caps lock: the flags compared between two recorded shortcuts.
inline constexpr quint64 recordedShortcutModifierMask = 0x1F0000;

// One observation of the modifier keys.
struct TriggerModifierSnapshot {
    quint64 flags = 0;
    QList<quint16> keyCodes;
    bool operator==(const TriggerModifierSnapshot&) const = default;
};

enum class ModifierOnlyShortcutSnapshotMatchKind { none, exact, toleratedSiblingState };

struct ModifierOnlyShortcutConfirmationState {
    ShortcutRecord requiredShortcut;
    bool isAwaitingFullRelease = false;
    bool operator==(const ModifierOnlyShortcutConfirmationState&) const = default;
};

struct ModifierOnlyShortcutConfirmationOutcome {
    enum class Kind { noMatch, waiting, trigger };
    Kind kind = Kind::noMatch;
    ModifierOnlyShortcutConfirmationState state;  // meaningful for noMatch and waiting

    static ModifierOnlyShortcutConfirmationOutcome noMatch(ModifierOnlyShortcutConfirmationState s)
    {
        return {Kind::noMatch, std::move(s)};
    }
    static ModifierOnlyShortcutConfirmationOutcome waiting(ModifierOnlyShortcutConfirmationState s)
    {
        return {Kind::waiting, std::move(s)};
    }
    static ModifierOnlyShortcutConfirmationOutcome trigger() { return {Kind::trigger, {}}; }
    bool operator==(const ModifierOnlyShortcutConfirmationOutcome& o) const
    {
        return kind == o.kind && (kind == Kind::trigger || state == o.state);
    }
};

// Progress of a tap shortcut, kept by its callers.
struct ShortcutTapSequenceState {
    ShortcutRecord shortcut;
    int completedTapCount = 0;
    Instant lastTapCompletedAt;  // Scheduler uptime
    bool operator==(const ShortcutTapSequenceState&) const = default;
};

enum class ModifierChordDeviation { none, unexpectedModifier, oppositeSideModifier, orderViolation };

bool isModifierKeyCode(quint16 keyCode);
QList<quint16> deduplicateKeyCodes(const QList<quint16>& codes);
std::optional<QList<quint16>> effectiveModifierKeyCodes(quint16 keyCode, const std::optional<QList<quint16>>& recorded);
bool isCapsLockOnlyShortcut(const ShortcutRecord& shortcut);
bool isCapsLockShortcutEvent(const ShortcutRecord& shortcut, quint16 eventKeyCode);
bool isOrderedSubsequence(const QList<quint16>& a, const QList<quint16>& b);

bool shortcutRecordsMatch(const ShortcutRecord& a, const ShortcutRecord& b);
ModifierOnlyShortcutSnapshotMatchKind modifierOnlyShortcutMatchesExactly(const ShortcutRecord& shortcut, quint64 flags,
                                                                         const QList<quint16>& held);
bool shortcutMatchesModifierState(const ShortcutRecord& shortcut, quint64 flags, const QList<quint16>& held);
bool modifierTapSnapshotsSatisfyShortcut(const ShortcutRecord& shortcut,
                                         const QList<TriggerModifierSnapshot>& snapshots);
bool modifierChordMatchesHeldKeys(const ShortcutRecord& shortcut, quint64 flags, const QList<quint16>& held,
                                  bool requireKeyHeld);
// maskedFlags are already masked with keyboardStateModifierMask; heldKeys are already flag-backed.
bool isPartialModifierChord(const ShortcutRecord& shortcut, quint64 maskedFlags, const QList<quint16>& heldKeys);
ModifierOnlyShortcutConfirmationOutcome advanceModifierOnlyConfirmation(
    const ModifierOnlyShortcutConfirmationState& state, bool strictChordFiresOnPress, quint64 flags,
    const QList<quint16>& held);
TriggerModifierSnapshot updateHeldModifierKeyCodes(const QList<quint16>& before, quint64 eventFlags,
                                                   const QList<quint16>& candidate, quint16 eventKeyCode);
ModifierChordDeviation modifierChordDeviation(const ShortcutRecord& shortcut, quint16 eventKeyCode, quint64 flags);
ModifierChordDeviation strictModifierOrderDeviation(const ShortcutRecord& shortcut, quint64 flags,
                                                    const QList<quint16>& held);
bool isModifierChordInProgress(const ShortcutRecord& shortcut, quint64 flags, const QList<quint16>& held);
bool isModifierShortcutHeld(const ShortcutRecord& shortcut, quint64 flags, const QList<quint16>& held);
