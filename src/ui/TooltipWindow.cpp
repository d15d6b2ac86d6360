#include "ui/TooltipWindow.h"

#include "ui/KitWindows.h"

#include <QGridLayout>
#include <QPainter>
#include <QTextLayout>
#include <cmath>

// A label that wraps at any character, as the tooltip needs.
class TooltipLabel : public QWidget {
public:
    explicit TooltipLabel(QWidget* parent) : QWidget(parent)
    {
        QFont f = font();
        f.setPixelSize(12);
        setFont(f);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    QString text;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setPen(SystemColors::color(SystemColors::Name::label, this));
        p.setFont(font());
        p.drawText(QRectF(rect()), Qt::AlignLeft | Qt::AlignTop | Qt::TextWrapAnywhere, text);
    }
};

TooltipWindow::TooltipWindow()
    : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus)
{
    m_label = new TooltipLabel(nullptr);
    AdaptiveGlassConfiguration c;
    c.kind = AdaptiveGlassSurfaceKind::tooltip;
    c.cornerRadius = 6;
    c.fallbackTintOpacity = 0.08;
    m_glassView = new AdaptiveGlassEffectView(c);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_ShowWithoutActivating);
    KitWindows::applySurfaceShape(this, 6);
    buildContent();
}

QWidget* TooltipWindow::label() const
{
    return m_label;
}
QString TooltipWindow::text() const
{
    return m_label->text;
}

void TooltipWindow::buildContent()
{
    auto* container = new QWidget(this);
    auto* outer = new QGridLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(container, 0, 0);
    auto* grid = new QGridLayout(container);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(m_glassView, 0, 0);
    auto* host = new QGridLayout(m_glassView->contentHostView());
    host->setContentsMargins(8, 4, 8, 4);
    m_label->setParent(m_glassView->contentHostView());
    host->addWidget(m_label, 0, 0);
}

QSize TooltipWindow::contentSizeForText(const QString& input, const QFont& font)
{
    const QString text = input.isEmpty() ? QStringLiteral(" ") : input;
    const QFontMetricsF fm(font);
    double widest = 0;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString& line : lines)
        widest = std::max(widest, std::ceil(fm.horizontalAdvance(line.isEmpty() ? QStringLiteral(" ") : line)));
    const double width = std::clamp(lines.isEmpty() ? 12.0 : widest, 12.0, 520.0);
    const QRectF bounds =
        fm.boundingRect(QRectF(0, 0, width, 1e6), Qt::AlignLeft | Qt::AlignTop | Qt::TextWrapAnywhere, text);
    const double lineHeight = std::ceil(fm.ascent() + fm.descent() + fm.leading());
    return QSize(int(std::ceil(width) + 16), int(std::max(lineHeight, std::ceil(bounds.height())) + 8));
}

void TooltipWindow::setText(const QString& text)
{
    m_label->text = text.isEmpty() ? QStringLiteral(" ") : text;
    m_label->update();
    const QSize size = contentSizeForText(text, m_label->font());
    setFixedSize(size);
    KitWindows::applySurfaceShape(this, 6);
}

void TooltipWindow::paintEvent(QPaintEvent*)
{
    KitWindows::paintOpaqueSurface(this);
}
