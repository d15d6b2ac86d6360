#include "access/AccessibilityManager.h"
#include "actions/ActionEngine.h"
#include "actions/QuivyxAction.h"
#include "app/AppDelegate.h"
#include "app/PermissionGuideWindowController.h"
#include "app/model/ToolbarPresenting.h"
#include "appconfig/AppConfig.h"
#include "appconfig/AppConfigManager.h"
#include "clipboard/model/CombinedPasteRecords.h"
#include "feedback/NotificationManager.h"
#include "feedback/ToastController.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Scheduler.h"
#include "input/EventMonitor.h"
#include "input/QuickPasteToolbarFallbackRoute.h"
#include "ocr/model/OCRSelectionTrigger.h"
#include "platform/fake/FakeAccessibility.h"
#include "platform/fake/FakeInputMonitor.h"
#include "platform/fake/FakePasteboard.h"
#include "platform/fake/FakePlatform.h"
#include "platform/fake/FakeWorkspace.h"
#include "plugins/model/Plugin.h"
#include "settings/PreferencesKeys.h"
#include "settings/PreferencesManager.h"
#include "settings/PreferencesSettings.h"
#include "shortcuts/GlobalShortcutManager.h"

#include "FakeDesktopDelegate.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>

using namespace std::chrono_literals;

namespace {
const QString historyID = QStringLiteral("com.Quivyx.system.clipboardHistory.show");
const ShortcutRecord keyK(40, 0x120000);  // Ctrl+Shift+K
const ShortcutRecord plainCopy(8, 0x100000);

QString basicPanelID(const ShortcutRecord& shortcut)
{
    return QStringLiteral("com.Quivyx.system.basicPanelTrigger.") + shortcut.identityKey();
}

// An action that says whether it can run and writes down what it ran on.
class RecordingAction : public QuivyxAction {
public:
    RecordingAction(QString identifier, QStringList& log, bool available = true)
        : m_identifier(std::move(identifier)), m_log(log), available(available)
    {}
    QString identifier() const override { return m_identifier; }
    QString title() const override { return m_identifier; }
    std::optional<QString> iconName() const override { return std::nullopt; }
    QString actionDescription() const override { return {}; }
    QCoro::Task<void> perform(ActionContext context) override
    {
        m_log << m_identifier + ":" + context.selectedText;
        co_return;
    }
    QCoro::Task<ActionAvailability> isAvailable(ActionContext context) override
    {
        ++tests;
        const bool answer = available && !context.selectedText.trimmed().isEmpty();
        co_return ActionAvailability{answer, false};
    }

    QString m_identifier;
    QStringList& m_log;
    bool available;
    int tests = 0;
};

class RecordingPluginAction : public RecordingAction, public IsPluginAction {
public:
    RecordingPluginAction(const QString& pluginID, QStringList& log) : RecordingAction(pluginID + ".Run", log)
    {
        auto plugin = std::make_shared<Plugin>();
        plugin->manifest.identifier = pluginID;
        info.extensionKind = PluginExtensionKind::textAction;
        plugin->manifest.actions = {info};
        m_plugin = plugin;
    }
    std::shared_ptr<const Plugin> plugin() const override { return m_plugin; }
    std::shared_ptr<const Plugin> pluginOfAction() const override { return m_plugin; }
    const PluginAction& actionInfo() const override { return info; }
    std::shared_ptr<const Plugin> m_plugin;
    PluginAction info;
};

class ShortcutToolbar : public ToolbarPresenting {
public:
    void show(const TextContent& content, bool) override { shown.append(content.text); }
    void hide() override { ++hides; }
    bool isVisible() const override { return false; }
    QStringList shown;
    int hides = 0;
};

// The delegate launched on the fake desktop with test actions; selection reads answered by the
// test, and a copy that, like the real one, refuses while another copy runs.
class ShortcutHandlers : public FakeDesktopDelegateTest<ShortcutHandlers> {
protected:
    void SetUp() override
    {
        prepareFakeDesktop({FakeWorkspace::makeApplication(100, "org.example.Editor", "Editor"),
                            FakeWorkspace::makeApplication(200, "org.example.Viewer", "Viewer")});
        platform->pasteboard().clearContents();
        PreferencesManager& preferences = PreferencesManager::shared();
        preferences.setValue(Settings::isClipboardTriggerEnabled, true);
        AppDelegate::SelectionReaders readers;
        readers.preliminary =
            [this](SelectionGestureType) -> QCoro::Task<std::pair<FetchResult, std::optional<QString>>> {
            const FetchResult answer = preliminary;
            co_return std::make_pair(answer, std::optional<QString>(QStringLiteral("org.example.Editor")));
        };
        readers.copy = [this](SelectionGestureType, bool) -> QCoro::Task<std::optional<TextContent>> {
            if (copying) {
                ++refusedCopies;
                co_return std::nullopt;
            }
            copying = true;
            ++copies;
            auto wait = Scheduler::shared().sleep(50ms);
            co_await wait;
            copying = false;
            const std::optional<TextContent> answer = copied;
            co_return answer;
        };
        delegate.setSelectionReaders(readers);
        AppDelegate::QuickTriggerServices services;
        services.performCombinedPaste = [this](const ClipboardHistoryCombinedPasteAction& action, qint64 count,
                                               const std::optional<RunningApplication>&) {
            ran << QStringLiteral("combinedPaste:%1:%2").arg(action.id).arg(count);
            return true;
        };
        services.beep = [this] { ++beeps; };
        delegate.setQuickTriggerServices(services);
        AppDelegate::shortcutRoutes().cancelPendingClipboardTrigger = [this] { ran << "cancelClipboardTrigger"; };
        ASSERT_TRUE(delegate.didFinishLaunching());
        QCoreApplication::processEvents();
        ToolbarPresenting::registerPresenter(&toolbar);
    }
    void TearDown() override
    {
        ToolbarPresenting::registerPresenter(nullptr);
        AppDelegate::shortcutRoutes() = {};
        AppDelegate::gestureServiceHooks() = {};
        setTrusted(true);
        delegate.willTerminate();
        AppConfigManager& configs = AppConfigManager::shared();
        configs.localConfigs.clear();
        PreferencesManager::shared().setBasicPanelTriggerShortcut(std::nullopt);
        PreferencesManager::shared().setExtensionShortcuts({});
        ActionEngine::shared().builtInActions = ActionEngine::makeBuiltInActions();
        ActionEngine::shared().reloadActions();
        Scheduler::install(nullptr);
    }
    void settle()
    {
        for (int i = 0; i < 10; ++i) {
            clock.advance(50ms);
            QCoreApplication::processEvents();
        }
    }
    // The toast is queued twice: by the delegate and by the notification manager.
    void flush()
    {
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    void setTrusted(bool trusted)
    {
        platform->accessibility().setTrusted(trusted);
        AccessibilityManager::shared().refreshTrust();
        clock.runDue();
        QCoreApplication::processEvents();
    }
    void useActions(const QList<QuivyxActionPtr>& actions)
    {
        ActionEngine::shared().builtInActions = actions;
        ActionEngine::shared().reloadActions();
        delegate.registerExtensionShortcuts();
    }
    static void configureBasicPanel(const QString& bundleID, const ShortcutRecord& shortcut)
    {
        AppConfig config;
        config.bundleID = bundleID;
        config.behavior.basicPanelTriggerShortcutMode = BasicPanelTriggerShortcutMode::custom;
        config.behavior.basicPanelTriggerShortcut = shortcut;
        AppConfigManager::shared().localConfigs.insert(bundleID, config);
        NotificationCenter::defaultCenter().post(AppConfigManager::appConfigDidChange);
        QCoreApplication::processEvents();
    }
    static TextContent text(const QString& value)
    {
        TextContent content;
        content.text = value;
        content.bundleID = QStringLiteral("org.example.Editor");
        content.screenPosition = QPointF(300, 400);
        return content;
    }
    QString toastText() const
    {
        const ToastController* toast = NotificationManager::shared().currentTextToast();
        return toast ? toast->messageLabel()->text() : QString();
    }
    static bool guideOpen() { return PermissionGuideWindowController::shared() != nullptr; }
    static void closeGuide() { delete PermissionGuideWindowController::shared(); }

    ShortcutToolbar toolbar;
    FetchResult preliminary = FetchResult::commandCFallbackAvailable();
    std::optional<TextContent> copied;
    bool copying = false;
    int refusedCopies = 0;
    int copies = 0;
    int beeps = 0;
    QStringList ran;
};

TEST_F(ShortcutHandlers, BasicPanelShortcutsGetOneHandlerEachWhilePermitted)
{
    const GlobalShortcutManager& manager = GlobalShortcutManager::shared();
    int dragMonitorRestarts = 0;
    AppDelegate::gestureServiceHooks().restartFileDragMonitoring = [&] { ++dragMonitorRestarts; };
    ShortcutRecord doubleK = keyK;
    doubleK.tapCount = 2;
    configureBasicPanel(QStringLiteral("org.example.Editor"), keyK);
    configureBasicPanel(QStringLiteral("org.example.Viewer"), keyK);
    configureBasicPanel(QStringLiteral("org.example.Notes"), doubleK);
    configureBasicPanel(QStringLiteral("org.example.Mail"), plainCopy);
    EXPECT_TRUE(manager.hasHandler(basicPanelID(keyK)));
    EXPECT_TRUE(manager.hasHandler(basicPanelID(doubleK)));
    EXPECT_FALSE(manager.hasHandler(basicPanelID(plainCopy)));
    EXPECT_EQ(dragMonitorRestarts, 4);

    // The global default, recorded in the trigger settings.
    ShortcutRecord keyL = keyK;
    keyL.keyCode = 37;
    PreferencesManager::shared().setBasicPanelTriggerShortcut(keyL);
    NotificationCenter::defaultCenter().post(SettingsNotification::triggerSettingsDidChange);
    QCoreApplication::processEvents();
    EXPECT_TRUE(manager.hasHandler(basicPanelID(keyL)));

    // Gone with the permission, back when it is granted again.
    setTrusted(false);
    EXPECT_FALSE(manager.hasHandler(basicPanelID(keyK)));
    setTrusted(true);
    EXPECT_TRUE(manager.hasHandler(basicPanelID(keyK)));

    // The last application that recorded it is removed: so is the handler.
    AppConfigManager::shared().localConfigs.remove(QStringLiteral("org.example.Notes"));
    NotificationCenter::defaultCenter().post(AppConfigManager::appConfigDidChange);
    QCoreApplication::processEvents();
    EXPECT_FALSE(manager.hasHandler(basicPanelID(doubleK)));
}

TEST_F(ShortcutHandlers, BasicPanelShortcutShowsTheToolbarOnlyWhereItIsTheFrontApplicationsOwn)
{
    configureBasicPanel(QStringLiteral("org.example.Editor"), keyK);
    ShortcutRecord other = keyK;
    other.keyCode = 41;
    configureBasicPanel(QStringLiteral("org.example.Viewer"), other);
    auto press = [&] {
        toolbar.shown.clear();
        GlobalShortcutManager::shared().invokeHandler(basicPanelID(keyK), QStringLiteral("test"));
        settle();
        return toolbar.shown;
    };

    // Text the accessibility read already has is shown without a copy.
    preliminary = FetchResult::makeText(text(QStringLiteral("read directly")));
    copied = text(QStringLiteral("copied"));
    EXPECT_EQ(press(), QStringList{"read directly"});
    EXPECT_TRUE(ran.contains("cancelClipboardTrigger"));
    ASSERT_TRUE(delegate.lastShownContext());
    EXPECT_EQ(delegate.lastShownContext()->sourceAppBundleID, QStringLiteral("org.example.Editor"));
    preliminary = FetchResult::commandCFallbackAvailable();
    EXPECT_EQ(press(), QStringList{"copied"});

    // Another application's keys, or the copy trigger off: nothing.
    platform->workspace().setFrontmost(200, false);
    EXPECT_TRUE(press().isEmpty());
    platform->workspace().setFrontmost(100, false);
    PreferencesManager::shared().setValue(Settings::isClipboardTriggerEnabled, false);
    EXPECT_TRUE(press().isEmpty());
}

TEST_F(ShortcutHandlers, ABasicPanelShortcutWinsOverTheHistoryOnlyRightAfterASelectionTriggerRoute)
{
    configureBasicPanel(QStringLiteral("org.example.Editor"), keyK);
    const QStringList both{historyID, basicPanelID(keyK)};
    EXPECT_FALSE(delegate.basicPanelTriggerTakesPrecedence(keyK, both));

    delegate.eventMonitor()->onSelectionTriggerRouteActivated(SelectionGestureType::click(1, {10, 10}));
    QCoreApplication::processEvents();
    EXPECT_TRUE(ran.contains("cancelClipboardTrigger"));
    clock.advance(700ms);
    EXPECT_FALSE(delegate.basicPanelTriggerTakesPrecedence(keyK, {historyID}));
    EXPECT_FALSE(delegate.basicPanelTriggerTakesPrecedence(plainCopy, both));
    EXPECT_TRUE(delegate.basicPanelTriggerTakesPrecedence(keyK, both));
    // The handler uses up the window.
    GlobalShortcutManager::shared().invokeHandler(basicPanelID(keyK), QStringLiteral("test"));
    settle();
    EXPECT_FALSE(delegate.selectionGestureShortcutPrecedenceUntil());
    EXPECT_FALSE(delegate.basicPanelTriggerTakesPrecedence(keyK, both));

    // 0.9 s later the window is over, and forgotten.
    delegate.selectionTriggerRouteActivated();
    clock.advance(900ms);
    EXPECT_FALSE(delegate.basicPanelTriggerTakesPrecedence(keyK, both));
    EXPECT_FALSE(delegate.selectionGestureShortcutPrecedenceUntil());
}

TEST_F(ShortcutHandlers, FeedbackWarnsEachTimeButOpensTheGuideAtMostEveryEightSeconds)
{
    closeGuide();
    const QString message = QStringLiteral("Cut shortcuts need Accessibility permission to cut the selected text.");
    const QString other = QStringLiteral("Paste shortcuts need Accessibility permission to paste into the active app.");
    delegate.showFeedbackToast(message);
    flush();
    EXPECT_EQ(toastText(), message);
    ASSERT_TRUE(NotificationManager::shared().currentTextToast());
    EXPECT_TRUE(NotificationManager::shared().currentTextToast()->titleLabel()->text().isEmpty());
    EXPECT_TRUE(guideOpen());
    closeGuide();
    // 3 s and 7.9 s after the first: toasts and beeps, no guide.
    for (double step : {3.0, 4.9}) {
        clock.advance(fromSeconds(step));
        delegate.showFeedbackToast(other);
        flush();
        EXPECT_EQ(toastText(), other);
    }
    EXPECT_EQ(beeps, 3);
    EXPECT_FALSE(guideOpen());
    clock.advance(100ms);
    delegate.showFeedbackToast(message);
    EXPECT_TRUE(guideOpen());
}

TEST_F(ShortcutHandlers, ActionShortcutsWithoutThePermissionSayWhyTheyCannotRun)
{
    QStringList performed;
    const char* relay = "com.Quivyx.actions.send_keyboard_shortcut.F00D";
    useActions({std::make_shared<RecordingAction>("com.Quivyx.actions.cut", performed, false),
                std::make_shared<RecordingAction>("com.Quivyx.actions.paste", performed, false),
                std::make_shared<RecordingAction>(relay, performed, false),
                std::make_shared<RecordingAction>("com.Quivyx.actions.compress_image", performed),
                std::make_shared<RecordingAction>("com.Quivyx.actions.copy", performed, false)});
    platform->pasteboard().setString(QStringLiteral("on the clipboard"), PasteboardType::string);
    setTrusted(false);
    struct Case {
        const char* identifier;
        const char* message;  // empty: none
    };
    const Case cases[] = {
        {"com.Quivyx.actions.cut", "Cut shortcuts need Accessibility permission to cut the selected text."},
        {"com.Quivyx.actions.paste", "Paste shortcuts need Accessibility permission to paste into the active app."},
        {relay, "Shortcut actions need Accessibility permission to send keys to the active app."},
        {"com.Quivyx.actions.compress_image",
         "File action shortcuts need Accessibility permission to copy the selected files first."},
        {"com.Quivyx.actions.copy", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.identifier);
        beeps = 0;
        GlobalShortcutManager::shared().invokeHandler(QString::fromLatin1(c.identifier), QStringLiteral("test"));
        settle();
        flush();
        EXPECT_EQ(beeps, QString::fromLatin1(c.message).isEmpty() ? 0 : 1);
        if (beeps) EXPECT_EQ(toastText(), QString::fromLatin1(c.message));
    }
    EXPECT_TRUE(performed.isEmpty());

    // Granted: an unavailable action is skipped without a word.
    setTrusted(true);
    beeps = 0;
    GlobalShortcutManager::shared().invokeHandler(QStringLiteral("com.Quivyx.actions.cut"), QStringLiteral("test"));
    settle();
    EXPECT_EQ(beeps, 0);
}

TEST_F(ShortcutHandlers, ATextActionShortcutActsOnTheSelectionElseOnTheClipboard)
{
    QStringList performed;
    auto action = std::make_shared<RecordingAction>("com.Quivyx.actions.upper", performed);
    useActions({action});
    platform->pasteboard().setString(QStringLiteral("on the clipboard"), PasteboardType::string);
    auto press = [&] {
        performed.clear();
        ran.clear();
        toolbar.hides = 0;
        GlobalShortcutManager::shared().invokeHandler(action->identifier(), QStringLiteral("test"));
        settle();
        return performed;
    };
    copied = text(QStringLiteral("selected words"));
    EXPECT_EQ(press(), QStringList{"com.Quivyx.actions.upper:selected words"});
    EXPECT_EQ(ran, QStringList{"cancelClipboardTrigger"});
    EXPECT_EQ(toolbar.hides, 1);
    copied.reset();
    EXPECT_EQ(press(), QStringList{"com.Quivyx.actions.upper:on the clipboard"});
    setTrusted(false);
    copied = text(QStringLiteral("selected words"));
    EXPECT_EQ(press(), QStringList{"com.Quivyx.actions.upper:on the clipboard"});
    PreferencesManager::shared().setActionEnabled(action->identifier(), false);
    EXPECT_TRUE(press().isEmpty());
    PreferencesManager::shared().setActionEnabled(action->identifier(), true);
}

TEST_F(ShortcutHandlers, AFileActionShortcutCopiesOnlyWhenTheClipboardNamesNoFiles)
{
    QStringList performed;
    auto action = std::make_shared<RecordingAction>("com.Quivyx.actions.copy_file_path", performed);
    useActions({action});
    auto press = [&] {
        performed.clear();
        copies = 0;
        GlobalShortcutManager::shared().invokeHandler(action->identifier(), QStringLiteral("test"));
        settle();
        return performed;
    };
    platform->pasteboard().setString(QStringLiteral("/tmp/report.pdf"), PasteboardType::string);
    EXPECT_EQ(press(), QStringList{"com.Quivyx.actions.copy_file_path:/tmp/report.pdf"});
    EXPECT_EQ(copies, 0);

    platform->pasteboard().setString(QStringLiteral("no files here"), PasteboardType::string);
    copied = text(QStringLiteral("/home/user/notes.txt"));
    EXPECT_EQ(press(), QStringList{"com.Quivyx.actions.copy_file_path:/home/user/notes.txt"});
    copied = text(QStringLiteral("just words"));
    EXPECT_TRUE(press().isEmpty());
    EXPECT_GE(copies, 1);
}

TEST_F(ShortcutHandlers, PluginShortcutsRunTheirFirstActionUnlessThePluginIsDisabled)
{
    QStringList performed;
    auto first = std::make_shared<RecordingPluginAction>(QStringLiteral("org.example.plug"), performed);
    useActions({first});
    copied = text(QStringLiteral("selected words"));
    auto press = [&] {
        performed.clear();
        beeps = 0;
        delegate.performPluginExtensionShortcut(QStringLiteral("org.example.plug"));
        settle();
        return performed;
    };
    EXPECT_EQ(press(), QStringList{"org.example.plug.Run:selected words"});
    // A text extension that needs a selection never takes the clipboard instead.
    platform->pasteboard().setString(QStringLiteral("on the clipboard"), PasteboardType::string);
    setTrusted(false);
    EXPECT_TRUE(press().isEmpty());
    flush();
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(
        toastText(),
        QStringLiteral("Text extension shortcuts need Accessibility permission to copy the selected text first."));
    setTrusted(true);
    PreferencesManager::shared().saveDisabledPlugins({QStringLiteral("org.example.plug")}, false);
    EXPECT_TRUE(press().isEmpty());
    PreferencesManager::shared().saveDisabledPlugins({}, false);
}

// Two actions on one shortcut both accept the selection: both run, one after the other, each on
// the selection it reads for itself (the second read does not meet the first one's copy).
TEST_F(ShortcutHandlers, SharedShortcutRunsEveryAcceptingActionOnTheSelection)
{
    QStringList performed;
    auto first = std::make_shared<RecordingAction>("com.Quivyx.actions.alpha", performed);
    auto second = std::make_shared<RecordingAction>("com.Quivyx.actions.beta", performed);
    auto unavailable = std::make_shared<RecordingAction>("com.Quivyx.actions.gamma", performed, false);
    auto disabledPlugin = std::make_shared<RecordingPluginAction>(QStringLiteral("org.example.off"), performed);
    auto fileAction = std::make_shared<RecordingAction>("com.Quivyx.actions.copy_file_path", performed);
    useActions({first, second, unavailable, disabledPlugin, fileAction});
    PreferencesManager::shared().saveDisabledPlugins({QStringLiteral("org.example.off")}, false);
    platform->pasteboard().setString(QStringLiteral("older clipboard"), PasteboardType::string);
    copied = text(QStringLiteral("shared words"));
    // Text is selected: the file action is left out.
    GlobalShortcutManager::shared().runHandlers(
        {first->identifier(), second->identifier(), unavailable->identifier(), fileAction->identifier()}, keyK,
        QStringLiteral("test"));
    settle();
    EXPECT_EQ(performed,
              (QStringList{"com.Quivyx.actions.alpha:shared words", "com.Quivyx.actions.beta:shared words"}));
    EXPECT_EQ(refusedCopies, 0);

    // A preference page among them: nothing to resolve, all run as they are.
    QStringList answer;
    auto resolve = delegate.resolveSharedShortcutCandidates(
        {first->identifier(), QStringLiteral("com.Quivyx.preferences.menuItem.about")});
    resolve.then([&](QStringList ids) { answer = ids; });
    settle();
    EXPECT_EQ(answer, (QStringList{first->identifier(), QStringLiteral("com.Quivyx.preferences.menuItem.about")}));

    // A disabled plug-in's action is never asked.
    auto withPlugin =
        delegate.resolveSharedShortcutCandidates({first->identifier(), QStringLiteral("org.example.off")});
    withPlugin.then([&](QStringList ids) { answer = ids; });
    settle();
    EXPECT_EQ(answer, QStringList{first->identifier()});
    EXPECT_EQ(disabledPlugin->tests, 0);
    PreferencesManager::shared().saveDisabledPlugins({}, false);
}

TEST_F(ShortcutHandlers, EditableDoubleTapPastesTheActionsItemCount)
{
    auto action = [](const char* id, ClipboardPasteActionKind kind, std::optional<qint64> count) {
        ClipboardHistoryCombinedPasteAction a;
        a.id = QString::fromLatin1(id);
        a.kind = kind;
        a.fixedCount = count;
        return a;
    };
    const ClipboardHistoryCombinedPasteAction cases[] = {
        action("none", ClipboardPasteActionKind::combined, 0),
        action("huge", ClipboardPasteActionKind::combined, 70000),
        action("default", ClipboardPasteActionKind::combined, std::nullopt),
        action("single", ClipboardPasteActionKind::singleItem, 9),
    };
    for (const auto& c : cases) delegate.eventMonitor()->onEditableDoubleTapCombinedPasteAction(c, {}, {});
    EXPECT_EQ(ran, (QStringList{"cancelClipboardTrigger", "combinedPaste:none:1", "cancelClipboardTrigger",
                                "combinedPaste:huge:50000", "cancelClipboardTrigger", "combinedPaste:default:3",
                                "cancelClipboardTrigger", "combinedPaste:single:1"}));

    // A quick-paste click on a selection falls back to the double tap's paste.
    ran.clear();
    copied = text(QStringLiteral("selected"));
    delegate.startQuickPasteToolbarTrigger(SelectionGestureType::click(2, {300, 400}),
                                           QuickPasteToolbarFallbackRoute::editableDoubleTap(cases[2]));
    settle();
    EXPECT_TRUE(ran.contains("combinedPaste:default:3"));

    // While a file drag claims the shared handlers, the double tap does nothing.
    ran.clear();
    AppDelegate::gestureServiceHooks().shouldSuppressSharedShortcutHandlers = [] { return true; };
    delegate.eventMonitor()->onEditableDoubleTapCombinedPasteAction(cases[0], {}, {});
    EXPECT_TRUE(ran.isEmpty());
}

TEST_F(ShortcutHandlers, SlideSelectionReachesRecognitionOnlyWithItsTriggerOn)
{
    int recognized = 0;
    AppDelegate::gestureServiceHooks().recognizeSlideSelection = [&](const OCRSelectionTriggerActivation&,
                                                                     const SelectionGestureType&) { ++recognized; };
    PreferencesManager& preferences = PreferencesManager::shared();
    preferences.setValue(Settings::isOCRTriggerEnabled, true);
    preferences.setValue(Settings::isOCRSlideSelectionTriggerEnabled, false);
    const OCRSelectionTriggerActivation activation{QRectF(10, 10, 200, 100), QPointF(10, 10)};
    delegate.eventMonitor()->onOCRSelectionGesture(activation, SelectionGestureType::drag({10, 10}, {210, 110}), {});
    EXPECT_EQ(recognized, 0);
    preferences.setValue(Settings::isOCRSlideSelectionTriggerEnabled, true);
    delegate.eventMonitor()->onOCRSelectionGesture(activation, SelectionGestureType::drag({10, 10}, {210, 110}), {});
    EXPECT_EQ(recognized, 1);
    preferences.setValue(Settings::isOCRTriggerEnabled, false);
    preferences.setValue(Settings::isOCRSlideSelectionTriggerEnabled, false);
}
}  // namespace
