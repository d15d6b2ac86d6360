#include "ai/bubble/AIResponseBubblePlacement.h"

#include "ai/bubble/AIResponseBubbleSizing.h"

#include <algorithm>
#include <cmath>

namespace AIResponseBubblePlacement {
namespace {
double placementTop(const QRectF& r)
{
    return r.y() + r.height();
}
double placementRight(const QRectF& r)
{
    return r.x() + r.width();
}
bool placementContains(const QRectF& r, QPointF p)
{
    return p.x() >= r.x() && p.x() <= placementRight(r) && p.y() >= r.y() && p.y() <= placementTop(r);
}
double placementAlign(double v, double scale)
{
    return std::round(v * scale) / scale;
}
}  // namespace

QPointF initialWindowOrigin(std::optional<QPointF> anchor, QSizeF size,
                            const std::vector<AIResponseBubbleScreen>& screens,
                            const AIResponseBubbleScreen* mainScreen)
{
    if (!anchor) {
        QRectF v = mainScreen ? mainScreen->visibleFrame : QRectF();
        return {placementRight(v) - size.width() - cornerMargin, placementTop(v) - size.height() - cornerMargin};
    }
    QRectF v = mainScreen ? mainScreen->visibleFrame : QRectF();
    for (const auto& screen : screens) {
        if (placementContains(screen.visibleFrame, *anchor)) {
            v = screen.visibleFrame;
            break;
        }
    }
    double x =
        std::max(v.x() + anchoredMargin, std::min(placementRight(v) - size.width() - anchoredMargin, anchor->x()));
    double y = std::max(v.y() + anchoredMargin,
                        std::min(placementTop(v) - size.height() - anchoredMargin, anchor->y() + anchorLift));
    return {x, y};
}

std::optional<QRectF> visibleScreenFrame(const AIResponseBubbleScreen* windowScreen, const QRectF& windowFrame,
                                         const std::vector<AIResponseBubbleScreen>& screens,
                                         const AIResponseBubbleScreen* mainScreen)
{
    if (windowScreen) return windowScreen->visibleFrame;
    for (const auto& screen : screens)
        if (screen.visibleFrame.intersects(windowFrame)) return screen.visibleFrame;
    for (const auto& screen : screens)
        if (screen.frame.intersects(windowFrame)) return screen.visibleFrame;
    if (mainScreen) return mainScreen->visibleFrame;
    return std::nullopt;
}

SizeLimits windowSizeLimits(bool posterMode, double baseWindowHeightCache, std::optional<QRectF> visibleFrame,
                            double maximumPosterHeight)
{
    using namespace AIResponseBubbleSizing;
    double minHeight = posterMode ? minimumPosterHeight : std::max(baseWindowHeightCache, minimumHeight);
    double maxWidth = noScreenLimit;
    double maxHeight = posterMode ? maximumPosterHeight : std::max(noScreenLimit, minHeight);
    if (visibleFrame) {
        maxWidth = std::max(visibleFrame->width() - cornerMargin, minimumWidth);
        maxHeight = posterMode ? maximumPosterHeight : std::max(visibleFrame->height() - cornerMargin, minHeight);
    }
    return {QSizeF(minimumWidth, minHeight), QSizeF(maxWidth, maxHeight)};
}

FrameChange targetFrame(const FrameInput& in)
{
    const QRectF& cur = in.current;
    double h = in.size.height();
    double y = cur.y();
    if (!in.windowVisible && !in.keptTopEdge) {
        QRectF r(cur.topLeft(), in.size);
        return rectsNearlyEqual(r, cur, 0.5) ? FrameChange{} : FrameChange{FrameChange::contentSize, r};
    }
    double top = in.keptTopEdge.value_or(placementTop(cur));
    if (!in.windowVisible || in.preservesTopEdge) {
        y = top - h;
    } else {
        bool shrinks = in.posterMode || in.clearsPosterReferenceTopEdgeAfterResize || cur.height() - 0.5 > h;
        y = shrinks ? top - h : cur.y();
    }
    if (in.visibleFrame) {
        const QRectF& v = *in.visibleFrame;
        y = placementTop(v) - h >= v.y() ? std::min(std::max(y, v.y()), placementTop(v) - h) : v.y();
    }
    QRectF r = pixelAlignedFrame(QRectF(cur.x(), y, in.size.width(), h), in.scale);
    return rectsNearlyEqual(r, cur, 0.5) ? FrameChange{} : FrameChange{FrameChange::frame, r};
}

QRectF pixelAlignedFrame(const QRectF& frame, double scale)
{
    double s = std::max(scale, 1.0);
    return {placementAlign(frame.x(), s), placementAlign(frame.y(), s), placementAlign(frame.width(), s),
            placementAlign(frame.height(), s)};
}

bool rectsNearlyEqual(const QRectF& a, const QRectF& b, double tolerance)
{
    return std::abs(a.x() - b.x()) < tolerance && std::abs(a.y() - b.y()) < tolerance &&
           std::abs(a.width() - b.width()) < tolerance && std::abs(a.height() - b.height()) < tolerance;
}
}  // namespace AIResponseBubblePlacement
