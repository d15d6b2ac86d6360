#include <gtest/gtest.h>

#include "appconfig/AppConfigDerivation.h"
#include "appconfig/TriggerGestureRouting.h"
#include "AppConfigTestSupport.h"

namespace {

const TriggerModifierSnapshot none{0, {}};
const TriggerModifierSnapshot leftCommand{ShortcutRecord::commandFlag, {55}};
const TriggerModifierSnapshot leftOption{ShortcutRecord::optionFlag, {58}};
const SelectionGestureType rightDrag = SelectionGestureType::drag({10, 10}, {200, 10});

// The global scope with only the right swipe on left Command; quick triggers as given.
TriggerConfigurationResolution resolutionWith(QuickTriggerTiming timing, QList<QuickTriggerConfig> triggers)
{
    AppConfig config = makeGlobalDefaultAppConfig();
    config.bundleID = QStringLiteral("app");
    config.behavior.enhancedTriggerTiming = timing;
    config.quickTriggers = triggers;
    return {QStringLiteral("app"), config, TriggerConfigurationOrigin::inheritedGlobal};
}

QuickTriggerConfig afterOptionTrigger()
{
    QuickTriggerConfig t;
    t.id = QStringLiteral("translate");
    t.shortcut = ShortcutRecord(58, ShortcutRecord::optionFlag, QList<quint16>{58});
    t.timing = QuickTriggerTiming::after;
    t.gestures = {QuickTriggerGesture::swipeRight};
    t.createdAt = 1;
    return t;
}

}  // namespace

TEST(TriggerRouting, GestureRoutingTable)
{
    AppConfigFixture f;
    using D = TriggerRoutingDisposition;
    const struct {
        const char* name;
        QuickTriggerTiming timing;
        bool withQuickTrigger;
        TriggerModifierSnapshot start, current;
        QList<TriggerModifierSnapshot> taps;
        D disposition;
        const char* reason;
    } cases[] = {
        {"before, held",
         QuickTriggerTiming::before,
         false,
         leftCommand,
         leftCommand,
         {},
         D::immediateStandardToolbar,
         "standardToolbarImmediate"},
        {"before, missing",
         QuickTriggerTiming::before,
         false,
         none,
         none,
         {},
         D::ignored,
         "beforeShortcutMissingAtGestureStart"},
        {"before, held, quick pending",
         QuickTriggerTiming::before,
         true,
         leftCommand,
         leftCommand,
         {},
         D::pending,
         "pendingQuickTriggerWithStandardToolbarImmediate"},
        {"before, missing, quick pending",
         QuickTriggerTiming::before,
         true,
         none,
         none,
         {},
         D::pending,
         "pendingTriggerResolution"},
        {"after, nothing", QuickTriggerTiming::after, false, none, none, {}, D::pending, "pendingTriggerResolution"},
        {"after, tapped",
         QuickTriggerTiming::after,
         false,
         none,
         none,
         {leftCommand},
         D::immediateStandardToolbar,
         "standardToolbarImmediate"},
        {"after, held at start",
         QuickTriggerTiming::after,
         false,
         leftCommand,
         leftCommand,
         {},
         D::ignored,
         "afterShortcutAlreadyHeldAtGestureStart"},
        {"after quick trigger pressed",
         QuickTriggerTiming::before,
         true,
         none,
         leftOption,
         {},
         D::immediateQuickTrigger,
         "quickTriggerImmediateMatch"},
    };
    for (const auto& c : cases) {
        const auto resolution =
            resolutionWith(c.timing, c.withQuickTrigger ? QList{afterOptionTrigger()} : QList<QuickTriggerConfig>{});
        const auto e = evaluateTriggerGestureRouting(rightDrag, resolution, c.start, c.current, c.taps, std::nullopt);
        EXPECT_EQ(e.disposition, c.disposition) << c.name << ": " << qPrintable(e.diagnosticDescription());
        EXPECT_EQ(e.reason, QString::fromLatin1(c.reason)) << c.name;
    }
}

TEST(TriggerRouting, NoResolutionSingleClickAndBasicPanel)
{
    AppConfigFixture f;
    const ShortcutRecord panel(59, ShortcutRecord::controlFlag, QList<quint16>{59});
    auto e = evaluateTriggerGestureRouting(rightDrag, std::nullopt, none, none, {}, panel);
    EXPECT_EQ(e.reason, QStringLiteral("noConfigResolution"));
    EXPECT_FALSE(e.customBasicPanelShortcut);
    EXPECT_TRUE(e.diagnosticDescription().startsWith("bundle=nil origin=none enhancedTiming=none"));

    const auto resolution = resolutionWith(QuickTriggerTiming::before, {});
    const auto click = SelectionGestureType::click(1, {5, 5});
    e = evaluateTriggerGestureRouting(click, resolution, none, none, {}, panel);
    EXPECT_EQ(e.reason, QStringLiteral("standardToolbarRouteDisabled"));
    const TriggerModifierSnapshot control{ShortcutRecord::controlFlag, {59}};
    e = evaluateTriggerGestureRouting(click, resolution, none, control, {}, panel);
    EXPECT_EQ(e.reason, QStringLiteral("customBasicPanelShortcutImmediate"));
}

TEST(SelectionTriggerPermissions, PredicatesTable)
{
    AppConfig c = appConfig("app");
    c.behavior.isSwipeLeftSelectionDisabled = true;
    c.behavior.isSwipeRightSelectionDisabled = true;
    c.behavior.isDoubleClickDisabled = true;
    c.behavior.isClipboardTriggerDisabled = true;
    EXPECT_TRUE(disablesAllSelectionTriggers(c));
    EXPECT_TRUE(hasEnabledEnhancedGesture(c));
    EXPECT_TRUE(isAllowedByBehavior(rightDrag, c));

    AppConfig slideOnly = appConfig("app");
    slideOnly.behavior.isSlideSelectionDisabled = true;
    const auto leftDrag = SelectionGestureType::drag({200, 10}, {10, 10});
    EXPECT_FALSE(isAllowedByBehavior(leftDrag, slideOnly));
    slideOnly.behavior.isSwipeLeftSelectionDisabled = false;
    EXPECT_TRUE(isAllowedByBehavior(leftDrag, slideOnly));

    EXPECT_FALSE(isAllowedByBehavior(SelectionGestureType::click(1, {}), appConfig("app")));
    EXPECT_EQ(quickTriggerGesture(SelectionGestureType::click(3, {})), QuickTriggerGesture::doubleTap);
    EXPECT_FALSE(quickTriggerGesture(SelectionGestureType::click(1, {})));
}
