#include "toolbar/ToolbarPlacement.h"

#include <gtest/gtest.h>

namespace {

using namespace ToolbarPlacement;

const QRectF kScreen(0, 0, 1600, 900);

struct ScreenCase {
    const char* name;
    QRectF selection;
    QList<QRectF> screens;
    std::optional<QRectF> main;
    QRectF expected;
};

TEST(ToolbarPlacementTest, ChoosesTheScreenByCentreThenByOverlap)
{
    const QRectF left(0, 0, 1000, 800), right(1000, 0, 1000, 800), upper(0, 800, 1000, 800);
    const ScreenCase cases[] = {
        {"centre on the second", QRectF(1200, 100, 50, 20), {left, right}, left, right},
        // The top edge belongs to the screen above.
        {"centre on a shared edge", QRectF(100, 790, 50, 20), {left, upper}, left, upper},
        {"no centre, larger overlap", QRectF(900, 750, 400, 100), {left, right}, left, right},
        {"no centre, equal overlap keeps the first", QRectF(900, 750, 200, 100), {left, right}, left, left},
        {"no overlap at all keeps the first", QRectF(5000, 5000, 10, 10), {right, left}, left, right},
        {"no screens: the main one", QRectF(10, 10, 10, 10), {}, upper, upper},
        {"nothing at all", QRectF(10, 10, 10, 10), {}, std::nullopt, QRectF()},
    };
    for (const ScreenCase& c : cases) {
        EXPECT_EQ(chooseScreenFrame(c.selection, c.screens, c.main), c.expected) << c.name;
    }
}

TEST(ToolbarPlacementTest, SizeLimitsKeepAMarginAndAFloor)
{
    EXPECT_EQ(sizeLimits(QRectF(0, 0, 1600, 900), 28), (SizeLimits{1576, 876}));
    EXPECT_EQ(sizeLimits(QRectF(0, 0, 200, 30), 36), (SizeLimits{240, 36}));
    EXPECT_EQ(sizeLimits(QRectF(), 28), (SizeLimits{240, 28}));
}

struct PanelCase {
    const char* name;
    QSizeF size;
    QRectF selection;
    PanelSettings settings;
    std::optional<QRectF> avoid;
    QPointF expected;
};

TEST(ToolbarPlacementTest, PlacesThePanelAgainstTheSelection)
{
    using O = ToolbarOrientation;
    using P = ToolbarPosition;
    const QRectF sel(100, 400, 300, 20);
    const PanelCase cases[] = {
        {"vertical above: left edge on the selection's",
         {200, 40},
         sel,
         {O::vertical, P::aboveSelection, 0, 10},
         {},
         {100, 430}},
        {"vertical follows offset x", {200, 40}, sel, {O::vertical, P::aboveSelection, 7, 10}, {}, {107, 430}},
        {"horizontal centred plus offset x", {200, 40}, sel, {O::horizontal, P::aboveSelection, 5, 10}, {}, {155, 430}},
        {"above flips below near the top",
         {200, 40},
         QRectF(100, 870, 300, 20),
         {O::vertical, P::aboveSelection, 0, 10},
         {},
         {100, 820}},
        {"middle never flips", {200, 40}, sel, {O::vertical, P::middleSelection, 0, 10}, {}, {100, 400}},
        {"below", {200, 40}, sel, {O::vertical, P::belowSelection, 0, 10}, {}, {100, 350}},
        {"below flips above near the bottom",
         {200, 40},
         QRectF(100, 30, 300, 20),
         {O::vertical, P::belowSelection, 0, 10},
         {},
         {100, 60}},
        {"one flip only, then clamped",
         {200, 880},
         QRectF(100, 10, 300, 20),
         {O::vertical, P::belowSelection, 0, 10},
         {},
         {100, 20}},
        {"kept inside the right edge",
         {200, 40},
         QRectF(1500, 400, 50, 20),
         {O::vertical, P::aboveSelection, 0, 10},
         {},
         {1400, 430}},
        {"wider than the screen: left edge", {1700, 40}, sel, {O::horizontal, P::aboveSelection, 0, 10}, {}, {0, 430}},
        // Avoidance frame grown by 8; the offsets and position no longer count.
        {"horizontal below the avoided frame",
         {200, 40},
         sel,
         {O::horizontal, P::aboveSelection, 50, 99},
         QRectF(600, 400, 400, 200),
         {700, 344}},
        {"horizontal above when below is off screen",
         {200, 40},
         sel,
         {O::horizontal, P::belowSelection, 0, 10},
         QRectF(600, 20, 400, 200),
         {700, 236}},
        {"horizontal, neither fits: more room above",
         {200, 40},
         sel,
         {O::horizontal, P::aboveSelection, 0, 10},
         QRectF(600, 10, 400, 870),
         {700, 860}},
        {"horizontal, neither fits: no room above",
         {200, 40},
         sel,
         {O::horizontal, P::aboveSelection, 0, 10},
         QRectF(600, 30, 400, 866),
         {700, 0}},
        {"vertical right of the avoided frame",
         {200, 300},
         sel,
         {O::vertical, P::aboveSelection, 0, 10},
         QRectF(600, 400, 400, 200),
         {1016, 350}},
        {"vertical left when right is off screen",
         {200, 300},
         sel,
         {O::vertical, P::aboveSelection, 0, 10},
         QRectF(1300, 400, 250, 200),
         {1084, 350}},
        {"vertical, neither fits: equal room goes right",
         {200, 300},
         sel,
         {O::vertical, P::aboveSelection, 0, 10},
         QRectF(100, 400, 1400, 200),
         {1400, 350}},
        {"vertical, neither fits: more room left",
         {200, 300},
         sel,
         {O::vertical, P::aboveSelection, 0, 10},
         QRectF(150, 400, 1400, 200),
         {0, 350}},
        {"vertical, frame wider than screen, room left",
         {200, 300},
         sel,
         {O::vertical, P::aboveSelection, 0, 10},
         QRectF(100, 400, 1600, 200),
         {0, 350}},
        {"vertical, frame wider than screen, no room left",
         {200, 300},
         sel,
         {O::vertical, P::aboveSelection, 0, 10},
         QRectF(-50, 400, 1700, 200),
         {1400, 350}},
    };
    for (const PanelCase& c : cases) {
        EXPECT_EQ(panelOrigin(c.size, c.selection, kScreen, c.settings, c.avoid), c.expected) << c.name;
    }
    // No screen at all: the floors and the clamps put the panel at the origin.
    EXPECT_EQ(panelOrigin({240, 28}, sel, QRectF(), {}, std::nullopt), QPointF(0, 0));
}

TEST(ToolbarPlacementTest, PlacesTheCloseButtonBesideThePanel)
{
    using O = ToolbarOrientation;
    const QRectF sel(600, 400, 400, 20);
    EXPECT_EQ(closeButtonOrigin(O::horizontal, QRectF(700, 430, 200, 40), sel, kScreen), QPointF(790, 476));
    EXPECT_EQ(closeButtonOrigin(O::horizontal, QRectF(700, 860, 200, 40), sel, kScreen), QPointF(790, 834));
    EXPECT_EQ(closeButtonOrigin(O::horizontal, QRectF(700, 300, 200, 40), sel, kScreen), QPointF(790, 274));
    // Neither side fits: pressed against the screen's top edge.
    EXPECT_EQ(
        closeButtonOrigin(O::horizontal, QRectF(700, 10, 200, 40), QRectF(600, 0, 400, 10), QRectF(0, 0, 1600, 60)),
        QPointF(790, 40));
    // Vertical: left of the toolbar even off the screen.
    EXPECT_EQ(closeButtonOrigin(O::vertical, QRectF(10, 400, 200, 300), sel, kScreen), QPointF(-16, 540));
}

struct TooltipCase {
    const char* name;
    QRectF anchor, avoid;
    bool horizontal;
    QSizeF size;
    QRectF visible;
    QPointF expected;
};

TEST(ToolbarPlacementTest, PlacesTooltipsAwayFromTheToolbar)
{
    const QRectF item(500, 400, 40, 28);
    const TooltipCase cases[] = {
        {"horizontal, centred toolbar: above", item, QRectF(490, 390, 300, 48), true, {100, 24}, kScreen, {470, 446}},
        {"horizontal, bulk above: below", item, QRectF(490, 390, 300, 100), true, {100, 24}, kScreen, {470, 358}},
        {"horizontal, below off screen: above",
         item,
         QRectF(490, 390, 300, 100),
         true,
         {100, 24},
         QRectF(0, 380, 1600, 520),
         {470, 498}},
        {"vertical at the right edge: left of the toolbar",
         QRectF(1500, 400, 90, 28),
         QRectF(1490, 390, 100, 300),
         false,
         {100, 24},
         kScreen,
         {1382, 402}},
        {"vertical, OCR panel further left",
         QRectF(1500, 400, 90, 28),
         QRectF(1200, 300, 390, 400),
         false,
         {100, 24},
         kScreen,
         {1092, 402}},
        {"wider than the screen: left edge plus 4",
         item,
         QRectF(490, 390, 300, 48),
         true,
         {2000, 24},
         kScreen,
         {4, 446}},
        // Neither fits: both clamped, equal overlap, the first candidate wins.
        {"neither fits: least overlap, first on a tie",
         QRectF(50, 18, 40, 24),
         QRectF(40, 10, 120, 40),
         true,
         {100, 24},
         QRectF(0, 0, 200, 60),
         {20, 32}},
    };
    for (const TooltipCase& c : cases) {
        EXPECT_EQ(tooltipOrigin(c.anchor, c.avoid, c.horizontal, c.size, c.visible), c.expected) << c.name;
    }
}

}  // namespace
