#include "input/QuickPasteToolbarFallbackRoute.h"

#include "appconfig/TriggerGestureRouting.h"

std::optional<QuickPasteToolbarFallbackRoute> quickPasteFallbackRoute(
    const TriggerGestureRoutingEvaluation& evaluation,
    const std::optional<ClipboardHistoryCombinedPasteAction>& immediateCombinedPasteAction)
{
    using Route = QuickPasteToolbarFallbackRoute;
    if (immediateCombinedPasteAction) return Route::editableDoubleTap(*immediateCombinedPasteAction);
    switch (evaluation.disposition) {
    case TriggerRoutingDisposition::immediateQuickTrigger:
        if (evaluation.immediateQuickTrigger) return Route::trigger(*evaluation.immediateQuickTrigger);
        return std::nullopt;
    case TriggerRoutingDisposition::pending:
        if (evaluation.shouldOpenStandardToolbarImmediately) return Route::standardToolbar();
        return std::nullopt;
    case TriggerRoutingDisposition::immediateStandardToolbar: return Route::standardToolbar();
    case TriggerRoutingDisposition::ignored: return std::nullopt;
    }
    return std::nullopt;
}
