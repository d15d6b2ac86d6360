#pragma once

#include "settings/ToolbarCornerStyle.h"
#include "ui/EdgeInsets.h"

#include <QList>
#include <QString>
#include <optional>

// The toolbar's sizes by size mode and corner style, and the wrapping of items into rows or
// columns. Settings are read each time they are needed, never cached.
namespace ToolbarMetrics {

struct SizeValues {
    double itemHeight = 28;
    double contentInset = 7;
    double wrapMargin = 14;
    // Inside a row, between rows' items and between columns; never below 6.
    double stackSpacing = 6;
    double pillRadius = 14;
};
// "compact", "standard", "comfortable"; anything else (or nothing) is standard.
SizeValues forSizeMode(const QString& storedSizeMode);
SizeValues current();
QString currentSizeMode();
ToolbarCornerStyle currentCornerStyle();

// The toolbar's own radius: custom radii have no upper bound.
double toolbarCornerRadius(const ToolbarCornerStyle& style, const SizeValues& size);
// An item's radius: custom radii are capped at the pill radius of the size.
double itemCornerRadius(const ToolbarCornerStyle& style, const SizeValues& size);

// Rows of a horizontal toolbar, as indices into the widths. A row is never empty; an item wider
// than the room gets a row of its own. No maximum: one row.
QList<QList<int>> splitIntoRows(const QList<double>& itemWidths, std::optional<double> maxWidth,
                                const SizeValues& size);
// Columns of a vertical toolbar (items one point apart). No maximum: one column.
QList<QList<int>> splitIntoColumns(int itemCount, std::optional<double> maxHeight, const SizeValues& size);
// The minimum root width of a vertical toolbar.
double verticalMinimumWidth(const QList<double>& itemWidths, double totalColumnsWidth, const EdgeInsets& itemInsets,
                            const SizeValues& size);

}  // namespace ToolbarMetrics
