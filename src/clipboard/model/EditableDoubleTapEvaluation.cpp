#include "clipboard/model/EditableDoubleTapEvaluation.h"

#include "clipboard/model/ClipboardPasteActionModel.h"
#include "clipboard/model/CombinedPasteActionFilters.h"

using Timing = ClipboardPasteActionGestureShortcutTiming;

ClipboardPasteActionShortcutMatcher::ClipboardPasteActionShortcutMatcher(StateMatch matchesState,
                                                                         TapMatch tappedDuringGesture)
    : m_matchesState(std::move(matchesState)), m_tappedDuringGesture(std::move(tappedDuringGesture))
{}

std::optional<ClipboardHistoryCombinedPasteAction> ClipboardPasteActionShortcutMatcher::directShortcutAction(
    const ShortcutRecord& pressed, const QList<ClipboardHistoryCombinedPasteAction>& actions)
{
    for (const auto& action : enabledDirectShortcutPasteActions(actions))
        if (shortcutsAreSameTrigger(*action.shortcut, pressed)) return action;
    return std::nullopt;
}

namespace {

bool isAfterModifierAction(const ClipboardHistoryCombinedPasteAction& action)
{
    return action.gestureShortcutTiming == Timing::after && action.shortcut &&
           ShortcutRecord::isModifierKeyCode(action.shortcut->keyCode);
}

}  // namespace

std::optional<ClipboardHistoryCombinedPasteAction>
ClipboardPasteActionShortcutMatcher::immediateEditableDoubleTapAction(
    const QList<ClipboardHistoryCombinedPasteAction>& actions, const CombinedPasteModifierObservation& start,
    const CombinedPasteModifierObservation& current, const QList<CombinedPasteModifierObservation>& taps) const
{
    auto held = [this](const ShortcutRecord& s, const CombinedPasteModifierObservation& o) {
        return m_matchesState(s, o.flags, o.keyCodes);
    };
    for (const auto& action : actions)
        if (action.gestureShortcutTiming == Timing::before && action.shortcut && action.shortcut->tapCount <= 1 &&
            held(*action.shortcut, start))
            return action;
    for (const auto& action : actions) {
        if (!isAfterModifierAction(action)) continue;
        const ShortcutRecord& s = *action.shortcut;
        if (s.tapCount <= 1) {
            if (held(s, start)) continue;
            if (held(s, current)) return action;
        }
        if (m_tappedDuringGesture(s, taps)) return action;
    }
    for (const auto& action : actions)
        if (!action.shortcut && !action.gestureShortcutTiming) return action;
    return std::nullopt;
}

QList<ClipboardHistoryCombinedPasteAction> ClipboardPasteActionShortcutMatcher::pendingEditableDoubleTapActions(
    const QList<ClipboardHistoryCombinedPasteAction>& actions, const CombinedPasteModifierObservation& start,
    const CombinedPasteModifierObservation& current, const QList<CombinedPasteModifierObservation>& taps) const
{
    QList<ClipboardHistoryCombinedPasteAction> pending;
    for (const auto& action : actions) {
        if (!isAfterModifierAction(action)) continue;
        const ShortcutRecord& s = *action.shortcut;
        if (s.tapCount <= 1 &&
            (m_matchesState(s, start.flags, start.keyCodes) || m_matchesState(s, current.flags, current.keyCodes)))
            continue;
        if (!m_tappedDuringGesture(s, taps)) pending.append(action);
    }
    return pending;
}

EditableDoubleTapEvaluation ClipboardPasteActionShortcutMatcher::evaluate(
    const QList<ClipboardHistoryCombinedPasteAction>& actions, const CombinedPasteModifierObservation& start,
    const CombinedPasteModifierObservation& current, const QList<CombinedPasteModifierObservation>& taps) const
{
    return {immediateEditableDoubleTapAction(actions, start, current, taps),
            pendingEditableDoubleTapActions(actions, start, current, taps)};
}
