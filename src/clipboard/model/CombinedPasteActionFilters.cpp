#include "clipboard/model/CombinedPasteActionFilters.h"

QList<ClipboardHistoryCombinedPasteAction> effectiveCombinedPasteActions(
    const QList<ClipboardHistoryCombinedPasteAction>& actions)
{
    QList<ClipboardHistoryCombinedPasteAction> result;
    for (const auto& action : normalizeClipboardHistoryCombinedPasteActions(actions)) {
        if (action.id == QLatin1String("legacy-default")) continue;
        if (action.triggerMode == ClipboardPasteActionTriggerMode::directShortcut && !action.shortcut &&
            !action.isUserConfigured)
            continue;
        result.append(action);
    }
    return result;
}

QList<ClipboardHistoryCombinedPasteAction> enabledDirectShortcutPasteActions(
    const QList<ClipboardHistoryCombinedPasteAction>& actions)
{
    QList<ClipboardHistoryCombinedPasteAction> result;
    for (const auto& action : effectiveCombinedPasteActions(actions))
        if (action.isEnabled && action.triggerMode == ClipboardPasteActionTriggerMode::directShortcut &&
            action.shortcut)
            result.append(action);
    return result;
}

QList<ClipboardHistoryCombinedPasteAction> enabledEditableDoubleTapPasteActions(
    const QList<ClipboardHistoryCombinedPasteAction>& actions)
{
    QList<ClipboardHistoryCombinedPasteAction> result;
    for (const auto& action : effectiveCombinedPasteActions(actions))
        if (action.isEnabled && action.triggerMode == ClipboardPasteActionTriggerMode::editableDoubleTap)
            result.append(action);
    return result;
}
