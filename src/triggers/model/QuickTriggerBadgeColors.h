#pragma once

#include <QColor>
#include <QString>

struct QuickTriggerBadgeColors {
    QColor fill;
    QColor border;
    QColor text;
};

// Colours of a quick-trigger badge: one palette for the product name, one for "QuivyxX", a
// neutral one for any other text, each for dark or light appearance.
QuickTriggerBadgeColors quickTriggerBadgeColors(const QString& badgeText, bool darkAppearance);
