#include "ai/bubble/AIResponseBubblePosterWidth.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace AIResponseBubblePosterWidth {

ScreenExtent screenExtent(std::optional<double> visibleWidth, std::optional<double> fullHeight)
{
    ScreenExtent extent;
    if (visibleWidth && fullHeight) extent = {*visibleWidth, *fullHeight};
    return extent;
}

std::vector<double> widthSteps(double lower, double upper)
{
    double lo = std::max(lower, minimumWidth);
    double hi = std::max(lo, std::min(upper, maximumWidth));
    if (!(lo < hi)) return {lo};
    std::vector<double> steps;
    for (double w = lo; w <= hi; w += 40) steps.push_back(w);
    if (steps.back() != hi) steps.push_back(hi);
    return steps;
}

std::vector<double> posterWidthCandidates(const std::vector<double>& extras, double lower, double upper)
{
    std::vector<double> all;
    for (double w = lower; w <= upper; w += 20) all.push_back(w);
    all.push_back(upper);
    for (double e : extras) all.push_back(e);
    for (double& w : all) w = std::clamp(w, lower, std::max(lower, upper));
    std::sort(all.begin(), all.end());
    std::vector<double> kept;
    for (double w : all)
        if (kept.empty() || w - kept.back() >= 0.5) kept.push_back(w);
    return kept;
}

double posterEffectiveWidth(bool posterMode, double configuredWidth, ScreenExtent screen, const MeasureHeight& measure)
{
    if (!posterMode) return configuredWidth;
    double lower = std::max(configuredWidth, minimumWidth);
    double upper = std::max(screen.visibleWidth - screenMargin, minimumUpperBound);
    double limit = std::max(screen.fullHeight, minimumPosterHeight);
    if (std::max(measure(lower), minimumPosterHeight) <= limit) return lower;
    std::vector<double> candidates = widthSteps(lower, upper);
    for (size_t i = 1; i < candidates.size(); ++i)
        if (std::max(measure(candidates[i]), minimumPosterHeight) <= limit) return candidates[i];
    return candidates.back();
}

double resolvePosterWidthForResize(bool posterMode, AIResponseBubbleResizeEdges edges, double proposedHeight,
                                   double proposedWidth, double configuredWidth, double activeEffectiveWidth,
                                   ScreenExtent screen, const MeasureHeight& measure)
{
    if (!posterMode) return proposedWidth;
    double upper = std::min(maximumWidth, std::max(screen.visibleWidth - screenMargin, minimumUpperBound));
    double clamped = std::min(upper, std::max(proposedWidth, minimumWidth));
    std::vector<double> extras{clamped, std::min(upper, std::max(minimumWidth, configuredWidth)),
                               std::min(upper, std::max(minimumWidth, activeEffectiveWidth))};
    bool side = movesSideEdge(edges);
    if (side) {
        extras.push_back(std::max(clamped - 80, minimumWidth));
        extras.push_back(std::min(clamped + 80, upper));
    }
    std::vector<double> candidates = posterWidthCandidates(extras, minimumWidth, upper);
    if (candidates.empty()) return clamped;
    double target = std::max(proposedHeight, minimumPosterHeight);
    double best = clamped;
    double bestScore = std::numeric_limits<double>::infinity();
    for (double w : candidates) {
        double score = std::abs(std::max(measure(w), minimumPosterHeight) - target);
        if (side) score += 0.25 * std::abs(w - clamped);
        if (score < bestScore) {
            bestScore = score;
            best = w;
        }
    }
    return best;
}
}  // namespace AIResponseBubblePosterWidth
