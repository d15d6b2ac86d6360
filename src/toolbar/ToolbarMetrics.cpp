#include "toolbar/ToolbarMetrics.h"

#include "settings/PreferencesManager.h"
#include "ui/UiSettings.h"

#include <algorithm>
#include <cmath>

namespace ToolbarMetrics {

SizeValues forSizeMode(const QString& mode)
{
    if (mode == QLatin1String("compact")) return {24, 6, 12, 6, 12};
    if (mode == QLatin1String("comfortable")) return {36, 8, 16, 8, 18};
    return {28, 7, 14, 6, 14};
}

QString currentSizeMode()
{
    const QVariant v = UiSettings::value(UiSettings::toolbarSizeModeKey);
    return v.isValid() ? v.toString() : QString();
}

SizeValues current()
{
    return forSizeMode(currentSizeMode());
}

ToolbarCornerStyle currentCornerStyle()
{
    return PreferencesManager::shared().toolbarCornerStyle();
}

double toolbarCornerRadius(const ToolbarCornerStyle& style, const SizeValues& size)
{
    if (style.isCustom) return std::isfinite(style.customRadius) && style.customRadius > 0 ? style.customRadius : 0;
    switch (style.preset) {
    case ToolbarCornerStyle::Preset::square: return 0;
    case ToolbarCornerStyle::Preset::rounded: return 10;
    case ToolbarCornerStyle::Preset::pill: return size.pillRadius;
    }
    return 10;
}

double itemCornerRadius(const ToolbarCornerStyle& style, const SizeValues& size)
{
    if (style.isCustom) {
        if (!(style.customRadius > 0)) return 0;  // negative and NaN alike
        return std::min(style.customRadius, size.pillRadius);
    }
    switch (style.preset) {
    case ToolbarCornerStyle::Preset::square: return 0;
    case ToolbarCornerStyle::Preset::rounded: return 6;
    case ToolbarCornerStyle::Preset::pill: return size.pillRadius;
    }
    return 6;
}

QList<QList<int>> splitIntoRows(const QList<double>& itemWidths, std::optional<double> maxWidth, const SizeValues& size)
{
    QList<QList<int>> rows;
    if (itemWidths.isEmpty()) return rows;
    QList<int> row;
    if (!maxWidth) {
        for (int i = 0; i < itemWidths.size(); ++i) row.append(i);
        rows.append(row);
        return rows;
    }
    const double available = std::max(*maxWidth - size.wrapMargin, size.itemHeight);
    double running = 0;
    for (int i = 0; i < itemWidths.size(); ++i) {
        const double w = itemWidths[i];
        if (row.isEmpty()) {
            row.append(i);
            running = w;
            continue;
        }
        running += size.stackSpacing + w;
        if (running > available) {
            rows.append(row);
            row = {i};
            running = w;
        } else {
            row.append(i);
        }
    }
    if (!row.isEmpty()) rows.append(row);
    return rows;
}

QList<QList<int>> splitIntoColumns(int itemCount, std::optional<double> maxHeight, const SizeValues& size)
{
    QList<QList<int>> columns;
    if (itemCount <= 0) return columns;
    QList<int> column;
    if (!maxHeight) {
        for (int i = 0; i < itemCount; ++i) column.append(i);
        columns.append(column);
        return columns;
    }
    const double available = std::max(*maxHeight - size.wrapMargin, size.itemHeight);
    const double h = size.itemHeight;
    double running = 0;
    for (int i = 0; i < itemCount; ++i) {
        if (column.isEmpty()) {
            column.append(i);
            running = h;
            continue;
        }
        const double candidate = running + 1 + h;
        if (available < candidate) {
            columns.append(column);
            column = {i};
            running = h;
        } else {
            column.append(i);
            running = candidate;
        }
    }
    if (!column.isEmpty()) columns.append(column);
    return columns;
}

double verticalMinimumWidth(const QList<double>& itemWidths, double totalColumnsWidth, const EdgeInsets& itemInsets,
                            const SizeValues& size)
{
    const double base = itemInsets.left + itemInsets.right + 18;
    const double widest = itemWidths.isEmpty() ? base : *std::max_element(itemWidths.begin(), itemWidths.end());
    const double width = std::max(base, std::ceil(std::max(totalColumnsWidth, widest)));
    return width + size.wrapMargin;
}

}  // namespace ToolbarMetrics
