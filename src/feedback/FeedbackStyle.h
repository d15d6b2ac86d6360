#pragma once

#include <QColor>
#include <QFont>
#include <QString>

#include <optional>

class QLabel;
class QWidget;

// Fonts, colours and number texts shared by the feedback windows.
namespace FeedbackStyle {
QFont font(double pixelSize, QFont::Weight weight = QFont::Normal);
QFont monospacedFont(double pixelSize, QFont::Weight weight = QFont::Normal);
QFont monospacedDigitFont(double pixelSize, QFont::Weight weight = QFont::Normal);
QLabel* label(const QFont& font, const QColor& color, QWidget* parent = nullptr);
void setLabelColor(QLabel* label, const QColor& color);
// File-size style: 1 KB = 1,000 bytes, units KB, MB or GB always shown, no decimals for KB,
// one for MB, two for GB, the locale's decimal separator.
QString byteCount(qint64 bytes);
// The wrapping height of a text in a font at a width.
int wrappedHeight(const QString& text, const QFont& font, int width, int maximumLines = 0);
}  // namespace FeedbackStyle
