#include "ai/bubble/AIResponseBubbleIconButton.h"

#include "ai/bubble/AIResponseBubblePalette.h"
#include "ui/SymbolImages.h"

#include <QPainter>

AIResponseBubbleIconButton::AIResponseBubbleIconButton(const QString& symbol, Style style, double size,
                                                       double buttonSize, QWidget* parent)
    : QAbstractButton(parent), symbolName(symbol), pointSize(size), m_style(style), m_buttonSize(buttonSize)
{
    setFixedSize(int(buttonSize), int(buttonSize));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
}

QSize AIResponseBubbleIconButton::sizeHint() const
{
    return QSize(int(m_buttonSize), int(m_buttonSize));
}

void AIResponseBubbleIconButton::updateAppearance()
{
    update();
}

void AIResponseBubbleIconButton::enterEvent(QEnterEvent* event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void AIResponseBubbleIconButton::leaveEvent(QEvent* event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void AIResponseBubbleIconButton::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::EnabledChange) updateAppearance();
    QAbstractButton::changeEvent(event);
}

void AIResponseBubbleIconButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    Appearance appearance = AppearanceManager::effectiveAppearance(this);
    bool dark = isDarkAppearance(appearance);
    QColor accent = AIResponseBubblePalette::accent();
    QColor fill(0, 0, 0, 0);
    QColor tint = AIResponseBubblePalette::primaryText(appearance);
    if (m_style == Style::muted) tint = AIResponseBubblePalette::secondaryText(appearance);
    if (m_style == Style::accent) {
        fill = isEnabled() ? accent : AIResponseBubblePalette::at(accent, 0.28);
        tint = Qt::white;
    } else if (showsAccentState) {
        fill = AIResponseBubblePalette::at(accent, dark ? 0.24 : 0.14);
        tint = accent;
    } else if (m_hovered && isEnabled()) {
        fill = dark ? QColor(255, 255, 255, 26) : QColor(18, 23, 31, 15);
    }
    if (isDown()) fill = fill.alpha() ? fill.darker(112) : (dark ? QColor(255, 255, 255, 40) : QColor(18, 23, 31, 26));
    if (iconTintColor) tint = *iconTintColor;
    if (!isEnabled()) tint = AIResponseBubblePalette::at(tint, tint.alphaF() * 0.4);
    if (fill.alpha()) {
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    }
    QImage image = SymbolImages::image(symbolName, pointSize, tint, devicePixelRatioF(), SymbolImages::Weight::medium);
    if (image.isNull()) return;
    QSizeF s = QSizeF(image.size()) / image.devicePixelRatio();
    p.drawImage(QRectF((width() - s.width()) / 2, (height() - s.height()) / 2, s.width(), s.height()), image);
}
