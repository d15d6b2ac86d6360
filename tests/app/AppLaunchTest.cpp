#include "access/AccessibilityManager.h"
#include "access/ClipboardTriggerContent.h"
#include "access/ToastPresenter.h"
#include "actions/ActionEngine.h"
#include "ai/PluginAIProviderCredentialStore.h"
#include "app/AppDelegate.h"
#include "app/DesktopEntry.h"
#include "app/DesktopPlatformBridge.h"
#include "app/DiagnosticLogsWindow.h"
#include "app/StatusItemController.h"
#include "app/ToolbarCoordinatorPresenting.h"
#include "app/model/ToolbarPresenting.h"
#include "clipboard/ClipboardHistoryMonitor.h"
#include "clipboard/ClipboardMonitor.h"
#include "appconfig/AppConfig.h"
#include "appconfig/AppConfigManager.h"
#include "core/PlatformBridgeProvider.h"
#include "diagnostics/DiagnosticRecording.h"
#include "diagnostics/InMemoryLogStore.h"
#include "feedback/NotificationManager.h"
#include "feedback/ToastController.h"
#include "foundation/Scheduler.h"
#include "foundation/TestSupport.h"
#include "input/EventMonitor.h"
#include "platform/fake/FakeAccessibility.h"
#include "platform/fake/FakeHotKeyCenter.h"
#include "platform/fake/FakePasteboard.h"
#include "platform/fake/FakeInputMonitor.h"
#include "platform/fake/FakePlatform.h"
#include "platform/fake/FakeUserNotifications.h"
#include "platform/fake/FakeWindowServer.h"
#include "platform/fake/FakeWorkspace.h"
#include "plugins/PluginSourceCloudShareService.h"
#include "toolbar/ToolbarCoordinator.h"
#include "ui/KitWindows.h"
#include "settings/PreferencesKeys.h"
#include "settings/PreferencesManager.h"
#include "settings/PreferencesSettings.h"
#include "shortcuts/GlobalShortcutManager.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <qcorosignal.h>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QScopeGuard>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <sys/stat.h>

using namespace std::chrono_literals;

namespace {
// The toolbar as the routes see it: what it was asked to show.
class RecordingToolbar : public ToolbarPresenting {
public:
    void show(const TextContent& content, bool directSource) override
    {
        shown.append(content);
        direct.append(directSource);
    }
    void hide() override { ++hides; }
    bool isVisible() const override { return false; }

    QList<TextContent> shown;
    QList<bool> direct;
    int hides = 0;
};

// A fake desktop with a frontmost editor, a virtual clock, and a delegate that installs the fakes.
class AppLaunch : public ::testing::Test {
protected:
    void SetUp() override
    {
        Scheduler::install(&clock);
        platform->workspace().setApplications({FakeWorkspace::makeApplication(100, "org.example.Editor", "Editor")});
        platform->workspace().setFrontmost(100, false);
        WindowInfo window;
        window.ownerPID = 100;
        window.ownerName = QStringLiteral("Editor");
        window.bounds = QRectF(100, 100, 800, 600);
        platform->windowServer().setWindows({window});
        delegate.setTrayAvailability([this] { return trayAvailable; });
        delegate.setPlatformInstaller([this] {
            platform->install();
            return std::shared_ptr<void>();
        });
        PreferencesManager::shared().setValue(Settings::isQuivyxEnabled, true);
        PreferencesManager::shared().setValue(Settings::isServicesTriggerEnabled, true);
    }
    void TearDown() override
    {
        delegate.willTerminate();
        DiagnosticRecording::shared().stop();
        Scheduler::install(nullptr);
    }

    // Recorded messages that begin with the prefix.
    static QStringList logMessages(const QString& prefix)
    {
        QStringList messages;
        for (const LogEntry& entry : InMemoryLogStore::shared().snapshot())
            if (entry.message.startsWith(prefix)) messages << entry.message;
        return messages;
    }

    bool trayAvailable = true;
    VirtualScheduler clock;
    // One fake desktop for the whole run: process-wide services keep the platform they met first.
    static FakePlatform* sharedPlatform()
    {
        static FakePlatform* instance = new FakePlatform;
        return instance;
    }
    FakePlatform* platform = sharedPlatform();
    AppDelegate delegate{{QStringLiteral("quivyx")}};
};
}  // namespace

TEST_F(AppLaunch, LaunchRegistersHostServicesAndStartsFromTheEventLoop)
{
    DiagnosticRecording::shared().start();
    ASSERT_TRUE(delegate.didFinishLaunching());

    EXPECT_EQ(&ToastPresenter::shared(), static_cast<ToastPresenter*>(&NotificationManager::shared()));
    EXPECT_NE(dynamic_cast<DesktopPlatformBridge*>(QuivyxCore::PlatformBridgeProvider::shared().bridge().get()),
              nullptr);
    EXPECT_NE(QuivyxCore::ConfigurationStorageProvider::shared().storage(), nullptr);
    // The core bridge's registration reached the application's log sink.
    EXPECT_EQ(logMessages(QStringLiteral("CORE event=")), QStringList{QStringLiteral("CORE event=C01")});

    // Trusted: the accessibility layer's mouse-down monitor is in place at once.
    EXPECT_EQ(platform->inputMonitor().monitorCount(), 1);
    // Services start only once the event loop runs, after every observer is in place.
    EXPECT_FALSE(delegate.hasStartedServices());
    QCoreApplication::processEvents();
    EXPECT_TRUE(delegate.hasStartedServices());
    EXPECT_EQ(ActionEngine::shared().builtInActions.size(), 18);
    // The mouse-down monitor, the five gesture monitors, the shortcut manager's key and modifier
    // monitors (trusted: its key-event backend runs), the copy trigger's key and modifier ones and
    // the clipboard history's copy keystroke monitor.
    EXPECT_EQ(platform->inputMonitor().monitorCount(), 1 + 5 + 2 + 2 + 1);

    // Termination stops the gesture monitors and the clipboard history; the copy trigger is left
    // running.
    delegate.willTerminate();
    EXPECT_EQ(platform->inputMonitor().monitorCount(), 1 + 2 + 2);
}

TEST_F(AppLaunch, MasterSwitchStartsAndStopsTheGestureMonitors)
{
    PreferencesManager::shared().setValue(Settings::isQuivyxEnabled, false);
    ASSERT_TRUE(delegate.didFinishLaunching());
    QCoreApplication::processEvents();
    const int others = platform->inputMonitor().monitorCount();
    PreferencesManager::shared().setValue(Settings::isQuivyxEnabled, true);
    EXPECT_EQ(platform->inputMonitor().monitorCount(), others + 5);
    PreferencesManager::shared().setValue(Settings::isQuivyxEnabled, false);
    EXPECT_EQ(platform->inputMonitor().monitorCount(), others);
}

TEST_F(AppLaunch, TerminationOfAnInstanceThatNeverLaunchedStopsNothing)
{
    // No launch: nothing was created, and termination must not create it either.
    const int monitors = platform->inputMonitor().monitorCount();
    delegate.willTerminate();
    EXPECT_EQ(delegate.eventMonitor(), nullptr);
    EXPECT_EQ(platform->inputMonitor().monitorCount(), monitors);
}

TEST_F(AppLaunch, SelectionWithoutToolbarTakesTheNoToolbarBranch)
{
    ASSERT_EQ(ToolbarPresenting::registered(), nullptr);
    ASSERT_TRUE(delegate.didFinishLaunching());
    QCoreApplication::processEvents();
    DiagnosticRecording::shared().start();
    // The default selection gesture: a drag to the right with the left Ctrl (Command) key held.
    FakeInputMonitor& input = platform->inputMonitor();
    input.modifierDown(55);
    input.mouseDown(QPointF(200, 600), 1, ShortcutRecord::commandFlag);
    input.mouseDragged(QPointF(300, 600), ShortcutRecord::commandFlag);
    input.mouseUp(QPointF(400, 600), 1, ShortcutRecord::commandFlag);
    input.modifierUp(55);
    // The gesture waits for a follow-up shortcut before it resolves.
    for (int i = 0; i < 4; ++i) {
        clock.advance(500ms);
        QCoreApplication::processEvents();
    }
    const QStringList lines = logMessages(QStringLiteral("STANDARD "));
    ASSERT_EQ(lines.size(), 2) << lines.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("STANDARD callback received gesture="))) << lines[0].toStdString();
    EXPECT_EQ(lines[1], QStringLiteral("STANDARD skipped reason=noToolbarPresenter"));
}

TEST_F(AppLaunch, ServicesTextShowsTheToolbarAtThePointer)
{
    ASSERT_TRUE(delegate.didFinishLaunching());
    RecordingToolbar toolbar;
    ToolbarPresenting::registerPresenter(&toolbar);
    platform->inputMonitor().setMouseLocation(QPointF(300, 400));
    struct Case {
        bool enabled, servicesEnabled;
        QString text;
        std::optional<QString> error;
        bool shown;
    };
    const Case cases[] = {
        {true, true, " two words\n", std::nullopt, true},
        {true, true, " \n\t", QString("No text provided."), false},
        {true, true, "", QString("No text provided."), false},
        // Up to as much text as a copy may bring (in UTF-8).
        {true, true, QString(Pasteboard::maxTextTargetBytes / 2, QChar(0xE9)), std::nullopt, true},
        {true, true, QString(Pasteboard::maxTextTargetBytes / 2, QChar(0xE9)) + "x",
         QString("The text is too long: Quivyx takes at most 8 MiB of text."), false},
        // Off: ignored without an error.
        {false, true, "text", std::nullopt, false},
        {true, false, "", std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.left(40).toStdString());
        PreferencesManager::shared().setValue(Settings::isQuivyxEnabled, c.enabled);
        PreferencesManager::shared().setValue(Settings::isServicesTriggerEnabled, c.servicesEnabled);
        toolbar.shown.clear();
        EXPECT_EQ(delegate.processServiceText(c.text), c.error);
        ASSERT_EQ(toolbar.shown.size(), c.shown ? 1 : 0);
    }
    PreferencesManager::shared().setValue(Settings::isQuivyxEnabled, true);
    PreferencesManager::shared().setValue(Settings::isServicesTriggerEnabled, true);
    ASSERT_EQ(delegate.processServiceText(QStringLiteral(" two words\n")), std::nullopt);
    ASSERT_EQ(toolbar.shown.size(), 1);
    const TextContent& content = toolbar.shown.first();
    EXPECT_EQ(content.text, QStringLiteral(" two words\n"));  // untrimmed
    EXPECT_EQ(content.source, SelectionSource::hotkey);
    EXPECT_EQ(content.frame, QRectF(300, 400, 1, 1));
    EXPECT_EQ(content.screenPosition, QPointF(300, 400));
    EXPECT_EQ(content.bundleID, QStringLiteral("org.example.Editor"));
    EXPECT_FALSE(content.canCut);
    EXPECT_FALSE(content.canPaste);
    EXPECT_TRUE(toolbar.direct.first());
    EXPECT_EQ(delegate.lastShownContext(), std::nullopt);
    ToolbarPresenting::registerPresenter(nullptr);
}

TEST(AppFiles, OnlyRegularPluginFilesAreOpened)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QDir root(dir.path());
    root.mkpath(QStringLiteral("sub"));
    root.mkpath(QStringLiteral("folder.quivyxx"));
    for (const char* name : {"a.quivyxx", "sub/B.QUIVYXXS", "notes.txt"}) {
        QFile f(root.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    ASSERT_EQ(::mkfifo(QFile::encodeName(root.filePath(QStringLiteral("pipe.quivyxx"))).constData(), 0600), 0);
    QFile::link(root.filePath(QStringLiteral("a.quivyxx")), root.filePath(QStringLiteral("link.quivyxx")));
    const QStringList files = {QStringLiteral("a.quivyxx"),    QStringLiteral("sub/B.QUIVYXXS"),
                               QStringLiteral("notes.txt"),    QStringLiteral("folder.quivyxx"),
                               QStringLiteral("pipe.quivyxx"), QStringLiteral("missing.quivyxx"),
                               root.filePath("sub/B.QUIVYXXS")};
    const QString canonical = QFileInfo(dir.path()).canonicalFilePath();
    EXPECT_EQ(AppDelegate::pluginFilesToOpen(files, dir.path()),
              (QStringList{canonical + "/a.quivyxx", canonical + "/sub/B.QUIVYXXS", canonical + "/sub/B.QUIVYXXS"}));
    // Relative paths follow the launch's folder, not this process's.
    EXPECT_EQ(AppDelegate::pluginFilesToOpen({QStringLiteral("B.QUIVYXXS")}, root.filePath(QStringLiteral("sub"))),
              QStringList{canonical + "/sub/B.QUIVYXXS"});
}

TEST_F(AppLaunch, NoTrayHostIsToldOnceByANotification)
{
    trayAvailable = false;
    ASSERT_TRUE(platform->notifications().delivered().isEmpty());
    ASSERT_TRUE(delegate.didFinishLaunching());
    const QList<UserNotificationRequest> delivered = platform->notifications().delivered();
    ASSERT_EQ(delivered.size(), 1);
    platform->notifications().removeDelivered(delivered.first().identifier);
    EXPECT_EQ(delivered.first().title, QStringLiteral("Quivyx is running"));
    EXPECT_TRUE(delegate.statusItem()->toldAboutMissingTray());
}

TEST_F(AppLaunch, PauseDimsTheIconAndStopsTheGestures)
{
    ASSERT_TRUE(delegate.didFinishLaunching());
    QCoreApplication::processEvents();
    EXPECT_TRUE(platform->notifications().delivered().isEmpty());
    QSystemTrayIcon* tray = delegate.statusItem()->trayIcon();
    EXPECT_EQ(tray->toolTip(), QStringLiteral("Quivyx is enabled"));
    const int running = platform->inputMonitor().monitorCount();
    delegate.togglePause();
    EXPECT_FALSE(PreferencesManager::shared().value(Settings::isQuivyxEnabled));
    EXPECT_EQ(tray->toolTip(), QStringLiteral("Quivyx is paused"));
    EXPECT_EQ(platform->inputMonitor().monitorCount(), running - 5);
    delegate.togglePause();
    EXPECT_EQ(tray->toolTip(), QStringLiteral("Quivyx is enabled"));
    EXPECT_EQ(platform->inputMonitor().monitorCount(), running);
}

TEST(StatusItem, PausedIconIsDrawnAtTheReducedOpacity)
{
    for (bool dark : {false, true}) {
        const QImage on = StatusItemController::makeStatusBarIcon(true, dark);
        const QImage off = StatusItemController::makeStatusBarIcon(false, dark);
        EXPECT_EQ(on.size(), QSize(36, 36));
        int maxOn = 0, maxOff = 0;
        for (int y = 0; y < on.height(); ++y)
            for (int x = 0; x < on.width(); ++x) {
                maxOn = std::max(maxOn, qAlpha(on.pixel(x, y)));
                maxOff = std::max(maxOff, qAlpha(off.pixel(x, y)));
            }
        EXPECT_EQ(maxOn, 255);
        EXPECT_NEAR(maxOff, 255 * StatusItemController::pausedOpacity, 1.5);
        // Trays do not tint: the glyph is light on a dark panel, dark on a light one.
        const QColor ink = on.pixelColor(on.width() / 2, on.height() / 2);
        EXPECT_EQ(ink.lightness() > 128, dark);
    }
}

TEST(StatusItem, MenuAndWindowShortcuts)
{
    int about = 0, preferences = 0, guide = 0, quit = 0;
    StatusItemController item({[&] { ++about; }, [&] { ++preferences; }, [&] { ++guide; }, [&] { ++quit; }},
                              [] { return true; });
    const auto visibleTitles = [&] {
        QStringList titles;
        for (QAction* action : item.menu()->actions())
            if (action->isVisible()) titles << (action->isSeparator() ? "-" : action->text());
        return titles;
    };
    EXPECT_EQ(visibleTitles(),
              (QStringList{"About Quivyx", "-", "Preferences...", "Quivyx Guide...", "-", "Quit Quivyx"}));
    for (QAction* action : item.menu()->actions()) action->trigger();
    EXPECT_EQ(std::tuple(about, preferences, guide, quit), std::tuple(1, 1, 1, 1));

    // While a locked keyring pauses the history, the menu says so (a line, not a command).
    item.setClipboardHistoryPaused(true);
    EXPECT_EQ(visibleTitles(), (QStringList{"About Quivyx", "-", "Clipboard History Paused: Keyring Locked",
                                            "Preferences...", "Quivyx Guide...", "-", "Quit Quivyx"}));
    EXPECT_FALSE(item.clipboardHistoryPausedItem()->isEnabled());
    item.setClipboardHistoryPaused(false);
    EXPECT_FALSE(item.clipboardHistoryPausedItem()->isVisible());

    // Ctrl+, and Ctrl+Q in a window of ours; other chords pass.
    QWidget window;
    QKeyEvent comma(QEvent::KeyPress, Qt::Key_Comma, Qt::ControlModifier);
    QKeyEvent q(QEvent::KeyPress, Qt::Key_Q, Qt::ControlModifier);
    QKeyEvent shiftQ(QEvent::KeyPress, Qt::Key_Q, Qt::ControlModifier | Qt::ShiftModifier);
    QCoreApplication::sendEvent(&window, &comma);
    QCoreApplication::sendEvent(&window, &q);
    QCoreApplication::sendEvent(&window, &shiftQ);
    EXPECT_EQ(std::tuple(preferences, quit), std::tuple(2, 2));
}

TEST(DesktopEntry, ExecNamesTheBinaryAsOneArgument)
{
    const std::pair<QString, QString> cases[] = {
        {"/opt/quivyx/bin/quivyx", "/opt/quivyx/bin/quivyx"},
        {"/home/a b/quivyx", "\"/home/a b/quivyx\""},
        {"/tmp/q$x/quivyx", "\"/tmp/q\\\\$x/quivyx\""},
        {"/tmp/back\\slash/quivyx", "\"/tmp/back\\\\\\\\slash/quivyx\""},
        {"/tmp/100%/quivyx", "/tmp/100%%/quivyx"},
    };
    for (const auto& [path, argument] : cases) EXPECT_EQ(DesktopEntry::execArgument(path), argument);
}

TEST(DesktopEntry, InstallWritesEntryAndGlobs)
{
    QTemporaryDir data;
    ASSERT_TRUE(DesktopEntry::install(QStringLiteral("/opt/q/quivyx"), data.path()));
    QFile entry(data.path() + QStringLiteral("/applications/cn.corvane.quivyx.desktop"));
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    const QByteArray text = entry.readAll();
    EXPECT_TRUE(text.contains("\nExec=/opt/q/quivyx %F\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("\nMimeType=application/x-quivyx-plugin;\n"));
    QFile mime(data.path() + QStringLiteral("/mime/packages/quivyx.xml"));
    ASSERT_TRUE(mime.open(QIODevice::ReadOnly));
    EXPECT_TRUE(mime.readAll().contains("<glob pattern=\"*.quivyxxs\" case-sensitive=\"false\"/>"));
    // A new binary path replaces the entry.
    ASSERT_TRUE(DesktopEntry::install(QStringLiteral("/usr/bin/quivyx"), data.path()));
    entry.close();
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    EXPECT_TRUE(entry.readAll().contains("\nExec=/usr/bin/quivyx %F\n"));
}

TEST_F(AppLaunch, HotKeyShowsTheToolbarForTheClipboard)
{
    ASSERT_TRUE(delegate.didFinishLaunching());
    QCoreApplication::processEvents();
    RecordingToolbar toolbar;
    ToolbarPresenting::registerPresenter(&toolbar);
    // Off by default: the key is not taken.
    EXPECT_FALSE(platform->hotKeys().isRegistered(11, 0x120000));
    PreferencesManager::shared().setValue(Settings::isHotkeyTriggerEnabled, true);
    EXPECT_TRUE(platform->hotKeys().isRegistered(11, 0x120000));

    platform->pasteboard().setExternalString(QStringLiteral("copied words"));
    platform->inputMonitor().setMouseLocation(QPointF(50, 60));
    EXPECT_EQ(platform->hotKeys().press(11, 0x120000, 777), 1);
    clock.runDue();
    ASSERT_EQ(toolbar.shown.size(), 1);
    EXPECT_EQ(toolbar.shown.first().text, QStringLiteral("copied words"));
    EXPECT_EQ(toolbar.shown.first().source, SelectionSource::hotkey);
    EXPECT_EQ(toolbar.shown.first().frame, QRectF(50, 60, 1, 1));

    // Paused: the key stays but shows nothing.
    PreferencesManager::shared().setValue(Settings::isQuivyxEnabled, false);
    platform->hotKeys().press(11, 0x120000);
    clock.runDue();
    EXPECT_EQ(toolbar.shown.size(), 1);

    PreferencesManager::shared().setValue(Settings::isHotkeyTriggerEnabled, false);
    EXPECT_FALSE(platform->hotKeys().isRegistered(11, 0x120000));
    ToolbarPresenting::registerPresenter(nullptr);
}

TEST_F(AppLaunch, RecordingStartWritesTheFiveSnapshotGroupsInOrder)
{
    ASSERT_TRUE(delegate.didFinishLaunching());
    QCoreApplication::processEvents();
    InMemoryLogStore::shared().clearSynchronously();
    DiagnosticRecording::shared().start();
    QStringList groups;
    for (const LogEntry& entry : InMemoryLogStore::shared().snapshot()) {
        const QString& m = entry.message;
        QString group;
        if (m.startsWith("DIAGNOSTIC-SNAPSHOT appVersion="))
            group = "application";
        else if (m.startsWith("CONFIG-SNAPSHOT"))
            group = "configuration";
        else if (m.contains(" paused="))
            group = "eventMonitor";
        else if (m.contains(" carbonActive="))
            group = "shortcuts";
        else if (m.startsWith("DIAGNOSTIC-SNAPSHOT presenterReady="))
            group = "toolbar";
        if (!group.isEmpty() && (groups.isEmpty() || groups.last() != group)) groups << group;
    }
    EXPECT_EQ(groups, (QStringList{"application", "configuration", "eventMonitor", "shortcuts", "toolbar"}));
}

TEST_F(AppLaunch, DiagnosticLogWindowIsHiddenOnCloseAndReused)
{
    ASSERT_TRUE(delegate.didFinishLaunching());
    NotificationCenter::defaultCenter().post(AppDelegate::showDeveloperWindowNotification);
    QPointer<DiagnosticLogsWindow> window = delegate.developerWindow();
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Diagnostic Logs"));
    window->move(120, 140);
    const QPoint place = window->pos();
    window->close();
    EXPECT_TRUE(window);
    EXPECT_FALSE(window->isVisible());
    delegate.showDeveloperWindow();
    EXPECT_EQ(delegate.developerWindow(), window.data());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->pos(), place);
}

TEST_F(AppLaunch, ARouteOvertakenByANewerGestureShowsNoStaleToolbar)
{
    ASSERT_TRUE(delegate.didFinishLaunching());
    QCoreApplication::processEvents();
    RecordingToolbar toolbar;
    ToolbarPresenting::registerPresenter(&toolbar);
    // The read waits until the test lets it finish (a slow copy round trip), looking again at every
    // tick of the virtual clock.
    bool released = false;
    bool gated = false;
    int reads = 0;
    AppDelegate::SelectionReaders readers;
    readers.preliminary = [&](SelectionGestureType) -> QCoro::Task<std::pair<FetchResult, std::optional<QString>>> {
        ++reads;
        while (gated && !released) {
            auto tick = Scheduler::shared().sleep(100ms);
            co_await tick;
        }
        TextContent content;
        content.text = QStringLiteral("selected words");
        co_return std::make_pair(FetchResult::makeText(content), QStringLiteral("org.example.Editor"));
    };
    readers.copy = [](SelectionGestureType, bool) -> QCoro::Task<std::optional<TextContent>> {
        co_return std::nullopt;
    };
    delegate.setSelectionReaders(readers);
    FakeInputMonitor& input = platform->inputMonitor();
    auto gesture = [&](double y) {
        input.modifierDown(55);
        input.mouseDown(QPointF(200, y), 1, ShortcutRecord::commandFlag);
        input.mouseDragged(QPointF(300, y), ShortcutRecord::commandFlag);
        input.mouseUp(QPointF(400, y), 1, ShortcutRecord::commandFlag);
        input.modifierUp(55);
    };
    auto settle = [&] {
        for (int i = 0; i < 4; ++i) {
            clock.advance(500ms);
            QCoreApplication::processEvents();
        }
    };

    // Undisturbed: the read's text is shown and remembered.
    gesture(600);
    settle();
    ASSERT_EQ(reads, 1);
    ASSERT_EQ(toolbar.shown.size(), 1);
    EXPECT_EQ(toolbar.shown.first().text, QStringLiteral("selected words"));
    ASSERT_TRUE(delegate.lastShownContext());

    // A newer gesture begins while the read is suspended: the old route shows nothing.
    gated = true;
    gesture(600);
    settle();
    ASSERT_EQ(reads, 2);
    DiagnosticRecording::shared().start();
    input.mouseDown(QPointF(250, 550), 1);
    released = true;
    settle();
    EXPECT_EQ(toolbar.shown.size(), 1);
    EXPECT_EQ(logMessages(QStringLiteral("STANDARD dropped")), QStringList{"STANDARD dropped reason=newerGesture"});
    input.mouseUp(QPointF(250, 550), 1);
    ToolbarPresenting::registerPresenter(nullptr);
}

TEST_F(AppLaunch, GestureMonitorsFollowTheAccessibilityPermission)
{
    ASSERT_TRUE(delegate.didFinishLaunching());
    QCoreApplication::processEvents();
    ASSERT_TRUE(delegate.eventMonitor()->isRunning());
    platform->accessibility().setTrusted(false);
    AccessibilityManager::shared().refreshTrust();
    clock.runDue();
    EXPECT_FALSE(delegate.eventMonitor()->isRunning());
    platform->accessibility().setTrusted(true);
    AccessibilityManager::shared().refreshTrust();
    clock.runDue();
    EXPECT_TRUE(delegate.eventMonitor()->isRunning());
}

TEST_F(AppLaunch, ServicesTextReachesTheFloatingToolbar)
{
    ASSERT_TRUE(delegate.didFinishLaunching());
    QCoreApplication::processEvents();  // services start from the event loop: the built-in actions
    ToolbarCoordinatorPresenting::installStandard();
    auto* toolbar = dynamic_cast<ToolbarCoordinatorPresenting*>(ToolbarPresenting::registered());
    ASSERT_NE(toolbar, nullptr);
    platform->inputMonitor().setMouseLocation(QPointF(300, 400));
    ASSERT_EQ(delegate.processServiceText(QStringLiteral("two words")), std::nullopt);
    for (int i = 0; i < 20 && !toolbar->isVisible(); ++i) {
        clock.advance(50ms);
        QCoreApplication::processEvents();
    }
    EXPECT_TRUE(toolbar->isVisible());
    ASSERT_TRUE(toolbar->coordinator().currentContent());
    EXPECT_EQ(toolbar->coordinator().currentContent()->text, QStringLiteral("two words"));
    toolbar->hide();
    for (int i = 0; i < 20 && toolbar->isVisible(); ++i) {
        clock.advance(50ms);
        QCoreApplication::processEvents();
    }
    EXPECT_FALSE(toolbar->isVisible());
    ToolbarCoordinatorPresenting::uninstallStandard();
    EXPECT_EQ(ToolbarPresenting::registered(), nullptr);
}

namespace {
QCoro::Task<bool> appLaunchAcceptShare(AppDelegate& delegate, QUrl link)
{
    QCoro::Task<void> accepting = delegate.acceptPluginSourceShare(link);
    co_await std::move(accepting);
    co_return true;
}

// Answers every link with one record, or fails like an unreachable service.
class AppLaunchShareDatabase : public CloudDatabase {
public:
    QCoro::Task<QUrl> saveSharedRecord(PluginSourceShareRecord, QString) override { co_return QUrl(); }
    QCoro::Task<PluginSourceShareRecord> fetchSharedRecord(QUrl) override
    {
        if (offline) throw PluginSourceCloudShareError(PluginSourceCloudShareError::Case::accountUnavailable);
        PluginSourceShareRecord answer = record;
        co_return answer;
    }
    PluginSourceShareRecord record;
    bool offline = false;
};

QString appLaunchToastText()
{
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    ToastController* toast = NotificationManager::shared().currentTextToast();
    return toast ? toast->titleLabel()->text() + QLatin1Char('|') + toast->messageLabel()->text() : QString();
}
}  // namespace

TEST_F(AppLaunch, CredentialReconnectNamesTheProviderInAWarningToast)
{
    ASSERT_TRUE(delegate.didFinishLaunching());
    const QString tail = QStringLiteral(
        " login has expired or was revoked. Open Quivyx Settings > AI Providers and click Sign In Again.");
    struct Case {
        QVariantMap userInfo;
        QString name;
    };
    const Case cases[] = {
        {{{"providerDisplayName", " Example AI\n"}}, "Example AI"},
        {{{"providerDisplayName", " \t\n"}}, "AI provider"},
        {{{"providerDisplayName", 42}}, "AI provider"},
        {{}, "AI provider"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        NotificationCenter::defaultCenter().post(PluginAIProviderNotifications::credentialNeedsReconnect, nullptr,
                                                 c.userInfo);
        EXPECT_EQ(appLaunchToastText(), QStringLiteral("Sign In Again Required|") + c.name + tail);
    }
}

TEST_F(AppLaunch, AcceptedShareIsInstalledFromAFolderOfItsOwnThatIsRemovedAfterwards)
{
    QTemporaryDir runtime;
    const QByteArray oldRuntime = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    auto restore = qScopeGuard([&] {
        qputenv("XDG_RUNTIME_DIR", oldRuntime);
        AppDelegate::pluginFileInstaller() = {};
        PluginSourceCloudShareService::shared().setDatabase(nullptr);
    });
    auto database = std::make_shared<AppLaunchShareDatabase>();
    database->record.pluginIdentifier = QStringLiteral("../com.example/shared");
    database->record.source = QByteArrayLiteral("source document bytes");
    PluginSourceCloudShareService::shared().setDatabase(database);
    const QString shares = runtime.path() + QStringLiteral("/quivyx/plugin-shares");
    QStringList installed;
    QByteArray installedBytes;
    AppDelegate::pluginFileInstaller() = [&](const QString& path, std::function<void()> finished) {
        installed << path;
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) installedBytes = file.readAll();
        finished();
    };
    const QUrl link(QStringLiteral("https://share.example/1"));
    ASSERT_TRUE(awaitTask(appLaunchAcceptShare(delegate, link)));
    // What another acceptance (or anything else) keeps beside ours meanwhile.
    ASSERT_TRUE(QDir(shares).mkdir(QStringLiteral("other")));
    QFile neighbour(shares + QStringLiteral("/other/pending.quivyxxs"));
    ASSERT_TRUE(neighbour.open(QIODevice::WriteOnly));
    neighbour.close();
    ASSERT_TRUE(awaitTask(appLaunchAcceptShare(delegate, link)));
    ASSERT_EQ(installed.size(), 2) << appLaunchToastText().toStdString();
    EXPECT_EQ(installedBytes, QByteArrayLiteral("source document bytes"));
    for (const QString& path : installed) {
        const QFileInfo file(path);
        // The record's identifier names the file only, inside a new folder in the shared one.
        EXPECT_EQ(file.fileName(), QStringLiteral("SharedPlugin.._com.example_shared.quivyxxs"));
        EXPECT_EQ(QFileInfo(file.absolutePath()).absolutePath(), QFileInfo(shares).canonicalFilePath());
        EXPECT_FALSE(QFileInfo::exists(file.absolutePath()));
    }
    EXPECT_NE(QFileInfo(installed[0]).absolutePath(), QFileInfo(installed[1]).absolutePath());
    // Removing ours left the shared folder and the neighbour's file alone.
    EXPECT_TRUE(QFileInfo::exists(neighbour.fileName()));

    // A failed fetch: an error toast, nothing installed.
    database->offline = true;
    installed.clear();
    ASSERT_TRUE(awaitTask(appLaunchAcceptShare(delegate, link)));
    EXPECT_TRUE(installed.isEmpty());
    EXPECT_EQ(appLaunchToastText(), QStringLiteral("Unable to Open Cloud Plugin Link|Sign in to Cloud to create or "
                                                   "open a plugin link."));
}

TEST_F(AppLaunch, AnotherApplicationComingForwardHidesTheToolbar)
{
    const qint32 ownPID = qint32(QCoreApplication::applicationPid());
    platform->workspace().setApplications({FakeWorkspace::makeApplication(100, "org.example.Editor", "Editor"),
                                           FakeWorkspace::makeApplication(200, "org.example.Viewer", "Viewer"),
                                           FakeWorkspace::makeApplication(ownPID, "quivyx", "Quivyx"),
                                           FakeWorkspace::makeApplication(300, "cn.corvane.quivyx", "Quivyx")});
    ASSERT_TRUE(delegate.didFinishLaunching());
    QCoreApplication::processEvents();
    RecordingToolbar toolbar;
    ToolbarPresenting::registerPresenter(&toolbar);
    const std::pair<qint32, int> steps[] = {{ownPID, 0}, {300, 0}, {200, 1}, {100, 2}};
    for (const auto& [pid, hides] : steps) {
        platform->workspace().setFrontmost(pid);
        EXPECT_EQ(toolbar.hides, hides) << pid;
    }
    delegate.willTerminate();
    platform->workspace().setFrontmost(200);
    EXPECT_EQ(toolbar.hides, 2);
    ToolbarPresenting::registerPresenter(nullptr);
}

TEST_F(AppLaunch, ClipboardHistoryOpensOnlyWhileEnabledAndTheToolbarMakesWay)
{
    ASSERT_TRUE(delegate.didFinishLaunching());
    QCoreApplication::processEvents();
    RecordingToolbar toolbar;
    ToolbarPresenting::registerPresenter(&toolbar);
    int opened = 0;
    AppDelegate::shortcutRoutes().showClipboardHistory = [&] {
        EXPECT_EQ(toolbar.hides, opened + 1);  // hidden first
        ++opened;
    };
    GlobalShortcutManager::shared().invokeHandler(QStringLiteral("com.Quivyx.system.clipboardHistory.show"),
                                                  QStringLiteral("test"));
    clock.runDue();
    QCoreApplication::processEvents();
    EXPECT_EQ(opened, 1);

    PreferencesManager::shared().setValue(Settings::isQuivyxEnabled, false);
    const int hides = toolbar.hides;
    GlobalShortcutManager::shared().invokeHandler(QStringLiteral("com.Quivyx.system.clipboardHistory.show"),
                                                  QStringLiteral("test"));
    clock.runDue();
    QCoreApplication::processEvents();
    delegate.showClipboardHistoryWindow();
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(toolbar.hides, hides);
    AppDelegate::shortcutRoutes() = {};
    ToolbarPresenting::registerPresenter(nullptr);
}

TEST_F(AppLaunch, CopyTriggerShowsTheCopyUnlessItsApplicationRejectsItOrAFileDragClaimsIt)
{
    ASSERT_TRUE(delegate.didFinishLaunching());
    QCoreApplication::processEvents();
    RecordingToolbar toolbar;
    ToolbarPresenting::registerPresenter(&toolbar);
    InMemoryLogStore::shared().clearSynchronously();
    DiagnosticRecording::shared().start();
    AppConfig locked;
    locked.bundleID = QStringLiteral("org.example.Locked");
    locked.behavior.isClipboardTriggerDisabled = true;
    AppConfigManager::shared().localConfigs.insert(locked.bundleID, locked);
    platform->inputMonitor().setMouseLocation(QPointF(50, 60));
    ClipboardTriggerContent copy;
    copy.text = QStringLiteral("copied words");

    delegate.handleClipboardTrigger(copy, QStringLiteral("org.example.Editor"));
    ASSERT_EQ(toolbar.shown.size(), 1);
    EXPECT_EQ(toolbar.shown.first().source, SelectionSource::clipboard);
    EXPECT_EQ(toolbar.shown.first().bundleID, QStringLiteral("org.example.Editor"));
    EXPECT_EQ(toolbar.shown.first().frame, QRectF(50, 60, 1, 1));

    delegate.handleClipboardTrigger(copy, QStringLiteral("org.example.Locked"));
    EXPECT_EQ(toolbar.shown.size(), 1);
    const QStringList routing = logMessages(QStringLiteral("Trigger routing context route=clipboardTrigger "));
    ASSERT_EQ(routing.size(), 2);
    // The application's trigger configuration, then the copy trigger's own resolution.
    EXPECT_TRUE(routing[0].startsWith("Trigger routing context route=clipboardTrigger reason=clipboardTriggerReady "
                                      "bundle=org.example.Editor origin=inheritedGlobal quickTriggers="))
        << routing[0].toStdString();
    EXPECT_TRUE(routing[0].contains(" bundle=org.example.Editor enabled=true mode=inheritGlobal "));
    EXPECT_TRUE(routing[1].startsWith("Trigger routing context route=clipboardTrigger reason=clipboardTriggerRejected "
                                      "bundle=org.example.Locked origin=localOverride quickTriggers="))
        << routing[1].toStdString();
    EXPECT_TRUE(routing[1].contains(" bundle=org.example.Locked enabled=false mode=inheritGlobal "));

    AppDelegate::gestureServiceHooks().shouldSuppressSharedShortcutHandlers = [] { return true; };
    delegate.handleClipboardTrigger(copy, QStringLiteral("org.example.Editor"));
    EXPECT_EQ(toolbar.shown.size(), 1);
    EXPECT_EQ(logMessages(QStringLiteral("Trigger routing context")).size(), 2);
    AppDelegate::gestureServiceHooks() = {};
    AppConfigManager::shared().localConfigs.clear();
    ToolbarPresenting::registerPresenter(nullptr);
}

TEST_F(AppLaunch, CopyTriggerWatchesTheCopyKeystrokeOnceThePermissionIsGranted)
{
    // Process-wide: a copy trigger left running by an earlier launch still holds its monitors.
    ClipboardMonitor::shared().stop();
    platform->accessibility().setTrusted(false);
    AccessibilityManager::shared().refreshTrust();
    ASSERT_TRUE(delegate.didFinishLaunching());
    QCoreApplication::processEvents();
    ASSERT_TRUE(ClipboardMonitor::shared().isRunning());
    platform->accessibility().setTrusted(true);
    AccessibilityManager::shared().refreshTrust();
    clock.runDue();
    QCoreApplication::processEvents();
    // The mouse-down monitor, the five gesture monitors, the shortcut manager's two, the copy
    // trigger's key and modifier monitors and the clipboard history's copy keystroke monitor.
    EXPECT_EQ(platform->inputMonitor().monitorCount(), 1 + 5 + 2 + 2 + 1);
}

TEST_F(AppLaunch, ClipboardHistoryIsWatchedFromLaunchUntilTerminationEvenWhenPaused)
{
    ClipboardHistoryMonitor::shared().stop();
    PreferencesManager::shared().setValue(Settings::isQuivyxEnabled, false);
    ASSERT_TRUE(delegate.didFinishLaunching());
    QCoreApplication::processEvents();
    EXPECT_TRUE(ClipboardHistoryMonitor::shared().isRunning());
    delegate.willTerminate();
    EXPECT_FALSE(ClipboardHistoryMonitor::shared().isRunning());
}

TEST_F(AppLaunch, PauseToastAppearsBesideTheTrayIconWhereTheTraySaysWhereItIs)
{
    ASSERT_TRUE(delegate.didFinishLaunching());
    QCoreApplication::processEvents();
    const QRectF screen = platform->windowServer().screens().first().visibleFrame;
    const std::pair<const char*, QRect> cases[] = {{"tray at the top", QRect(200, 0, 24, 24)},
                                                   {"tray keeps the place to itself", QRect()}};
    for (const auto& [name, icon] : cases) {
        SCOPED_TRACE(name);
        delegate.statusItem()->setIconGeometry([icon = icon] { return icon; });
        for (const char* expected : {"Quivyx Paused", "Quivyx Resumed"}) {
            delegate.togglePause();
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
            const ToastController* toast = NotificationManager::shared().currentTextToast();
            ASSERT_TRUE(toast);
            EXPECT_EQ(toast->messageLabel()->text(), QString::fromLatin1(expected));
            const QRectF frame = KitWindows::frameInCocoa(toast->window());
            if (icon.isEmpty())
                EXPECT_EQ(frame.right(), screen.right() - 24);  // the top-right corner
            else
                EXPECT_EQ(frame.left(), 200);
        }
    }
}
