#include "toolbar/ToolbarMetrics.h"
#include "toolbar/ToolbarStyle.h"

#include <gtest/gtest.h>
#include <cmath>
#include <limits>

namespace {

using namespace ToolbarMetrics;
using Preset = ToolbarCornerStyle::Preset;

TEST(ToolbarMetricsTest, SizeModesAndCornerRadii)
{
    struct Row {
        QString mode;
        double height, inset, margin, spacing, pill;
    };
    const Row rows[] = {{"compact", 24, 6, 12, 6, 12},
                        {"standard", 28, 7, 14, 6, 14},
                        {"comfortable", 36, 8, 16, 8, 18},
                        {"", 28, 7, 14, 6, 14},
                        {"huge", 28, 7, 14, 6, 14}};
    for (const Row& r : rows) {
        const SizeValues v = forSizeMode(r.mode);
        EXPECT_EQ((std::array{v.itemHeight, v.contentInset, v.wrapMargin, v.stackSpacing, v.pillRadius}),
                  (std::array{r.height, r.inset, r.margin, r.spacing, r.pill}))
            << r.mode.toStdString();
    }

    const SizeValues compact = forSizeMode("compact"), comfortable = forSizeMode("comfortable"),
                     absent = forSizeMode({});
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Radius {
        ToolbarCornerStyle style;
        SizeValues size;
        double toolbar, item;
    };
    const Radius radii[] = {
        {ToolbarCornerStyle::makePreset(Preset::square), absent, 0, 0},
        {ToolbarCornerStyle::makePreset(Preset::rounded), comfortable, 10, 6},
        {ToolbarCornerStyle::makePreset(Preset::pill), compact, 12, 12},
        {ToolbarCornerStyle::makePreset(Preset::pill), absent, 14, 14},
        // The toolbar keeps a large custom radius; items are capped by size.
        {ToolbarCornerStyle::makeCustom(40), compact, 40, 12},
        {ToolbarCornerStyle::makeCustom(30), comfortable, 30, 18},
        {ToolbarCornerStyle::makeCustom(-5), absent, 0, 0},
        {ToolbarCornerStyle::makeCustom(nan), absent, 0, 0},
    };
    for (const Radius& r : radii) {
        EXPECT_EQ(toolbarCornerRadius(r.style, r.size), r.toolbar) << r.style.customRadius;
        EXPECT_EQ(itemCornerRadius(r.style, r.size), r.item) << r.style.customRadius;
    }
}

TEST(ToolbarMetricsTest, WrapsItemsIntoRows)
{
    const SizeValues standard = forSizeMode("standard"), comfortable = forSizeMode("comfortable");
    using Rows = QList<QList<int>>;
    struct Case {
        const char* name;
        QList<double> widths;
        std::optional<double> maxWidth;
        SizeValues size;
        Rows expected;
    };
    const Case cases[] = {
        {"no items", {}, 500, standard, {}},
        {"no maximum: one row", {900, 900, 900}, std::nullopt, standard, {{0, 1, 2}}},
        {"third item wraps", {50, 50, 50}, 140, standard, {{0, 1}, {2}}},
        {"exactly the room still fits", {60, 60}, 140, standard, {{0, 1}}},
        {"wider spacing and margin when comfortable", {60, 60}, 140, comfortable, {{0}, {1}}},
        {"a wide item sits alone", {50, 300, 50}, 140, standard, {{0}, {1}, {2}}},
        {"room never below one item height", {20, 20}, 10, standard, {{0}, {1}}},
    };
    for (const Case& c : cases) EXPECT_EQ(splitIntoRows(c.widths, c.maxWidth, c.size), c.expected) << c.name;
}

TEST(ToolbarMetricsTest, WrapsItemsIntoColumnsAndSizesVerticalToolbars)
{
    const SizeValues standard = forSizeMode("standard");
    using Cols = QList<QList<int>>;
    EXPECT_EQ(splitIntoColumns(0, 100, standard), Cols{});
    EXPECT_EQ(splitIntoColumns(3, std::nullopt, standard), (Cols{{0, 1, 2}}));
    // 86 points of room: 28, 57, 86 fit, the fourth starts a column.
    EXPECT_EQ(splitIntoColumns(5, 100, standard), (Cols{{0, 1, 2}, {3, 4}}));
    EXPECT_EQ(splitIntoColumns(2, 1, standard), (Cols{{0}, {1}}));

    const EdgeInsets insets{6, 12, 6, 12};
    EXPECT_EQ(verticalMinimumWidth({}, 0, insets, standard), 56);
    EXPECT_EQ(verticalMinimumWidth({80.2, 60}, 0, insets, standard), 95);
    EXPECT_EQ(verticalMinimumWidth({80}, 166.5, insets, forSizeMode("compact")), 179);
}

TEST(ToolbarStyleTest, GlassTintFollowsTransparencyBackdropAndOpacity)
{
    const QColor red(255, 0, 0);
    struct Case {
        const char* name;
        bool rt, native, focused, dark;
        std::optional<QColor> custom;
        double opacity;
        QColor tintRgb;
        double tintAlpha, fallback;
    };
    const Case cases[] = {
        {"reduce transparency, base colour, opacity above 1",
         true,
         false,
         false,
         true,
         {},
         1.7,
         QColor(0x2C, 0x2C, 0x2E),
         1,
         1},
        {"reduce transparency, custom red", true, true, true, false, red, 0.5, red, 0.5, 1},
        {"native focused dark, opacity 0 keeps fallback",
         false,
         true,
         true,
         true,
         {},
         0,
         QColor(255, 255, 255),
         0,
         0.03},
        {"native focused light ignores the custom colour", false, true, true, false, red, 1, QColor(255, 255, 255),
         0.34, 0.08},
        {"native unfocused dark: black", false, true, false, true, {}, 1, QColor(0, 0, 0), 0.05, 0.03},
        {"fallback light", false, false, false, false, {}, 0.5, QColor(255, 255, 255), 0.09, 0.04},
        {"fallback dark custom, negative opacity", false, false, false, true, red, -0.3, red, 0, 0},
        {"fallback light custom", false, false, false, false, red, 1, red, 0.12, 0.10},
    };
    for (const Case& c : cases) {
        const ToolbarStyle::GlassTint t =
            ToolbarStyle::glassTint(c.rt, c.native, c.focused, c.dark, c.custom, c.opacity);
        EXPECT_EQ(t.tint.rgb(), c.tintRgb.rgb()) << c.name;
        EXPECT_NEAR(t.tint.alphaF(), c.tintAlpha, 0.005) << c.name;
        EXPECT_NEAR(t.fallbackTintOpacity, c.fallback, 1e-9) << c.name;
    }
}

TEST(ToolbarStyleTest, StableBackgroundAndCloseButtonColours)
{
    const auto nativeLight = ToolbarStyle::stableBackgroundPaint(false, false, true, false, 0.5, QColor(0, 0, 255));
    EXPECT_NEAR(nativeLight.bottom.alphaF(), 0.23, 0.005);
    EXPECT_NEAR(nativeLight.top.alphaF(), 0.17, 0.005);
    ASSERT_TRUE(nativeLight.tint);
    EXPECT_NEAR(nativeLight.tint->alphaF(), 0.09, 0.005);
    EXPECT_NEAR(nativeLight.highlightLine.alphaF(), 0.72, 0.005);

    // Reduce Transparency: an opaque gradient whatever the opacity; the tint takes the opacity.
    const auto rtDark = ToolbarStyle::stableBackgroundPaint(true, true, false, true, 0.2, QColor(255, 0, 0));
    EXPECT_EQ(rtDark.bottom.alphaF(), 1.0f);
    EXPECT_EQ(rtDark.top.alphaF(), 1.0f);
    EXPECT_NEAR(rtDark.tint->alphaF(), 0.2, 0.005);
    EXPECT_FALSE(ToolbarStyle::stableBackgroundPaint(false, true, false, false, 1, std::nullopt).tint);

    const auto hot = ToolbarStyle::closeButtonLook(true, false, false, false);
    EXPECT_NEAR(hot.tint.alphaF(), 0.58, 0.005);
    EXPECT_EQ(hot.fallbackTintOpacity, 0.42);
    EXPECT_EQ(hot.icon, QColor(Qt::white));
    const auto solid = ToolbarStyle::closeButtonLook(false, true, false, true);
    EXPECT_EQ(solid.tint, QColor(0x2C, 0x2C, 0x2E));
    EXPECT_EQ(solid.fallbackTintOpacity, 1.0);
    EXPECT_NEAR(ToolbarStyle::closeButtonLook(false, false, true, false).tint.alphaF(), 0.14, 0.005);
}

}  // namespace
