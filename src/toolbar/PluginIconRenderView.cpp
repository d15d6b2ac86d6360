#include "toolbar/PluginIconRenderView.h"

#include "ui/SymbolImages.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

PluginIconRenderView::PluginIconRenderView(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

double PluginIconRenderView::clampedIconScale(std::optional<double> scale)
{
    if (!scale || !std::isfinite(*scale)) return 1.0;
    return std::clamp(*scale, 0.5, 2.0);
}

void PluginIconRenderView::showStaticImage(const QImage& image, bool isTemplate)
{
    m_image = image;
    m_isTemplate = isTemplate;
    updateIconSizeConstraints();
}

void PluginIconRenderView::setTintColor(const QColor& color)
{
    if (color == m_tint) return;
    m_tint = color;
    update();
}

QSizeF PluginIconRenderView::iconSize() const
{
    const double w = width() > 0 ? width() : std::max(16, width());
    const double h = height() > 0 ? height() : std::max(16, height());
    return {std::max(1.0, w * m_currentIconScale), std::max(1.0, h * m_currentIconScale)};
}

void PluginIconRenderView::paintEvent(QPaintEvent*)
{
    if (m_image.isNull()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QSizeF box = iconSize();
    // Proportional, up or down.
    QSizeF drawn = QSizeF(m_image.size()).scaled(box, Qt::KeepAspectRatio);
    const QRectF target(QPointF((width() - drawn.width()) / 2, (height() - drawn.height()) / 2), drawn);
    p.drawImage(target, m_isTemplate && m_tint.isValid() ? SymbolImages::tinted(m_image, m_tint) : m_image);
}
