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

    // The first enabled direct-shortcut action whose shortcut is the pressed one.
    static std::optional<ClipboardHistoryCombinedPasteAction> directShortcutAction(
        const ShortcutRecord& pressed, const QList<ClipboardHistoryCombinedPasteAction>& actions);

    // Three passes, the first found wins: a single-tap shortcut timed before and held when the
    // press went down; a modifier shortcut timed after, held at release or tapped often enough
    // during the gesture (one already held at the start is passed over); an action with neither
    // shortcut nor timing. Other combinations never run from a double tap.
    std::optional<ClipboardHistoryCombinedPasteAction> immediateEditableDoubleTapAction(
        const QList<ClipboardHistoryCombinedPasteAction>& actions, const CombinedPasteModifierObservation& gestureStart,
        const CombinedPasteModifierObservation& current, const QList<CombinedPasteModifierObservation>& taps) const;
    // Modifier shortcuts timed after that a following tap may still complete.
    QList<ClipboardHistoryCombinedPasteAction> pendingEditableDoubleTapActions(
        const QList<ClipboardHistoryCombinedPasteAction>& actions, const CombinedPasteModifierObservation& gestureStart,
        const CombinedPasteModifierObservation& current, const QList<CombinedPasteModifierObservation>& taps) const;

    EditableDoubleTapEvaluation evaluate(const QList<ClipboardHistoryCombinedPasteAction>& actions,
                                         const CombinedPasteModifierObservation& gestureStart,
                                         const CombinedPasteModifierObservation& current,
                                         const QList<CombinedPasteModifierObservation>& taps) const;

private:
    StateMatch m_matchesState;
    TapMatch m_tappedDuringGesture;
};
