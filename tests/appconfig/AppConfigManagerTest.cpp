#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "appconfig/AppConfigDerivation.h"
#include "diagnostics/DiagnosticRecording.h"
#include "diagnostics/LogManager.h"
#include "settings/PreferencesKeys.h"
#include "AppConfigTestSupport.h"

TEST(AppConfigStore, FirstStartWritesOnlyTheFinderRule)
{
    AppConfigFixture f;
    AppConfigManager& store = f.store();
    EXPECT_EQ(store.globalConfig.bundleID, AppConfig::globalBundleID);
    EXPECT_EQ(f.filesInFolder(), QStringList{"app_configs_local.json"});
    ASSERT_TRUE(store.localConfigs.contains("com.apple.finder"));
    EXPECT_EQ(store.localConfigs["com.apple.finder"].behavior.isClipboardTriggerDisabled, false);
    EXPECT_EQ(store.localConfigs["com.apple.finder"].displayName, "Files");
    EXPECT_EQ(f.changeCount, 1);

    // A second start adds nothing and writes nothing.
    const QByteArray before = f.readFile(f.localPath());
    f.changeCount = 0;
    f.restart();
    EXPECT_EQ(f.changeCount, 0);
    EXPECT_EQ(f.readFile(f.localPath()), before);
}

TEST(AppConfigStore, StartWritesLandLaterAndNeverReplaceALaterSave)
{
    for (const bool saveBeforeTheWrite : {false, true}) {
        SCOPED_TRACE(saveBeforeTheWrite ? "a save before the start write" : "start write alone");
        AppConfigFixture f;
        QList<std::function<void()>> jobs;
        f.writeStartFilesIn = [&](std::function<void()> job) { jobs.append(std::move(job)); };
        AppConfigManager& store = f.store();
        ASSERT_EQ(jobs.size(), 1);
        EXPECT_EQ(f.filesInFolder(), QStringList{});
        EXPECT_EQ(f.changeCount, 1);
        if (saveBeforeTheWrite) store.saveLocalConfig(appConfig("app"));
        jobs.takeFirst()();

        const auto onDisk = AppConfig::decodeDictionary(f.readFile(f.localPath()));
        ASSERT_TRUE(onDisk);
        QStringList ids = onDisk->keys();
        ids.sort();
        EXPECT_EQ(ids, saveBeforeTheWrite ? QStringList({"app", "com.apple.finder"}) : QStringList{"com.apple.finder"});
        EXPECT_EQ(onDisk->value("com.apple.finder").displayName, "Files");
        // The next start reads what the first one wrote and writes nothing.
        f.changeCount = 0;
        f.restart();
        EXPECT_TRUE(jobs.isEmpty());
        EXPECT_EQ(f.changeCount, 0);
    }
}

TEST(AppConfigStore, UndecodableFilesAreKeptAsideAndNeverLost)
{
    struct Case {
        const char* name;
        QByteArray content;
    } cases[] = {{"empty", ""},
                 {"truncated", R"({"a":{"bundleID":"a","behavior":{})"},
                 {"not json", "\x01\x02 nope"},
                 {"bad record", R"({"a":{"bundleID":"a"}})"}};
    for (const Case& c : cases) {
        AppConfigFixture f;
        f.writeFile(f.localPath(), c.content);
        f.writeFile(f.subscriptionPath(), c.content);
        f.writeFile(f.globalPath(), c.content);
        AppConfigManager& store = f.store();
        EXPECT_TRUE(store.subscriptionConfigs.isEmpty()) << c.name;
        EXPECT_EQ(store.globalConfig.bundleID, AppConfig::globalBundleID) << c.name;
        // The subscription file is only copied; the damaged local and global bytes survive in copies.
        EXPECT_EQ(f.readFile(f.subscriptionPath()), c.content) << c.name;
        EXPECT_EQ(f.readFile(f.globalPath()), c.content) << c.name;
        int copies = 0;
        for (const QString& name : f.filesInFolder())
            if (name.endsWith(".corrupt")) {
                ++copies;
                EXPECT_EQ(f.readFile(f.folder + "/" + name), c.content) << c.name;
            }
        EXPECT_EQ(copies, 3) << c.name;
        // The start-up rule still works and the local file is valid JSON again.
        EXPECT_TRUE(AppConfig::decodeDictionary(f.readFile(f.localPath()))) << c.name;
    }
}

namespace {

// A socket where the file should be: it exists, yet no one, not even root, can open it.
bool makeSocketAt(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    sockaddr_un address{};
    if (name.size() >= qsizetype(sizeof(address.sun_path))) return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, name.constData(), name.size());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const bool bound = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    if (fd >= 0) ::close(fd);
    return bound;
}

bool isSocket(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISSOCK(st.st_mode);
}

}  // namespace

TEST(AppConfigStore, FilesThatCannotBeOpenedAreNeverReplaced)
{
    for (const bool asDirectory : {true, false}) {
        SCOPED_TRACE(asDirectory ? "directory" : "socket");
        AppConfigFixture f;
        const AppRule legacy{"legacy.app", true, std::nullopt};
        f.preferences->setAppRules({legacy});
        QDir().mkpath(f.folder);
        for (const QString& path : {f.localPath(), f.globalPath()})
            ASSERT_TRUE(asDirectory ? QDir().mkdir(path) : makeSocketAt(path));

        AppConfigManager& store = f.store();
        store.saveLocalConfig(appConfig("app"));
        store.setGlobalClipboardHistoryEnabled(false);
        for (const QString& path : {f.localPath(), f.globalPath()})
            EXPECT_TRUE(asDirectory ? QFileInfo(path).isDir() : isSocket(path)) << path.toStdString();
        EXPECT_EQ(f.changeCount, 0);
        // What the migration moved lives only in memory, so its source stays for a later start.
        EXPECT_TRUE(store.localConfigs.contains("legacy.app"));
        EXPECT_EQ(f.preferences->appRules(), QList<AppRule>{legacy});
    }
}

TEST(AppConfigStore, FailuresInTheSameSecondKeepOneCopyEach)
{
    AppConfigFixture f;
    f.writeFile(f.localPath(), "first {");
    f.store();
    f.writeFile(f.localPath(), "second {");
    f.restart();  // the virtual clock has not moved: the same second
    QList<QByteArray> kept;
    for (const QString& name : f.filesInFolder())
        if (name.endsWith(".corrupt")) kept.append(f.readFile(f.folder + "/" + name));
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(kept, (QList<QByteArray>{"first {", "second {"}));
}

TEST(AppConfigStore, OptOutsAndFinderCycle)
{
    AppConfigFixture f;
    f.installed.insert("org.keepassxc.keepassxc", f.home.path() + "/missing.desktop");
    AppConfigManager& store = f.store();
    ASSERT_TRUE(store.localConfigs.contains("org.keepassxc.keepassxc"));
    EXPECT_EQ(store.localConfigs["org.keepassxc.keepassxc"].displayName, QStringLiteral("missing"));
    EXPECT_TRUE(isTrue(store.localConfigs["org.keepassxc.keepassxc"].behavior.isClipboardHistoryIgnored));

    store.removeLocalConfig("org.keepassxc.keepassxc");
    store.addOptOut("com.bitwarden.desktop");
    store.addOptOut("com.apple.finder");  // not in the catalogue: ignored
    EXPECT_EQ(f.suite->object(store.sensitiveAppAutoProtectOptOutKey).toStringList(),
              (QStringList{"com.bitwarden.desktop", "org.keepassxc.keepassxc"}));
    store.removeLocalConfig("com.apple.finder");
    EXPECT_TRUE(f.suite->boolForKey(store.finderDefaultRuleOptOutKey));

    AppConfigManager& again = f.restart();
    EXPECT_FALSE(again.localConfigs.contains("org.keepassxc.keepassxc"));
    EXPECT_FALSE(again.localConfigs.contains("com.apple.finder"));
    again.saveLocalConfig(appConfig("com.apple.finder"));
    EXPECT_FALSE(f.suite->hasStoredValue(again.finderDefaultRuleOptOutKey));
}

TEST(AppConfigStore, ToolbarEdits)
{
    AppConfigFixture f;
    AppConfigManager& store = f.store();
    store.globalConfig.toolbar.actionIDs = QStringList{"a", "b"};
    AppConfig app = appConfig("app");
    store.saveLocalConfig(app);  // inherits: unset list
    f.changeCount = 0;
    store.updateGlobalToolbarActions({" "}, {});
    EXPECT_EQ(f.changeCount, 0);
    store.updateGlobalToolbarActions({"a"}, {});
    EXPECT_EQ(f.changeCount, 0);
    store.updateToolbarActionsEverywhere({"a"}, {"a"});
    EXPECT_EQ(store.globalConfig.toolbar.actionIDs, (QStringList{"b", "a"}));
    EXPECT_FALSE(store.localConfigs["app"].toolbar.actionIDs);
    EXPECT_EQ(f.changeCount, 1);
}

TEST(AppConfigStore, SyncSnapshotsAndLegacyMigrations)
{
    AppConfigFixture f;
    f.suite->set(PreferencesKey::toolbarTriggerKey, QStringLiteral("command"));
    AppConfigManager& store = f.store();
    for (auto key :
         {store.globalConfig.behavior.doubleClickTriggerKey, store.globalConfig.behavior.swipeLeftTriggerKey})
        EXPECT_EQ(key, ToolbarTriggerKey::none);  // the built-in default already sets them: nothing moves
    EXPECT_EQ(f.suite->stringForKey(PreferencesKey::toolbarTriggerKey), QStringLiteral("command"));

    // Applying the current encodings changes nothing.
    f.changeCount = 0;
    store.applySyncedConfigData(store.encodedGlobalConfig(), store.encodedLocalConfigs());
    EXPECT_EQ(f.changeCount, 0);
    // A valid global payload with an undecodable local one saves only the global file.
    AppConfig global = store.globalConfig;
    global.displayName = QStringLiteral("Synced");
    store.applySyncedConfigData(encodeAppConfigJson(global.toJson()), QByteArray("{oops"));
    EXPECT_EQ(store.globalConfig.displayName, QStringLiteral("Synced"));
    EXPECT_EQ(f.changeCount, 1);
}

TEST(AppConfigStore, ClipboardRecordingSwitchAndInheritedTriggers)
{
    AppConfigFixture f;
    AppConfigManager& store = f.store();
    f.changeCount = 0;
    store.globalConfig.behavior.isClipboardHistoryIgnored.reset();
    store.setGlobalClipboardHistoryEnabled(true);
    EXPECT_EQ(f.changeCount, 0);
    store.setGlobalClipboardHistoryEnabled(false);
    EXPECT_EQ(store.globalConfig.behavior.isClipboardHistoryIgnored, true);
    EXPECT_EQ(f.changeCount, 1);
    EXPECT_TRUE(store.inheritedQuickTriggers("").isEmpty());
    EXPECT_TRUE(store.inheritedQuickTriggers(AppConfig::globalBundleID).isEmpty());
    EXPECT_EQ(store.inheritedQuickTriggers("app").size(), 2);
}

TEST(AppConfigResolution, OriginsTable)
{
    AppConfigFixture f;
    AppConfigManager& store = f.store();
    AppConfig onlyIgnored = appConfig("ignored");
    onlyIgnored.behavior.isClipboardHistoryIgnored = true;
    store.localConfigs.insert("ignored", onlyIgnored);
    AppConfig local = appConfig("both");
    local.behavior.isDoubleClickDisabled = false;
    AppConfig subscription = appConfig("both");
    subscription.behavior.isDoubleClickDisabled = true;
    store.localConfigs.insert("both", local);
    store.subscriptionConfigs.insert("both", subscription);
    store.subscriptionConfigs.insert("sub", subscription);
    store.localConfigs.insert("com.bitwarden.desktop",
                              makeAllDisabledAppConfig("com.bitwarden.desktop", "Bitwarden", true));

    using O = TriggerConfigurationOrigin;
    const struct {
        const char* id;
        O origin;
    } cases[] = {{"unknown", O::inheritedGlobal},
                 {"ignored", O::inheritedGlobal},
                 {"both", O::localAndSubscriptionOverride},
                 {"sub", O::subscriptionOverride},
                 {"com.snipaste", O::visualOverlayDefault},
                 {"com.quivyx.global.default", O::globalDefault},
                 {"com.bitwarden.desktop", O::localOverride}};
    for (const auto& c : cases) {
        const auto r = store.resolveTriggerConfiguration(QString::fromLatin1(c.id));
        ASSERT_TRUE(r) << c.id;
        EXPECT_EQ(r->origin, c.origin) << c.id;
    }
    EXPECT_FALSE(store.resolveTriggerConfiguration(QString()));
    EXPECT_FALSE(store.resolveTriggerConfiguration(std::nullopt));
    EXPECT_EQ(store.resolveTriggerConfiguration(QStringLiteral("ignored"))->config.behavior.isClipboardHistoryIgnored,
              true);
    EXPECT_EQ(store.resolveTriggerConfiguration(QStringLiteral("both"))->config.behavior.isDoubleClickDisabled, false);
    EXPECT_TRUE(
        store.resolveTriggerConfiguration(QStringLiteral("com.bitwarden.desktop"))->config.quickTriggers.isEmpty());
    EXPECT_EQ(store.resolveTriggerConfiguration(QStringLiteral("unknown"))->config.quickTriggers.size(), 2);
    const auto overlay = store.resolveTriggerConfiguration(QStringLiteral("com.snipaste"));
    EXPECT_EQ(overlay->config.displayName, QStringLiteral("Snipaste"));
    EXPECT_FALSE(overlay->config.isUserCreated);
    EXPECT_FALSE(store.hasActiveSelectionTriggers(QStringLiteral("com.snipaste")));
}

TEST(AppConfigResolution, ShortcutResolutions)
{
    AppConfigFixture f;
    AppConfigManager& store = f.store();
    ClipboardTriggerResolution global = store.clipboardTriggerResolution(std::nullopt);
    EXPECT_EQ(global.mode, ClipboardTriggerShortcutMode::none);
    EXPECT_FALSE(global.storedShortcut);
    EXPECT_FALSE(global.usesGlobalShortcut);
    EXPECT_TRUE(global.diagnosticDescription().contains("triggersImmediately=true"));

    const ShortcutRecord copyShortcut(8, ShortcutRecord::commandFlag | ShortcutRecord::shiftFlag);
    f.preferences->setClipboardTriggerShortcut(copyShortcut);
    global = store.clipboardTriggerResolution(std::nullopt);
    EXPECT_EQ(global.mode, ClipboardTriggerShortcutMode::custom);
    EXPECT_EQ(global.effectiveShortcut, copyShortcut);

    AppConfig inherits = appConfig("inherits");
    inherits.behavior.inheritsBasicTriggerConfig = true;
    inherits.behavior.clipboardTriggerShortcutMode = ClipboardTriggerShortcutMode::none;
    inherits.behavior.basicPanelTriggerShortcutMode = BasicPanelTriggerShortcutMode::custom;
    store.localConfigs.insert("inherits", inherits);
    const auto app = store.clipboardTriggerResolution(QStringLiteral("inherits"));
    EXPECT_EQ(app.mode, ClipboardTriggerShortcutMode::inheritGlobal);
    EXPECT_EQ(app.effectiveShortcut, copyShortcut);
    EXPECT_TRUE(app.usesGlobalShortcut);

    AppConfig custom = appConfig("custom");
    custom.behavior.basicPanelTriggerShortcutMode = BasicPanelTriggerShortcutMode::custom;
    store.localConfigs.insert("custom", custom);
    EXPECT_EQ(store.basicPanelTriggerResolution(QStringLiteral("custom"), true).effectiveShortcut,
              plainCommandCShortcut());
    const auto basic = store.basicPanelTriggerResolution(QStringLiteral("custom"), false);
    EXPECT_EQ(basic.mode, BasicPanelTriggerShortcutMode::defaultCommandC);
    EXPECT_TRUE(basic.diagnosticDescription().contains("customArm=false"));
    EXPECT_TRUE(
        store.basicPanelTriggerResolution(std::nullopt, true).diagnosticDescription().startsWith("bundle=global"));

    // A bypass shortcut that is not modifier-only is not inherited.
    store.globalConfig.behavior.triggerBypassHoldShortcut = ShortcutRecord(11, ShortcutRecord::commandFlag);
    EXPECT_EQ(store.triggerBypassShortcutResolution(std::nullopt).mode, TriggerBypassShortcutMode::none);
    EXPECT_FALSE(store.triggerBypassShortcutResolution(QStringLiteral("other")).effectiveShortcut);
}

TEST(AppConfigRegistrations, IdentityKeysAndBasicPanel)
{
    AppConfigFixture f;
    EXPECT_EQ(plainCommandCShortcut().identityKey(), QStringLiteral("k8.m1048576.cnone.s0.t1"));
    AppConfigManager& store = f.store();
    EXPECT_TRUE(store.basicPanelTriggerRegistrations(false).isEmpty());
    EXPECT_TRUE(store.basicPanelTriggerRegistrations(true).isEmpty());  // plain Command-C is never registered
    const ShortcutRecord leftCommand(55, ShortcutRecord::commandFlag, QList<quint16>{55});
    f.preferences->setBasicPanelTriggerShortcut(leftCommand);
    EXPECT_TRUE(store.basicPanelTriggerRegistrations(true).isEmpty());
    f.preferences->setBasicPanelTriggerShortcut(leftCommand.withTapCount(2));
    EXPECT_EQ(store.basicPanelTriggerRegistrations(true).size(), 1);
}

TEST(AppConfigSnapshot, WritesNothingOutsideARecordingAndNamesTheFrontmostApp)
{
    AppConfigFixture f;
    AppConfigManager& store = f.store();
    QStringList lines;
    LogManager::shared().setLogger([&](const QString& line) { lines.append(line); });
    store.logConfigurationSnapshot(QStringLiteral("com.snipaste"));
    EXPECT_TRUE(lines.isEmpty());
    DiagnosticRecording::shared().start();
    store.logConfigurationSnapshot(std::nullopt);
    DiagnosticRecording::shared().stop();
    LogManager::shared().setLogger({});
    ASSERT_EQ(lines.size(), 7);
    EXPECT_TRUE(
        lines[0].contains("CONFIG-SNAPSHOT scope=global bundle=com.quivyx.global.default origin=globalDefault"));
    EXPECT_TRUE(lines[6].contains("CONFIG-SNAPSHOT scope=frontmost bundle=nil reason=no-frontmost-bundle"));
}
