#include "clipboard/model/ClipboardPasteActionModel.h"

#include <algorithm>

#include "clipboard/model/DirectCombinedPasteShortcut.h"
#include "foundation/Localization.h"

using Position = ClipboardPasteActionItemPosition;

namespace {

QList<quint16> pasteActionSideList(const ShortcutRecord& s, bool& has)
{
    QList<quint16> list;
    if (s.modifierKeyCodes)
        for (quint16 code : *s.modifierKeyCodes)
            if (!list.contains(code)) list.append(code);
    if (list.isEmpty() && ShortcutRecord::isModifierKeyCode(s.keyCode)) list.append(s.keyCode);
    has = !list.isEmpty();
    return list;
}

}  // namespace

QString displayName(ClipboardPasteActionKind kind)
{
    return kind == ClipboardPasteActionKind::combined ? localized("Combined Paste") : localized("Single Item");
}

QString shortName(ClipboardPasteActionKind kind)
{
    return kind == ClipboardPasteActionKind::combined ? localized("Combined") : localized("Single");
}

QString displayName(ClipboardPasteActionItemPosition position)
{
    switch (position) {
    case Position::first: return localized("1st Item");
    case Position::second: return localized("2nd Item");
    case Position::third: return localized("3rd Item");
    case Position::fourth: return localized("4th Item");
    case Position::fifth: return localized("5th Item");
    case Position::last: return localized("Last Item");
    case Position::custom: return localized("Custom Index");
    }
    return {};
}

QString displayName(ClipboardPasteActionSourceFilter filter)
{
    using F = ClipboardPasteActionSourceFilter;
    switch (filter) {
    case F::all: return localized("All");
    case F::text: return localized("Text");
    case F::files: return localized("Files");
    case F::favorites: return localized("Favorites");
    case F::tag: return localized("Tag");
    }
    return {};
}

QString symbolicOrderLabel(ClipboardHistoryCombinedPasteOrder order)
{
    return order == ClipboardHistoryCombinedPasteOrder::forward ? QStringLiteral("↑") : QStringLiteral("↓");
}

QString symbolicFormatLabel(ClipboardHistoryCombinedPasteFormat format)
{
    using F = ClipboardHistoryCombinedPasteFormat;
    switch (format) {
    case F::none: return localized("Join");
    case F::newline: return QStringLiteral("↵");
    case F::comma: return localized("Comma");
    case F::semicolon: return localized("Semicolon");
    case F::bulletList: return QStringLiteral("•");
    case F::numberedList: return QStringLiteral("1.");
    case F::excelRow: return QStringLiteral("XLS→");
    case F::excelColumn: return QStringLiteral("XLS↓");
    case F::csvRow: return localized("CSV Row");
    case F::markdownRow: return QStringLiteral("MD|");
    case F::markdownTable: return localized("MD Table");
    }
    return {};
}

qint64 pasteItemCount(const ClipboardHistoryCombinedPasteAction& action)
{
    if (action.kind == ClipboardPasteActionKind::singleItem) return 1;
    return action.fixedCount ? std::clamp<qint64>(*action.fixedCount, 1, 50000) : 3;
}

qint64 customItemNumber(const ClipboardHistoryCombinedPasteAction& action)
{
    return action.customItemIndex ? std::clamp<qint64>(*action.customItemIndex, 1, 999) : 1;
}

QString compactItemPositionLabel(const ClipboardHistoryCombinedPasteAction& action)
{
    switch (action.itemPosition) {
    case Position::custom: return localizedFormat("#%1", {QString::number(customItemNumber(action))});
    case Position::last: return localized("Last");
    default: return localizedFormat("#%1", {QString::number(int(action.itemPosition) + 1)});
    }
}

QString itemPositionText(const ClipboardHistoryCombinedPasteAction& action)
{
    if (action.itemPosition != Position::custom) return displayName(action.itemPosition);
    return localizedFormat("%1th Item", {QString::number(customItemNumber(action))});
}

QString generatedTitle(const ClipboardHistoryCombinedPasteAction& action)
{
    if (action.kind == ClipboardPasteActionKind::singleItem)
        return displayName(action.sourceFilter) + QStringLiteral(" · ") + compactItemPositionLabel(action);
    return localizedFormat("%1 · %2 Items · %3 · %4",
                           {displayName(action.sourceFilter), QString::number(pasteItemCount(action)),
                            symbolicOrderLabel(action.order), symbolicFormatLabel(action.format)});
}

std::optional<ShortcutRecord> shortcutWithTriggerDigit(const std::optional<ShortcutRecord>& shortcut,
                                                       std::optional<qint64> digit)
{
    const int d = digit ? int(std::clamp<qint64>(*digit, 0, 9)) : 1;
    return makeDirectCombinedPasteShortcut(shortcut, d, false);
}

bool shortcutsAreSameTrigger(const ShortcutRecord& a, const ShortcutRecord& b)
{
    if ((a.modifierFlags ^ b.modifierFlags) & ShortcutRecord::allModifiersMask) return false;
    const bool aModifier = ShortcutRecord::isModifierKeyCode(a.keyCode);
    if (aModifier != ShortcutRecord::isModifierKeyCode(b.keyCode)) return false;
    if (!aModifier && a.keyCode != b.keyCode) return false;
    bool aHas = false, bHas = false;
    QList<quint16> aList = pasteActionSideList(a, aHas), bList = pasteActionSideList(b, bHas);
    if (!aHas || !bHas) return true;
    if (a.strictModifierOrder && b.strictModifierOrder) return aList == bList;
    std::sort(aList.begin(), aList.end());
    std::sort(bList.begin(), bList.end());
    return aList == bList;
}

bool actionsShareTrigger(const ClipboardHistoryCombinedPasteAction& a, const ClipboardHistoryCombinedPasteAction& b)
{
    if (a.id == b.id || a.triggerMode != b.triggerMode) return false;
    if (a.triggerMode == ClipboardPasteActionTriggerMode::editableDoubleTap) {
        if (a.gestureShortcutTiming != b.gestureShortcutTiming) return false;
        if (!a.shortcut && !b.shortcut) return !a.gestureShortcutTiming;
    }
    if (!a.shortcut || !b.shortcut) return false;
    return shortcutsAreSameTrigger(*a.shortcut, *b.shortcut);
}

bool hasTriggerConflict(const ClipboardHistoryCombinedPasteAction& candidate,
                        const QList<ClipboardHistoryCombinedPasteAction>& actions)
{
    const auto normalized = normalizeClipboardHistoryCombinedPasteActions(actions);
    return std::any_of(normalized.begin(), normalized.end(),
                       [&](const auto& other) { return actionsShareTrigger(candidate, other); });
}
