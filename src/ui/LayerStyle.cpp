#include "ui/LayerStyle.h"

#include <QCache>
#include <QPainter>
#include <algorithm>
#include <cmath>

QPainterPath continuousRoundedRect(const QRectF& rect, double radius)
{
    QPainterPath path;
    if (rect.isEmpty()) return path;
    const double r = std::clamp(radius, 0.0, std::min(rect.width(), rect.height()) / 2.0);
    if (r <= 0) {
        path.addRect(rect);
        return path;
    }
    // Each corner is two cubic segments that ease into the straight edges; the curve starts a
    // little further from the corner than a circular arc (up to 1.28 r where there is room).
    const double maxExt = std::min(rect.width(), rect.height()) / 2.0;
    const double e = std::min(r * 1.28, maxExt);
    const double l = rect.left(), t = rect.top(), rt = rect.right(), b = rect.bottom();
    // Handle length as a share of the corner's reach: a circle's where there is no room to ease in.
    const double f = e > r * 1.01 ? 0.64 : 0.5523;
    auto corner = [&](QPointF s, QPointF c, QPointF end) { path.cubicTo(s + (c - s) * f, end + (c - end) * f, end); };
    path.moveTo(l + e, t);
    path.lineTo(rt - e, t);
    corner({rt - e, t}, {rt, t}, {rt, t + e});
    path.lineTo(rt, b - e);
    corner({rt, b - e}, {rt, b}, {rt - e, b});
    path.lineTo(l + e, b);
    corner({l + e, b}, {l, b}, {l, b - e});
    path.lineTo(l, t + e);
    corner({l, t + e}, {l, t}, {l + e, t});
    path.closeSubpath();
    return path;
}

void paintLayer(QPainter& painter, const QRectF& rect, const LayerStyle& style)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath outer = continuousRoundedRect(rect, style.cornerRadius);
    if (style.backgroundColor.alpha() > 0) painter.fillPath(outer, style.backgroundColor);
    if (style.borderWidth > 0 && style.borderColor.alpha() > 0) {
        const double w = style.borderWidth;
        const QRectF inner = rect.adjusted(w, w, -w, -w);
        QPainterPath ring = outer.subtracted(continuousRoundedRect(inner, std::max(0.0, style.cornerRadius - w)));
        painter.fillPath(ring, style.borderColor);
    }
    painter.restore();
}

namespace {
// Box blur of the alpha channel three times approximates a gaussian.
void blurAlpha(QImage& img, int radius)
{
    if (radius < 1) return;
    const int w = img.width(), h = img.height();
    std::vector<int> buf(std::max(w, h));
    for (int pass = 0; pass < 3; ++pass) {
        for (int y = 0; y < h; ++y) {
            uchar* line = img.scanLine(y);
            for (int x = 0; x < w; ++x) buf[x] = line[x * 4 + 3];
            int sum = 0;
            for (int x = -radius; x <= radius; ++x) sum += buf[std::clamp(x, 0, w - 1)];
            for (int x = 0; x < w; ++x) {
                line[x * 4 + 3] = uchar(sum / (2 * radius + 1));
                sum += buf[std::clamp(x + radius + 1, 0, w - 1)] - buf[std::clamp(x - radius, 0, w - 1)];
            }
        }
        for (int x = 0; x < w; ++x) {
            for (int y = 0; y < h; ++y) buf[y] = img.scanLine(y)[x * 4 + 3];
            int sum = 0;
            for (int y = -radius; y <= radius; ++y) sum += buf[std::clamp(y, 0, h - 1)];
            for (int y = 0; y < h; ++y) {
                img.scanLine(y)[x * 4 + 3] = uchar(sum / (2 * radius + 1));
                sum += buf[std::clamp(y + radius + 1, 0, h - 1)] - buf[std::clamp(y - radius, 0, h - 1)];
            }
        }
    }
}
}  // namespace

QImage shadowImage(const QSizeF& size, double cornerRadius, double blurRadius, const QColor& color, int* margin)
{
    static QCache<QString, QImage> cache(64);
    const int m = int(std::ceil(blurRadius * 2)) + 1;
    if (margin) *margin = m;
    const QString key = QStringLiteral("%1x%2/%3/%4/%5")
                            .arg(size.width())
                            .arg(size.height())
                            .arg(cornerRadius)
                            .arg(blurRadius)
                            .arg(color.rgba(), 0, 16);
    if (QImage* hit = cache.object(key)) return *hit;
    QImage mask(int(std::ceil(size.width())) + 2 * m, int(std::ceil(size.height())) + 2 * m, QImage::Format_ARGB32);
    mask.fill(Qt::transparent);
    {
        QPainter p(&mask);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillPath(continuousRoundedRect(QRectF(m, m, size.width(), size.height()), cornerRadius), Qt::black);
    }
    blurAlpha(mask, std::max(1, int(std::round(blurRadius / 2))));
    // Colour the blurred alpha.
    QImage out(mask.size(), QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    {
        QPainter p(&out);
        p.drawImage(0, 0, mask);
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(out.rect(), color);
    }
    cache.insert(key, new QImage(out));
    return out;
}
