#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <optional>
#include <vector>

// A screen as the bubble sees it, in Cocoa coordinates (origin bottom left, y up); QRectF's y is
// the rectangle's bottom and y + height its top.
struct AIResponseBubbleScreen {
    QRectF frame;
    QRectF visibleFrame;
    double scale = 1;
};

// Where the bubble opens, how far it may grow and which edge stays when its height changes.
namespace AIResponseBubblePlacement {
inline constexpr double anchorLift = 12;
inline constexpr double anchoredMargin = 16;
inline constexpr double cornerMargin = 24;
inline constexpr double noScreenLimit = 32743;

// Bottom-left corner 12 above the anchor, kept 16 inside the anchor's screen; without an anchor,
// 24 from the top-right corner of the main screen.
QPointF initialWindowOrigin(std::optional<QPointF> anchor, QSizeF size,
                            const std::vector<AIResponseBubbleScreen>& screens,
                            const AIResponseBubbleScreen* mainScreen);

// The window's own screen, else the first screen it meets (visible frame, then full frame), else
// the main screen.
std::optional<QRectF> visibleScreenFrame(const AIResponseBubbleScreen* windowScreen, const QRectF& windowFrame,
                                         const std::vector<AIResponseBubbleScreen>& screens,
                                         const AIResponseBubbleScreen* mainScreen);

struct SizeLimits {
    QSizeF minimum;
    QSizeF maximum;
    bool operator==(const SizeLimits&) const = default;
};
SizeLimits windowSizeLimits(bool posterMode, double baseWindowHeightCache, std::optional<QRectF> visibleFrame,
                            double maximumPosterHeight);

struct FrameInput {
    QRectF current;
    QSizeF size;
    bool windowVisible = true;
    bool preservesTopEdge = false;
    std::optional<double> keptTopEdge;
    bool posterMode = false;
    bool clearsPosterReferenceTopEdgeAfterResize = false;
    std::optional<QRectF> visibleFrame;
    double scale = 1;
};
struct FrameChange {
    enum Kind { none, frame, contentSize } kind = none;
    QRectF rect;  // the frame, or (current origin, new size) for a content-size change
    bool operator==(const FrameChange&) const = default;
};
// Growing keeps the bottom edge, shrinking the top one; the result stays in the visible frame
// and on whole device pixels, and is no change when within half a point of the current frame.
FrameChange targetFrame(const FrameInput& in);

QRectF pixelAlignedFrame(const QRectF& frame, double scale);
bool rectsNearlyEqual(const QRectF& a, const QRectF& b, double tolerance);
}  // namespace AIResponseBubblePlacement
