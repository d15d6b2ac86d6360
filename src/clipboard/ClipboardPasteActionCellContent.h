#pragma once

#include "actions/ActionContentKinds.h"
#include "clipboard/model/CombinedPasteRecords.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

struct ClipboardPasteActionBadge {
    QString text;
    QColor color;
    bool operator==(const ClipboardPasteActionBadge&) const = default;
};

// What one row of the quick paste action list shows.
struct ClipboardPasteActionCellContent {
    enum class Style { empty, action };

    Style style = Style::empty;
    QString title;
    QString subtitle;
    std::optional<ShortcutRecord> shortcut;
    QString iconName;
    std::optional<BuiltInActionIconSource> iconSource;
    QColor iconColor;
    QList<ClipboardPasteActionBadge> badges;
    bool isEnabled = false;
    bool isEditable = false;
    bool isNavigable = false;
    std::optional<QString> actionID;
    bool operator==(const ClipboardPasteActionCellContent&) const = default;

    // One list row: an action, or the empty row when there is none.
    static ClipboardPasteActionCellContent makeCellContent(
        const std::optional<ClipboardHistoryCombinedPasteAction>& row, const QHash<QString, QString>& tagNames);
};

// The effective icon of a quick paste action: its saved customisation, else its source's symbol.
BuiltInActionIconSource actionIconSource(const ClipboardHistoryCombinedPasteAction& action);

// The system colours the rows use.
namespace ClipboardPasteActionColors {
QColor purple();
QColor gray();
QColor teal();
QColor green();
QColor orange();
QColor blue();
}  // namespace ClipboardPasteActionColors
