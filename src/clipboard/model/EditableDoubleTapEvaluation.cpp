#include "clipboard/model/EditableDoubleTapEvaluation.h"

ClipboardPasteActionShortcutMatcher::ClipboardPasteActionShortcutMatcher(StateMatch matchesState,
                                                                         TapMatch tappedDuringGesture)
    : m_matchesState(std::move(matchesState)), m_tappedDuringGesture(std::move(tappedDuringGesture))
{}

EditableDoubleTapEvaluation ClipboardPasteActionShortcutMatcher::evaluate(
    const QList<ClipboardHistoryCombinedPasteAction>& actions, const CombinedPasteModifierObservation& start,
    const CombinedPasteModifierObservation& current, const QList<CombinedPasteModifierObservation>& taps) const
{
    EditableDoubleTapEvaluation result;
    for (const ClipboardHistoryCombinedPasteAction& action : actions) {
        if (!action.isEnabled || action.triggerMode != ClipboardPasteActionTriggerMode::editableDoubleTap) continue;
        bool satisfied = false;
        bool waiting = false;
        if (!action.shortcut) {
            satisfied = true;
        } else {
            const ShortcutRecord& s = *action.shortcut;
            const bool singleTap = s.tapCount < 2;
            const bool timedBefore = action.gestureShortcutTiming == ClipboardPasteActionGestureShortcutTiming::before;
            if (timedBefore) {
                satisfied = singleTap && m_matchesState(s, start.flags, start.keyCodes);
            } else if (!ShortcutRecord::isModifierKeyCode(s.keyCode)) {
                waiting = true;
            } else {
                satisfied =
                    (singleTap && m_matchesState(s, current.flags, current.keyCodes)) || m_tappedDuringGesture(s, taps);
                waiting = !satisfied;
            }
        }
        if (satisfied && !result.immediateAction)
            result.immediateAction = action;
        else if (waiting)
            result.pendingActions.append(action);
    }
    return result;
}
