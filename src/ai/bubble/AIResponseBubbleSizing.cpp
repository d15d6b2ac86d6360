#include "ai/bubble/AIResponseBubbleSizing.h"

#include <algorithm>
#include <cmath>

namespace AIResponseBubbleSizing {

double contentColumnWidth(double activeEffectiveWidth)
{
    return std::max(activeEffectiveWidth - chrome, minimumContentWidth);
}

double systemPromptTextWidth(std::optional<double> mainContentWidth, double activeEffectiveWidth)
{
    if (mainContentWidth) return std::max(*mainContentWidth - 24, 120.0);
    return contentColumnWidth(activeEffectiveWidth) - 24;
}

double systemPromptSectionHeight(double textHeight)
{
    return std::min(180.0, std::max(34.0, std::ceil(textHeight + 16)));
}

double maximumPosterWindowHeight(std::optional<double> visibleScreenHeight)
{
    if (!visibleScreenHeight) return noScreenPosterHeight;
    return std::max(*visibleScreenHeight - 48, minimumPosterHeight);
}

double userPromptCap(double maximumPosterHeight)
{
    return std::max(72.0, std::min(180.0, std::floor(0.28 * maximumPosterHeight)));
}

double responseHeightBudget(double maximumPosterHeight, double naturalHeightWithoutResponse)
{
    return std::max(24.0, std::floor(maximumPosterHeight - naturalHeightWithoutResponse));
}

TextBoxWidth textBoxWidth(double boundsWidth, double scrollContentWidth, double fallbackWidth, double horizontalInset)
{
    double w = std::max(boundsWidth, scrollContentWidth);
    if (w <= 0) w = fallbackWidth;
    w = std::max(w, 100.0);
    return {w, std::max(w - 2 * horizontalInset, 120.0)};
}

double textBoxHeight(double usedHeight, double topInset, double bottomInset, bool textIsBlank, double minimumHeight)
{
    if (textIsBlank) return minimumHeight;
    return std::ceil(usedHeight) + topInset + bottomInset;
}

SectionHeight followUpHeight(double measured)
{
    return {std::min(96.0, std::max(36.0, measured)), measured > 96};
}

SectionHeight posterUserPromptHeight(double measured, double cap)
{
    return {std::min(cap, std::max(measured, 20.0)), measured > cap};
}

ResponseHeight transcriptResponseHeight(double transcriptContentHeight)
{
    double c = std::max(transcriptContentHeight, transcriptMinimumHeight);
    double h = std::min(maximumResponseHeight, c);
    return {h, c, c > h + 0.5};
}

ResponseHeight inFlightResponseHeight(double layoutContentHeight)
{
    double c = std::max(layoutContentHeight, 1.0);
    double h = std::min(maximumResponseHeight, c);
    return {h, c, c > h + 0.5};
}

ResponseHeight plainResponseHeight(double measured, bool posterMode, double posterBudget)
{
    double m = std::max(measured, posterMode ? 24.0 : 1.0);
    if (!posterMode) return {std::min(maximumResponseHeight, m), measured, false};
    double h = std::min(m, posterBudget);
    return {h, measured, measured > h + 0.5};
}

double naturalWindowHeight(double contentColumnHeight, bool avatarVisible, bool posterMode)
{
    double avatar = avatarVisible ? avatarHeight : 0;
    return std::max(std::ceil(std::max(contentColumnHeight, avatar) + chrome),
                    posterMode ? minimumPosterHeight : minimumHeight);
}

bool mainContentFills(bool posterMode, bool responseOrPromptVisible, bool userIsResizing,
                      std::optional<double> manualWindowHeight, double naturalHeight)
{
    if (posterMode || !responseOrPromptVisible) return false;
    return userIsResizing || (manualWindowHeight && *manualWindowHeight > naturalHeight + 0.5);
}

FlexibleBudgetPlan flexibleHeightBudget(const FlexibleBudgetInput& in)
{
    FlexibleBudgetPlan plan;
    if (in.posterMode) return plan;
    double extra = in.manualWindowHeight ? std::max(0.0, *in.manualWindowHeight - in.naturalHeight) : 0;
    double threshold = in.userIsResizing ? 4 : 0.5;
    if (in.hasResponse) {
        if (in.promptVisible && std::abs(in.userPromptConstraint - in.baseUserPromptHeight) >= 0.5)
            plan.userPromptConstraint = in.baseUserPromptHeight;
        double minimum = in.transcriptShowing ? transcriptMinimumHeight : 1;
        double target = std::max(in.baseResponseHeight, minimum) + extra;
        if (std::abs(in.responseConstraint - target) >= threshold) plan.responseConstraint = target;
        bool scroller = in.baseResponseContentHeight > target + 0.5;
        plan.responseScroller = scroller;
        plan.scrollsToNewest = !in.transcriptShowing && scroller && !in.userIsResizing;
        return plan;
    }
    plan.responseConstraint = 0;
    plan.responseScroller = false;
    if (in.promptVisible) {
        double target = in.baseUserPromptHeight + extra;
        if (std::abs(in.userPromptConstraint - target) >= threshold) plan.userPromptConstraint = target;
        plan.hidesUserPromptScroller = true;
    } else if (std::abs(in.userPromptConstraint - in.baseUserPromptHeight) >= 0.5) {
        plan.userPromptConstraint = in.baseUserPromptHeight;
    }
    return plan;
}

ResolvedHeight resolvedWindowHeight(bool posterMode, double naturalHeight, double posterFittingHeight,
                                    double maximumPosterHeight, std::optional<double> manualWindowHeight,
                                    double maximumWindowHeight)
{
    if (posterMode) return {std::min(maximumPosterHeight, std::max(posterFittingHeight, minimumPosterHeight)), {}};
    double natural = std::max(naturalHeight, minimumHeight);
    if (!manualWindowHeight) return {natural, {}};
    double minimum = natural;
    double clamped = std::min(std::max(maximumWindowHeight, minimum), std::max(*manualWindowHeight, minimum));
    return {std::max(clamped, natural), clamped};
}

InitialHeightDecision initialManualHeightDecision(bool posterMode, std::optional<double> manualWindowHeight,
                                                  std::optional<double> configuredHeight,
                                                  bool responseHasVisibleContent, double naturalHeight)
{
    if (posterMode) return InitialHeightDecision::done;
    std::optional<double> candidate = manualWindowHeight ? manualWindowHeight : configuredHeight;
    if (!candidate) return InitialHeightDecision::done;
    if (!responseHasVisibleContent) return InitialHeightDecision::pending;
    return *candidate > naturalHeight + 1 ? InitialHeightDecision::release : InitialHeightDecision::keep;
}

}  // namespace AIResponseBubbleSizing
