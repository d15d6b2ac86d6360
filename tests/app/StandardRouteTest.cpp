#include "access/AccessibilityManager.h"
#include "app/AppDelegate.h"
#include "app/StatusItemController.h"
#include "app/model/StandardRouteRules.h"
#include "app/model/ToolbarPresenting.h"
#include "appconfig/AppConfig.h"
#include "appconfig/AppConfigManager.h"
#include "appconfig/QuickTriggerConfig.h"
#include "diagnostics/DiagnosticRecording.h"
#include "diagnostics/InMemoryLogStore.h"
#include "foundation/Scheduler.h"
#include "foundation/UserDefaults.h"
#include "input/EventMonitor.h"
#include "input/QuickPasteToolbarFallbackRoute.h"
#include "platform/InputMonitor.h"
#include "platform/fake/FakeAccessibility.h"
#include "platform/fake/FakeInputMonitor.h"
#include "platform/fake/FakePasteboard.h"
#include "platform/fake/FakePlatform.h"
#include "platform/fake/FakeWindowServer.h"
#include "platform/fake/FakeWorkspace.h"
#include "settings/AppRules.h"
#include "settings/PreferencesKeys.h"
#include "settings/PreferencesManager.h"
#include "settings/PreferencesRecordSettings.h"
#include "settings/PreferencesSettings.h"
#include "ui/KitWindows.h"

#include "FakeDesktopDelegate.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <vector>
#include <QMenu>

using namespace std::chrono_literals;

namespace {
using StandardRouteRules::duplicateSelection;
using StandardRouteRules::isLargeDiagonalDrag;
using StandardRouteRules::looksLikeAbsoluteFilePath;

TEST(StandardRouteRules, GestureFirewallRefusesOnlyLargeDiagonalDrags)
{
    struct Case {
        SelectionGestureType gesture;
        bool refused;
    };
    const Case cases[] = {
        {SelectionGestureType::drag({0, 0}, {300, 250}), true},   // ratio 1.2
        {SelectionGestureType::drag({0, 0}, {500, 150}), false},  // dy below 200
        {SelectionGestureType::drag({0, 0}, {450, 210}), true},   // dx over 400
        {SelectionGestureType::drag({500, 500}, {200, 250}), true},
        {SelectionGestureType::drag({0, 0}, {199, 400}), false},
        {SelectionGestureType::click(2, {0, 0}), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gesture.description().toStdString());
        EXPECT_EQ(isLargeDiagonalDrag(c.gesture), c.refused);
    }
}

TEST(StandardRouteRules, AbsolutePathLookalikes)
{
    const std::pair<QString, bool> cases[] = {
        {"/usr/bin", true}, {"  ~/Documents \n", true}, {"~user/x", false}, {"/a\nb", false}, {"/a\u2028b", false},
        {"", false},        {"C:\\Windows", false},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(looksLikeAbsoluteFilePath(text), expected);
    }
}

TEST(StandardRouteRules, SameTextFarAboveOrBelowIsARepeat)
{
    auto shown = [](const QString& text, std::optional<QString> bundle, std::optional<QPointF> at) {
        TextContent content;
        content.text = text;
        return std::optional<SelectionContext>(
            SelectionContext{SelectionGestureType::click(2, {0, 0}), FetchResult::makeText(content), bundle, at});
    };
    auto read = [](const QString& text) {
        TextContent content;
        content.text = text;
        return std::optional<TextContent>(content);
    };
    const QString app = QStringLiteral("org.example.Editor");
    const auto oneLine = shown("word", app, QPointF(0, 500));
    const auto repeat = duplicateSelection(oneLine, read("word"), app, QPointF(0, 700));
    ASSERT_TRUE(repeat);
    EXPECT_EQ(repeat->verticalDistance, 200);
    EXPECT_EQ(repeat->threshold, 130);
    EXPECT_FALSE(duplicateSelection(oneLine, read("word"), app, QPointF(0, 300 + 100)));
    EXPECT_FALSE(duplicateSelection(oneLine, read("word"), app, QPointF(0, 630)));
    // Three lines: 230.
    EXPECT_FALSE(duplicateSelection(shown("a\nb\nc", app, QPointF(0, 0)), read("a\nb\nc"), app, QPointF(0, 230)));
    EXPECT_TRUE(duplicateSelection(shown("a\nb\nc", app, QPointF(0, 0)), read("a\nb\nc"), app, QPointF(0, 231)));
    // Another application, another text, no position, two missing applications.
    EXPECT_FALSE(duplicateSelection(oneLine, read("word"), QStringLiteral("org.other"), QPointF(0, 900)));
    EXPECT_FALSE(duplicateSelection(oneLine, read("words"), app, QPointF(0, 900)));
    EXPECT_FALSE(duplicateSelection(shown("word", app, std::nullopt), read("word"), app, QPointF(0, 900)));
    EXPECT_FALSE(duplicateSelection(oneLine, read("word"), std::nullopt, QPointF(0, 900)));
    EXPECT_TRUE(
        duplicateSelection(shown("word", std::nullopt, QPointF(0, 0)), read("word"), std::nullopt, QPointF(0, 900)));
}

class RouteToolbar : public ToolbarPresenting {
public:
    void show(const TextContent& content, bool) override { shown.append(content); }
    void hide() override { ++hides; }
    bool isVisible() const override { return false; }
    QList<TextContent> shown;
    int hides = 0;
};

// The delegate launched on the fake desktop, its reads answered by the test.
class StandardRoute : public FakeDesktopDelegateTest<StandardRoute> {
protected:
    void SetUp() override
    {
        prepareFakeDesktop();
        setWindowFrame(QRectF(100, 100, 800, 600));
        setFirewall(false);
        AppDelegate::SelectionReaders readers;
        readers.preliminary =
            [this](SelectionGestureType) -> QCoro::Task<std::pair<FetchResult, std::optional<QString>>> {
            ++preliminaryReads;
            co_return std::make_pair(preliminary, fetchedBundle);
        };
        readers.copy = [this](SelectionGestureType, bool useCommandC) -> QCoro::Task<std::optional<TextContent>> {
            copies.push_back(useCommandC);
            co_return useCommandC ? viaKey : viaMenu;
        };
        delegate.setSelectionReaders(readers);
        ASSERT_TRUE(delegate.didFinishLaunching());
        QCoreApplication::processEvents();
        ToolbarPresenting::registerPresenter(&toolbar);
        InMemoryLogStore::shared().clearSynchronously();
        DiagnosticRecording::shared().start();
    }
    void TearDown() override
    {
        ToolbarPresenting::registerPresenter(nullptr);
        delegate.willTerminate();
        DiagnosticRecording::shared().stop();
        Scheduler::install(nullptr);
    }
    // The gesture-conflict rule of the frontmost editor.
    static void setFirewall(bool enabled)
    {
        PreferencesManager::shared().userDefaults.set(
            PreferencesKey::gestureConflictAppRules,
            enabled ? QByteArray(R"([{"bundleID":"org.example.Editor","isEnabled":true}])") : QByteArray("[]"));
    }
    void setWindowFrame(const QRectF& frame)
    {
        WindowInfo window;
        window.ownerPID = 100;
        window.ownerName = QStringLiteral("Editor");
        window.bounds = frame;
        platform->windowServer().setWindows({window});
    }
    static TextContent text(const QString& value)
    {
        TextContent content;
        content.text = value;
        content.bundleID = QStringLiteral("org.example.Editor");
        return content;
    }
    static InputEvent mouseUpAt(QPointF at)
    {
        InputEvent event;
        event.type = InputEventType::leftMouseUp;
        event.locationInWindow = at;
        return event;
    }
    // The gesture as the event monitor hands it over, then every delay run out.
    void route(const SelectionGestureType& gesture)
    {
        delegate.showStandardToolbar(gesture, mouseUpAt(gesture.anchorPoint()));
        settle();
    }
    void settle()
    {
        for (int i = 0; i < 3; ++i) {
            clock.advance(100ms);
            QCoreApplication::processEvents();
        }
    }
    // A read that finds nothing: the route forgets what it showed, so cases stay apart.
    void forget()
    {
        const FetchResult kept = preliminary;
        preliminary = FetchResult::noSelection();
        route(SelectionGestureType::drag({0, 0}, {10, 0}));
        preliminary = kept;
    }
    static QStringList lines(const QString& prefix)
    {
        QStringList found;
        for (const LogEntry& entry : InMemoryLogStore::shared().snapshot())
            if (entry.message.startsWith(prefix)) found << entry.message;
        return found;
    }
    static QString abortReason()
    {
        const QStringList aborted = lines(QStringLiteral("STANDARD aborted reason="));
        return aborted.isEmpty() ? QString() : aborted.last().section(QLatin1Char(' '), 2, 2);
    }

    RouteToolbar toolbar;
    FetchResult preliminary = FetchResult::makeText(text(QStringLiteral("ax words")));
    std::optional<QString> fetchedBundle = QStringLiteral("org.example.Editor");
    std::optional<TextContent> viaMenu, viaKey;
    // std::vector: Qt 6.4 compares two empty QList<bool> with memcmp on null pointers.
    std::vector<bool> copies;
    int preliminaryReads = 0;
};

const SelectionGestureType routeDrag = SelectionGestureType::drag({200, 400}, {400, 400});

TEST_F(StandardRoute, PasteboardContentWinsOverTheAccessibilityText)
{
    struct Case {
        const char* name;
        FetchResult preliminary;
        std::optional<TextContent> viaMenu, viaKey;
        std::vector<bool> copies;  // useCommandC of each copy read
        QString shownText;   // empty: nothing shown
    };
    const TextContent copied = text(QStringLiteral("copied words"));
    const Case cases[] = {
        {"menu copy wins", FetchResult::makeText(text("ax words")), copied, std::nullopt, {false}, "copied words"},
        {"key copy after the menu",
         FetchResult::makeText(text("ax words")),
         std::nullopt,
         copied,
         {false, true},
         "copied words"},
        {"nothing copied keeps the ax text",
         FetchResult::makeText(text("ax words")),
         std::nullopt,
         std::nullopt,
         {false, true},
         "ax words"},
        {"menu available", FetchResult::menuBarActionAvailable(), copied, std::nullopt, {false}, "copied words"},
        {"key fallback", FetchResult::commandCFallbackAvailable(), copied, copied, {true}, "copied words"},
        {"files by key", FetchResult::fileSelection(), std::nullopt, copied, {true}, "copied words"},
        {"no selection", FetchResult::noSelection(), copied, copied, {}, ""},
        {"key fallback finds nothing",
         FetchResult::commandCFallbackAvailable(),
         std::nullopt,
         std::nullopt,
         {true},
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        preliminary = c.preliminary;
        viaMenu = c.viaMenu;
        viaKey = c.viaKey;
        copies.clear();
        toolbar.shown.clear();
        toolbar.hides = 0;
        route(SelectionGestureType::drag({200, 400}, {400, 400}));
        EXPECT_EQ(copies, c.copies);
        if (c.shownText.isEmpty()) {
            EXPECT_TRUE(toolbar.shown.isEmpty());
            EXPECT_EQ(abortReason(), QStringLiteral("reason=no-triggerable-content"));
            // The only stop that hides the toolbar and forgets what it showed.
            EXPECT_EQ(toolbar.hides, 1);
            EXPECT_FALSE(delegate.lastShownContext());
        } else {
            ASSERT_EQ(toolbar.shown.size(), 1);
            EXPECT_EQ(toolbar.shown.first().text, c.shownText);
            ASSERT_TRUE(delegate.lastShownContext());
            EXPECT_EQ(delegate.lastShownContext()->fetchResult.content->text, c.shownText);
            EXPECT_EQ(delegate.lastShownContext()->screenPosition, QPointF(400, 400));
        }
        forget();
    }
}

TEST_F(StandardRoute, GuardsStopTheRouteWithTheirReason)
{
    const QString app = QStringLiteral("org.example.Editor");
    // The editor takes double and triple clicks.
    AppConfig editor;
    editor.bundleID = QStringLiteral("org.example.Editor");
    editor.isUserCreated = true;
    editor.behavior.isDoubleClickDisabled = false;
    AppConfigManager::shared().saveLocalConfig(editor);
    const QString longPath = QStringLiteral("/") + QString(4100, QLatin1Char('a'));
    struct Case {
        const char* name;
        SelectionGestureType gesture;
        FetchResult preliminary;
        bool firewall;
        QString reason;  // empty: shown
    };
    const Case cases[] = {
        {"single click", SelectionGestureType::click(1, {300, 300}), FetchResult::makeText(text("w")), false,
         "reason=single-click"},
        {"double click", SelectionGestureType::click(2, {300, 300}), FetchResult::makeText(text("w")), false, ""},
        {"firewall on", SelectionGestureType::drag({0, 0}, {300, 250}), FetchResult::makeText(text("w")), true,
         "reason=gesture-firewall"},
        {"firewall on, flat drag", SelectionGestureType::drag({0, 0}, {500, 150}), FetchResult::makeText(text("w")),
         true, ""},
        {"firewall off", SelectionGestureType::drag({0, 0}, {300, 250}), FetchResult::makeText(text("w")), false, ""},
        {"double-clicked tilde name", SelectionGestureType::click(2, {300, 300}),
         FetchResult::makeText(text("~user/x")), false, ""},
        // Too long to be read as a file: only its look remains.
        {"double-clicked path lookalike", SelectionGestureType::click(2, {300, 300}),
         FetchResult::makeText(text(longPath)), false, "reason=double-click-file-path"},
        {"dragged path lookalike", SelectionGestureType::drag({0, 0}, {100, 0}), FetchResult::makeText(text(longPath)),
         false, ""},
        {"triple-clicked lookalike copied by menu", SelectionGestureType::click(3, {300, 300}),
         FetchResult::menuBarActionAvailable(), false, "reason=menu-bar-click-file-path"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setFirewall(c.firewall);
        preliminary = c.preliminary;
        viaMenu = c.preliminary.kind == FetchResult::Kind::menuBarActionAvailable ? std::optional(text(longPath))
                                                                                  : std::nullopt;
        toolbar.shown.clear();
        InMemoryLogStore::shared().clearSynchronously();
        route(c.gesture);
        EXPECT_EQ(abortReason(), c.reason);
        EXPECT_EQ(toolbar.shown.size(), c.reason.isEmpty() ? 1 : 0);
        forget();
    }
    AppConfigManager::shared().removeLocalConfig(editor.bundleID);
}

TEST_F(StandardRoute, AWindowMovedDuringTheGestureStopsTheRoute)
{
    FakeInputMonitor& input = platform->inputMonitor();
    // Moved while the button was down: caught before the debounce.
    input.setMouseLocation(QPointF(300, 300));
    delegate.eventMonitor()->onSelectionGestureWillBegin();
    EXPECT_EQ(delegate.initialWindowFrameForGesture(), QRectF(100, 100, 800, 600));
    setWindowFrame(QRectF(140, 100, 800, 600));
    route(routeDrag);
    EXPECT_TRUE(abortReason().startsWith("reason=window-frame-changed-before-debounce"));
    EXPECT_EQ(lines("STANDARD aborted").last(),
              "STANDARD aborted reason=window-frame-changed-before-debounce initial=(100, 100, 800, 600) "
              "current=(140, 100, 800, 600)");

    // Moved during the debounce: caught after it, before any read.
    delegate.eventMonitor()->onSelectionGestureWillBegin();
    delegate.showStandardToolbar(routeDrag, mouseUpAt(routeDrag.endPoint));
    setWindowFrame(QRectF(140, 100, 900, 600));
    settle();
    EXPECT_TRUE(abortReason().startsWith("reason=window-frame-changed-after-debounce"));
    EXPECT_EQ(preliminaryReads, 0);
    EXPECT_TRUE(toolbar.shown.isEmpty());

    // A window raised by the press is no move: the same window under the press point.
    delegate.eventMonitor()->onSelectionGestureWillBegin();
    platform->workspace().setApplications({FakeWorkspace::makeApplication(100, "org.example.Editor", "Editor"),
                                           FakeWorkspace::makeApplication(200, "org.example.Other", "Other")});
    platform->workspace().setFrontmost(200, false);
    route(routeDrag);
    EXPECT_EQ(toolbar.shown.size(), 1);
    platform->workspace().setFrontmost(100, false);
}

TEST_F(StandardRoute, SandboxedEditionCopiesByKeyAndSkipsTheWindowChecks)
{
    qputenv("APP_SANDBOX_CONTAINER_ID", "test");
    platform->inputMonitor().setMouseLocation(QPointF(300, 300));
    delegate.eventMonitor()->onSelectionGestureWillBegin();
    setWindowFrame(QRectF(140, 100, 800, 600));
    viaMenu = text(QStringLiteral("by menu"));
    viaKey = text(QStringLiteral("by key"));
    route(routeDrag);
    qunsetenv("APP_SANDBOX_CONTAINER_ID");
    EXPECT_EQ(copies, std::vector<bool>{true});
    ASSERT_EQ(toolbar.shown.size(), 1);
    EXPECT_EQ(toolbar.shown.first().text, QStringLiteral("by key"));
}

TEST_F(StandardRoute, RecheckForTheApplicationThatOwnsTheSelection)
{
    AppConfig locked = makeAllDisabledAppConfig(QStringLiteral("org.example.Locked"), QStringLiteral("Locked"), true);
    AppConfigManager::shared().saveLocalConfig(locked);
    fetchedBundle = QStringLiteral("org.example.Locked");
    route(routeDrag);
    EXPECT_TRUE(toolbar.shown.isEmpty());
    EXPECT_EQ(lines("STANDARD aborted").value(0),
              "STANDARD aborted reason=recheck-rejected bundle=org.example.Locked byConfig=false byShortcut=false");
    const QStringList routing = lines("Trigger routing context route=standardToolbar");
    ASSERT_EQ(routing.size(), 1);
    EXPECT_TRUE(routing[0].startsWith("Trigger routing context route=standardToolbar "
                                      "reason=recheckRejectedAfterSelectionFetch bundle=org.example.Locked "))
        << routing[0].toStdString();
    EXPECT_TRUE(routing[0].endsWith(" shortcutFastPath=none disabledGestureBypass=false")) << routing[0].toStdString();
    AppConfigManager::shared().removeLocalConfig(QStringLiteral("org.example.Locked"));
}

TEST_F(StandardRoute, RepeatedSelectionFarAwayShowsNothingButKeepsTheToolbar)
{
    route(SelectionGestureType::drag({200, 400}, {400, 400}));
    ASSERT_EQ(toolbar.shown.size(), 1);
    route(SelectionGestureType::drag({200, 600}, {400, 600}));
    EXPECT_EQ(toolbar.shown.size(), 1);
    EXPECT_EQ(toolbar.hides, 0);
    EXPECT_EQ(lines("STANDARD aborted").value(0),
              "STANDARD aborted reason=duplicate-selection-distance verticalDistance=200 threshold=130");
    route(SelectionGestureType::drag({200, 500}, {400, 500}));
    EXPECT_EQ(toolbar.shown.size(), 2);
}

TEST_F(StandardRoute, OnlyTheLastGestureWithinTheDebounceGoesOn)
{
    delegate.showStandardToolbar(SelectionGestureType::drag({0, 0}, {100, 0}), mouseUpAt({100, 0}));
    clock.advance(50ms);
    delegate.showStandardToolbar(routeDrag, mouseUpAt(routeDrag.endPoint));
    clock.advance(90ms);
    QCoreApplication::processEvents();
    EXPECT_EQ(preliminaryReads, 0);
    settle();
    EXPECT_EQ(preliminaryReads, 1);
    ASSERT_EQ(toolbar.shown.size(), 1);
    EXPECT_EQ(delegate.lastShownContext()->gesture, routeDrag);
}

TEST_F(StandardRoute, OcrResultWindowSelectionGoesStraightToTheToolbar)
{
    AppDelegate::ocrResultWindowSelection() = [](const SelectionGestureType&) {
        TextContent content = text(QStringLiteral("recognized"));
        content.source = SelectionSource::ocr;
        return std::optional<TextContent>(content);
    };
    route(SelectionGestureType::click(1, {10, 10}));
    AppDelegate::ocrResultWindowSelection() = nullptr;
    ASSERT_EQ(toolbar.shown.size(), 1);
    EXPECT_EQ(toolbar.shown.first().text, QStringLiteral("recognized"));
    EXPECT_EQ(preliminaryReads, 0);
    ASSERT_TRUE(delegate.lastShownContext());
}

// --- the selection-trigger fast path and the gesture capture ---

TEST_F(StandardRoute, ArmedFastPathShortensTheDebounceOnce)
{
    const ShortcutRecord shortcut(8, 0x100000);
    delegate.armSelectionTriggerFastPath(shortcut, routeDrag);
    ASSERT_TRUE(delegate.selectionTriggerShortcutFastPath());
    // The default basic-panel shortcut is plain Command-C: no rule bypass.
    EXPECT_FALSE(delegate.selectionTriggerShortcutFastPath()->allowsDisabledGestureStandardToolbarRoute);
    delegate.showStandardToolbar(routeDrag, mouseUpAt(routeDrag.endPoint));
    EXPECT_FALSE(delegate.selectionTriggerShortcutFastPath());
    clock.advance(30ms);
    QCoreApplication::processEvents();
    EXPECT_EQ(preliminaryReads, 1);
    EXPECT_EQ(lines("STANDARD fastPath state").value(0),
              "STANDARD fastPath state used=true disabledGestureBypass=false debounceMs=25");

    // Without one the route still waits at 30 ms.
    delegate.showStandardToolbar(routeDrag, mouseUpAt(routeDrag.endPoint));
    clock.advance(30ms);
    QCoreApplication::processEvents();
    EXPECT_EQ(preliminaryReads, 1);
    settle();
    EXPECT_EQ(preliminaryReads, 2);
}

TEST_F(StandardRoute, FastPathExpiresAfterTwoSecondsAndIsClearedByANewGesture)
{
    const ShortcutRecord shortcut(8, 0x100000);
    // Exactly two seconds after arming it is still in time.
    delegate.armSelectionTriggerFastPath(shortcut, routeDrag);
    clock.advance(2s);
    EXPECT_TRUE(delegate.consumeSelectionTriggerFastPath(routeDrag, QStringLiteral("standardToolbar")));
    ASSERT_EQ(lines("Selection trigger shortcut fast path consumed").size(), 1);

    delegate.armSelectionTriggerFastPath(shortcut, routeDrag);
    clock.advance(2500ms);
    EXPECT_FALSE(delegate.consumeSelectionTriggerFastPath(routeDrag, QStringLiteral("standardToolbar")));
    const QStringList expired = lines("Selection trigger shortcut fast path expired");
    ASSERT_EQ(expired.size(), 1);
    EXPECT_TRUE(expired[0].contains(" ageMs=2500 ")) << expired[0].toStdString();
    EXPECT_FALSE(delegate.consumeSelectionTriggerFastPath(routeDrag, QStringLiteral("standardToolbar")));
    EXPECT_EQ(lines("Selection trigger shortcut fast path").size(), 4);  // armed, consumed, armed, expired

    // Clearing with nothing armed writes nothing; a new gesture clears an armed one.
    delegate.clearSelectionTriggerFastPath(QStringLiteral("test"));
    EXPECT_TRUE(lines("Selection trigger shortcut fast path cleared").isEmpty());
    delegate.armSelectionTriggerFastPath(shortcut, routeDrag);
    delegate.eventMonitor()->onSelectionGestureWillBegin();
    EXPECT_FALSE(delegate.selectionTriggerShortcutFastPath());
    EXPECT_EQ(lines("Selection trigger shortcut fast path cleared"),
              QStringList{"Selection trigger shortcut fast path cleared. Reason: new selection gesture began"});
}

TEST_F(StandardRoute, CapturedGestureServesShortcutsForOnePointTwoSeconds)
{
    const SelectionGestureType click = SelectionGestureType::click(2, {320, 240});
    delegate.eventMonitor()->onSelectionGestureDidResolve(click, mouseUpAt({320, 240}));
    clock.advance(600ms);
    ASSERT_TRUE(delegate.recentShortcutSelectionGesture());
    clock.advance(500ms);
    const auto capture = delegate.recentShortcutSelectionGesture();
    ASSERT_TRUE(capture);
    EXPECT_EQ(capture->gesture, click);
    EXPECT_EQ(capture->screenPosition, QPointF(320, 240));
    EXPECT_EQ(capture->sourceBundleID, QStringLiteral("org.example.Editor"));
    clock.advance(100ms);  // exactly 1.2 s after the capture: not older than 1.2 s
    EXPECT_TRUE(delegate.recentShortcutSelectionGesture());
    clock.advance(1ns);
    EXPECT_FALSE(delegate.recentShortcutSelectionGesture());
}

// --- the selections of shortcut handlers ---

TEST_F(StandardRoute, ShortcutReadsTheSelectionJustMadeOnceItSettled)
{
    viaMenu = text(QStringLiteral("copied words"));
    const SelectionGestureType drag = SelectionGestureType::drag({200, 400}, {400, 410});
    delegate.eventMonitor()->onSelectionGestureDidResolve(drag, mouseUpAt(drag.endPoint));
    clock.advance(10ms);
    std::optional<std::optional<TextContent>> result;
    auto read = [&]() -> QCoro::Task<void> {
        auto selection = delegate.shortcutTextSelection(QPointF(900, 900));
        result = co_await selection;
    };
    auto running = read();
    clock.advance(35ms);
    QCoreApplication::processEvents();
    EXPECT_EQ(preliminaryReads, 0);
    clock.advance(10ms);
    QCoreApplication::processEvents();
    ASSERT_TRUE(result);
    ASSERT_TRUE(*result);
    EXPECT_EQ(preliminaryReads, 1);
    EXPECT_EQ((*result)->text, QStringLiteral("copied words"));
    EXPECT_EQ((*result)->source, SelectionSource::hotkey);
    EXPECT_EQ((*result)->screenPosition, QPointF(400, 410));
}

TEST_F(StandardRoute, ShortcutAfterTheCaptureExpiredCopiesAtThePointer)
{
    viaKey = text(QStringLiteral("under the pointer"));
    const SelectionGestureType drag = SelectionGestureType::drag({200, 400}, {400, 410});
    delegate.eventMonitor()->onSelectionGestureDidResolve(drag, mouseUpAt(drag.endPoint));
    clock.advance(1500ms);
    std::optional<std::optional<TextContent>> result;
    auto read = [&]() -> QCoro::Task<void> {
        auto selection = delegate.shortcutTextSelection(QPointF(900, 900));
        result = co_await selection;
    };
    auto running = read();
    QCoreApplication::processEvents();
    ASSERT_TRUE(result && *result);
    EXPECT_EQ(preliminaryReads, 0);
    EXPECT_EQ(copies, std::vector<bool>{true});
    EXPECT_EQ((*result)->text, QStringLiteral("under the pointer"));
    EXPECT_EQ((*result)->screenPosition, QPointF(900, 900));
    EXPECT_FALSE(delegate.recentShortcutSelectionGesture());

    // Without the permission nothing is read at all.
    copies.clear();
    platform->accessibility().setTrusted(false);
    AccessibilityManager::shared().refreshTrust();
    clock.runDue();
    ASSERT_FALSE(AccessibilityManager::shared().isTrusted());
    result.reset();
    auto untrusted = read();
    QCoreApplication::processEvents();
    platform->accessibility().setTrusted(true);
    AccessibilityManager::shared().refreshTrust();
    clock.runDue();
    ASSERT_TRUE(result);
    EXPECT_FALSE(*result);
    EXPECT_TRUE(copies.empty());
}

TEST_F(StandardRoute, ShortcutPasteboardContentAtThePointer)
{
    platform->pasteboard().setExternalString(QStringLiteral("https://example.com/a.pdf"));
    const TextContent links = AppDelegate::shortcutPasteboardContent(QPointF(30, 40));
    EXPECT_EQ(links.textRole, SelectionTextRole::fileReference);
    EXPECT_EQ(links.selectedRemoteFileURLs, QList<QUrl>{QUrl("https://example.com/a.pdf")});
    EXPECT_EQ(links.source, SelectionSource::hotkey);
    EXPECT_EQ(links.frame, QRectF(30, 40, 1, 1));
    EXPECT_EQ(links.bundleID, QStringLiteral("org.example.Editor"));
    EXPECT_TRUE(links.canCut);

    platform->pasteboard().setExternalItems({});
    const TextContent empty = AppDelegate::shortcutPasteboardContent(QPointF(30, 40));
    EXPECT_EQ(empty.text, QString());
    EXPECT_EQ(empty.screenPosition, QPointF(30, 40));
}

TEST_F(StandardRoute, AFileDragTakesEveryGestureThatWouldReadTheSelection)
{
    EventMonitor& monitor = *delegate.eventMonitor();
    QuickTriggerConfig trigger;
    trigger.id = QStringLiteral("t");
    trigger.targetKind = QuickTriggerTargetKind::quivyx;
    const SelectionGestureType click = SelectionGestureType::click(1, {300, 400});
    const std::pair<const char*, std::function<void()>> callbacks[] = {
        {"selection", [&] { monitor.onSelectionGesture(routeDrag, mouseUpAt(routeDrag.anchorPoint())); }},
        {"quickTrigger", [&] { monitor.onQuickTrigger(trigger, routeDrag, mouseUpAt(routeDrag.anchorPoint())); }},
        {"quickPaste",
         [&] { monitor.onQuickPasteToolbarTrigger(click, mouseUpAt(click.anchorPoint()), std::nullopt); }},
    };
    bool dragging = true;
    AppDelegate::gestureServiceHooks().shouldSuppressSharedShortcutHandlers = [&] { return dragging; };
    for (const auto& [name, fire] : callbacks) {
        SCOPED_TRACE(name);
        dragging = true;
        preliminaryReads = 0;
        copies.clear();
        fire();
        settle();
        EXPECT_EQ(preliminaryReads + int(copies.size()), 0);
        // The same gesture without the drag reads the selection.
        dragging = false;
        fire();
        settle();
        EXPECT_GT(preliminaryReads + int(copies.size()), 0);
        forget();
    }
    EXPECT_EQ(lines(QStringLiteral("Selection gesture ignored")),
              QStringList{"Selection gesture ignored because a file drag trigger session is active."});
    AppDelegate::gestureServiceHooks() = {};
}

TEST_F(StandardRoute, MouseEventsAreWatchedOnlyWhereATriggerCanAnswer)
{
    PreferencesManager& preferences = PreferencesManager::shared();
    AppConfigManager::shared().saveLocalConfig(
        makeAllDisabledAppConfig(QStringLiteral("org.example.Locked"), QStringLiteral("Locked"), true));
    QMenu* menu = delegate.statusItem()->menu();
    menu->popup(QPoint(600, 300));
    const QPointF inMenu = KitWindows::frameInCocoa(menu).center();
    struct Case {
        const char* name;
        std::optional<qint32> frontmost;
        bool ocrSlideTrigger;
        QPointF at;
        bool processed;
    };
    const Case cases[] = {
        {"editor", 100, false, QPointF(20, 20), true},
        {"our tray menu", 100, false, inMenu, false},
        {"no triggers", 300, false, QPointF(20, 20), false},
        {"no triggers, slide recognition on", 300, true, QPointF(20, 20), true},
        {"no front application", std::nullopt, false, QPointF(20, 20), true},
    };
    platform->workspace().setApplications({FakeWorkspace::makeApplication(100, "org.example.Editor", "Editor"),
                                           FakeWorkspace::makeApplication(300, "org.example.Locked", "Locked")});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform->workspace().setFrontmost(c.frontmost, false);
        preferences.setValue(Settings::isOCRTriggerEnabled, c.ocrSlideTrigger);
        preferences.setValue(Settings::isOCRSlideSelectionTriggerEnabled, c.ocrSlideTrigger);
        InputEvent event;
        event.type = InputEventType::leftMouseDown;
        event.locationInWindow = c.at;
        EXPECT_EQ(delegate.eventMonitor()->shouldProcessEvent(event), c.processed);
    }
    menu->hide();
    AppConfigManager::shared().removeLocalConfig(QStringLiteral("org.example.Locked"));
}
}  // namespace
