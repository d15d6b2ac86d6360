#include "toolbar/ToolbarStableBackgroundView.h"

#include "toolbar/ToolbarMetrics.h"
#include "toolbar/ToolbarStyle.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

ToolbarStableBackgroundView::ToolbarStableBackgroundView(QWidget* parent)
    : QWidget(parent),
      cornerRadius(initialCornerRadius()),
      backgroundAppearance(AppearanceManager::applicationAppearance())
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

double ToolbarStableBackgroundView::initialCornerRadius()
{
    return ToolbarMetrics::toolbarCornerRadius(ToolbarMetrics::currentCornerStyle(), ToolbarMetrics::current());
}

double ToolbarStableBackgroundView::effectiveRadius() const
{
    return std::min(cornerRadius, std::min(width(), height()) / 2.0);
}

void ToolbarStableBackgroundView::paintEvent(QPaintEvent*)
{
    if (width() <= 0 || height() <= 0) return;
    const bool dark = isDarkAppearance(backgroundAppearance);
    const ToolbarStyle::StableBackgroundPaint paint =
        ToolbarStyle::stableBackgroundPaint(AppearanceManager::reduceTransparency(), dark, usesNativeGlass,
                                            usesMaterialBackground, opacity, customBackgroundColor);
    const double r = effectiveRadius();
    const QRectF bounds = rect();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(bounds, r, r);
    p.setClipPath(clip);
    // First colour at the bottom edge, second at the top.
    QLinearGradient gradient(bounds.bottomLeft(), bounds.topLeft());
    gradient.setColorAt(0, paint.bottom);
    gradient.setColorAt(1, paint.top);
    p.fillRect(bounds, gradient);
    if (paint.tint) p.fillRect(bounds, *paint.tint);
    QPainterPath line;
    line.addRoundedRect(QRectF(r - 8, 0, bounds.width() - 2 * (r - 8), 1.5), 0.75, 0.75);
    p.fillPath(line, paint.highlightLine);
}
