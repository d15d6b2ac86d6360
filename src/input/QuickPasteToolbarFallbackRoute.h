#pragma once

#include <QString>

#include <optional>

#include "appconfig/QuickTriggerConfig.h"
#include "clipboard/model/CombinedPasteRecords.h"

struct TriggerGestureRoutingEvaluation;

// What a quick-paste toolbar trigger falls back to when the gesture did select something: the
// route the gesture itself names at once.
struct QuickPasteToolbarFallbackRoute {
    enum class Kind { editableDoubleTapCombinedPasteAction, quickTrigger, standardToolbar };

    Kind kind = Kind::standardToolbar;
    std::optional<ClipboardHistoryCombinedPasteAction> combinedPasteAction;  // editableDoubleTapCombinedPasteAction
    std::optional<QuickTriggerConfig> quickTrigger;                          // quickTrigger

    static QuickPasteToolbarFallbackRoute editableDoubleTap(ClipboardHistoryCombinedPasteAction action)
    {
        return {Kind::editableDoubleTapCombinedPasteAction, std::move(action), std::nullopt};
    }
    static QuickPasteToolbarFallbackRoute trigger(QuickTriggerConfig trigger)
    {
        return {Kind::quickTrigger, std::nullopt, std::move(trigger)};
    }
    static QuickPasteToolbarFallbackRoute standardToolbar() { return {}; }

    // Same case with field-by-field equal payloads.
    bool operator==(const QuickPasteToolbarFallbackRoute&) const = default;
};

// The combined-paste action the gesture triggers at once, else what the routing evaluation would
// do at once: its quick trigger, or the standard toolbar when it opens immediately.
std::optional<QuickPasteToolbarFallbackRoute> quickPasteFallbackRoute(
    const TriggerGestureRoutingEvaluation& evaluation,
    const std::optional<ClipboardHistoryCombinedPasteAction>& immediateCombinedPasteAction);
