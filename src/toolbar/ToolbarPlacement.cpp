#include "toolbar/ToolbarPlacement.h"

#include "settings/PreferencesKeys.h"
#include "ui/UiSettings.h"

#include <algorithm>

namespace ToolbarPlacement {
namespace {

double minX(const QRectF& r)
{
    return r.x();
}
double maxX(const QRectF& r)
{
    return r.x() + r.width();
}
double minY(const QRectF& r)
{
    return r.y();
}
double maxY(const QRectF& r)
{
    return r.y() + r.height();
}
double midX(const QRectF& r)
{
    return r.x() + r.width() / 2;
}
double midY(const QRectF& r)
{
    return r.y() + r.height() / 2;
}

// A point on a frame's top or right edge is outside it, as for the window server's frames.
bool holdsPoint(const QRectF& frame, const QPointF& p)
{
    return p.x() >= minX(frame) && p.x() < maxX(frame) && p.y() >= minY(frame) && p.y() < maxY(frame);
}

bool holdsRect(const QRectF& outer, const QRectF& inner)
{
    return !inner.isEmpty() && minX(inner) >= minX(outer) && maxX(inner) <= maxX(outer) && minY(inner) >= minY(outer) &&
           maxY(inner) <= maxY(outer);
}

double overlapArea(const QRectF& a, const QRectF& b)
{
    const QRectF i = a.intersected(b);
    return i.isEmpty() ? 0 : i.width() * i.height();
}

double clampWithFloor(double value, double lo, double hi)
{
    return std::min(std::max(value, lo), std::max(lo, hi));
}

QPointF placeAvoidingFrame(const QSizeF& size, const QRectF& a, const QRectF& f, ToolbarOrientation orientation)
{
    const double w = size.width(), h = size.height();
    double x = 0, y = 0;
    if (orientation == ToolbarOrientation::horizontal) {
        x = std::min(maxX(f) - w, std::max(minX(f), midX(a) - w / 2));
        y = minY(a) - h - 8;
        if (y < minY(f)) {
            y = maxY(a) + 8;
            if (maxY(f) < y + h) {
                const double roomAbove = maxY(f) - maxY(a);
                const double roomBelow = std::max(minY(a) - minY(f), 0.0);
                y = (roomAbove < 0 || roomAbove <= roomBelow) ? minY(f) : maxY(f) - h;
            }
        }
    } else {
        y = std::min(maxY(f) - h, std::max(minY(f), midY(a) - h / 2));
        x = maxX(a) + 8;
        if (maxX(f) < x + w) {
            x = minX(a) - w - 8;
            if (x < minX(f)) {
                const double roomRight = maxX(f) - maxX(a);
                const double roomLeft = std::max(minX(a) - minX(f), 0.0);
                const bool right = roomRight < 0 ? roomLeft == 0 : roomRight >= roomLeft;
                x = right ? maxX(f) - w : minX(f);
            }
        }
    }
    return {x, y};
}

}  // namespace

QRectF chooseScreenFrame(const QRectF& selection, const QList<QRectF>& visibleFrames,
                         const std::optional<QRectF>& mainVisibleFrame)
{
    const QPointF centre(midX(selection), midY(selection));
    for (const QRectF& frame : visibleFrames) {
        if (holdsPoint(frame, centre)) return frame;
    }
    if (!visibleFrames.isEmpty()) {
        qsizetype best = 0;
        double bestArea = overlapArea(visibleFrames[0], selection);
        for (qsizetype i = 1; i < visibleFrames.size(); ++i) {
            const double area = overlapArea(visibleFrames[i], selection);
            if (area > bestArea) {
                best = i;
                bestArea = area;
            }
        }
        return visibleFrames[best];
    }
    return mainVisibleFrame.value_or(QRectF());
}

SizeLimits sizeLimits(const QRectF& screenFrame, double itemHeight)
{
    return {std::max(screenFrame.width() - 24, 240.0), std::max(screenFrame.height() - 24, itemHeight)};
}

PanelSettings readPanelSettings(const std::optional<ToolbarOrientation>& orientationOverride)
{
    PanelSettings s;
    const QString orientation = UiSettings::value(PreferencesKey::toolbarOrientation).toString();
    s.orientation = orientationOverride.value_or(
        orientation == QLatin1String("horizontal") ? ToolbarOrientation::horizontal : ToolbarOrientation::vertical);
    const QString position = UiSettings::value(PreferencesKey::toolbarPosition).toString();
    s.position = position == QLatin1String("middleSelection")  ? ToolbarPosition::middleSelection
                 : position == QLatin1String("belowSelection") ? ToolbarPosition::belowSelection
                                                               : ToolbarPosition::aboveSelection;
    s.offsetX = UiSettings::value(PreferencesKey::toolbarOffsetX).toLongLong();
    s.offsetY = UiSettings::value(PreferencesKey::toolbarOffsetY).toLongLong();
    return s;
}

QPointF panelOrigin(const QSizeF& panelSize, const QRectF& s, const QRectF& f, const PanelSettings& settings,
                    const std::optional<QRectF>& avoidanceFrame)
{
    const double w = panelSize.width(), h = panelSize.height(), d = settings.offsetY;
    double x = settings.orientation == ToolbarOrientation::horizontal ? midX(s) - w / 2 + settings.offsetX
                                                                      : minX(s) + settings.offsetX;
    double y = 0;
    switch (settings.position) {
    case ToolbarPosition::aboveSelection:
        y = maxY(s) + d;
        if (y + h > maxY(f)) y = minY(s) - h - d;
        break;
    case ToolbarPosition::middleSelection: y = midY(s) - h / 2 + d; break;
    case ToolbarPosition::belowSelection:
        y = minY(s) - h - d;
        if (y < minY(f)) y = maxY(s) + d;
        break;
    }
    if (avoidanceFrame) {
        const QPointF p =
            placeAvoidingFrame(panelSize, avoidanceFrame->adjusted(-8, -8, 8, 8), f, settings.orientation);
        x = p.x();
        y = p.y();
    } else {
        x = clampWithFloor(x, minX(f), maxX(f) - w);
    }
    y = clampWithFloor(y, minY(f), maxY(f) - h);
    return {x, y};
}

QPointF closeButtonOrigin(ToolbarOrientation orientation, const QRectF& p, const QRectF& s, const QRectF& f)
{
    if (orientation == ToolbarOrientation::vertical) return {minX(p) - 26, midY(p) - 10};
    const double x = midX(p) - 10;
    const bool notBelow = midY(p) >= midY(s);
    const double preferred = notBelow ? maxY(p) + 6 : minY(p) - 26;
    const double other = notBelow ? minY(p) - 26 : maxY(p) + 6;
    if (holdsRect(f, QRectF(x, preferred, 20, 20))) return {x, preferred};
    if (holdsRect(f, QRectF(x, other, 20, 20))) return {x, other};
    return {x, std::min(std::max(preferred, minY(f)), maxY(f) - 20)};
}

std::array<QPointF, 2> tooltipCandidates(const QRectF& anchor, const QRectF& avoid, bool horizontal, const QSizeF& size)
{
    const double w = size.width(), h = size.height();
    if (horizontal) {
        const double x = midX(anchor) - w / 2;
        const QPointF above(x, std::max(maxY(anchor), maxY(avoid)) + 8);
        const QPointF below(x, std::min(minY(anchor), minY(avoid)) - h - 8);
        bool belowFirst;
        if (minY(avoid) >= maxY(anchor))
            belowFirst = true;
        else if (minY(anchor) >= maxY(avoid))
            belowFirst = false;
        else
            belowFirst = midY(avoid) > midY(anchor);
        return belowFirst ? std::array<QPointF, 2>{below, above} : std::array<QPointF, 2>{above, below};
    }
    const double y = midY(anchor) - h / 2;
    const QPointF right(std::max(maxX(anchor), maxX(avoid)) + 8, y);
    const QPointF left(std::min(minX(anchor), minX(avoid)) - w - 8, y);
    bool leftFirst;
    if (minX(avoid) >= maxX(anchor))
        leftFirst = true;
    else if (minX(anchor) >= maxX(avoid))
        leftFirst = false;
    else
        leftFirst = midX(avoid) > midX(anchor);
    return leftFirst ? std::array<QPointF, 2>{left, right} : std::array<QPointF, 2>{right, left};
}

namespace {
double clampTooltipX(double x, const QSizeF& size, const QRectF& v)
{
    return clampWithFloor(x, minX(v) + 4, maxX(v) - size.width() - 4);
}
double clampTooltipY(double y, const QSizeF& size, const QRectF& v)
{
    return clampWithFloor(y, minY(v) + 4, maxY(v) - size.height() - 4);
}
}  // namespace

QPointF fitTooltipOrigin(const std::array<QPointF, 2>& candidates, const QRectF& avoid, bool horizontal,
                         const QSizeF& size, const QRectF& visible)
{
    std::array<QPointF, 2> adjusted = candidates;
    for (QPointF& c : adjusted) {
        if (horizontal)
            c.setX(clampTooltipX(c.x(), size, visible));
        else
            c.setY(clampTooltipY(c.y(), size, visible));
    }
    for (const QPointF& c : adjusted) {
        const QRectF frame(c, size);
        if (holdsRect(visible, frame) && !frame.intersects(avoid)) return c;
    }
    for (const QPointF& c : adjusted) {
        if (holdsRect(visible, QRectF(c, size))) return c;
    }
    QPointF best;
    double bestOverlap = -1;
    for (const QPointF& c : adjusted) {
        const QPointF clamped(clampTooltipX(c.x(), size, visible), clampTooltipY(c.y(), size, visible));
        const double overlap = overlapArea(QRectF(clamped, size), avoid);
        if (bestOverlap < 0 || overlap < bestOverlap) {
            best = clamped;
            bestOverlap = overlap;
        }
    }
    return best;
}

QPointF tooltipOrigin(const QRectF& anchor, const QRectF& avoid, bool horizontal, const QSizeF& size,
                      const QRectF& visible)
{
    const QPointF origin =
        fitTooltipOrigin(tooltipCandidates(anchor, avoid, horizontal, size), avoid, horizontal, size, visible);
    return {clampTooltipX(origin.x(), size, visible), clampTooltipY(origin.y(), size, visible)};
}

}  // namespace ToolbarPlacement
