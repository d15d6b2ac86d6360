#include <gtest/gtest.h>

#include "InputTestSupport.h"
#include "access/ClipboardMonitorSuppression.h"

namespace {

using H = MonitorHarness;

// Swipes and double clicks open the standard toolbar without any shortcut.
void plainGestures(H& h)
{
    AppBehaviorConfig& b = h.global().behavior;
    b.swipeRightTriggerShortcut.reset();
    b.swipeRightTriggerKey.reset();
    b.isSwipeLeftSelectionDisabled = false;
}

struct GestureCase {
    const char* name;
    std::function<void(H&)> configure;
    std::function<void(H&)> act;
    QStringList expected;
};

}  // namespace

// Presses, drags and releases on the fake desktop, through the gates and the route selection, to
// the callbacks the owner receives, in order.
TEST(EventMonitorGestures, GestureTable)
{
    const QPointF a = H::content(100, 100), b = H::content(300, 120);
    const QString drag = "drag(direction=right,start=(200,880),end=(400,860))";
    const GestureCase cases[] = {
        {"drag with left Command held at the press (the default swipe)",
         [](H&) {},
         [&](H& h) {
             h.input().modifierDown(Keys::leftCommand);
             h.drag(a, b, Keys::command);
         },
         {"willBegin", "matched Ctrl(L)", "activated", "gesture " + drag, "didResolve " + drag}},
        {"the same drag without the shortcut is ignored after the announcement",
         [](H&) {},
         [&](H& h) { h.drag(a, b); },
         {"willBegin", "didResolve " + drag}},
        {"a press whose drag events stay within 5 points is a click, released far away",
         plainGestures,
         [&](H& h) {
             h.press(a);
             h.moveTo(a + QPointF(3, 4));
             h.release(b);
         },
         {"willBegin"}},
        {"a drag to the left is a swipe to the left",
         plainGestures,
         [&](H& h) { h.drag(b, a); },
         {"willBegin", "activated", "gesture drag(direction=left,start=(400,860),end=(200,880))",
          "didResolve drag(direction=left,start=(400,860),end=(200,880))"}},
        {"a double click opens the toolbar at the press point",
         plainGestures,
         [&](H& h) {
             h.ax.assessment = TargetAssessment::readOnly;
             h.doubleClick(a);
         },
         {"willBegin", "activated", "gesture click(count=2,location=(200,880))",
          "didResolve click(count=2,location=(200,880))"}},
        {"a double click where double clicks are off is dropped after the announcement",
         [](H& h) {
             h.global().behavior.isDoubleClickDisabled = true;
             h.global().behavior.isQuickPasteTriggerDisabled = true;
         },
         [&](H& h) { h.doubleClick(a); },
         {"willBegin", "didResolve click(count=2,location=(200,880))"}},
        {"a drag that starts in the title bar is dropped",
         plainGestures,
         [&](H& h) { h.drag(H::content(100, 20), b); },
         {"willBegin"}},
        {"a double click on the left sidebar is dropped without announcement",
         plainGestures,
         [&](H& h) { h.doubleClick(H::content(5, 300)); },
         {"willBegin"}},
        {"a press outside the application's windows is dropped",
         plainGestures,
         [&](H& h) { h.drag(QPointF(1500, 100), QPointF(1700, 100)); },
         {"willBegin"}},
        {"holding the hold-to-bypass shortcut at the press drops the gesture",
         [](H& h) {
             plainGestures(h);
             h.global().behavior.triggerBypassShortcutMode = TriggerBypassShortcutMode::custom;
             h.global().behavior.triggerBypassHoldShortcut = modifierShortcut({Keys::leftShift}, Keys::shift);
         },
         [&](H& h) {
             h.input().modifierDown(Keys::leftShift);
             h.drag(a, b, Keys::shift);
         },
         {}},
        {"the owner's filter vetoes the press",
         plainGestures,
         [&](H& h) {
             h.monitor().shouldProcessEvent = [](const InputEvent&) { return false; };
             h.drag(a, b);
         },
         {}},
        {"an application with every selection trigger off is not watched",
         [](H& h) {
             AppBehaviorConfig& b = h.global().behavior;
             b.isDoubleClickDisabled = true;
             b.isClipboardTriggerDisabled = true;
             b.isSwipeRightSelectionDisabled = true;
             b.isSwipeLeftSelectionDisabled = true;
             b.isQuickPasteTriggerDisabled = true;
         },
         [&](H& h) { h.drag(a, b); },
         {}},
    };
    for (const GestureCase& c : cases) {
        SCOPED_TRACE(c.name);
        H h;
        c.configure(h);
        h.monitor();
        c.act(h);
        EXPECT_EQ(h.take(), c.expected);
    }
}

// Double clicks into editable text: the quick-paste toolbar, editable double-tap combined paste
// and their waits for a follow-up shortcut.
TEST(EventMonitorGestures, DoubleClickIntoEditableText)
{
    const QPointF a = H::content(100, 100);
    const QString click = "click(count=2,location=(200,880))";
    auto quickPaste = [](H& h, std::optional<ShortcutRecord> shortcut) {
        plainGestures(h);
        AppBehaviorConfig& b = h.global().behavior;
        b.quickPasteTriggerActionKind = QuickPasteTriggerActionKind::openQuivyxClipboard;
        b.quickPasteTriggerShortcutMode =
            shortcut ? QuickPasteTriggerShortcutMode::custom : QuickPasteTriggerShortcutMode::none;
        b.quickPasteTriggerShortcut = shortcut;
    };
    {
        SCOPED_TRACE("no quick-paste shortcut: the toolbar opens at once, the standard toolbar as fallback");
        H h;
        quickPaste(h, std::nullopt);
        h.monitor();
        h.doubleClick(a);
        EXPECT_EQ(h.take(), (QStringList{"willBegin", "activated", "quickPaste " + click + " fallback=standardToolbar",
                                         "didResolve " + click}));
    }
    {
        SCOPED_TRACE("a key shortcut: the gesture waits for the key");
        H h;
        quickPaste(h, keyShortcut(Keys::j, Keys::command));
        h.monitor();
        h.doubleClick(a);
        EXPECT_EQ(h.take(), (QStringList{"willBegin", "activated", "didResolve " + click}));
        EXPECT_TRUE(h.monitor().isShortcutClaimedByPendingSelectionTrigger(keyShortcut(Keys::j, Keys::command, 2)));
        h.input().modifierDown(Keys::leftCommand);
        h.input().keyDown(Keys::j, Keys::command);
        EXPECT_EQ(h.take(), (QStringList{"matched Ctrl+J", "quickPaste " + click + " fallback=standardToolbar"}));
        EXPECT_FALSE(h.monitor().pendingGestureResolution());
    }
    {
        SCOPED_TRACE("a modifier shortcut held at the release confirms at once");
        H h;
        quickPaste(h, modifierShortcut({Keys::leftOption}, Keys::option));
        h.monitor();
        h.input().mouseDown(a, 1);
        h.input().mouseUp(a, 1);
        h.input().mouseDown(a, 2);
        h.input().modifierDown(Keys::leftOption);
        h.input().mouseUp(a, 2, Keys::option);
        EXPECT_EQ(h.take(), (QStringList{"willBegin", "matched Alt(L)", "activated",
                                         "quickPaste " + click + " fallback=standardToolbar", "didResolve " + click}));
    }
    {
        SCOPED_TRACE("read-only text: no quick paste, the standard route");
        H h;
        quickPaste(h, std::nullopt);
        h.ax.assessment = TargetAssessment::readOnly;
        h.monitor();
        h.doubleClick(a);
        EXPECT_EQ(h.take(), (QStringList{"willBegin", "activated", "gesture " + click, "didResolve " + click}));
    }
    {
        SCOPED_TRACE("an editable double-tap combined paste without shortcut runs at once");
        H h;
        plainGestures(h);
        h.global().behavior.isQuickPasteTriggerDisabled = true;
        ClipboardHistoryCombinedPasteAction action;
        action.id = "paste-last";
        action.triggerMode = ClipboardPasteActionTriggerMode::editableDoubleTap;
        action.isUserConfigured = true;
        h.fixture.store().globalConfig.clipboardHistory.combinedPasteActions = QList{action};
        h.monitor();
        h.doubleClick(a);
        EXPECT_EQ(h.take(), (QStringList{"willBegin", "activated", "combinedPaste paste-last", "didResolve " + click}));
    }
}

// A drag tells the copy-trigger monitor that a selection gesture ended; a click does not.
TEST(EventMonitorGestures, DragNotesTheSelectionMouseUp)
{
    struct CountingSuppression : ClipboardMonitorSuppression {
        int notes = 0;
        void noteSelectionGestureMouseUp() override { ++notes; }
    } suppression;
    ClipboardMonitorSuppression::install(&suppression);
    H h;
    plainGestures(h);
    h.monitor();
    h.drag(H::content(100, 100), H::content(300, 100));
    h.doubleClick(H::content(100, 100));
    ClipboardMonitorSuppression::install(nullptr);
    EXPECT_EQ(suppression.notes, 1);
}

// Start installs one set of five monitors, however often; without the permission nothing.
TEST(EventMonitorGestures, StartAndStop)
{
    H h;
    h.trusted = false;
    EventMonitor& m = h.monitor();
    EXPECT_EQ(h.input().monitorCount(), 0);
    m.stop();
    h.trusted = true;
    m.start();
    m.start();
    EXPECT_EQ(h.input().monitorCount(), 5);
    m.stop();
    EXPECT_EQ(h.input().monitorCount(), 0);
    EXPECT_FALSE(m.isRunning());
}
