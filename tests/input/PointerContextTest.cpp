#include <gtest/gtest.h>

#include <QCoreApplication>

#include "InputTestSupport.h"
#include "appconfig/TriggerGestureRouting.h"
#include "input/ScreenRegionAnalyzer.h"
#include "input/VisualApplicationResolver.h"
#include "ocr/model/OCRSelectionTrigger.h"

TEST(PointerContext, RegionsOfAWindow)
{
    const QRectF w(100, 100, 800, 600);
    AppRegionConfig none;
    AppRegionConfig configured;
    configured.titleBarHeight = 0;  // not positive: the default applies
    configured.leftSidebarWidth = 0;
    configured.statusBarHeight = 50;
    const struct {
        const char* name;
        QPointF point;  // relative to the window's top left
        QString bundle;
        AppRegionConfig margins;
        ScreenRegion expected;
    } cases[] = {
        {"top 45 points", {400, 44}, "org.example.Editor", none, ScreenRegion::titleBar},
        {"at 45 points", {400, 45}, "org.example.Editor", none, ScreenRegion::contentArea},
        {"a browser's 35 points", {400, 36}, "com.google.Chrome", none, ScreenRegion::contentArea},
        {"WeChat's 60 points", {400, 59}, "com.tencent.xinWeChat", none, ScreenRegion::titleBar},
        {"Safari's middle half goes on", {400, 20}, "com.apple.Safari", none, ScreenRegion::contentArea},
        {"Safari at 10 % of the width", {80, 20}, "com.apple.Safari", none, ScreenRegion::titleBar},
        {"5 points from the left: sidebar before edge",
         {5, 300},
         "org.example.Editor",
         none,
         ScreenRegion::leftSidebar},
        {"12 points from the left", {12, 300}, "org.example.Editor", none, ScreenRegion::contentArea},
        {"20 above the bottom", {400, 580}, "org.example.Editor", none, ScreenRegion::statusBar},
        {"5 from the right", {795, 300}, "org.example.Editor", none, ScreenRegion::rightSidebar},
        {"a set sidebar of 0 leaves the 8-point edge",
         {5, 300},
         "org.example.Editor",
         configured,
         ScreenRegion::windowEdge},
        {"a set status bar of 50", {400, 560}, "org.example.Editor", configured, ScreenRegion::statusBar},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ScreenRegionAnalyzer::regionInWindow(w, w.topLeft() + c.point, c.bundle, c.margins), c.expected);
    }
}

TEST(PointerContext, AWindowManagersTitleBarIsTheBandItself)
{
    // 800 x 600 with the window manager's 20-point title bar on top: the client's first lines are
    // its content, whatever band the application's margins give.
    const QRectF w(100, 100, 800, 600);
    AppRegionConfig tall;
    tall.titleBarHeight = 60;
    const struct {
        const char* name;
        QPointF point;
        AppRegionConfig margins;
        ScreenRegion expected;
    } cases[] = {
        {"in the title bar", {400, 19}, {}, ScreenRegion::titleBar},
        {"the client's first line", {400, 20}, {}, ScreenRegion::contentArea},
        {"inside a configured band", {400, 40}, tall, ScreenRegion::contentArea},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ScreenRegionAnalyzer::regionInWindow(w, w.topLeft() + c.point, "org.example.Editor", c.margins, 20),
                  c.expected);
    }
}

TEST(PointerContext, ClassifierFollowsTheApplicationOfTheGesture)
{
    MonitorHarness h;
    FakeWorkspace& ws = h.platform.workspace();
    ws.setApplications({FakeWorkspace::makeApplication(100, "org.example.Editor", "Editor"),
                        FakeWorkspace::makeApplication(200, "org.example.Other", "Other")});
    ws.setFrontmost(100, false);
    WindowInfo editor, other, panel, lookalike;
    editor.ownerPID = 100;
    editor.ownerName = "Editor";
    editor.bounds = QRectF(100, 100, 800, 600);
    other.ownerPID = 200;
    other.ownerName = "Other";
    other.bounds = QRectF(1000, 100, 600, 600);
    panel = editor;
    panel.layer = WindowLevel::floating;
    panel.bounds = QRectF(1000, 800, 200, 200);
    lookalike.ownerPID = 300;
    lookalike.ownerName = "Editor";
    lookalike.bounds = QRectF(1300, 800, 200, 200);
    h.platform.windowServer().setWindows({panel, lookalike, other, editor});

    SandboxGestureClassifier classifier(&h.fixture.store());
    EXPECT_EQ(classifier.beginGesture({400, 400}), ScreenRegion::contentArea);
    EXPECT_EQ(classifier.endGesture({1200, 400}), ScreenRegion::outsideFrontmostAppWindow);
    EXPECT_EQ(classifier.beginGesture({1100, 900}), ScreenRegion::outsideFrontmostAppWindow);  // floating panel
    classifier.reset();
    EXPECT_EQ(classifier.beginGesture({1400, 900}), ScreenRegion::contentArea);  // same owner name
    classifier.reset();

    // Another application activated between press and release classifies the release.
    classifier.beginGesture({400, 400});
    ws.setFrontmost(200);
    EXPECT_EQ(classifier.endGesture({1200, 400}), ScreenRegion::contentArea);
    ws.setFrontmost(std::nullopt, false);
    EXPECT_EQ(classifier.beginGesture({400, 400}), ScreenRegion::unknown);
}

TEST(PointerContext, OverlayWindowsOfScreenTools)
{
    MonitorHarness h;
    FakeWorkspace& ws = h.platform.workspace();
    const QString tool = "com.apple.screencaptureui";
    const qint32 ownPID = qint32(QCoreApplication::applicationPid());
    ws.setApplications({FakeWorkspace::makeApplication(100, "org.example.Editor", "Editor"),
                        FakeWorkspace::makeApplication(ownPID, "org.example.Quivyx", "Quivyx")});
    VisualOverlayRuntimeState state(&h.fixture.store());
    EXPECT_EQ(state.runningCandidateCount(), 0);
    ws.launch(FakeWorkspace::makeApplication(500, tool, "Flameshot"));
    EXPECT_TRUE(state.isRunningCandidate(tool));
    VisualApplicationResolver resolver(&h.fixture.store(), &state);

    auto overlay = [&](QRectF bounds, int layer, double alpha = 1.0, qint32 pid = 500) {
        WindowInfo w;
        w.ownerPID = pid;
        w.ownerName = "flameshot";
        w.bounds = bounds;
        w.layer = layer;
        w.alpha = alpha;
        return w;
    };
    const QRectF full(0, 0, 1920, 1080);
    const QRectF eighty(0, 0, 1920, 864);  // 80 % of the screen
    const QRectF sixty(0, 0, 1920, 648);
    const struct {
        const char* name;
        WindowInfo window;
        bool matched;
    } cases[] = {
        {"full screen at 1000", overlay(full, 1000), true},
        {"80 % at 101", overlay(eighty, 101), true},
        {"60 % at 101", overlay(sixty, 101), false},
        {"covering at 100", overlay(full, 100), false},
        {"79 points wide at 1000", overlay(QRectF(10, 10, 79, 500), 1000), false},
        {"alpha 0.01", overlay(full, 1000, 0.01), false},
        {"our own window", overlay(full, 1000, 1.0, ownPID), false},
        {"not under the point", overlay(QRectF(1000, 600, 400, 400), 1000), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        h.platform.windowServer().setWindows({c.window});
        const auto candidate = resolver.resolveOverlayCandidate({50, 50});
        EXPECT_EQ(candidate.has_value(), c.matched);
        if (candidate) EXPECT_EQ(candidate->bundleID, tool);
    }
    // The front one of two wins.
    WindowInfo front = overlay(full, 1000), back = overlay(full, 2000);
    front.ownerName = "front";
    h.platform.windowServer().setWindows({front, back});
    EXPECT_EQ(resolver.resolveOverlayCandidate({50, 50})->ownerName, "front");

    ws.terminate(500);
    EXPECT_EQ(state.runningCandidateCount(), 0);
}

TEST(PointerContext, ScreenPointsToDisplayPoints)
{
    const QRectF mainBounds(0, 0, 1920, 1080);
    const ScreenInfo main = FakeWindowServer::makeScreen(mainBounds, mainBounds, "main");
    // A second screen above the main one.
    const ScreenInfo above = FakeWindowServer::makeScreen(QRectF(0, -900, 1600, 900), mainBounds, "above");
    const QList<ScreenInfo> screens{main, above};
    EXPECT_EQ(convertToDisplayCoordinates({100, 1000}, screens), QPointF(100, 80));
    EXPECT_EQ(convertToDisplayCoordinates({100, 1980}, screens), QPointF(100, -900));
    EXPECT_EQ(convertToDisplayCoordinates({-500, 100}, screens), QPointF(-500, 980));  // outside: the main screen
    EXPECT_EQ(convertToDisplayCoordinates({7, 9}, {}), QPointF(7, 9));
    ScreenInfo noDisplay = main;
    noDisplay.displayBounds = QRectF();
    EXPECT_EQ(convertToDisplayCoordinates({100, 1000}, {noDisplay}), QPointF(100, 80));
}

TEST(PointerContext, TextRecognitionRegion)
{
    EXPECT_EQ(ocrSlideCaptureRect({100, 100}, {108, 108}), QRectF(96, 96, 16, 16));
    EXPECT_EQ(ocrSlideCaptureRect({10.5, 20.2}, {5.2, 40}), QRectF(1, 16, 14, 28));
    EXPECT_TRUE(isOCRSlideRegionLargeEnough({100, 100}, {92, 108}));
    EXPECT_FALSE(isOCRSlideRegionLargeEnough({100, 100}, {108, 107}));
}

TEST(PointerContext, QuickPasteFallbackRoutes)
{
    QuickTriggerConfig trigger;
    trigger.id = "define";
    trigger.displayName = "Define";
    trigger.createdAt = 3;
    ClipboardHistoryCombinedPasteAction action;
    action.id = "paste-last";
    using D = TriggerRoutingDisposition;
    using R = QuickPasteToolbarFallbackRoute;
    auto evaluation = [](D d, std::optional<QuickTriggerConfig> t, bool openNow) {
        TriggerGestureRoutingEvaluation v;
        v.disposition = d;
        v.immediateQuickTrigger = t;
        v.shouldOpenStandardToolbarImmediately = openNow;
        return v;
    };
    const struct {
        const char* name;
        TriggerGestureRoutingEvaluation v;
        std::optional<ClipboardHistoryCombinedPasteAction> action;
        std::optional<R> expected;
        QString text;
    } cases[] = {
        {"immediate action wins", evaluation(D::ignored, std::nullopt, false), action, R::editableDoubleTap(action),
         "editableDoubleTapCombinedPasteAction=paste-last"},
        {"immediate quick trigger", evaluation(D::immediateQuickTrigger, trigger, false), std::nullopt,
         R::trigger(trigger), "quickTrigger=define{name=Define,timing=before,shortcut=none,gestures=,target=Built-in}"},
        {"immediate quick trigger without trigger", evaluation(D::immediateQuickTrigger, std::nullopt, false),
         std::nullopt, std::nullopt, "none"},
        {"pending with the toolbar at once", evaluation(D::pending, std::nullopt, true), std::nullopt,
         R::standardToolbar(), "standardToolbar"},
        {"pending alone", evaluation(D::pending, std::nullopt, false), std::nullopt, std::nullopt, "none"},
        {"standard toolbar", evaluation(D::immediateStandardToolbar, std::nullopt, false), std::nullopt,
         R::standardToolbar(), "standardToolbar"},
        {"ignored", evaluation(D::ignored, std::nullopt, true), std::nullopt, std::nullopt, "none"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto route = quickPasteFallbackRoute(c.v, c.action);
        EXPECT_EQ(route, c.expected);
        EXPECT_EQ(EventMonitor::describePendingRoute(route), c.text);
    }
    QuickTriggerConfig later = trigger;
    later.createdAt = 4;
    EXPECT_NE(R::trigger(trigger), R::trigger(later));
}
