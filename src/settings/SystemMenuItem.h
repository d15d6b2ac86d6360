#pragma once

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

// The standard edit commands and the Edit menu, with the titles by which they are recognised in
// other applications' menus.
enum class SystemMenuItem { copy, paste, cut, selectAll, editMenu };

namespace SystemMenuItems {
const QList<SystemMenuItem>& allCases();
QString rawValue(SystemMenuItem item);  // "copy:", "paste:", "cut:", "selectAll:", "Edit"
std::optional<SystemMenuItem> fromRawValue(const QString& raw);
std::optional<QString> keyEquivalent(SystemMenuItem item);
std::optional<quint16> keyCode(SystemMenuItem item);
bool isEditCommand(SystemMenuItem item);
bool isEditMenu(SystemMenuItem item);
const QSet<QString>& titles(SystemMenuItem item);
// Exact match against the item's titles (no trimming, no case folding).
bool matchesTitle(SystemMenuItem item, const std::optional<QString>& title);
}  // namespace SystemMenuItems
