#pragma once

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QUuid>

#include <memory>
#include <mutex>

#include "appconfig/AppConfigManager.h"
#include "diagnostics/DiagnosticRecording.h"
#include "diagnostics/LogManager.h"
#include "foundation/Scheduler.h"
#include "foundation/TestSupport.h"
#include "foundation/UserDefaults.h"
#include "platform/Platform.h"
#include "platform/fake/FakeHotKeyCenter.h"
#include "platform/fake/FakeInputMonitor.h"
#include "platform/fake/FakePlatform.h"
#include "settings/PreferencesManager.h"
#include "settings/PreferencesSettings.h"
#include "settings/ShortcutFlags.h"
#include "shortcuts/CarbonHotkeyManager.h"
#include "shortcuts/GlobalShortcutManager.h"

using namespace std::chrono_literals;

using namespace ShortcutFlags;
inline constexpr quint16 kK = 40, kLeftCmd = 55, kRightCmd = 54, kLeftShift = 56, kCapsLockKey = 57;

// A private home, a virtual clock, the fake platform, fresh settings and per-application
// configuration, and a shortcut manager over them whose log lines are captured.
class ShortcutsFixture {
public:
    ShortcutsFixture()
    {
        testApplication<QApplication>("shortcuts_tests");
        qputenv("QUIVYX_HOME", home.path().toUtf8());
        platform.install();
        const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        preferences = std::make_unique<PreferencesManager>(UserDefaults::suite(QStringLiteral("test.shortcuts.") + id),
                                                           UserDefaults::suite(QStringLiteral("test.standard.") + id));
        AppConfigManager::Environment config;
        config.localFilePath = home.path() + QStringLiteral("/app_configs_local.json");
        config.subscriptionFilePath = home.path() + QStringLiteral("/app_configs_subscription.json");
        config.globalFilePath = home.path() + QStringLiteral("/app_configs_global.json");
        config.preferences = preferences.get();
        config.applicationLocation = [](const QString&) { return std::nullopt; };
        config.isAccessibilityTrusted = [this] { return trusted; };
        appConfig = std::make_unique<AppConfigManager>(config);

        CarbonHotkeyManager::Environment hot;
        hot.hotKeys = &platform.hotKeys();
        hot.keysDown = [this](const QList<quint16>& codes) { return platform.inputMonitor().keysDown(codes); };
        hot.frontmostBundleIdentifier = [this] { return frontmost; };
        hot.bypassShortcut = [this](const std::optional<QString>& bundle) {
            return appConfig->triggerBypassShortcutResolution(bundle).effectiveShortcut;
        };
        carbon = std::make_unique<CarbonHotkeyManager>(hot);

        GlobalShortcutManager::Environment env;
        env.preferences = preferences.get();
        env.appConfig = appConfig.get();
        env.carbon = carbon.get();
        env.inputMonitor = &platform.inputMonitor();
        env.isAccessibilityTrusted = [this] { return trusted; };
        env.frontmostBundleIdentifier = [this] { return frontmost; };
        manager = std::make_unique<GlobalShortcutManager>(env);

        DiagnosticRecording::shared().stop();
        LogManager::shared().setLogger([this](const QString& line) {
            std::lock_guard guard(mutex);
            lines << line;
        });
        DiagnosticRecording::shared().start();
        clock.scheduler.advance(1s);
    }
    ~ShortcutsFixture()
    {
        manager.reset();
        DiagnosticRecording::shared().stop();
        LogManager::shared().setLogger({});
        clock.scheduler.advance(1s);
    }

    // Registers a counting handler for each identifier.
    void countHandlers(const QStringList& identifiers)
    {
        for (const QString& identifier : identifiers)
            manager->setHandler(identifier, [this, identifier] { runs << identifier; });
    }
    // Reloads and starts the backends as the application does at start.
    void start()
    {
        manager->reloadRegisteredShortcuts();
        manager->startCarbonBackend(!trusted);
        if (trusted) manager->startEventMonitorBackend();
    }
    void setExtensionShortcut(const QString& identifier, const ShortcutRecord& shortcut)
    {
        preferences->setExtensionShortcut(shortcut, identifier);
    }
    // Presses the hot key and lets the queued calls run.
    int pressHotKey(quint16 keyCode, quint64 flags, quint32 serverTime = 0)
    {
        const int n = platform.hotKeys().press(keyCode, flags, serverTime);
        clock.scheduler.runDue();
        return n;
    }
    void advance(Duration by) { clock.scheduler.advance(by); }
    FakeInputMonitor& input() { return platform.inputMonitor(); }
    QStringList logLines()
    {
        std::lock_guard guard(mutex);
        return lines;
    }
    bool logged(const QString& fragment)
    {
        for (const QString& line : logLines())
            if (line.contains(fragment)) return true;
        return false;
    }

    QTemporaryDir home;
    ScopedVirtualScheduler clock;
    FakePlatform platform;
    bool trusted = true;
    std::optional<QString> frontmost;
    std::unique_ptr<PreferencesManager> preferences;
    std::unique_ptr<AppConfigManager> appConfig;
    std::unique_ptr<CarbonHotkeyManager> carbon;
    std::unique_ptr<GlobalShortcutManager> manager;
    QStringList runs;
    std::mutex mutex;
    QStringList lines;
};
