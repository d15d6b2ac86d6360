#include "ai/bubble/AIResponseBubbleTextButton.h"

#include "ai/bubble/AIResponseBubblePalette.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

AIResponseBubbleTextButton::AIResponseBubbleTextButton(QWidget* parent) : QAbstractButton(parent)
{
    fontSpec = aiBubbleFont(12, QFont::DemiBold);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
}

void AIResponseBubbleTextButton::refreshTitle()
{
    alphaValue = isEnabled() ? 1.0 : 0.72;
    updateGeometry();
    update();
}

void AIResponseBubbleTextButton::updateAccentShadow()
{
    update();
}

QSize AIResponseBubbleTextButton::sizeHint() const
{
    QFontMetrics fm(fontSpec);
    return QSize(std::max(int(minimumWidth), fm.horizontalAdvance(titleLabel) + 28), 30);
}

void AIResponseBubbleTextButton::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::EnabledChange) refreshTitle();
    QAbstractButton::changeEvent(event);
}

void AIResponseBubbleTextButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(alphaValue);
    QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(r, std::min(15.0, r.height() / 2), std::min(15.0, r.height() / 2));
    if (isGradientAccent) {
        QColor accent = AIResponseBubblePalette::accent();
        QLinearGradient g(r.topLeft(), r.bottomRight());
        g.setColorAt(0, accent.lighter(118));
        g.setColorAt(1, accent);
        if (!isEnabled()) {
            g.setColorAt(0, AIResponseBubblePalette::at(accent, 0.32));
            g.setColorAt(1, AIResponseBubblePalette::at(accent, 0.28));
        }
        p.fillPath(path, g);
        if (isDown()) p.fillPath(path, QColor(0, 0, 0, 30));
    }
    p.setFont(fontSpec);
    QColor c = titleColor;
    c.setAlphaF(c.alphaF() * (isEnabled() ? 1.0 : 0.55));
    p.setPen(c);
    p.drawText(rect(), Qt::AlignCenter, titleLabel);
}
