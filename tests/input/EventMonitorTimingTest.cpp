#include <gtest/gtest.h>

#include "InputTestSupport.h"
#include "access/InjectedShortcutEventLedger.h"
#include "settings/PreferencesManager.h"

using namespace std::chrono_literals;

namespace {

using H = MonitorHarness;

const QPointF dragFrom = H::content(100, 100);
const QPointF dragTo = H::content(300, 120);
const QString timingDragText = "drag(direction=right,start=(200,880),end=(400,860))";

// Swipes to the right wait after the release for `shortcut`.
void swipeAfter(H& h, ShortcutRecord shortcut)
{
    AppBehaviorConfig& b = h.global().behavior;
    b.enhancedTriggerTiming = QuickTriggerTiming::after;
    b.swipeRightTriggerShortcut = shortcut;
}

QuickTriggerConfig quickTrigger(const QString& id, ShortcutRecord shortcut, QuickTriggerTiming timing)
{
    QuickTriggerConfig t;
    t.id = id;
    t.displayName = id;
    t.shortcut = shortcut;
    t.timing = timing;
    t.gestures = {QuickTriggerGesture::swipeRight};
    t.createdAt = 1;
    return t;
}

void tap(H& h, quint16 key)
{
    h.input().modifierDown(key);
    h.input().modifierUp(key);
}

}  // namespace

// A released gesture waits 0.8 s for its follow-up key shortcut.
TEST(EventMonitorTiming, PendingGestureResolution)
{
    const ShortcutRecord commandK = keyShortcut(Keys::k, Keys::command);
    struct Case {
        const char* name;
        std::function<void(H&)> followUp;
        QStringList expected;
        bool stillWaiting;
    } cases[] = {
        {"Command+K within the wait opens the toolbar",
         [](H& h) {
             h.advance(500ms);
             h.input().modifierDown(Keys::leftCommand);
             h.input().keyDown(Keys::k, Keys::command);
         },
         {"matched Ctrl+K", "gesture " + timingDragText},
         false},
        {"Shift alone leaves it waiting", [](H& h) { tap(h, Keys::leftShift); }, {}, true},
        {"another key first ends the wait",
         [](H& h) {
             h.input().keyDown(Keys::j);
             h.input().modifierDown(Keys::leftCommand);
             h.input().keyDown(Keys::k, Keys::command);
         },
         {},
         false},
        {"nothing is delivered after the wait expired",
         [](H& h) {
             h.advance(800ms);
             h.input().modifierDown(Keys::leftCommand);
             h.input().keyDown(Keys::k, Keys::command);
         },
         {},
         false},
        {"a key press the system posted itself is not the user's",
         [](H& h) {
             h.platform.keyPoster().setEchoToMonitor(false);
             InjectedShortcutEventLedger::record(Keys::j, 0);
             h.input().keyDown(Keys::j);
         },
         {},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        H h;
        swipeAfter(h, commandK);
        h.monitor();
        h.drag(dragFrom, dragTo);
        EXPECT_EQ(h.take(), (QStringList{"willBegin", "activated", "didResolve " + timingDragText}));
        EXPECT_TRUE(h.monitor().isShortcutClaimedByPendingSelectionTrigger(keyShortcut(Keys::k, Keys::command, 2)));
        c.followUp(h);
        EXPECT_EQ(h.take(), c.expected);
        EXPECT_EQ(h.monitor().pendingGestureResolution().has_value(), c.stillWaiting);
    }
}

// A double-tap shortcut completes on the second tap within 0.45 s of the first.
TEST(EventMonitorTiming, TapSequences)
{
    const ShortcutRecord doubleOption = modifierShortcut({Keys::leftOption}, Keys::option, 2);
    struct Case {
        const char* name;
        QList<double> gaps;  // seconds before each tap after the first
        int expectedFires;
    } cases[] = {
        {"0.3 s apart", {0.3}, 1},
        {"0.5 s apart: the second tap starts again", {0.5}, 0},
        {"0.5 s then 0.3 s: the third tap completes", {0.5, 0.2}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        H h;
        swipeAfter(h, keyShortcut(Keys::k, Keys::command));
        h.global().quickTriggers = {quickTrigger("translate", doubleOption, QuickTriggerTiming::after)};
        h.monitor();
        h.drag(dragFrom, dragTo);
        h.take();
        tap(h, Keys::leftOption);
        EXPECT_TRUE(h.monitor().pendingGestureShortcutTapSequence().has_value());
        EXPECT_TRUE(h.take().filter("quickTrigger").isEmpty());
        for (double gap : c.gaps) {
            h.advance(fromSeconds(gap));
            tap(h, Keys::leftOption);
        }
        EXPECT_EQ(h.take().filter("quickTrigger translate").size(), c.expectedFires);
    }

    // A sequence that sees no second tap goes after 0.45 s; the gesture waits on until 0.8 s.
    H h;
    swipeAfter(h, keyShortcut(Keys::k, Keys::command));
    h.global().quickTriggers = {quickTrigger("translate", doubleOption, QuickTriggerTiming::after)};
    h.monitor();
    h.drag(dragFrom, dragTo);
    tap(h, Keys::leftOption);
    h.advance(460ms);
    EXPECT_FALSE(h.monitor().pendingGestureShortcutTapSequence());
    EXPECT_TRUE(h.monitor().pendingGestureResolution());
    h.advance(350ms);
    EXPECT_FALSE(h.monitor().pendingGestureResolution());
}

// A quick trigger and the enhanced shortcut satisfied by one modifier change: the quick trigger.
TEST(EventMonitorTiming, QuickTriggerWinsOverTheEnhancedShortcut)
{
    H h;
    const ShortcutRecord leftOption = modifierShortcut({Keys::leftOption}, Keys::option);
    swipeAfter(h, leftOption);
    h.global().quickTriggers = {quickTrigger("define", leftOption, QuickTriggerTiming::after)};
    h.monitor();
    h.drag(dragFrom, dragTo);
    h.take();
    h.input().modifierDown(Keys::leftOption);
    EXPECT_EQ(h.take(), (QStringList{"matched Alt(L)", "quickTrigger define"}));
}

// Modifier taps during a press are recorded as the largest combination held, Caps Lock at once,
// and a letter key ends the recording for the press.
TEST(EventMonitorTiming, ModifierTapRecording)
{
    H h;
    h.monitor();
    h.press(dragFrom);
    h.input().modifierDown(Keys::leftOption);
    h.input().modifierDown(Keys::leftCommand);
    h.input().modifierUp(Keys::leftCommand);
    h.input().modifierUp(Keys::leftOption);
    h.input().modifierDown(Keys::capsLock);
    const QList<TriggerModifierSnapshot> expected{{Keys::option | Keys::command, {Keys::leftOption, Keys::leftCommand}},
                                                  {0x10000, {Keys::capsLock}}};
    EXPECT_EQ(h.monitor().completedGestureModifierTapSnapshots(), expected);
    EXPECT_TRUE(h.monitor().heldModifierKeyCodes().isEmpty());

    h.input().keyDown(Keys::j);
    EXPECT_TRUE(h.monitor().isGestureModifierTapTrackingSuppressed());
    EXPECT_TRUE(h.monitor().completedGestureModifierTapSnapshots().isEmpty());
    tap(h, Keys::leftShift);
    EXPECT_TRUE(h.monitor().completedGestureModifierTapSnapshots().isEmpty());

    // Held keys for a flag set keep the press order.
    h.input().modifierDown(Keys::leftOption);
    h.input().modifierDown(Keys::rightCommand);
    EXPECT_EQ(h.monitor().heldModifierKeyCodes(), (QList<quint16>{Keys::leftOption, Keys::rightCommand}));
    EXPECT_EQ(h.monitor().activeModifierKeyCodes(Keys::command), QList<quint16>{Keys::rightCommand});
}

// A single-modifier trigger pressed while the button is down and the pointer has moved runs in
// flight; the release routes nothing. In compatible mode it waits for a longer chord.
TEST(EventMonitorTiming, InFlightTriggers)
{
    const ShortcutRecord leftOption = modifierShortcut({Keys::leftOption}, Keys::option);
    const QString inFlightDrag = "drag(direction=right,start=(200,880),end=(400,860))";
    // The basic panel shortcut, left Option alone, opens the toolbar in flight; a quick trigger
    // timed after the gesture uses Option and Command together.
    auto setUp = [&](H& h, bool compatible, double delay) {
        AppBehaviorConfig& b = h.global().behavior;
        b.basicPanelTriggerShortcutMode = BasicPanelTriggerShortcutMode::custom;
        b.basicPanelTriggerShortcut = leftOption;
        h.global().quickTriggers = {
            quickTrigger("chord", modifierShortcut({Keys::leftOption, Keys::leftCommand}, Keys::option | Keys::command),
                         QuickTriggerTiming::after)};
        h.fixture.preferences->setSelectionModifierResponseMode(compatible ? SelectionModifierResponseMode::compatible
                                                                           : SelectionModifierResponseMode::instant);
        h.fixture.preferences->userDefaults.set(QStringLiteral("selectionModifierCompatibilityDelay"), delay);
        h.monitor();
        h.press(dragFrom);
        h.moveTo(dragTo);
        h.take();
    };
    {
        SCOPED_TRACE("instant: at once, the release routes nothing");
        H h;
        setUp(h, false, 0.08);
        h.input().modifierDown(Keys::leftOption);
        EXPECT_EQ(h.take(), (QStringList{"matched Alt(L)", "activated", "gesture " + inFlightDrag}));
        h.input().modifierUp(Keys::leftOption);
        h.release(dragTo);
        EXPECT_EQ(h.take(), QStringList{"didResolve " + inFlightDrag});
    }
    {
        SCOPED_TRACE("a press that has not moved 5 points runs nothing in flight");
        H h;
        setUp(h, false, 0.08);
        h.release(dragTo);
        h.advance(300ms);
        h.take();
        h.press(dragFrom);
        h.moveTo(dragFrom + QPointF(3, 0));
        h.input().modifierDown(Keys::leftOption);
        EXPECT_EQ(h.take(), QStringList{"willBegin"});
    }
    struct Wait {
        double stored;
        double waited;
    } waits[] = {{0, 0.08}, {0.5, 0.2}, {0.01, 0.04}, {-1, 0.08}};
    for (const Wait& w : waits) {
        SCOPED_TRACE(QString("compatible, stored delay %1").arg(w.stored).toStdString());
        H h;
        setUp(h, true, w.stored);
        h.input().modifierDown(Keys::leftOption);
        EXPECT_EQ(h.take(), QStringList{"matched Alt(L)"});
        h.advance(fromSeconds(w.waited - 0.005));
        EXPECT_EQ(h.take(), QStringList{});
        h.advance(5ms);
        EXPECT_EQ(h.take(), (QStringList{"activated", "gesture " + inFlightDrag}));
    }
    {
        SCOPED_TRACE("compatible: the longer chord within the wait runs its quick trigger instead");
        H h;
        setUp(h, true, 0.08);
        h.input().modifierDown(Keys::leftOption);
        h.advance(30ms);
        h.input().modifierDown(Keys::leftCommand);
        h.advance(200ms);
        EXPECT_EQ(h.take(), (QStringList{"matched Alt(L)", "matched Alt(L)+Ctrl(L)", "activated", "quickTrigger chord"}));
    }
    {
        SCOPED_TRACE("compatible: releasing the mouse during the wait delivers at once");
        H h;
        setUp(h, true, 0.08);
        h.input().modifierDown(Keys::leftOption);
        h.release(dragTo, Keys::option);
        EXPECT_EQ(h.take(),
                  (QStringList{"matched Alt(L)", "activated", "gesture " + inFlightDrag, "didResolve " + inFlightDrag}));
        h.advance(200ms);
        EXPECT_EQ(h.take(), QStringList{});
    }
    {
        SCOPED_TRACE("compatible: a letter during the wait makes a key chord; nothing runs");
        H h;
        setUp(h, true, 0.08);
        h.input().modifierDown(Keys::leftOption);
        h.input().keyDown(Keys::j, Keys::option);
        h.advance(200ms);
        h.input().modifierUp(Keys::leftOption);
        h.release(dragTo);
        EXPECT_EQ(h.take(), (QStringList{"matched Alt(L)", "inFlightCancelled", "didResolve " + inFlightDrag}));
    }
}

// The slide trigger of text recognition: a drag of at least 8 x 8 points with the recognition
// shortcut (left Control) held at the release or tapped during the drag starts it at once;
// otherwise the region waits for a tap of the shortcut, which any other key abandons.
TEST(EventMonitorTiming, TextRecognitionSlide)
{
    const QPointF from = H::content(200, 200);
    auto setUp = [](H& h) {
        h.global().behavior.swipeRightTriggerShortcut.reset();
        h.global().behavior.swipeRightTriggerKey.reset();
        h.fixture.preferences->userDefaults.set(QStringLiteral("isOCRTriggerEnabled"), true);
        h.monitor();
    };
    const QString ocr = "ocr (296,776,16,16) at (308,788)";
    {
        SCOPED_TRACE("left Control held at the release");
        H h;
        setUp(h);
        h.input().mouseDown(from);
        h.input().mouseDragged(from + QPointF(8, 8));
        h.input().modifierDown(Keys::leftControl);
        h.input().mouseUp(from + QPointF(8, 8), 1, Keys::control);
        const QStringList events = h.take();
        EXPECT_TRUE(events.contains(ocr)) << events.join(" | ").toStdString();
        EXPECT_TRUE(events.filter("gesture").isEmpty());
    }
    {
        SCOPED_TRACE("tapped afterwards");
        H h;
        setUp(h);
        h.drag(from, from + QPointF(8, 8));
        EXPECT_TRUE(h.monitor().pendingOCRSelectionTrigger());
        EXPECT_TRUE(h.take().filter("ocr").isEmpty());
        tap(h, Keys::leftControl);
        EXPECT_TRUE(h.take().contains(ocr));
    }
    {
        SCOPED_TRACE("another key first abandons the region");
        H h;
        setUp(h);
        h.drag(from, from + QPointF(8, 8));
        h.input().keyDown(Keys::j);
        tap(h, Keys::leftControl);
        EXPECT_TRUE(h.take().filter("ocr").isEmpty());
    }
    {
        SCOPED_TRACE("8 wide and 7 high is no region");
        H h;
        setUp(h);
        h.drag(from, from + QPointF(8, 7));
        EXPECT_FALSE(h.monitor().pendingOCRSelectionTrigger());
    }
}

// Stop while a gesture waits: the wait never resolves.
TEST(EventMonitorTiming, StopCancelsTheWait)
{
    H h;
    swipeAfter(h, keyShortcut(Keys::k, Keys::command));
    h.monitor();
    h.drag(dragFrom, dragTo);
    h.take();
    h.monitor().stop();
    EXPECT_FALSE(h.monitor().pendingGestureResolution());
    h.monitor().start();
    h.input().modifierDown(Keys::leftCommand);
    h.input().keyDown(Keys::k, Keys::command);
    h.advance(1s);
    EXPECT_EQ(h.take(), QStringList{});
}
