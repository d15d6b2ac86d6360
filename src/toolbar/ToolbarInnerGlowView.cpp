#include "toolbar/ToolbarInnerGlowView.h"

#include "toolbar/ToolbarStableBackgroundView.h"
#include "ui/Appearance.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

ToolbarInnerGlowView::ToolbarInnerGlowView(QWidget* parent)
    : QWidget(parent), cornerRadius(ToolbarStableBackgroundView::initialCornerRadius())
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

double ToolbarInnerGlowView::bandHeight(double viewHeight)
{
    return std::min(0.42 * (viewHeight - 1.5), 18.0);
}

void ToolbarInnerGlowView::paintEvent(QPaintEvent*)
{
    if (width() <= 0 || height() <= 0) return;
    const QRectF r = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
    if (r.width() <= 0 || r.height() <= 0) return;
    const double radius = std::min(std::max(cornerRadius - 0.75, 0.0), std::min(r.width(), r.height()) / 2);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(r, radius, radius);
    p.setClipPath(clip);
    const double b = bandHeight(height());
    const bool dark = isDarkAppearance(this);
    const QRectF band(r.x(), r.y(), r.width(), b);
    QLinearGradient gradient(band.topLeft(), band.bottomLeft());
    gradient.setColorAt(0, QColor::fromRgbF(1, 1, 1, dark ? 0.08f : 0.18f));
    gradient.setColorAt(1, QColor::fromRgbF(1, 1, 1, 0));
    p.fillRect(band, gradient);
}
