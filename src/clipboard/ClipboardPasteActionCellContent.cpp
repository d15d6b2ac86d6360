#include "clipboard/ClipboardPasteActionCellContent.h"

#include "clipboard/ClipboardPasteToolbarAction.h"
#include "clipboard/model/ClipboardPasteActionModel.h"
#include "foundation/Localization.h"

namespace ClipboardPasteActionColors {
QColor purple()
{
    return QColor(0xAF, 0x52, 0xDE);
}
QColor gray()
{
    return QColor(0x8E, 0x8E, 0x93);
}
QColor teal()
{
    return QColor(0x30, 0xB0, 0xC7);
}
QColor green()
{
    return QColor(0x34, 0xC7, 0x59);
}
QColor orange()
{
    return QColor(0xFF, 0x95, 0x00);
}
QColor blue()
{
    return QColor(0x00, 0x7A, 0xFF);
}
}  // namespace ClipboardPasteActionColors

namespace {

using Action = ClipboardHistoryCombinedPasteAction;
namespace Colors = ClipboardPasteActionColors;

QString cellSourceText(const Action& action, const QHash<QString, QString>& tagNames)
{
    if (action.sourceFilter != ClipboardPasteActionSourceFilter::tag) return displayName(action.sourceFilter);
    const auto it = action.sourceTagID ? tagNames.constFind(*action.sourceTagID) : tagNames.constEnd();
    return localizedFormat("Tag: %1", {it != tagNames.constEnd() ? *it : localized("Missing Tag")});
}

qint64 cellFixedCount(const Action& action)
{
    return action.fixedCount ? std::clamp<qint64>(*action.fixedCount, 1, 50000) : 3;
}

QString cellAmountText(const Action& action)
{
    if (action.kind == ClipboardPasteActionKind::singleItem) return itemPositionText(action);
    return QStringList{localizedFormat("latest %1 item(s)", {QString::number(cellFixedCount(action))}),
                       CombinedPasteDisplay::displayName(action.order),
                       CombinedPasteDisplay::displayName(action.format)}
        .join(QStringLiteral(" · "));
}

QColor cellTriggerColor(const Action& action)
{
    if (action.kind == ClipboardPasteActionKind::singleItem) return Colors::teal();
    switch (action.triggerMode) {
    case ClipboardPasteActionTriggerMode::shortcutWithNumber: return Colors::purple();
    case ClipboardPasteActionTriggerMode::directShortcut: return Colors::green();
    case ClipboardPasteActionTriggerMode::editableDoubleTap: return Colors::orange();
    }
    return Colors::gray();
}

QString cellIconName(const Action& action)
{
    if (action.kind == ClipboardPasteActionKind::singleItem) return QStringLiteral("1.square");
    switch (action.triggerMode) {
    case ClipboardPasteActionTriggerMode::shortcutWithNumber: return QStringLiteral("keyboard");
    case ClipboardPasteActionTriggerMode::directShortcut: return QStringLiteral("bolt.fill");
    case ClipboardPasteActionTriggerMode::editableDoubleTap: return QStringLiteral("cursorarrow.click.2");
    }
    return QStringLiteral("keyboard");
}

}  // namespace

BuiltInActionIconSource actionIconSource(const Action& action)
{
    return BuiltInActionIconSource::forAction(ClipboardPasteToolbarAction(action, {}));
}

ClipboardPasteActionCellContent ClipboardPasteActionCellContent::makeCellContent(
    const std::optional<Action>& row, const QHash<QString, QString>& tagNames)
{
    ClipboardPasteActionCellContent content;
    if (!row) {
        content.title = localized("No Quick Paste Actions");
        content.subtitle = localized(
            "Add an action, choose combined paste or a single history item, then optionally assign a shortcut.");
        content.iconName = QStringLiteral("keyboard.badge.ellipsis");
        content.iconColor = Colors::gray();
        return content;
    }
    const Action& action = *row;
    const QString shortcutText = action.shortcut ? action.shortcut->displayString() : QString();
    const QString triggerText = shortcutText.isEmpty() ? localized("No Shortcut") : shortcutText;
    const QString source = cellSourceText(action, tagNames);

    content.style = Style::action;
    const QString name = action.name.value_or(QString()).trimmed();
    content.title = name.isEmpty() ? generatedTitle(action) : name;
    QStringList parts{triggerText, displayName(action.kind), source, cellAmountText(action)};
    if (!action.isEnabled) parts << localized("Disabled");
    content.subtitle = parts.join(QStringLiteral(" · "));
    content.shortcut = action.shortcut;
    content.iconName = cellIconName(action);
    content.iconSource = actionIconSource(action);
    content.iconColor = cellTriggerColor(action);

    QString triggerBadge;
    if (action.triggerMode == ClipboardPasteActionTriggerMode::editableDoubleTap)
        triggerBadge = localized("Editable Double-tap");
    else
        triggerBadge = action.shortcut ? localized("Direct Shortcut") : localized("No Shortcut");
    content.badges = {
        {triggerBadge, content.iconColor},
        {shortName(action.kind), Colors::purple()},
        {source, Colors::blue()},
        {action.kind == ClipboardPasteActionKind::singleItem
             ? compactItemPositionLabel(action)
             : localizedFormat("%1 Items", {QString::number(cellFixedCount(action))}),
         Colors::green()},
    };
    if (!action.isEnabled) content.badges.append({localized("Disabled"), Colors::gray()});
    content.isEnabled = action.isEnabled;
    content.isEditable = true;
    content.isNavigable = true;
    content.actionID = action.id;
    return content;
}
