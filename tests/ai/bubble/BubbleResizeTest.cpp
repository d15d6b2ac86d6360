#include "BubbleTestSupport.h"

#include "ai/bubble/AIResponseBubbleResizeCoordinator.h"

#include <QMouseEvent>

using namespace std::chrono_literals;

namespace {
// A coordinator over a fake window: the callbacks record what the bubble would do.
struct ResizeRig {
    AIResponseBubbleResizeCoordinator coordinator;
    AIResponseBubbleResizeCoordinator::Context context;
    QStringList calls;
    std::optional<QRectF> settled;

    ResizeRig()
    {
        context.hasWindow = true;
        context.windowFrame = QRectF(100, 100, 420, 300);
        context.visibleScreenWidth = 1440;
        context.visibleScreenHeight = 875;
        context.configuredWidth = 420;
        coordinator.contextProvider = [this] { return context; };
        coordinator.minimumInteractiveWindowHeight = [] { return 200.0; };
        coordinator.applyConfiguredWidth = [this](double w) {
            calls << QString("width %1").arg(w);
            context.configuredWidth = w;
        };
        coordinator.applyConfiguredHeight = [this](std::optional<double> h) {
            calls << QString("height %1").arg(h.value_or(-1));
        };
        coordinator.refreshResizeContent = [this](bool reflow) { calls << (reflow ? "reflow" : "budget"); };
        coordinator.refreshFinalizeMeasurements = [this] { calls << "finalize"; };
        coordinator.resolvedWindowSize = [this] { return QSizeF(context.configuredWidth, 320); };
        coordinator.emitConfigChangedEvent = [this] { calls << "configChanged"; };
        coordinator.resolvePosterWidthForResize = [](double height, double, AIResponseBubbleResizeEdges) {
            return height > 600 ? 460.0 : 620.0;
        };
        coordinator.setWindowFrame = [this](const QRectF& f) { settled = f; };
    }
    void drag(const QRectF& frame)
    {
        context.windowFrame = frame;
        coordinator.windowDidResize();
    }
};
}  // namespace

TEST(BubbleLiveResize, BottomDragSetsTheManualHeightAndKeepsTheTopWhenItEnds)
{
    ScopedVirtualScheduler clock;
    ResizeRig rig;
    rig.coordinator.windowWillStartLiveResize();
    rig.drag(QRectF(100, 99, 420, 301));  // 1 point: below the 1.5 threshold
    EXPECT_TRUE(rig.calls.isEmpty());
    rig.drag(QRectF(100, 60, 420, 340));
    EXPECT_EQ(rig.calls, QStringList{"height 340"});
    EXPECT_EQ(rig.coordinator.manualWindowHeight, 340.0);
    clock.scheduler.advance(fromSeconds(1.0 / 60));
    EXPECT_EQ(rig.calls.last(), "budget");  // a vertical drag re-runs only the height budget
    rig.coordinator.windowDidEndLiveResize();
    ASSERT_TRUE(rig.settled.has_value());
    EXPECT_EQ(*rig.settled, QRectF(100, 80, 420, 320));  // the top edge (400) stays
    EXPECT_EQ(rig.calls.last(), "configChanged");
    EXPECT_FALSE(rig.coordinator.isUserResizingWindow);
}

TEST(BubbleLiveResize, SideDragsFollowTheWidthWithinItsRange)
{
    ScopedVirtualScheduler clock;
    ResizeRig rig;
    rig.coordinator.windowWillStartLiveResize();
    rig.drag(QRectF(100, 100, 500, 300));
    // The width follows and the current height becomes the manual one.
    EXPECT_EQ(rig.calls, (QStringList{"width 500", "height 300"}));
    rig.drag(QRectF(100, 100, 300, 300));
    EXPECT_EQ(rig.calls.mid(2, 1), QStringList{"width 380"});
    rig.drag(QRectF(100, 100, 300, 5000));
    EXPECT_EQ(rig.coordinator.manualWindowHeight, 851.0);  // visible height − 24
    clock.scheduler.advance(fromSeconds(1.0 / 30));
    EXPECT_TRUE(rig.calls.contains("reflow"));

    // A left drag keeps the right edge when it settles.
    ResizeRig left;
    left.coordinator.windowWillStartLiveResize();
    left.drag(QRectF(60, 100, 460, 300));
    left.coordinator.windowDidEndLiveResize();
    ASSERT_TRUE(left.settled.has_value());
    EXPECT_EQ(left.settled->x() + left.settled->width(), 520);

    // Frames that change while no drag runs are the bubble's own: nothing happens.
    ResizeRig idle;
    idle.drag(QRectF(0, 0, 900, 900));
    EXPECT_TRUE(idle.calls.isEmpty());
    idle.coordinator.windowDidEndLiveResize();
    EXPECT_EQ(idle.calls, QStringList{"configChanged"});  // ending always tells the plug-in
}

TEST(BubbleLiveResize, PosterDragsPickTheWidthAndRecentre)
{
    ScopedVirtualScheduler clock;
    ResizeRig rig;
    rig.context.isPosterMode = true;
    rig.coordinator.windowWillStartLiveResize();
    rig.drag(QRectF(100, 0, 420, 700));
    EXPECT_EQ(rig.calls, (QStringList{"width 460", "reflow"}));
    EXPECT_EQ(rig.coordinator.manualWindowHeight, std::nullopt);  // posters keep no manual height
    rig.coordinator.windowDidEndLiveResize();
    ASSERT_TRUE(rig.settled.has_value());
    EXPECT_EQ(rig.settled->center().x(), QRectF(100, 0, 420, 700).center().x());
}

TEST_F(BubbleTest, DraggingTheBottomEdgeOfTheWindowResizesTheBubble)
{
    auto& b = make({{"state", "ready"}, {"text", "Answer"}});
    b.showBubble();
    settle();
    AIResponseBubblePanel* panel = b.window();
    QPoint bottom(panel->width() / 2, panel->height() - 2);
    EXPECT_EQ(panel->edgesAt(bottom), Qt::BottomEdge);
    EXPECT_EQ(panel->edgesAt(QPoint(panel->width() / 2, panel->height() / 2)), Qt::Edges());
    int before = panel->height();
    QPoint global = panel->mapToGlobal(bottom);
    QMouseEvent press(QEvent::MouseButtonPress, bottom, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(panel, &press);
    ASSERT_TRUE(panel->isLiveResizing());
    QMouseEvent move(QEvent::MouseMove, bottom + QPoint(0, 80), global + QPoint(0, 80), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(panel, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, bottom + QPoint(0, 80), global + QPoint(0, 80), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(panel, &release);
    advance(100ms);
    EXPECT_FALSE(panel->isLiveResizing());
    EXPECT_EQ(panel->height(), before + 80);
    EXPECT_EQ(b.manualWindowHeight, double(before + 80));
    ASSERT_FALSE(events.isEmpty());
    EXPECT_EQ(events.last().value("type"), "configChanged");
    EXPECT_EQ(events.last().value("height").toDouble(), before + 80);
}
