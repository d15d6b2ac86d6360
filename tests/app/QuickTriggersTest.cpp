#include "access/ClipboardMonitorSuppression.h"
#include "app/AppDelegate.h"
#include "app/model/ToolbarPresenting.h"
#include "appconfig/AppConfig.h"
#include "appconfig/AppConfigManager.h"
#include "appconfig/TriggerShortcutResolutions.h"
#include "clipboard/model/CombinedPasteRecords.h"
#include "foundation/Scheduler.h"
#include "input/QuickPasteToolbarFallbackRoute.h"
#include "platform/fake/FakeInputMonitor.h"
#include "platform/fake/FakeKeyPoster.h"
#include "platform/fake/FakePlatform.h"
#include "platform/fake/FakeWorkspace.h"
#include "settings/PreferencesKeys.h"
#include "settings/PreferencesManager.h"
#include "settings/PreferencesSettings.h"
#include "shortcuts/GlobalShortcutManager.h"
#include "foundation/NotificationCenter.h"

#include "FakeDesktopDelegate.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

using namespace std::chrono_literals;

namespace {
class QuickTriggerToolbar : public ToolbarPresenting {
public:
    void show(const TextContent& content, bool) override { shown.append(content.text); }
    void hide() override {}
    bool isVisible() const override { return false; }
    void showQuickPasteActions(QPointF point, const std::optional<QString>& bundleID) override
    {
        quickPaste.append({point, bundleID});
    }
    QStringList shown;
    QList<std::pair<QPointF, std::optional<QString>>> quickPaste;
};

QuickTriggerConfig quickTrigger(const QString& id, QuickTriggerTargetKind kind, const QString& target = {},
                                std::optional<ShortcutRecord> shortcut = std::nullopt, double createdAt = 0)
{
    QuickTriggerConfig trigger;
    trigger.id = id;
    trigger.targetKind = kind;
    trigger.extensionID = target;
    trigger.shortcut = shortcut;
    trigger.createdAt = createdAt;
    return trigger;
}

// The delegate launched on the fake desktop; reads, the clipboard history window and the combined
// paste answered or recorded by the test.
class QuickTriggers : public FakeDesktopDelegateTest<QuickTriggers> {
protected:
    void SetUp() override
    {
        prepareFakeDesktop();
        AppDelegate::SelectionReaders readers;
        readers.preliminary =
            [this](SelectionGestureType) -> QCoro::Task<std::pair<FetchResult, std::optional<QString>>> {
            ++preliminaryReads;
            co_return std::make_pair(FetchResult::commandCFallbackAvailable(),
                                     std::optional<QString>(QStringLiteral("org.example.Editor")));
        };
        readers.copy = [this](SelectionGestureType, bool) -> QCoro::Task<std::optional<TextContent>> {
            ++copies;
            // A copy: GCC 12 moves from a member named in co_return.
            const std::optional<TextContent> answer = copied;
            co_return answer;
        };
        delegate.setSelectionReaders(readers);
        AppDelegate::QuickTriggerServices services;
        services.performCombinedPaste = [this](const ClipboardHistoryCombinedPasteAction& action, qint64 count,
                                               const std::optional<RunningApplication>& target) {
            combinedPastes.append({action.id, count});
            EXPECT_EQ(target ? target->processIdentifier : 0, 100);
            return true;
        };
        services.beep = [this] { ++beeps; };
        delegate.setQuickTriggerServices(services);
        AppDelegate::ShortcutRoutes& routes = AppDelegate::shortcutRoutes();
        routes.cancelPendingClipboardTrigger = [this] { ran << "cancelClipboardTrigger"; };
        routes.showClipboardHistory = [this] { ran << "clipboardHistory"; };
        ASSERT_TRUE(delegate.didFinishLaunching());
        QCoreApplication::processEvents();
        ToolbarPresenting::registerPresenter(&toolbar);
        platform->keyPoster().clear();
    }
    void TearDown() override
    {
        ToolbarPresenting::registerPresenter(nullptr);
        AppDelegate::shortcutRoutes() = {};
        delegate.willTerminate();
        AppConfigManager::shared().globalConfig.quickTriggers.clear();
        AppConfigManager::shared().globalConfig.behavior = {};
        AppConfigManager::shared().localConfigs.clear();
        Scheduler::install(nullptr);
    }
    void settle()
    {
        for (int i = 0; i < 3; ++i) {
            clock.advance(100ms);
            QCoreApplication::processEvents();
        }
    }
    static TextContent text(const QString& value)
    {
        TextContent content;
        content.text = value;
        content.bundleID = QStringLiteral("org.example.Editor");
        content.screenPosition = QPointF(300, 400);
        return content;
    }

    QuickTriggerToolbar toolbar;
    std::optional<TextContent> copied;
    int preliminaryReads = 0;
    int copies = 0;
    int beeps = 0;
    QStringList ran;
    QList<std::pair<QString, qint64>> combinedPastes;
};

const SelectionGestureType swipe = SelectionGestureType::drag({200, 400}, {400, 400});

TEST_F(QuickTriggers, EditTriggersPostTheirChordAtOnceWithoutReadingTheSelection)
{
    struct Case {
        const char* action;
        SystemChord chord;
        const char* word;
        bool suppressesCopyTrigger;
    };
    const Case cases[] = {
        {"com.Quivyx.actions.copy", SystemChord::copy, "Copy", true},
        {"com.Quivyx.actions.cut", SystemChord::cut, "Cut", true},
        {"com.Quivyx.actions.paste", SystemChord::paste, "Paste", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        platform->keyPoster().clear();
        ran.clear();
        const QuickTriggerConfig trigger = quickTrigger("t", QuickTriggerTargetKind::builtInAction, c.action);
        ASSERT_TRUE(delegate.performEditAction(trigger, swipe));
        QCoreApplication::processEvents();  // no time passes
        ASSERT_EQ(platform->keyPoster().posted().size(), 1);
        EXPECT_EQ(platform->keyPoster().posted().first().chord, c.chord);
        EXPECT_EQ(ran, QStringList{"cancelClipboardTrigger"});
        const QString reason = QStringLiteral("selfInitiatedNative%1Action").arg(c.word);
        EXPECT_EQ(ClipboardMonitorSuppression::shared().hasTimedSuppression(reason), c.suppressesCopyTrigger);
    }
    EXPECT_EQ(preliminaryReads + copies, 0);

    // Disabled: the gesture is taken and nothing happens. With a shortcut it is no edit trigger.
    PreferencesManager::shared().setActionEnabled(QStringLiteral("com.Quivyx.actions.copy"), false);
    platform->keyPoster().clear();
    EXPECT_TRUE(delegate.performEditAction(
        quickTrigger("t", QuickTriggerTargetKind::builtInAction, "com.Quivyx.actions.copy"), swipe));
    QCoreApplication::processEvents();
    EXPECT_TRUE(platform->keyPoster().posted().isEmpty());
    PreferencesManager::shared().setActionEnabled(QStringLiteral("com.Quivyx.actions.copy"), true);
    EXPECT_FALSE(delegate.performEditAction(quickTrigger("t", QuickTriggerTargetKind::builtInAction,
                                                         "com.Quivyx.actions.copy", ShortcutRecord(8, 0x100000)),
                                            swipe));
}

TEST_F(QuickTriggers, OnlyTheLastGestureTriggerWithinTheDebounceRunsAndTheStandardRouteIsDropped)
{
    copied = text(QStringLiteral("picked words"));
    InputEvent mouseUp;
    mouseUp.type = InputEventType::leftMouseUp;
    delegate.showStandardToolbar(swipe, mouseUp);
    delegate.handleGestureQuickTrigger(quickTrigger("first", QuickTriggerTargetKind::quivyx), swipe);
    clock.advance(50ms);
    QCoreApplication::processEvents();
    const SelectionGestureType second = SelectionGestureType::drag({200, 500}, {420, 500});
    delegate.handleGestureQuickTrigger(quickTrigger("second", QuickTriggerTargetKind::quivyx), second);
    clock.advance(90ms);
    QCoreApplication::processEvents();
    EXPECT_EQ(preliminaryReads, 0);
    settle();

    EXPECT_EQ(preliminaryReads, 1);
    EXPECT_EQ(toolbar.shown, QStringList{"picked words"});
    ASSERT_TRUE(delegate.lastShownContext());
    EXPECT_EQ(delegate.lastShownContext()->gesture, second);
}

TEST_F(QuickTriggers, ShortcutTriggerIsTheEarliestMatchUnlessTheFrontAppDisablesQuickTriggers)
{
    const ShortcutRecord keyJ(38, 0x140000);
    QuickTriggerConfig withGesture = quickTrigger("gesture", QuickTriggerTargetKind::quivyx, {}, keyJ, 1);
    withGesture.gestures = {QuickTriggerGesture::doubleTap};
    QuickTriggerConfig off = quickTrigger("off", QuickTriggerTargetKind::quivyx, {}, keyJ, 2);
    off.isEnabled = false;
    AppConfigManager::shared().globalConfig.quickTriggers = {
        withGesture,
        off,
        quickTrigger("later", QuickTriggerTargetKind::quivyx, {}, keyJ, 30),
        quickTrigger("earlier", QuickTriggerTargetKind::quivyx, {}, keyJ, 20),
        quickTrigger("otherKey", QuickTriggerTargetKind::quivyx, {}, ShortcutRecord(40, 0x140000), 10),
    };
    const auto found = AppDelegate::resolvePureQuickTrigger(keyJ);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->id, QStringLiteral("earlier"));

    // The shortcut reads the selection at the pointer and shows it.
    copied = text(QStringLiteral("under the pointer"));
    delegate.handlePureQuickTriggerShortcut(keyJ);
    settle();
    EXPECT_EQ(toolbar.shown, QStringList{"under the pointer"});
    EXPECT_TRUE(ran.contains("cancelClipboardTrigger"));

    AppConfig editor;
    editor.bundleID = QStringLiteral("org.example.Editor");
    editor.behavior.isQuickTriggersDisabled = true;
    AppConfigManager::shared().localConfigs.insert(editor.bundleID, editor);
    EXPECT_FALSE(AppDelegate::resolvePureQuickTrigger(keyJ));
}

TEST_F(QuickTriggers, QuickPasteClickActsOnlyWhereNothingIsSelected)
{
    AppConfigManager::shared().globalConfig.behavior.quickPasteTriggerActionKind =
        QuickPasteTriggerActionKind::openQuivyxClipboard;
    const SelectionGestureType click = SelectionGestureType::click(1, {300, 400});
    const auto fallback =
        QuickPasteToolbarFallbackRoute::trigger(quickTrigger("fallback", QuickTriggerTargetKind::quivyx));

    copied = text(QStringLiteral("  \n"));  // blank: empty
    delegate.startQuickPasteToolbarTrigger(click, fallback);
    settle();
    EXPECT_TRUE(ran.contains("clipboardHistory"));
    EXPECT_TRUE(toolbar.shown.isEmpty());

    ran.clear();
    copied = text(QStringLiteral("selected"));
    delegate.startQuickPasteToolbarTrigger(click, fallback);
    settle();
    EXPECT_FALSE(ran.contains("clipboardHistory"));
    EXPECT_EQ(toolbar.shown, QStringList{"selected"});

    // A drag is no quick-paste click; a newer click ends the earlier one after its read.
    copies = 0;
    delegate.startQuickPasteToolbarTrigger(swipe, fallback);
    settle();
    EXPECT_EQ(copies, 0);
}

TEST_F(QuickTriggers, QuickPasteActionKinds)
{
    QuickPasteTriggerResolution resolution;
    resolution.actionKind = QuickPasteTriggerActionKind::quickPasteActions;
    delegate.performQuickPasteAction(resolution, QStringLiteral("org.example.Editor"), QPointF(5, 6));
    ASSERT_EQ(toolbar.quickPaste.size(), 1);
    EXPECT_EQ(toolbar.quickPaste.first().first, QPointF(5, 6));

    // Three taps are sent as two.
    resolution.actionKind = QuickPasteTriggerActionKind::sendShortcut;
    ShortcutRecord keyK(40, 0x100000);
    keyK.tapCount = 3;
    resolution.customShortcut = keyK;
    delegate.performQuickPasteAction(resolution, std::nullopt, {});
    const QList<KeyEventSpec> events = platform->keyPoster().postedEvents();
    ASSERT_EQ(events.size(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(events[i].keyCode, 40);
        EXPECT_EQ(events[i].isKeyDown, i % 2 == 0);
    }
    EXPECT_EQ(events[1].pauseAfterPostingMicroseconds, 10000u);
    EXPECT_EQ(events[0].pauseAfterPostingMicroseconds, 1000u);

    // Only a desktop-entry id is launched: never a path or a command line.
    platform->workspace().setApplicationURL(QStringLiteral("org.example.Viewer"),
                                            QStringLiteral("/usr/share/applications/org.example.Viewer.desktop"));
    // Even where a lookup would answer for them.
    for (const char* hostile : {"/usr/bin/xterm", "xterm -e sh", "$(touch x)"})
        platform->workspace().setApplicationURL(QString::fromLatin1(hostile), QStringLiteral("/usr/bin/xterm"));
    resolution.actionKind = QuickPasteTriggerActionKind::launchApplication;
    struct Case {
        QString id;
        int activated, opened, beeps;
    };
    const Case cases[] = {
        {" org.example.Editor ", 1, 0, 0},  {"org.example.Viewer", 0, 1, 0},
        {"org.example.Missing", 0, 0, 1},   {"/usr/bin/xterm", 0, 0, 1},
        {"xterm -e sh", 0, 0, 1},           {"$(touch x)", 0, 0, 1},
        {"../org.example.Viewer", 0, 0, 1}, {"org.example.Viewer;reboot", 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id.toStdString());
        const qsizetype activatedBefore = platform->workspace().activated().size();
        const qsizetype openedBefore = platform->workspace().openRequests().size();
        beeps = 0;
        resolution.applicationBundleID = c.id;
        delegate.performQuickPasteAction(resolution, std::nullopt, {});
        EXPECT_EQ(platform->workspace().activated().size() - activatedBefore, c.activated);
        EXPECT_EQ(platform->workspace().openRequests().size() - openedBefore, c.opened);
        EXPECT_EQ(beeps, c.beeps);
    }
}

TEST_F(QuickTriggers, DirectCombinedPasteCountsItsItems)
{
    auto action = [](const QString& id, quint16 key, ClipboardPasteActionKind kind, std::optional<qint64> count) {
        ClipboardHistoryCombinedPasteAction a;
        a.id = id;
        a.kind = kind;
        a.triggerMode = ClipboardPasteActionTriggerMode::directShortcut;
        a.shortcut = ShortcutRecord(key, 0x180000);
        a.fixedCount = count;
        a.isUserConfigured = true;
        return a;
    };
    PreferencesManager::shared().setClipboardHistoryCombinedPasteActions({
        action("many", 18, ClipboardPasteActionKind::combined, 70000),
        action("default", 19, ClipboardPasteActionKind::combined, std::nullopt),
        action("single", 20, ClipboardPasteActionKind::singleItem, 9),
    });
    for (quint16 key : {18, 19, 20, 21}) delegate.performDirectCombinedPasteShortcut(ShortcutRecord(key, 0x180000));
    const QList<std::pair<QString, qint64>> expected{{"many", 50000}, {"default", 3}, {"single", 1}};
    EXPECT_EQ(combinedPastes, expected);
    PreferencesManager::shared().setClipboardHistoryCombinedPasteActions({});
}
}  // namespace

namespace {
TEST_F(QuickTriggers, RecordedShortcutsGetOneHandlerEachUntilTheyAreRemoved)
{
    GlobalShortcutManager& manager = GlobalShortcutManager::shared();
    const ShortcutRecord keyJ(38, 0x140000);
    ShortcutRecord doubleJ = keyJ;
    doubleJ.tapCount = 2;
    AppConfigManager::shared().globalConfig.quickTriggers = {
        quickTrigger("once", QuickTriggerTargetKind::quivyx, {}, keyJ, 1),
        quickTrigger("twice", QuickTriggerTargetKind::quivyx, {}, doubleJ, 2),
    };
    auto changed = [] {
        NotificationCenter::defaultCenter().post(AppConfigManager::appConfigDidChange);
        QCoreApplication::processEvents();
    };
    changed();
    const QString onceID = quickTriggerShortcutHandlerID(keyJ);
    EXPECT_TRUE(manager.hasHandler(onceID));
    EXPECT_TRUE(manager.hasHandler(quickTriggerShortcutHandlerID(doubleJ)));

    copied = text(QStringLiteral("by shortcut"));
    manager.invokeHandler(onceID, QStringLiteral("test"));
    QCoreApplication::processEvents();
    settle();
    EXPECT_EQ(toolbar.shown, QStringList{"by shortcut"});

    AppConfigManager::shared().globalConfig.quickTriggers.removeFirst();
    changed();
    EXPECT_FALSE(manager.hasHandler(onceID));
    EXPECT_TRUE(manager.hasHandler(quickTriggerShortcutHandlerID(doubleJ)));

    ClipboardHistoryCombinedPasteAction direct;
    direct.id = QStringLiteral("direct");
    direct.triggerMode = ClipboardPasteActionTriggerMode::directShortcut;
    direct.shortcut = ShortcutRecord(18, 0x180000);
    direct.isUserConfigured = true;
    PreferencesManager::shared().setClipboardHistoryCombinedPasteActions({direct});
    changed();
    manager.invokeHandler(directCombinedPasteHandlerPrefix + direct.shortcut->identityKey(), QStringLiteral("test"));
    QCoreApplication::processEvents();
    EXPECT_EQ(combinedPastes, (QList<std::pair<QString, qint64>>{{"direct", 3}}));
    PreferencesManager::shared().setClipboardHistoryCombinedPasteActions({});
}
}  // namespace
