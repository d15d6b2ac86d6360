#pragma once

#include <QList>
#include <QtGlobal>

#include <optional>

#include "settings/ShortcutRecord.h"
#include "shortcuts/model/ModifierKeyFamilies.h"

// How one keyboard input is matched against recorded shortcuts by the global shortcuts (and, for
// the held modifier keys, by the selection gestures' event monitor): which
// shortcuts a key-down, a modifier press, a Caps Lock event or a polled modifier press fires, and
// how left and right modifier keys are told apart. Pure functions over the held modifier keys.

// The eight side-specific modifier keys in the order their physical state is read: left and right
// Command, Option, Shift, Control. Caps Lock is not among them.
const QList<quint16>& physicalModifierKeyCodes();

// The held keys whose family flag is set in the flags, without repeats; Caps Lock never counts.
QList<quint16> keysBackedByFlags(const QList<quint16>& held, quint64 flags);

// Whether the held modifier keys satisfy the recorded ones. With tolerance, a held list that
// missed a key-down or kept a released key is accepted as long as every required family is down.
bool modifierKeyCodesMatch(const std::optional<QList<quint16>>& required, bool strictOrder, quint64 flags,
                           const QList<quint16>& held, bool toleranceAllowed);
bool toleratedSiblingSideState(const QList<quint16>& required, const QList<quint16>& held, quint64 maskedFlags);

// The held modifiers are a proper part of a modifier-only shortcut's chord.
bool isPartialModifierOnlyPress(const ShortcutRecord& shortcut, quint64 maskedFlags, const QList<quint16>& held);

// A polled modifier press fires a modifier-only group: families decide when the sides differ.
bool carbonModifierOnlyCandidateMatches(const ShortcutRecord& groupShortcut, quint16 pressedKeyCode, quint64 flags,
                                        const QList<quint16>& held);

// Candidate rules of the event-monitor backend. flags are the event's device-independent flags.
bool isKeyDownCandidate(const ShortcutRecord& shortcut, quint16 keyCode, quint64 flags, const QList<quint16>& held);
bool isModifierPressCandidate(const ShortcutRecord& shortcut, quint16 keyCode, quint64 flags,
                              const QList<quint16>& held);
bool isCapsLockCandidate(const ShortcutRecord& shortcut);

// Which physical modifier keys are down: the previous keys still down keep their order, newly
// down ones follow in table order. down lists the keys of physicalModifierKeyCodes() that are down.
struct PhysicalModifierState {
    quint64 flags = 0;
    QList<quint16> keyCodes;
    bool operator==(const PhysicalModifierState&) const = default;
};
PhysicalModifierState currentPhysicalModifierState(const QList<quint16>& previous, const QList<quint16>& down);
