#pragma once

#include <optional>

// The bubble window's height rules: section heights, the natural height, the manual height the
// user or the plug-in set, and the extra height that goes to the response. Pure arithmetic; the
// controller measures the views and applies what these return.
namespace AIResponseBubbleSizing {
inline constexpr double chrome = 36;
inline constexpr double minimumContentWidth = 200;
inline constexpr double minimumWidth = 380;
inline constexpr double minimumHeight = 116;
inline constexpr double minimumPosterHeight = 220;
inline constexpr double maximumResponseHeight = 420;
inline constexpr double transcriptMinimumHeight = 48;
inline constexpr double avatarHeight = 40;
inline constexpr double noScreenPosterHeight = 852;

// The content column: the window width less its chrome, at least 200.
double contentColumnWidth(double activeEffectiveWidth);
// Width of the system prompt's text.
double systemPromptTextWidth(std::optional<double> mainContentWidth, double activeEffectiveWidth);
// 34 … 180: the text's height plus 16.
double systemPromptSectionHeight(double textHeight);
// Visible screen height − 48, at least 220; 852 without a screen.
double maximumPosterWindowHeight(std::optional<double> visibleScreenHeight);
// The poster's user prompt box stops at 28 % of the poster's height, between 72 and 180.
double userPromptCap(double maximumPosterHeight);
// What the response may take in poster mode once everything else is counted.
double responseHeightBudget(double maximumPosterHeight, double naturalHeightWithoutResponse);

// A text box measured on an inset text view.
struct TextBoxWidth {
    double width;      // the view's width, at least 100
    double textWidth;  // the text container's width, at least 120
    bool operator==(const TextBoxWidth&) const = default;
};
TextBoxWidth textBoxWidth(double boundsWidth, double scrollContentWidth, double fallbackWidth, double horizontalInset);
// ceil(used height) + insets; a blank text measures its minimum.
double textBoxHeight(double usedHeight, double topInset, double bottomInset, bool textIsBlank, double minimumHeight);

struct SectionHeight {
    double height;
    bool showsScroller;
    bool operator==(const SectionHeight&) const = default;
};
SectionHeight followUpHeight(double measured);                      // 36 … 96
SectionHeight posterUserPromptHeight(double measured, double cap);  // 20 … cap

struct ResponseHeight {
    double height;         // given to the response area
    double contentHeight;  // all of it; the response scrolls when larger
    bool showsScroller;
    bool operator==(const ResponseHeight&) const = default;
};
ResponseHeight transcriptResponseHeight(double transcriptContentHeight);
ResponseHeight inFlightResponseHeight(double layoutContentHeight);
// The plain text view: capped at 420 in normal mode (the budget decides the scroller), at the
// budget in poster mode.
ResponseHeight plainResponseHeight(double measured, bool posterMode, double posterBudget);

// Content column plus chrome, at least 116 (220 for a poster).
double naturalWindowHeight(double contentColumnHeight, bool avatarVisible, bool posterMode);

// Whether the main column fills the window: a manual height above the natural one, or a drag.
bool mainContentFills(bool posterMode, bool responseOrPromptVisible, bool userIsResizing,
                      std::optional<double> manualWindowHeight, double naturalHeight);

// Where a manual height's extra goes.
struct FlexibleBudgetInput {
    bool posterMode = false;
    bool hasResponse = false;
    bool promptVisible = false;
    bool transcriptShowing = false;
    bool userIsResizing = false;
    double naturalHeight = 0;
    std::optional<double> manualWindowHeight;
    double baseResponseHeight = 0;
    double baseResponseContentHeight = 0;
    double baseUserPromptHeight = 0;
    double responseConstraint = 0;
    double userPromptConstraint = 0;
};
struct FlexibleBudgetPlan {
    std::optional<double> responseConstraint;    // written when set
    std::optional<double> userPromptConstraint;  // written when set
    std::optional<bool> responseScroller;
    bool hidesUserPromptScroller = false;
    bool scrollsToNewest = false;
    bool operator==(const FlexibleBudgetPlan&) const = default;
};
FlexibleBudgetPlan flexibleHeightBudget(const FlexibleBudgetInput& in);

// The height to give the window, and the clamped manual height written back in normal mode.
struct ResolvedHeight {
    double height;
    std::optional<double> clampedManualHeight;
    bool operator==(const ResolvedHeight&) const = default;
};
ResolvedHeight resolvedWindowHeight(bool posterMode, double naturalHeight, double posterFittingHeight,
                                    double maximumPosterHeight, std::optional<double> manualWindowHeight,
                                    double maximumWindowHeight);

// The one-shot check of a configured height once the answer shows.
enum class InitialHeightDecision { done, pending, keep, release };
InitialHeightDecision initialManualHeightDecision(bool posterMode, std::optional<double> manualWindowHeight,
                                                  std::optional<double> configuredHeight,
                                                  bool responseHasVisibleContent, double naturalHeight);
}  // namespace AIResponseBubbleSizing
