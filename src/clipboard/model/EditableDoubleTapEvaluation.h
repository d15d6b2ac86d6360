#pragma once

#include <QList>

#include <functional>
#include <optional>

#include "clipboard/model/CombinedPasteRecords.h"

// What the editable double-tap combined-paste actions make of one double click: the action whose
// shortcut is already satisfied, and those still waiting for their shortcut.
struct EditableDoubleTapEvaluation {
    std::optional<ClipboardHistoryCombinedPasteAction> immediateAction;
    QList<ClipboardHistoryCombinedPasteAction> pendingActions;

    bool hasMatch() const { return immediateAction.has_value() || !pendingActions.isEmpty(); }
    bool operator==(const EditableDoubleTapEvaluation&) const = default;
};

// One look at the modifier keys: flags and the held modifier key codes in press order.
struct CombinedPasteModifierObservation {
    quint64 flags = 0;
    QList<quint16> keyCodes;
};

// Decides which editable double-tap actions a double click satisfies. The modifier-state rules
// are the configuration store's; its caller hands them in.
class ClipboardPasteActionShortcutMatcher {
public:
    // Whether the shortcut is held in this state.
    using StateMatch = std::function<bool(const ShortcutRecord&, quint64 flags, const QList<quint16>& keyCodes)>;
    // Whether the taps observed during the gesture complete the shortcut (modifier shortcuts only).
    using TapMatch = std::function<bool(const ShortcutRecord&, const QList<CombinedPasteModifierObservation>& taps)>;

    ClipboardPasteActionShortcutMatcher(StateMatch matchesState, TapMatch tappedDuringGesture);

    // Actions in order: one without a shortcut is satisfied by the double click alone; a shortcut
    // timed before must be held when the press went down (else the action does not apply); one
    // timed after is satisfied when held at release or tapped during the gesture, else it waits
    // (a key shortcut always waits). The first satisfied action is the immediate one.
    EditableDoubleTapEvaluation evaluate(const QList<ClipboardHistoryCombinedPasteAction>& actions,
                                         const CombinedPasteModifierObservation& gestureStart,
                                         const CombinedPasteModifierObservation& current,
                                         const QList<CombinedPasteModifierObservation>& taps) const;

private:
    StateMatch m_matchesState;
    TapMatch m_tappedDuringGesture;
};
