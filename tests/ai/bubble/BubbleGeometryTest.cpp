#include "ai/bubble/AIResponseBubblePlacement.h"
#include "ai/bubble/AIResponseBubblePosterWidth.h"
#include "ai/bubble/AIResponseBubbleSizing.h"

#include <gtest/gtest.h>

namespace S = AIResponseBubbleSizing;
namespace P = AIResponseBubblePlacement;
namespace W = AIResponseBubblePosterWidth;

TEST(BubbleSizing, SectionHeightsStayInTheirRanges)
{
    EXPECT_EQ(S::systemPromptSectionHeight(15), 34);    // one short line
    EXPECT_EQ(S::systemPromptSectionHeight(40.2), 57);  // ceil(56.2)
    EXPECT_EQ(S::systemPromptSectionHeight(5000), 180);
    EXPECT_EQ(S::followUpHeight(20), (S::SectionHeight{36, false}));  // an empty composer
    EXPECT_EQ(S::followUpHeight(60), (S::SectionHeight{60, false}));
    EXPECT_EQ(S::followUpHeight(96.4), (S::SectionHeight{96, true}));
    EXPECT_EQ(S::posterUserPromptHeight(10, 180), (S::SectionHeight{20, false}));
    EXPECT_EQ(S::posterUserPromptHeight(400, 180), (S::SectionHeight{180, true}));
    EXPECT_EQ(S::transcriptResponseHeight(20), (S::ResponseHeight{48, 48, false}));  // one short message
    EXPECT_EQ(S::transcriptResponseHeight(900), (S::ResponseHeight{420, 900, true}));
    EXPECT_EQ(S::inFlightResponseHeight(0), (S::ResponseHeight{1, 1, false}));
    EXPECT_EQ(S::inFlightResponseHeight(420.4), (S::ResponseHeight{420, 420.4, false}));
    EXPECT_EQ(S::plainResponseHeight(0, false, 0), (S::ResponseHeight{1, 0, false}));
    EXPECT_EQ(S::plainResponseHeight(2000, false, 0), (S::ResponseHeight{420, 2000, false}));
    EXPECT_EQ(S::plainResponseHeight(10, true, 300), (S::ResponseHeight{24, 10, false}));
    EXPECT_EQ(S::plainResponseHeight(2000, true, 300), (S::ResponseHeight{300, 2000, true}));
}

TEST(BubbleSizing, WidthsAndScreenBoundLimits)
{
    EXPECT_EQ(S::contentColumnWidth(420), 384);
    EXPECT_EQ(S::contentColumnWidth(100), 200);
    EXPECT_EQ(S::systemPromptTextWidth(384.0, 0), 360);
    EXPECT_EQ(S::systemPromptTextWidth(100.0, 0), 120);
    EXPECT_EQ(S::systemPromptTextWidth(std::nullopt, 420), 360);
    EXPECT_EQ(S::maximumPosterWindowHeight(std::nullopt), 852);
    EXPECT_EQ(S::maximumPosterWindowHeight(875.0), 827);
    EXPECT_EQ(S::maximumPosterWindowHeight(200.0), 220);
    EXPECT_EQ(S::userPromptCap(852), 180);
    EXPECT_EQ(S::userPromptCap(300), 84);
    EXPECT_EQ(S::userPromptCap(220), 72);
    EXPECT_EQ(S::responseHeightBudget(827, 300.7), 526);
    EXPECT_EQ(S::responseHeightBudget(300, 290), 24);
    EXPECT_EQ(S::textBoxWidth(0, 0, 384, 13), (S::TextBoxWidth{384, 358}));
    EXPECT_EQ(S::textBoxWidth(300, 350, 384, 13), (S::TextBoxWidth{350, 324}));
    EXPECT_EQ(S::textBoxWidth(50, 0, 384, 13), (S::TextBoxWidth{100, 120}));
    EXPECT_EQ(S::textBoxHeight(30.2, 10, 14, false, 36), 55);
    EXPECT_EQ(S::textBoxHeight(30.2, 10, 14, true, 36), 36);
}

TEST(BubbleSizing, NaturalHeightFillModeAndResolvedHeight)
{
    EXPECT_EQ(S::naturalWindowHeight(50, false, false), 116);
    EXPECT_EQ(S::naturalWindowHeight(200.2, false, false), 237);
    EXPECT_EQ(S::naturalWindowHeight(0, true, false), 116);
    EXPECT_EQ(S::naturalWindowHeight(100, false, true), 220);
    EXPECT_EQ(S::naturalWindowHeight(300, true, true), 336);

    EXPECT_TRUE(S::mainContentFills(false, true, true, std::nullopt, 300));
    EXPECT_TRUE(S::mainContentFills(false, true, false, 300.6, 300));
    EXPECT_FALSE(S::mainContentFills(false, true, false, 300.5, 300));
    EXPECT_FALSE(S::mainContentFills(true, true, true, 900.0, 300));
    EXPECT_FALSE(S::mainContentFills(false, false, true, 900.0, 300));

    struct Case {
        bool poster;
        double natural;
        double fitting;
        std::optional<double> manual;
        S::ResolvedHeight expected;
    } cases[] = {
        {false, 90, 0, std::nullopt, {116, {}}},
        {false, 300, 0, std::nullopt, {300, {}}},
        {false, 300, 0, 200.0, {300, 300.0}},  // below natural: raised to the minimum
        {false, 300, 0, 500.0, {500, 500.0}},
        {false, 300, 0, 5000.0, {851, 851.0}},  // beyond the screen: visible height − 24
        {true, 300, 150, 5000.0, {220, {}}},    // a poster fits its content, manual height ignored
        {true, 300, 2000, std::nullopt, {827, {}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(S::resolvedWindowHeight(c.poster, c.natural, c.fitting, 827, c.manual, 851), c.expected)
            << c.natural << " " << c.manual.value_or(-1);
}

TEST(BubbleSizing, ConfiguredHeightIsCheckedOnceTheAnswerShows)
{
    using D = S::InitialHeightDecision;
    EXPECT_EQ(S::initialManualHeightDecision(false, std::nullopt, 301.0, true, 300), D::keep);
    EXPECT_EQ(S::initialManualHeightDecision(false, std::nullopt, 301.5, true, 300), D::release);
    EXPECT_EQ(S::initialManualHeightDecision(false, 301.5, 250.0, true, 300), D::release);  // manual wins
    EXPECT_EQ(S::initialManualHeightDecision(false, std::nullopt, 900.0, false, 300), D::pending);
    EXPECT_EQ(S::initialManualHeightDecision(false, std::nullopt, std::nullopt, true, 300), D::done);
    EXPECT_EQ(S::initialManualHeightDecision(true, 900.0, 900.0, true, 300), D::done);
}

TEST(BubbleSizing, FlexibleBudgetSpreadsTheManualExtra)
{
    S::FlexibleBudgetInput base;
    base.hasResponse = true;
    base.naturalHeight = 300;
    base.manualWindowHeight = 400;
    base.baseResponseHeight = 100;
    base.baseResponseContentHeight = 250;
    base.responseConstraint = 100;

    S::FlexibleBudgetPlan plan = S::flexibleHeightBudget(base);
    EXPECT_EQ(plan.responseConstraint, 200.0);  // base + extra 100
    EXPECT_EQ(plan.responseScroller, true);
    EXPECT_TRUE(plan.scrollsToNewest);

    auto resizing = base;
    resizing.userIsResizing = true;
    resizing.responseConstraint = 197;  // within the drag threshold of 4
    plan = S::flexibleHeightBudget(resizing);
    EXPECT_FALSE(plan.responseConstraint.has_value());
    EXPECT_FALSE(plan.scrollsToNewest);

    auto settled = base;
    settled.responseConstraint = 199.6;  // within 0.5
    EXPECT_FALSE(S::flexibleHeightBudget(settled).responseConstraint.has_value());
    settled.responseConstraint = 199.5;
    EXPECT_EQ(S::flexibleHeightBudget(settled).responseConstraint, 200.0);

    auto transcript = base;
    transcript.transcriptShowing = true;
    transcript.baseResponseHeight = 10;
    transcript.manualWindowHeight.reset();
    transcript.baseResponseContentHeight = 48;
    plan = S::flexibleHeightBudget(transcript);
    EXPECT_EQ(plan.responseConstraint, 48.0);
    EXPECT_EQ(plan.responseScroller, false);
    EXPECT_FALSE(plan.scrollsToNewest);

    auto promptOnly = base;
    promptOnly.hasResponse = false;
    promptOnly.promptVisible = true;
    promptOnly.baseUserPromptHeight = 60;
    promptOnly.userPromptConstraint = 60;
    plan = S::flexibleHeightBudget(promptOnly);
    EXPECT_EQ(plan.responseConstraint, 0.0);
    EXPECT_EQ(plan.userPromptConstraint, 160.0);
    EXPECT_TRUE(plan.hidesUserPromptScroller);

    auto poster = base;
    poster.posterMode = true;
    EXPECT_EQ(S::flexibleHeightBudget(poster), S::FlexibleBudgetPlan{});
}

namespace {
const AIResponseBubbleScreen kPrimary{QRectF(0, 0, 1440, 900), QRectF(0, 0, 1440, 875), 2};
const AIResponseBubbleScreen kSecondary{QRectF(1440, -200, 1920, 1080), QRectF(1440, -200, 1920, 1080), 1};
}  // namespace

TEST(BubblePlacement, FirstPositionNextToTheAnchorInsideItsScreen)
{
    std::vector<AIResponseBubbleScreen> screens{kPrimary, kSecondary};
    QSizeF size(400, 200);
    struct Case {
        std::optional<QPointF> anchor;
        QPointF expected;
    } cases[] = {
        {QPointF(300, 300), QPointF(300, 312)},
        {QPointF(1435, 300), QPointF(1024, 312)},    // right edge 16 inside, not at the anchor
        {QPointF(10, 870), QPointF(16, 659)},        // top and left margins
        {QPointF(2000, 500), QPointF(2000, 512)},    // on the secondary screen
        {QPointF(3300, -199), QPointF(2944, -184)},  // its bottom-right corner
        {QPointF(-500, 300), QPointF(16, 312)},      // outside every screen: the main screen
        {std::nullopt, QPointF(1016, 651)},          // 24 from the main screen's top-right corner
    };
    for (const auto& c : cases)
        EXPECT_EQ(P::initialWindowOrigin(c.anchor, size, screens, &kPrimary), c.expected)
            << c.anchor.value_or(QPointF(-1, -1)).x();
    // Larger than the visible frame: the left and bottom margins win.
    EXPECT_EQ(P::initialWindowOrigin(QPointF(300, 300), QSizeF(2000, 1000), screens, &kPrimary), QPointF(16, 16));
    EXPECT_EQ(P::initialWindowOrigin(std::nullopt, size, {}, nullptr), QPointF(-424, -224));
}

TEST(BubblePlacement, ScreenForLimitsAndSizeLimits)
{
    std::vector<AIResponseBubbleScreen> screens{kPrimary, kSecondary};
    EXPECT_EQ(P::visibleScreenFrame(&kSecondary, QRectF(0, 0, 10, 10), screens, &kPrimary), kSecondary.visibleFrame);
    EXPECT_EQ(P::visibleScreenFrame(nullptr, QRectF(1500, 0, 10, 10), screens, &kPrimary), kSecondary.visibleFrame);
    // Only the primary's full frame (the menu bar strip) meets the window.
    EXPECT_EQ(P::visibleScreenFrame(nullptr, QRectF(100, 880, 10, 10), screens, &kPrimary), kPrimary.visibleFrame);
    EXPECT_EQ(P::visibleScreenFrame(nullptr, QRectF(9000, 0, 10, 10), screens, &kSecondary), kSecondary.visibleFrame);
    EXPECT_EQ(P::visibleScreenFrame(nullptr, QRectF(9000, 0, 10, 10), screens, nullptr), std::nullopt);

    struct Case {
        bool poster;
        double cache;
        std::optional<QRectF> visible;
        P::SizeLimits expected;
    } cases[] = {
        {false, 90, QRectF(0, 0, 1440, 875), {QSizeF(380, 116), QSizeF(1416, 851)}},
        {false, 300, QRectF(0, 0, 1440, 875), {QSizeF(380, 300), QSizeF(1416, 851)}},
        {false, 300, QRectF(0, 0, 300, 200), {QSizeF(380, 300), QSizeF(380, 300)}},
        {true, 300, QRectF(0, 0, 1440, 875), {QSizeF(380, 220), QSizeF(1416, 827)}},
        {false, 300, std::nullopt, {QSizeF(380, 300), QSizeF(32743, 32743)}},
        {true, 300, std::nullopt, {QSizeF(380, 220), QSizeF(32743, 827)}},
    };
    for (const auto& c : cases) EXPECT_EQ(P::windowSizeLimits(c.poster, c.cache, c.visible, 827), c.expected);
}

TEST(BubblePlacement, HeightChangesKeepTheRightEdgeAndStayOnScreen)
{
    P::FrameInput grow;
    grow.current = QRectF(100, 300, 400, 200);
    grow.size = QSizeF(400, 300);
    grow.visibleFrame = QRectF(0, 0, 1440, 875);
    using C = P::FrameChange;
    // Growing keeps the bottom edge and grows upward.
    EXPECT_EQ(P::targetFrame(grow), (C{C::frame, QRectF(100, 300, 400, 300)}));
    // ...until the top reaches the visible frame; then the window is pushed down.
    auto high = grow;
    high.current = QRectF(100, 600, 400, 200);
    EXPECT_EQ(P::targetFrame(high), (C{C::frame, QRectF(100, 575, 400, 300)}));
    // Shrinking keeps the top edge.
    auto shrink = grow;
    shrink.size = QSizeF(420, 150);
    EXPECT_EQ(P::targetFrame(shrink), (C{C::frame, QRectF(100, 350, 420, 150)}));
    // Poster mode and the forced path keep the given top edge.
    auto poster = grow;
    poster.posterMode = true;
    poster.keptTopEdge = 700;
    EXPECT_EQ(P::targetFrame(poster), (C{C::frame, QRectF(100, 400, 400, 300)}));
    auto forced = grow;
    forced.preservesTopEdge = true;
    EXPECT_EQ(P::targetFrame(forced), (C{C::frame, QRectF(100, 200, 400, 300)}));
    // Taller than the visible frame: it sits on the bottom.
    auto tall = grow;
    tall.size = QSizeF(400, 1000);
    EXPECT_EQ(P::targetFrame(tall), (C{C::frame, QRectF(100, 0, 400, 1000)}));
    // A hidden window only gets its new size, unless a top edge is kept.
    auto hidden = grow;
    hidden.windowVisible = false;
    EXPECT_EQ(P::targetFrame(hidden), (C{C::contentSize, QRectF(100, 300, 400, 300)}));
    hidden.keptTopEdge = 800;
    EXPECT_EQ(P::targetFrame(hidden), (C{C::frame, QRectF(100, 500, 400, 300)}));
    // Within half a point: nothing to do.
    auto same = grow;
    same.size = QSizeF(400.3, 200.2);
    same.scale = 0;  // unknown scale counts as 1
    EXPECT_EQ(P::targetFrame(same), C{});
}

TEST(BubblePlacement, FramesLandOnWholeDevicePixels)
{
    EXPECT_EQ(P::pixelAlignedFrame(QRectF(100.26, 100.75, 400.2, 99.9), 2), QRectF(100.5, 101, 400, 100));
    EXPECT_EQ(P::pixelAlignedFrame(QRectF(100.26, -100.5, 400.5, 99.4), 1), QRectF(100, -101, 401, 99));
    EXPECT_EQ(P::pixelAlignedFrame(QRectF(100.26, 0, 1, 1), 0.5), QRectF(100, 0, 1, 1));
    EXPECT_TRUE(P::rectsNearlyEqual(QRectF(0, 0, 10, 10), QRectF(0.49, -0.49, 10.49, 9.51), 0.5));
    EXPECT_FALSE(P::rectsNearlyEqual(QRectF(0, 0, 10, 10), QRectF(0, 0, 10.5, 10), 0.5));
}

TEST(BubblePosterWidth, WidthStepsAndCandidates)
{
    EXPECT_EQ(W::widthSteps(300, 400), (std::vector<double>{380, 400}));
    EXPECT_EQ(W::widthSteps(380, 460), (std::vector<double>{380, 420, 460}));
    EXPECT_EQ(W::widthSteps(500, 500), (std::vector<double>{500}));
    EXPECT_EQ(W::widthSteps(600, 400), (std::vector<double>{600}));
    auto wide = W::widthSteps(380, 5000);
    ASSERT_EQ(wide.size(), 15u);  // 380 … 900, then 920
    EXPECT_EQ(wide.back(), 920);
    EXPECT_EQ(wide[13], 900);

    EXPECT_EQ(W::posterWidthCandidates({430, 400.3, 1000, 100}, 380, 460),
              (std::vector<double>{380, 400, 420, 430, 440, 460}));
    EXPECT_EQ(W::posterWidthCandidates({}, 380, 390), (std::vector<double>{380, 390}));
}

TEST(BubblePosterWidth, EnteringPosterModePicksTheNarrowestWidthThatFits)
{
    auto inverse = [](double area) { return [area](double w) { return area / w; }; };
    W::ScreenExtent screen{1440, 900};
    EXPECT_EQ(W::posterEffectiveWidth(true, 300, screen, inverse(100000)), 380);  // configured 300 starts at 380
    EXPECT_EQ(W::posterEffectiveWidth(true, 380, screen, inverse(400000)), 460);
    EXPECT_EQ(W::posterEffectiveWidth(true, 380, screen, inverse(1.0e9)), 920);  // none fits: the widest
    EXPECT_EQ(W::posterEffectiveWidth(true, 380, W::screenExtent(std::nullopt, 2000.0), inverse(1.0e9)), 920);
    EXPECT_EQ(W::posterEffectiveWidth(true, 380, {700, 900}, inverse(1.0e9)), 620);
    int calls = 0;
    auto counting = [&calls](double) {
        ++calls;
        return 5000.0;
    };
    EXPECT_EQ(W::posterEffectiveWidth(false, 300, screen, counting), 300);
    EXPECT_EQ(
        W::resolvePosterWidthForResize(false, AIResponseBubbleResizeEdge::bottom, 10, 123, 300, 300, screen, counting),
        123);
    EXPECT_EQ(calls, 0);
}

TEST(BubblePosterWidth, DraggingPicksTheWidthWhosePosterMatchesTheHeight)
{
    auto inverse = [](double w) { return 400000 / w; };
    using E = AIResponseBubbleResizeEdge;
    // Upper bound: 1320 capped at 920 on a wide screen, 620 on a narrow one.
    EXPECT_EQ(W::resolvePosterWidthForResize(true, E::bottom, 100, 5000, 380, 380, {1440, 900}, inverse), 920);
    EXPECT_EQ(W::resolvePosterWidthForResize(true, E::bottom, 100, 5000, 380, 380, {700, 900}, inverse), 620);
    // Top or bottom drag: the 20-point step closest to the height (400000 / 800 = 500).
    EXPECT_EQ(W::resolvePosterWidthForResize(true, E::top, 800, 600, 380, 380, {1440, 900}, inverse), 500);
    // A side drag stays near the dragged width unless a nearby width fits the height much better.
    auto flat = [](double) { return 600.0; };
    EXPECT_EQ(W::resolvePosterWidthForResize(true, E::right, 600, 611, 380, 380, {1440, 900}, flat), 611);
    EXPECT_EQ(W::resolvePosterWidthForResize(true, E::left | E::top, 800, 540, 380, 380, {1440, 900}, inverse), 500);
    // Equal scores keep the narrower width.
    EXPECT_EQ(W::resolvePosterWidthForResize(true, E::bottom, 600, 700, 380, 380, {1440, 900}, flat), 380);
}
