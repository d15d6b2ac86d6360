#include "app/LegacySharedDataMigrator.h"
#include "foundation/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
namespace Migrator = LegacySharedDataMigrator;

void migrationWrite(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

QByteArray migrationRead(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QVariant migrationJson(const QString& path)
{
    return QJsonDocument::fromJson(migrationRead(path)).toVariant();
}

}  // namespace

class LegacyMigration : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const QString& key : suite.keys()) suite.remove(key);
        own = {QStringLiteral("cn.corvane.quivyx"), root.path() + "/own", {}};
        sandboxed = {QStringLiteral("cn.corvane.quivyx"), root.path() + "/sandboxed", {}};
    }
    void migrate() { Migrator::migrate({own, sandboxed}, destination, suite, marker); }

    QTemporaryDir root;
    QString destination = root.path() + "/shared";
    UserDefaults& suite = UserDefaults::suite(QStringLiteral("legacy-migration-test"));
    QString marker = Migrator::markerKey(QStringLiteral("cn.corvane.quivyx"));
    Migrator::Source own, sandboxed;
};

TEST_F(LegacyMigration, AddsWhatIsMissingAndNeverOverwrites)
{
    EXPECT_EQ(marker, QStringLiteral("QuivyxLegacySharedDataMigration.v2.cn.corvane.quivyx"));
    // Plug-in packages: either letter case, files or folders; other entries and taken names stay.
    migrationWrite(own.applicationSupportDirectory + "/Plugins/a.quivyxx", "a");
    migrationWrite(own.applicationSupportDirectory + "/Plugins/B.QUIVYXX/manifest.json", "b");
    migrationWrite(own.applicationSupportDirectory + "/Plugins/notes.txt", "n");
    migrationWrite(own.applicationSupportDirectory + "/Plugins/c.quivyxx", "legacy c");
    migrationWrite(destination + "/Plugins/c.quivyxx", "shared c");
    // Configurations: merged, copied or left alone.
    migrationWrite(own.applicationSupportDirectory + "/app_configs_local.json", R"({"x":{"v":1},"y":2})");
    migrationWrite(destination + "/app_configs_local.json", R"({"y":3,"a":1})");
    migrationWrite(own.applicationSupportDirectory + "/app_configs_subscription.json", R"({"s":1})");
    migrationWrite(own.applicationSupportDirectory + "/app_configs_global.json", R"({"legacy":true})");
    migrationWrite(destination + "/app_configs_global.json", R"({"shared":true})");
    migrationWrite(own.applicationSupportDirectory + "/plugin_order.json", R"(["b","c","a","d"])");
    migrationWrite(destination + "/plugin_order.json", R"(["a","b"])");
    migrationWrite(sandboxed.applicationSupportDirectory + "/plugin_order.json", R"(["e","a"])");
    // Settings: stored keys stay, the first source wins, clipboard history never moves.
    suite.set("kept", "shared");
    own.preferences = {{"kept", "legacy"},
                       {"both", "own"},
                       {"clipboardHistoryStorageLimit", 5},
                       {"isClipboardHISTORYEnabled", true},
                       {"sandboxAuthorizedLocations", QVariantList{}}};
    sandboxed.preferences = {{"both", "sandboxed"}, {"onlySandboxed", 7}};

    migrate();

    const QDir plugins(destination + "/Plugins");
    EXPECT_EQ(plugins.entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name),
              (QStringList{"B.QUIVYXX", "a.quivyxx", "c.quivyxx"}));
    EXPECT_EQ(migrationRead(destination + "/Plugins/B.QUIVYXX/manifest.json"), QByteArray("b"));
    EXPECT_EQ(migrationRead(destination + "/Plugins/c.quivyxx"), QByteArray("shared c"));
    EXPECT_EQ(migrationJson(destination + "/app_configs_local.json"),
              QVariant(QVariantMap{{"a", 1}, {"x", QVariantMap{{"v", 1}}}, {"y", 3}}));
    EXPECT_TRUE(migrationRead(destination + "/app_configs_local.json").contains("\n  \"a\": 1,\n"));
    EXPECT_EQ(migrationRead(destination + "/app_configs_subscription.json"), QByteArray(R"({"s":1})"));
    EXPECT_EQ(migrationRead(destination + "/app_configs_global.json"), QByteArray(R"({"shared":true})"));
    EXPECT_EQ(migrationJson(destination + "/plugin_order.json"), QVariant(QVariantList{"a", "b", "c", "d", "e"}));
    EXPECT_EQ(suite.stringForKey("kept"), QStringLiteral("shared"));
    EXPECT_EQ(suite.stringForKey("both"), QStringLiteral("own"));
    EXPECT_EQ(suite.integerForKey("onlySandboxed"), 7);
    for (const char* excluded :
         {"clipboardHistoryStorageLimit", "isClipboardHISTORYEnabled", "sandboxAuthorizedLocations"})
        EXPECT_FALSE(suite.hasStoredValue(excluded)) << excluded;
    EXPECT_TRUE(suite.boolForKey(marker));

    // Done once: later legacy changes are not read again.
    migrationWrite(own.applicationSupportDirectory + "/Plugins/late.quivyxx", "late");
    own.preferences.insert("late", 1);
    migrate();
    EXPECT_FALSE(QFile::exists(destination + "/Plugins/late.quivyxx"));
    EXPECT_FALSE(suite.hasStoredValue("late"));
}

TEST_F(LegacyMigration, FileWithNothingNewIsNotRewritten)
{
    migrationWrite(own.applicationSupportDirectory + "/app_configs_local.json", R"({"y":2})");
    migrationWrite(destination + "/app_configs_local.json", R"({"y":3})");
    migrationWrite(own.applicationSupportDirectory + "/plugin_order.json", R"(["a"])");
    migrationWrite(destination + "/plugin_order.json", R"(["a","b"])");
    migrate();
    EXPECT_EQ(migrationRead(destination + "/app_configs_local.json"), QByteArray(R"({"y":3})"));
    EXPECT_EQ(migrationRead(destination + "/plugin_order.json"), QByteArray(R"(["a","b"])"));
}

// A file that cannot be parsed ends the run without a marker; the next launch finishes the work.
TEST_F(LegacyMigration, FailedRunIsRetriedFromTheStart)
{
    migrationWrite(own.applicationSupportDirectory + "/app_configs_local.json", "{not json");
    migrationWrite(destination + "/app_configs_local.json", R"({"a":1})");
    own.preferences = {{"fromOwn", 1}};
    sandboxed.preferences = {{"fromSandboxed", 2}};
    EXPECT_THROW(migrate(), Migrator::Failure);
    EXPECT_FALSE(suite.hasStoredValue(marker));
    EXPECT_FALSE(suite.hasStoredValue("fromOwn"));
    EXPECT_FALSE(suite.hasStoredValue("fromSandboxed"));

    migrationWrite(own.applicationSupportDirectory + "/app_configs_local.json", R"({"b":2})");
    migrate();
    EXPECT_TRUE(suite.boolForKey(marker));
    EXPECT_EQ(suite.integerForKey("fromSandboxed"), 2);
    EXPECT_EQ(migrationJson(destination + "/app_configs_local.json"), QVariant(QVariantMap{{"a", 1}, {"b", 2}}));
}

TEST_F(LegacyMigration, SourceThatIsTheDestinationIsSkipped)
{
    own.applicationSupportDirectory = destination + "/./";
    own.preferences = {{"fromOwn", 1}};
    migrationWrite(destination + "/plugin_order.json", R"(["a"])");
    migrate();
    EXPECT_FALSE(suite.hasStoredValue("fromOwn"));
    EXPECT_EQ(migrationRead(destination + "/plugin_order.json"), QByteArray(R"(["a"])"));
    EXPECT_TRUE(suite.boolForKey(marker));
}

TEST_F(LegacyMigration, PinnedListReplacesOnlyAnUntouchedDefault)
{
    const QStringList defaults = Migrator::defaultPinnedPreferenceMenuItems();
    const QStringList legacy{"com.Quivyx.actions.translate", "", "com.Quivyx.actions.translate",
                             "com.Quivyx.actions.copy"};
    const QStringList repaired{"com.Quivyx.actions.translate", "com.Quivyx.actions.copy"};
    const struct {
        QVariant version;
        QStringList shared;
        QStringList expected;
    } cases[] = {
        {qint64(3), defaults, repaired},
        {qint64(2), defaults, defaults},
        {QVariant(), defaults, defaults},
        {qint64(3), QStringList{"mine"}, QStringList{"mine"}},
    };
    for (const auto& c : cases) {
        for (const QString& key : suite.keys()) suite.remove(key);
        suite.set("defaultPinnedPreferenceMenuItemsVersion", c.version);
        suite.set("pinnedPlugins", c.shared);
        own.preferences = {{"pinnedPlugins", legacy}};
        migrate();
        EXPECT_EQ(suite.stringArrayForKey("pinnedPlugins"), c.expected) << c.version.toString().toStdString();
    }
    // The first list that is not the default is the candidate.
    own.preferences = {{"pinnedPlugins", defaults}};
    sandboxed.preferences = {{"pinnedPlugins", QStringList{"x", "x"}}};
    EXPECT_EQ(Migrator::legacyPinnedListCandidate({own, sandboxed}), QStringList{"x"});
    sandboxed.preferences.clear();
    EXPECT_EQ(Migrator::legacyPinnedListCandidate({own, sandboxed}), defaults);
    own.preferences = {{"pinnedPlugins", QVariantList{"a", 1}}};
    EXPECT_EQ(Migrator::legacyPinnedListCandidate({own, sandboxed}), std::nullopt);
}

// The sandboxed edition's settings come from its property list; anything unreadable is no settings.
TEST_F(LegacyMigration, SandboxedSourceReadsItsPropertyList)
{
    const QString container = root.path() + "/.var/app/cn.corvane.quivyx";
    migrationWrite(container + "/config/cn.corvane.quivyx.plist", R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>toolbarDelay</key><real>0.25</real><key>names</key><array><string>a</string></array></dict></plist>)");
    QList<Migrator::Source> sources = Migrator::legacySources(QStringLiteral("cn.corvane.quivyx"), root.path());
    ASSERT_FALSE(sources.isEmpty());
    const Migrator::Source& last = sources.last();
    EXPECT_EQ(last.applicationSupportDirectory, container + "/data/Quivyx");
    EXPECT_EQ(last.preferences, (QVariantMap{{"toolbarDelay", 0.25}, {"names", QVariantList{"a"}}}));

    migrationWrite(container + "/config/cn.corvane.quivyx.plist", "<plist><array/></plist>");
    EXPECT_TRUE(Migrator::legacySources(QStringLiteral("cn.corvane.quivyx"), root.path()).last().preferences.isEmpty());
}
