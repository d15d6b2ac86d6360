#include "toolbar/ToolbarObserver.h"

#include "foundation/Scheduler.h"
#include "platform/fake/FakeInputMonitor.h"
#include "platform/fake/FakePasteboard.h"
#include "platform/fake/FakePlatform.h"
#include "platform/fake/FakeWorkspace.h"
#include "ui/KitWindows.h"

#include <QWidget>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

class ToolbarObserverTest : public ::testing::Test {
protected:
    ToolbarObserverTest()
    {
        platform.install();
        RunningApplication editor, browser;
        editor.processIdentifier = 10;
        editor.bundleIdentifier = "org.example.editor";
        browser.processIdentifier = 20;
        browser.bundleIdentifier = "org.example.browser";
        platform.workspace().setApplications({editor, browser});
        platform.workspace().setFrontmost(10, false);
        panel.setGeometry(100, 100, 200, 40);
        panel.show();
        frame = KitWindows::frameInCocoa(&panel);
        observer.selectionFrame = QRectF(frame.x(), frame.y() - 40, 100, 20);
        observer.onShouldHide = [this] { ++hides; };
        input().setMouseLocation(frame.center());
    }
    FakeInputMonitor& input() { return platform.inputMonitor(); }
    void moveTo(QPointF p)
    {
        input().setMouseLocation(p);
        InputEvent e;
        e.type = InputEventType::mouseMoved;
        e.locationInWindow = p;
        input().emitEvent(e);
    }

    FakePlatform platform;
    ScopedVirtualScheduler clock;
    QWidget panel{nullptr, Qt::Tool | Qt::FramelessWindowHint};
    QRectF frame;
    ToolbarObserver observer{&panel};
    int hides = 0;
};

TEST_F(ToolbarObserverTest, WithGlobalInputHidesOnKeysScrollsAndOutsidePresses)
{
    observer.additionalInteractiveFrames = {QRectF(600, 50, 20, 20)};
    observer.startMonitoring();
    input().click(frame.center());
    input().click(QPointF(610, 60));  // the close button's frame counts as the toolbar
    EXPECT_EQ(hides, 0);
    input().click(QPointF(600, 400));
    EXPECT_EQ(hides, 1);
    input().keyDown(0);
    EXPECT_EQ(hides, 2);
    InputEvent wheel;
    wheel.type = InputEventType::scrollWheel;
    input().emitEvent(wheel);
    EXPECT_EQ(hides, 3);
    observer.stopMonitoring();
    EXPECT_EQ(input().monitorCount(), 0);
    EXPECT_FALSE(observer.isMonitoring());
}

TEST_F(ToolbarObserverTest, WithGlobalInputThePointerMayLeaveBriefly)
{
    observer.startMonitoring();
    const QPointF outside(frame.right() + 150, frame.center().y());  // beyond the 100-point margin
    moveTo(outside);
    clock.scheduler.advance(150ms);
    moveTo(QPointF(frame.right() + 50, frame.center().y()));  // back inside the margin
    clock.scheduler.advance(1s);
    EXPECT_EQ(hides, 0);
    moveTo(outside);
    moveTo(outside + QPointF(5, 0));  // still out: the first timer keeps running
    clock.scheduler.advance(199ms);
    EXPECT_EQ(hides, 0);
    clock.scheduler.advance(2ms);
    EXPECT_EQ(hides, 1);
}

TEST_F(ToolbarObserverTest, BasicModeHidesOffTheToolbarIdleOrOutside)
{
    struct Case {
        const char* name;
        QPointF pointer;
        double hidesAfter;
    };
    // The first poll, 0.2 s in, sees where the pointer rests. Inside the safe area but off the
    // toolbar: 3 s more; on the toolbar: the 6 s idle time from the start; outside the 72-point
    // margin: 0.35 s more.
    const Case cases[] = {{"off the toolbar", QPointF(frame.right() + 40, frame.center().y()), 3.2},
                          {"on the toolbar", frame.center(), 6.0},
                          {"outside", QPointF(frame.right() + 100, frame.center().y()), 0.55}};
    for (const Case& c : cases) {
        hides = 0;
        input().setMouseLocation(frame.center());
        observer.stopMonitoring();
        observer.isMouseInsideSafeArea = true;
        observer.startBasicMonitoring();
        input().setMouseLocation(c.pointer);
        clock.scheduler.advance(fromSeconds(c.hidesAfter - 0.01));
        EXPECT_EQ(hides, 0) << c.name;
        clock.scheduler.advance(20ms);
        EXPECT_EQ(hides, 1) << c.name;
    }
}

TEST_F(ToolbarObserverTest, BasicModeHidesWhenTheClipboardOrTheFrontApplicationChanges)
{
    observer.startBasicMonitoring();
    platform.pasteboard().setExternalString("copied elsewhere");
    clock.scheduler.advance(200ms);
    EXPECT_EQ(hides, 1);

    observer.stopMonitoring();
    hides = 0;
    observer.startBasicMonitoring();
    platform.workspace().setFrontmost(20);  // the activation notification decides at once
    EXPECT_EQ(hides, 1);

    // After the panel went away, the next poll stops everything instead of deciding.
    observer.stopMonitoring();
    hides = 0;
    observer.startBasicMonitoring();
    panel.hide();
    platform.pasteboard().setExternalString("again");
    clock.scheduler.advance(200ms);
    EXPECT_EQ(hides, 0);
    EXPECT_FALSE(observer.isMonitoring());
}

}  // namespace
