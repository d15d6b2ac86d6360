#include "ui/PreferenceCenteredTextFieldCell.h"

#include <QLineEdit>
#include <algorithm>
#include <cmath>

bool PreferenceCenteredTextFieldCell::isUsable(const QRectF& r)
{
    const double v[] = {r.x(), r.y(), r.width(), r.height()};
    for (double d : v)
        if (!std::isfinite(d)) return false;
    return std::abs(r.x()) < 1e6 && std::abs(r.y()) < 1e6 && r.width() >= 0 && r.width() < 1e6 && r.height() >= 0 &&
           r.height() < 1e6;
}

QRectF PreferenceCenteredTextFieldCell::centeredRect(const QRectF& input, const QSizeF& natural)
{
    const QRectF rect = isUsable(input) ? input : QRectF(0, 0, 1, 1);
    if (!std::isfinite(natural.height())) return rect;
    const double vInset =
        std::min(std::max(0.0, rect.height() / 2), std::max(0.0, std::floor((rect.height() - natural.height()) / 2)));
    const double hInset = std::min(8.0, std::max(0.0, rect.width() / 2));
    return rect.adjusted(hInset, vInset, -hInset, -vInset);
}

bool PreferenceCenteredTextFieldCell::isInstalled(const QLineEdit* field)
{
    return field && field->property("preferenceCenteredTextFieldCell").toBool();
}

void installPreferenceCenteredTextFieldCell(QLineEdit* field)
{
    if (!field || PreferenceCenteredTextFieldCell::isInstalled(field)) return;
    const QString text = field->text(), placeholder = field->placeholderText();
    field->setProperty("preferenceCenteredTextFieldCell", true);
    field->setAlignment((field->alignment() & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter);
    field->setTextMargins(0, 0, 0, 0);
    field->setText(text);
    field->setPlaceholderText(placeholder);
}
