#include "ui/AdaptiveGlassSeparatorView.h"

#include <QPainter>

AdaptiveGlassSeparatorView::AdaptiveGlassSeparatorView(AdaptiveGlassSurfaceKind kind, QWidget* parent)
    : LayerWidget(parent), m_kind(kind)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(1);  // a 0.5 pt line drawn in a one-pixel row
    updateLayer();
}

AdaptiveGlassSeparatorView::AdaptiveGlassSeparatorView(QWidget* parent)
    : AdaptiveGlassSeparatorView(AdaptiveGlassSurfaceKind::listItem, parent)
{}

void AdaptiveGlassSeparatorView::updateLayer()
{
    layer().backgroundColor = AdaptiveGlassKindStyle::separatorColor(m_kind, effectiveAppearance());
    layerDidChange();
}

void AdaptiveGlassSeparatorView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(QRectF(0, height() - 0.5 * height(), width(), 0.5 * height() < 0.5 ? 0.5 : height() * 0.5 + 0.5),
               layer().backgroundColor);
}
