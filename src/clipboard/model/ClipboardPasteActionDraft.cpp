#include "clipboard/model/ClipboardPasteActionDraft.h"

#include <QRegularExpression>

#include <algorithm>

#include "clipboard/model/ClipboardPasteActionModel.h"
#include "clipboard/model/ShortcutReuseConflictRegistry.h"
#include "foundation/Localization.h"
#include "foundation/Uuid.h"

namespace ClipboardPasteActionDraft {

std::optional<qint64> parseInteger(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral("^[+-]?[0-9]+$"));
    if (!pattern.match(text).hasMatch()) return std::nullopt;
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    if (!ok) return std::nullopt;
    return value;
}

qint64 currentFixedCount(const ClipboardPasteActionDraftInputs& inputs)
{
    if (inputs.customCountSelected) {
        const auto value = parseInteger(inputs.customCountText);
        if (!value) return defaultCount;
        return std::clamp(*value, customCountMinimum, customCountMaximum);
    }
    return inputs.fixedCountItem ? *inputs.fixedCountItem : defaultCount;
}

qint64 currentCustomItemIndex(const ClipboardPasteActionDraftInputs& inputs)
{
    const auto value = parseInteger(inputs.customItemNumberText);
    return std::clamp(value.value_or(defaultItemNumber), customItemNumberMinimum, customItemNumberMaximum);
}

bool isCustomFixedCountValid(const ClipboardPasteActionDraftInputs& inputs)
{
    if (!inputs.customCountSelected) return true;
    const auto value = parseInteger(inputs.customCountText);
    return value && *value >= customCountMinimum && *value <= customCountMaximum;
}

bool isCustomItemIndexValid(const ClipboardPasteActionDraftInputs& inputs)
{
    const auto value = parseInteger(inputs.customItemNumberText);
    return value && *value >= customItemNumberMinimum && *value <= customItemNumberMaximum;
}

ClipboardHistoryCombinedPasteAction makeDraftAction(const ClipboardPasteActionDraftInputs& in)
{
    ClipboardHistoryCombinedPasteAction draft;
    draft.id = in.draftActionID.trimmed().isEmpty() ? Uuid::make() : in.draftActionID;
    if (const QString name = in.nameText.trimmed(); !name.isEmpty()) draft.name = name;
    if (in.originalAction) draft.shortcut = in.originalAction->shortcut;
    draft.kind = in.kindSegment == 1 ? ClipboardPasteActionKind::singleItem : ClipboardPasteActionKind::combined;
    draft.order = in.orderValue == QLatin1String("reverse") ? ClipboardHistoryCombinedPasteOrder::reverse
                                                            : ClipboardHistoryCombinedPasteOrder::forward;
    draft.format = in.formatValue ? fromString<ClipboardHistoryCombinedPasteFormat>(*in.formatValue)
                                        .value_or(ClipboardHistoryCombinedPasteFormat::none)
                                  : ClipboardHistoryCombinedPasteFormat::none;
    draft.triggerMode = ClipboardPasteActionTriggerMode::directShortcut;
    draft.fixedCount = std::clamp(currentFixedCount(in), customCountMinimum, customCountMaximum);
    draft.itemPosition = in.positionValue ? fromString<ClipboardPasteActionItemPosition>(*in.positionValue)
                                                .value_or(ClipboardPasteActionItemPosition::first)
                                          : ClipboardPasteActionItemPosition::first;
    if (draft.itemPosition == ClipboardPasteActionItemPosition::custom)
        draft.customItemIndex = currentCustomItemIndex(in);
    draft.sourceFilter = in.sourceValue ? fromString<ClipboardPasteActionSourceFilter>(*in.sourceValue)
                                              .value_or(ClipboardPasteActionSourceFilter::all)
                                        : ClipboardPasteActionSourceFilter::all;
    if (draft.sourceFilter == ClipboardPasteActionSourceFilter::tag) draft.sourceTagID = in.tagID;
    draft.isEnabled = in.originalAction ? in.originalAction->isEnabled : true;
    draft.isUserConfigured = true;
    draft.createdAt = in.draftCreatedAt;
    return draft;
}

std::optional<QString> validationMessage(const ClipboardHistoryCombinedPasteAction& draft,
                                         const std::optional<ClipboardHistoryCombinedPasteAction>& originalAction,
                                         const QList<ClipboardHistoryCombinedPasteAction>& existingActions,
                                         bool customFixedCountValid, bool customItemIndexValid)
{
    if (draft.kind == ClipboardPasteActionKind::combined && !customFixedCountValid)
        return localizedFormat("Custom count must be between %1 and %2.",
                               {QString::number(customCountMinimum), QString::number(customCountMaximum)});
    if (draft.sourceFilter == ClipboardPasteActionSourceFilter::tag && !draft.sourceTagID)
        return localized("Choose a tag for the Tag source range.");
    if (draft.kind == ClipboardPasteActionKind::singleItem &&
        draft.itemPosition == ClipboardPasteActionItemPosition::custom && !customItemIndexValid)
        return localizedFormat("Custom item number must be between %1 and %2.",
                               {QString::number(customItemNumberMinimum), QString::number(customItemNumberMaximum)});
    if (draft.shortcut) {
        const QString usage = actionShortcutUsagePrefix + draft.id;
        QSet<QString> ignored{usage};
        if (originalAction && originalAction->shortcut)
            ignored.insert(directRegistrationPrefix + originalAction->shortcut->identityKey());
        const auto conflicts =
            ShortcutReuseConflictRegistry::findShortcutReuseConflicts(*draft.shortcut, usage, ignored, true, true, {});
        if (!conflicts.isEmpty()) return ShortcutReuseConflictRegistry::shortcutReuseReasonText(conflicts);
    }
    if (hasTriggerConflict(draft, existingActions))
        return localized("Another clipboard paste action already uses this trigger.");
    return std::nullopt;
}

std::optional<QString> validationMessage(const ClipboardPasteActionDraftInputs& inputs)
{
    return validationMessage(makeDraftAction(inputs), inputs.originalAction, inputs.existingActions,
                             isCustomFixedCountValid(inputs), isCustomItemIndexValid(inputs));
}

}  // namespace ClipboardPasteActionDraft
