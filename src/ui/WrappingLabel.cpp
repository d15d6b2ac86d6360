#include "ui/WrappingLabel.h"

#include <QPainter>
#include <QTextLayout>

WrappingLabel::WrappingLabel(const QString& text, QWidget* parent) : QWidget(parent), m_text(text)
{
    QSizePolicy p(QSizePolicy::Preferred, QSizePolicy::Preferred);
    p.setHeightForWidth(true);
    setSizePolicy(p);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void WrappingLabel::setText(const QString& text)
{
    m_text = text;
    updateGeometry();
    update();
}

void WrappingLabel::setMaximumLines(int lines)
{
    m_maximumLines = std::max(0, lines);
    updateGeometry();
    update();
}

void WrappingLabel::setPreferredMaximumLayoutWidth(int width)
{
    m_preferredWidth = width;
    updateGeometry();
}

QStringList WrappingLabel::linesForWidth(int width) const
{
    QStringList out;
    if (width <= 0 || m_text.isEmpty()) return out;
    const QFontMetricsF fm(font());
    QTextLayout layout(m_text, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QList<std::pair<int, int>> ranges;
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(width);
        ranges.append({line.textStart(), line.textLength()});
    }
    layout.endLayout();
    for (int i = 0; i < ranges.size(); ++i) {
        if (m_maximumLines > 0 && i == m_maximumLines - 1 && ranges.size() > m_maximumLines) {
            out << fm.elidedText(m_text.mid(ranges[i].first).simplified(), Qt::ElideRight, width);
            break;
        }
        out << m_text.mid(ranges[i].first, ranges[i].second).trimmed();
    }
    return out;
}

int WrappingLabel::heightForWidth(int width) const
{
    return int(linesForWidth(width).size() * QFontMetrics(font()).lineSpacing());
}

QSize WrappingLabel::sizeHint() const
{
    const int natural = QFontMetrics(font()).horizontalAdvance(m_text) + 1;
    const int w = m_preferredWidth > 0 ? std::min(natural, m_preferredWidth) : natural;
    return QSize(w, heightForWidth(w));
}

QSize WrappingLabel::minimumSizeHint() const
{
    return QSize(0, QFontMetrics(font()).lineSpacing());
}

void WrappingLabel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setFont(font());
    p.setPen(m_color.isValid() ? m_color : palette().color(QPalette::WindowText));
    const int lh = QFontMetrics(font()).lineSpacing();
    int y = 0;
    for (const QString& line : linesForWidth(width())) {
        p.drawText(QRect(0, y, width(), lh), int(m_alignment | Qt::AlignVCenter), line);
        y += lh;
    }
}
