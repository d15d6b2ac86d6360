#pragma once

#include "ai/model/AIResponseBubbleResizeEdges.h"

#include <QSizeF>
#include <functional>
#include <optional>
#include <vector>

// A poster's height follows from its width; these pick the width by laying the bubble out at
// trial widths (the measure callback) and comparing heights.
namespace AIResponseBubblePosterWidth {
inline constexpr double minimumWidth = 380;
inline constexpr double maximumWidth = 920;
inline constexpr double minimumUpperBound = 620;
inline constexpr double screenMargin = 120;
inline constexpr double minimumPosterHeight = 220;

// The poster's screen: visible width and full height; 1440 × 900 when there is none.
struct ScreenExtent {
    double visibleWidth = 1440;
    double fullHeight = 900;
};
ScreenExtent screenExtent(std::optional<double> visibleWidth, std::optional<double> fullHeight);

using MeasureHeight = std::function<double(double width)>;

// lo = max(lower, 380), hi = max(lo, min(upper, 920)): lo, lo + 40, … up to hi, then hi.
std::vector<double> widthSteps(double lower, double upper);
// 380, 400, … up to upper, then upper and the extras, clamped, sorted, near-duplicates dropped.
std::vector<double> posterWidthCandidates(const std::vector<double>& extras, double lower, double upper);

// Entering poster mode: the narrowest width from the configured one up whose poster fits the
// screen's height, else the widest candidate. Normal mode: the configured width.
double posterEffectiveWidth(bool posterMode, double configuredWidth, ScreenExtent screen, const MeasureHeight& measure);

// A poster drag: the width whose poster height comes closest to the dragged height, kept near the
// dragged width when a side edge moves. Normal mode: the proposed width.
double resolvePosterWidthForResize(bool posterMode, AIResponseBubbleResizeEdges edges, double proposedHeight,
                                   double proposedWidth, double configuredWidth, double activeEffectiveWidth,
                                   ScreenExtent screen, const MeasureHeight& measure);
}  // namespace AIResponseBubblePosterWidth
