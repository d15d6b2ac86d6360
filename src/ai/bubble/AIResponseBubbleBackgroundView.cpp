#include "ai/bubble/AIResponseBubbleBackgroundView.h"

#include "ui/AdaptiveGlassEffectView.h"
#include "ui/Appearance.h"
#include "ui/LayerStyle.h"

#include <QPainter>
#include <QResizeEvent>

AIResponseBubbleBackgroundView::AIResponseBubbleBackgroundView(QWidget* parent) : QWidget(parent)
{
    AdaptiveGlassConfiguration c;
    c.kind = AdaptiveGlassSurfaceKind::panel;
    c.cornerRadius = cornerRadius;
    c.fallbackTintOpacity = 0.1;
    m_glass = new AdaptiveGlassEffectView(c, this);
    m_foreground = new QWidget(this);
    m_foreground->setProperty("aiBubbleDragArea", true);
    applyAppearance(false);
}

void AIResponseBubbleBackgroundView::applyAppearance(bool posterMode)
{
    isPosterMode = posterMode;
    AppearanceManager::setAppearance(this, posterMode ? std::optional<Appearance>(Appearance::aqua()) : std::nullopt);
    m_glass->setVisible(!posterMode);
    m_glass->setFallbackVisualEffectEnabled(true);
    m_glass->setFallbackHighlightEnabled(!AppearanceManager::reduceTransparency());
    update();
}

void AIResponseBubbleBackgroundView::resizeEvent(QResizeEvent* event)
{
    m_glass->setGeometry(rect());
    m_foreground->setGeometry(rect());
    if (onResize) onResize();
    QWidget::resizeEvent(event);
}

void AIResponseBubbleBackgroundView::paintEvent(QPaintEvent*)
{
    if (!isPosterMode) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath card = continuousRoundedRect(QRectF(rect()), posterCornerRadius);
    QLinearGradient g(0, 0, 0, height());
    g.setColorAt(0, QColor(250, 252, 255));
    g.setColorAt(1, QColor(240, 245, 252));
    p.fillPath(card, g);
    p.setPen(QPen(QColor(118, 157, 200, 60), 1));
    p.drawPath(continuousRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), posterCornerRadius));
}
