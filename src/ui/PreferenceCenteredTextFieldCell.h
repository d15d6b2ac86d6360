#pragma once

#include <QRectF>
#include <QSizeF>

class QLineEdit;

// Centres a field's text vertically and keeps a horizontal inset of 8 pt.
class PreferenceCenteredTextFieldCell {
public:
    // A rect with non-finite or huge values becomes (0, 0, 1, 1) before centring.
    static bool isUsable(const QRectF& rect);
    static QRectF centeredRect(const QRectF& rect, const QSizeF& naturalSize);
    // Whether the field already uses the centred cell.
    static bool isInstalled(const QLineEdit* field);
};

// Gives the field the centred cell, once; its text and placeholder stay as they were.
void installPreferenceCenteredTextFieldCell(QLineEdit* field);
