#include "feedback/FeedbackStyle.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QLabel>
#include <QLocale>
#include <QPalette>

#include <cmath>

namespace FeedbackStyle {

QFont font(double pixelSize, QFont::Weight weight)
{
    QFont f = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    f.setPixelSize(int(std::lround(pixelSize)));
    f.setWeight(weight);
    return f;
}

QFont monospacedFont(double pixelSize, QFont::Weight weight)
{
    QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    f.setPixelSize(int(std::lround(pixelSize)));
    f.setWeight(weight);
    return f;
}

QFont monospacedDigitFont(double pixelSize, QFont::Weight weight)
{
    // Qt 6.4 cannot ask for tabular figures; the fixed font keeps counts from jittering.
    return monospacedFont(pixelSize, weight);
}

void setLabelColor(QLabel* label, const QColor& color)
{
    if (!label) return;
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, color);
    p.setColor(QPalette::Text, color);
    label->setPalette(p);
}

QLabel* label(const QFont& f, const QColor& color, QWidget* parent)
{
    auto* l = new QLabel(parent);
    l->setFont(f);
    setLabelColor(l, color);
    l->setTextFormat(Qt::PlainText);
    return l;
}

QString byteCount(qint64 bytes)
{
    const QLocale locale;
    const double value = double(bytes);
    if (std::fabs(value) >= 1e9) return locale.toString(value / 1e9, 'f', 2) + QStringLiteral(" GB");
    if (std::fabs(value) >= 1e6) return locale.toString(value / 1e6, 'f', 1) + QStringLiteral(" MB");
    return locale.toString(std::round(value / 1e3), 'f', 0) + QStringLiteral(" KB");
}

int wrappedHeight(const QString& text, const QFont& f, int width, int maximumLines)
{
    const QFontMetrics metrics(f);
    const QRect r = metrics.boundingRect(QRect(0, 0, std::max(width, 1), 100000), Qt::TextWordWrap, text);
    int h = r.height();
    if (maximumLines > 0) h = std::min(h, metrics.lineSpacing() * maximumLines);
    return h;
}

}  // namespace FeedbackStyle
