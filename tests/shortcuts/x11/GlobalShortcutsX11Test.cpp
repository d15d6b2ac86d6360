// End to end under Xvfb: keys typed with xdotool reach the global shortcuts through the real key
// grabs and the real input monitor.
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QUuid>
#include <QWindow>

#include <gtest/gtest.h>

#include "appconfig/AppConfigManager.h"
#include "foundation/NotificationCenter.h"
#include "foundation/UserDefaults.h"
#include "platform/x11/X11Connection.h"
#include "platform/x11/X11HotKeyCenter.h"
#include "platform/x11/X11InputMonitor.h"
#include "settings/PreferencesKeys.h"
#include "settings/PreferencesManager.h"
#include "shortcuts/CarbonHotkeyManager.h"
#include "shortcuts/GlobalShortcutManager.h"
#include "shortcuts/ShortcutRecorder.h"
#include "shortcuts/model/ShortcutLogDescription.h"
#include "platform/desktop/DesktopTestSupport.h"

#include <xcb/xcb.h>
#include <xcb/xtest.h>

namespace {
constexpr quint64 cmd = ShortcutRecord::commandFlag, opt = ShortcutRecord::optionFlag;
const QString translate = QStringLiteral("com.Quivyx.actions.translate");

QApplication& app()
{
    return testApplication<QApplication>("shortcuts_x11_test");
}

// Presses (true) and releases X keycodes through XTest on a connection of its own.
void fakeKeys(const QList<std::pair<quint8, bool>>& keys)
{
    xcb_connection_t* c = X11Connection::open();
    ASSERT_NE(c, nullptr);
    const xcb_window_t root = X11Connection::screen(c)->root;
    for (const auto& [keycode, press] : keys) {
        xcb_test_fake_input(c, press ? XCB_KEY_PRESS : XCB_KEY_RELEASE, keycode, XCB_CURRENT_TIME, root, 0, 0, 0);
        free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
        settle(30);
    }
    xcb_disconnect(c);
}

// Settings and configuration in a private folder, the real hot keys and input monitor, and a
// trusted shortcut manager over them.
class GlobalShortcutsX11 : public ::testing::Test {
protected:
    void SetUp() override
    {
        app();
        qputenv("QUIVYX_HOME", home.path().toUtf8());
        const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        preferences = std::make_unique<PreferencesManager>(UserDefaults::suite(QStringLiteral("test.shortcuts.") + id),
                                                           UserDefaults::suite(QStringLiteral("test.standard.") + id));
        preferences->setClipboardHistoryShowShortcut(std::nullopt);
        AppConfigManager::Environment config;
        config.localFilePath = home.path() + QStringLiteral("/local.json");
        config.subscriptionFilePath = home.path() + QStringLiteral("/subscription.json");
        config.globalFilePath = home.path() + QStringLiteral("/global.json");
        config.preferences = preferences.get();
        config.applicationLocation = [](const QString&) { return std::nullopt; };
        config.isAccessibilityTrusted = [] { return true; };
        appConfig = std::make_unique<AppConfigManager>(config);
        ASSERT_TRUE(waitUntil([&] { return monitor.isAvailable(); }));

        CarbonHotkeyManager::Environment hot;
        hot.hotKeys = &hotKeys;
        hot.keysDown = [this](const QList<quint16>& codes) { return monitor.keysDown(codes); };
        hot.frontmostBundleIdentifier = [] { return std::nullopt; };
        hot.bypassShortcut = [this](const std::optional<QString>& bundle) {
            return appConfig->triggerBypassShortcutResolution(bundle).effectiveShortcut;
        };
        carbon = std::make_unique<CarbonHotkeyManager>(hot);
        GlobalShortcutManager::Environment env;
        env.preferences = preferences.get();
        env.appConfig = appConfig.get();
        env.carbon = carbon.get();
        env.inputMonitor = &monitor;
        env.isAccessibilityTrusted = [] { return true; };
        env.frontmostBundleIdentifier = [] { return std::nullopt; };
        manager = std::make_unique<GlobalShortcutManager>(env);
    }
    void TearDown() override
    {
        manager.reset();
        carbon.reset();
        settle(100);
    }
    void start(const QStringList& identifiers)
    {
        for (const QString& identifier : identifiers)
            manager->setHandler(identifier, [this, identifier] { runs << identifier; });
        manager->reloadRegisteredShortcuts();
        manager->startCarbonBackend(false);
        manager->startEventMonitorBackend();
        settle(200);
    }

    QTemporaryDir home;
    X11HotKeyCenter hotKeys;
    X11InputMonitor monitor;
    std::unique_ptr<PreferencesManager> preferences;
    std::unique_ptr<AppConfigManager> appConfig;
    std::unique_ptr<CarbonHotkeyManager> carbon;
    std::unique_ptr<GlobalShortcutManager> manager;
    QStringList runs;
};
}  // namespace

TEST_F(GlobalShortcutsX11, AHotKeyTypedOnceRunsOnceThoughBothBackendsSeeIt)
{
    preferences->setExtensionShortcut(ShortcutRecord(40, cmd), translate);  // Ctrl+K
    start({translate});
    ASSERT_EQ(carbon->registeredHotkeys().size(), 1);
    xdotool({"key", "ctrl+k"});
    ASSERT_TRUE(waitUntil([&] { return !runs.isEmpty(); }));
    settle(400);
    EXPECT_EQ(runs, QStringList{translate});
    EXPECT_NE(manager->currentInputServerTime(), 0u);
}

TEST_F(GlobalShortcutsX11, AModifierOnlyDoubleTapRunsOnce)
{
    // Left Ctrl tapped twice.
    preferences->setExtensionShortcut(ShortcutRecord(55, cmd, QList<quint16>{55}, true, 2), translate);
    start({translate});
    EXPECT_TRUE(carbon->registeredHotkeys().isEmpty());  // never grabbed
    xdotool({"key", "--delay", "80", "Control_L", "Control_L"});
    ASSERT_TRUE(waitUntil([&] { return !runs.isEmpty(); }));
    settle(600);
    EXPECT_EQ(runs, QStringList{translate});
    // One tap alone runs nothing.
    xdotool({"key", "Control_L"});
    settle(700);
    EXPECT_EQ(runs.size(), 1);
}

TEST_F(GlobalShortcutsX11, AKeyHeldByAnotherClientIsMissingFromTheHotKeysButStillRunsOnce)
{
    // Another client holds Ctrl+Alt+J.
    xcb_connection_t* other = X11Connection::open();
    ASSERT_NE(other, nullptr);
    const xcb_window_t root = X11Connection::screen(other)->root;
    for (quint16 locks : {0, 0x02, 0x10, 0x12})
        xcb_grab_key(other, 1, root, 0x04 | 0x08 | locks, 44, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    free(xcb_get_input_focus_reply(other, xcb_get_input_focus(other), nullptr));

    preferences->setExtensionShortcut(ShortcutRecord(38, cmd | opt), translate);  // Ctrl+Alt+J
    start({translate});
    EXPECT_TRUE(carbon->registeredHotkeys().isEmpty());
    xdotool({"key", "ctrl+alt+j"});
    ASSERT_TRUE(waitUntil([&] { return !runs.isEmpty(); }));
    settle(300);
    EXPECT_EQ(runs, QStringList{translate});
    xcb_disconnect(other);
}

TEST_F(GlobalShortcutsX11, TheToolbarHotKeySurvivesARestart)
{
    preferences->setExtensionShortcut(ShortcutRecord(40, cmd), translate);
    start({translate});
    int toolbar = 0;
    carbon->registerHotkey(GlobalShortcutIdentifiers::toolbarHotKey, 3, cmd | opt,
                           [&](quint32) { ++toolbar; });                          // Ctrl+Alt+F
    preferences->setExtensionShortcut(ShortcutRecord(40, cmd | opt), translate);  // restarts the backend
    NotificationCenter::defaultCenter().post(SettingsNotification::appConfigDidChange);
    settle(200);
    xdotool({"key", "ctrl+alt+f"});
    EXPECT_TRUE(waitUntil([&] { return toolbar == 1; }));
    xdotool({"key", "ctrl+alt+k"});
    EXPECT_TRUE(waitUntil([&] { return runs.size() == 1; }));
}

// Typed into our own recorder, a key combination that we also hold as a hot key is recorded, not
// fired: the recorder holds the keyboard while it records. Left and right keys stay apart.
TEST_F(GlobalShortcutsX11, TheRecorderRecordsKeysThatAreAlsoHotKeys)
{
    preferences->setExtensionShortcut(ShortcutRecord(40, cmd), translate);  // Ctrl+K
    start({translate});
    ASSERT_EQ(carbon->registeredHotkeys().size(), 1);

    QWidget window;
    window.setWindowTitle(QStringLiteral("QuivyxRecorderWindow"));
    window.resize(260, 60);
    auto* recorder = new ShortcutRecorder(&window);
    recorder->setGeometry(20, 18, 220, 24);
    recorder->setAllowsModifierOnlyShortcuts(true);
    window.show();
    ASSERT_TRUE(waitUntil([&] { return window.isVisible() && window.windowHandle()->isExposed(); }));
    xdotool({"windowactivate", "--sync", QString::number(window.winId())});
    settle(200);

    recorder->beginRecording();
    settle(100);
    xdotool({"key", "ctrl+k"});
    ASSERT_TRUE(waitUntil([&] { return !recorder->isRecording(); }));
    EXPECT_EQ(recorder->shortcut(), ShortcutRecord(40, cmd, QList<quint16>{55}, true, 1));
    settle(300);
    EXPECT_TRUE(runs.isEmpty());

    recorder->beginRecording();
    settle(100);
    // By keycode: xdotool presses the left keys of a modifier mask as well.
    fakeKeys({{105, true}, {62, true}, {62, false}, {105, false}});  // Control_R, Shift_R
    ASSERT_TRUE(waitUntil([&] { return !recorder->isRecording(); }));
    ASSERT_TRUE(recorder->shortcut());
    EXPECT_EQ(
        shortcutLogDescription(*recorder->shortcut()),
        shortcutLogDescription(ShortcutRecord(60, cmd | ShortcutRecord::shiftFlag, QList<quint16>{54, 60}, true, 1)));

    // Once recording has stopped, the hot key is the desktop's again.
    xdotool({"key", "ctrl+k"});
    EXPECT_TRUE(waitUntil([&] { return runs.size() == 1; }));
}
