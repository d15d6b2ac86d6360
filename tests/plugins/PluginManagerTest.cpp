// The plug-in registry: which packages load, unpacked copies and their reuse, crafted packages,
// the user's order, script hosts and removal.
#include "PluginsTestSupport.h"

#include "format/ZipTestSupport.h"
#include "plugins/PluginPackageUnpacker.h"

#include <QFileInfo>

using namespace std::chrono_literals;

TEST_F(PluginsTest, LoadsPackagesByFileNameAndLeavesBadOnesAlone)
{
    write("b.quivyxx", simplePackage("dup"));
    write("a.quivyxx", simplePackage("dup"));
    write("B.quivyxx", packageBytes({{"Tool/manifest.json", manifestJson("nested")}, {"Tool/main.js", "x"}}));
    write("Tool.QUIVYXX", simplePackage("upper"));
    write(".hidden.quivyxx", simplePackage("hidden"));
    write("notes.zip", simplePackage("zip"));
    write("damaged.quivyxx", "PK\x03\x04 not really");
    write("nomanifest.quivyxx", packageBytes({{"main.js", "x"}}));
    write("badjson.quivyxx", packageBytes({{"manifest.json", manifestJson("v", "{}")}}));
    QDir().mkpath(path("folder.quivyxx"));
    const char* const unsafe[] = {"a/b", "a:b", "..", ".", ""};
    for (const char* id : unsafe)
        write(QStringLiteral("z%1.quivyxx").arg(qHash(QString::fromLatin1(id))), simplePackage(id));

    const PluginList list = load();
    EXPECT_EQ(identifiers(list), (QStringList{"nested", "dup"}));
    EXPECT_EQ(list[1]->packageURL.toLocalFile(), path("a.quivyxx"));
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(orderFile(), (QStringList{"nested", "dup"}));
    EXPECT_EQ(checksums().keys(), (QStringList{"B.quivyxx", "a.quivyxx"}));
    // Damaged packages stay where they are.
    EXPECT_TRUE(QFileInfo::exists(path("damaged.quivyxx")));
    EXPECT_TRUE(QFileInfo::exists(path("b.quivyxx")));
    // The unpacked copy keeps the package's layout; the nested manifest is read from its folder.
    EXPECT_TRUE(QFileInfo::exists(list[0]->unpackedURL.toLocalFile() + "Tool/main.js"));
    EXPECT_EQ(list[0]->readScript("Tool/main.js"), QStringLiteral("x"));
    EXPECT_EQ(manager->plugin("dup"), list[1]);
    EXPECT_EQ(manager->plugin("Dup"), nullptr);
    // Nothing escaped the unpacked folders through an identifier.
    EXPECT_EQ(
        QDir(*PluginManager::unpackedRootFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
        (QStringList{"dup", "nested"}));
}

TEST_F(PluginsTest, EmptyFolderPublishesAnEmptyListAndLeavesTheOrderFileAlone)
{
    write(".DS_Store", "x");
    EXPECT_TRUE(load().isEmpty());
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(orderFile(), QStringList{"<none>"});
}

TEST_F(PluginsTest, UnpackedCopyIsReusedOnlyForTheSamePackageBytes)
{
    write("p.quivyxx", simplePackage("p", "one"));
    const QString unpacked = load()[0]->unpackedURL.toLocalFile();
    const QString marker = unpacked + PluginPackageUnpacker::checksumMarkerName;
    const QString sentinel = unpacked + "sentinel";
    const auto plant = [&sentinel] {
        QFile file(sentinel);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    };
    EXPECT_EQ(checksums().value("p.quivyxx").toString(), *PluginPackageUnpacker::fileChecksum(path("p.quivyxx")));

    plant();
    load();
    EXPECT_TRUE(QFileInfo::exists(sentinel)) << "unchanged package unpacked again";

    // A marker that does not match (a half-written copy, another package) means unpacking again.
    QFile(marker).remove();
    QFile::copy(path("p.quivyxx"), marker);
    load();
    EXPECT_FALSE(QFileInfo::exists(sentinel));

    plant();
    write("p.quivyxx", simplePackage("p", "two"));
    const PluginList list = load();
    EXPECT_FALSE(QFileInfo::exists(sentinel));
    QFile script(unpacked + "main.js");
    ASSERT_TRUE(script.open(QIODevice::ReadOnly));
    EXPECT_EQ(script.readAll(), "two");

    QDir(unpacked).removeRecursively();
    load();
    EXPECT_TRUE(QFileInfo::exists(unpacked + "main.js"));
    // Only the folder itself remains beside it: no staging copies left over.
    EXPECT_EQ(
        QDir(*PluginManager::unpackedRootFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
        QStringList{"p"});
    EXPECT_EQ(QFileInfo(*PluginManager::unpackedRootFolder()).permissions() & 0x0077, 0);
}

TEST_F(PluginsTest, CraftedEntriesAreNeverWrittenOutsideTheirFolder)
{
    QTemporaryDir outside;
    const QByteArray absolute = (outside.path() + "/abs").toUtf8();
    RawArchive archive;
    archive.entries = {{"manifest.json", manifestJson("crafted")},
                       {"main.js", "ok"},
                       {"../escaped.js", "x"},
                       {"sub/../../escaped2.js", "x"},
                       {absolute, "x"},
                       {"dir/", ""},
                       {PluginPackageUnpacker::checksumMarkerName.toUtf8(), "forged"}};
    write("c.quivyxx", archive.bytes());
    const PluginList list = load();
    ASSERT_EQ(identifiers(list), QStringList{"crafted"});
    const QString root = *PluginManager::unpackedRootFolder();
    EXPECT_EQ(QDir(root).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{"crafted"});
    EXPECT_EQ(QDir(root + "/crafted").entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              (QStringList{PluginPackageUnpacker::checksumMarkerName, "dir", "main.js", "manifest.json"}));
    EXPECT_FALSE(QFileInfo::exists(QString::fromUtf8(absolute)));
    EXPECT_TRUE(
        PluginPackageUnpacker::isCurrent(root + "/crafted", *PluginPackageUnpacker::fileChecksum(path("c.quivyxx"))));
}

TEST_F(PluginsTest, PackagesBeyondTheLimitsAreLeftOut)
{
    // A 1 GiB entry of zeros, deflated to about a megabyte.
    RawArchive bomb = bombArchive();
    bomb.entries.prepend({"manifest.json", manifestJson("bomb")});
    write("bomb.quivyxx", bomb.bytes());
    // One file more than a package may hold, and exactly as many.
    RawArchive many;
    many.entries = {{"manifest.json", manifestJson("many")}};
    for (int i = 1; i < 512; ++i) many.entries.append(RawEntry{QStringLiteral("f%1.txt").arg(i).toUtf8(), "x"});
    write("enough.quivyxx", many.bytes());
    many.entries[0].content = manifestJson("toomany");
    many.entries.append(RawEntry{"f512.txt", "x"});
    write("many.quivyxx", many.bytes());
    EXPECT_EQ(identifiers(load()), QStringList{"many"});
    EXPECT_EQ(checksums().keys(), QStringList{"enough.quivyxx"});
    EXPECT_FALSE(checksums().contains("bomb.quivyxx"));
    EXPECT_EQ(
        QDir(*PluginManager::unpackedRootFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
        QStringList{"many"});
}

TEST_F(PluginsTest, KeepsTheUsersOrder)
{
    for (const char* id : {"a", "b", "c"}) write(QStringLiteral("%1.quivyxx").arg(id), simplePackage(id));
    PreferencesManager::savePluginOrder({"gone", "c", "a", "c"}, false);
    EXPECT_EQ(identifiers(load()), (QStringList{"c", "a", "b"}));
    EXPECT_EQ(orderFile(), (QStringList{"c", "a", "c", "b"}));

    PreferencesManager::savePluginOrder({"b"}, false);
    const int before = changes;
    NotificationCenter::defaultCenter().post(PluginManager::pluginSortOrderDidChange);
    EXPECT_EQ(identifiers(manager->plugins()), (QStringList{"b", "c", "a"}));
    QFile::remove(sharedPluginOrderFileURL().toLocalFile());
    manager->applySortOrderAndNotify();
    EXPECT_EQ(identifiers(manager->plugins()), (QStringList{"b", "c", "a"}));
    EXPECT_EQ(changes, before + 2);
}

TEST_F(PluginsTest, HostsAreMadeOnDemandAndReleasedWhenIdle)
{
    write("js.quivyxx", simplePackage("js"));
    write("sh.quivyxx",
          packageBytes({{"manifest.json", manifestJson("sh", R"([{"title":"Run","shellScriptFile":"r.sh"}])")}}));
    load();
    EXPECT_EQ(manager->host("sh"), nullptr);
    EXPECT_EQ(manager->host("unknown"), nullptr);
    const auto host = manager->host("js");
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(manager->host("js"), host);
    auto* fake = static_cast<FakeHost*>(host.get());
    EXPECT_EQ(fake->prepared, 1);

    // Busy hosts survive any number of idle tests; the next test after the work ends releases.
    bool fetching = true;
    PluginAPIActivity::setQueries({[&fetching](const QString& id) { return fetching && id == "js"; }, {}, {}});
    fake->running = true;
    manager->scheduleIdleHostRelease("js", 30);
    manager->scheduleIdleHostRelease("js", 0.5);
    clock.scheduler.advance(31s);
    fake->running = false;
    manager->releasePluginHostIfIdle("js");
    EXPECT_EQ(manager->existingHost("js"), host);
    fetching = false;
    manager->scheduleIdleHostRelease("js", 0.5);
    clock.scheduler.advance(400ms);
    EXPECT_EQ(manager->existingHost("js"), host);
    clock.scheduler.advance(200ms);
    EXPECT_EQ(manager->existingHost("js"), nullptr);
    EXPECT_EQ(fake->shutdowns, 1);

    // A reload shuts every host down, also those of plug-ins that stay.
    const auto again = manager->host("js");
    ASSERT_NE(again, host);
    load();
    EXPECT_EQ(static_cast<FakeHost*>(again.get())->shutdowns, 1);
    EXPECT_EQ(manager->existingHost("js"), nullptr);

    // Without a registered runtime no plug-in gets a host.
    PluginHostFactory::setFactory({});
    EXPECT_EQ(manager->host("js"), nullptr);
}

TEST_F(PluginsTest, RemovingForgetsThePackage)
{
    write("r.quivyxx", simplePackage("r"));
    write("s.quivyxx", simplePackage("s"));
    const PluginList list = load();
    const QString unpacked = list[0]->unpackedURL.toLocalFile();
    manager->removePlugin(*list[0]);
    EXPECT_EQ(identifiers(load()), QStringList{"s"});
    EXPECT_FALSE(QFileInfo::exists(path("r.quivyxx")));
    EXPECT_FALSE(QFileInfo::exists(unpacked));
    EXPECT_EQ(checksums().keys(), QStringList{"s.quivyxx"});
    EXPECT_EQ(orderFile(), QStringList{"s"});

    // A package already gone: only a reload.
    const PluginPtr s = manager->plugin("s");
    QFile::remove(path("s.quivyxx"));
    manager->removePlugin(*s);
    EXPECT_TRUE(load().isEmpty());
    EXPECT_TRUE(QFileInfo::exists(s->unpackedURL.toLocalFile()));
    EXPECT_EQ(checksums().keys(), QStringList{"s.quivyxx"});
}

TEST_F(PluginsTest, SecretsAreLabelledFromTheInstalledManifest)
{
    write("k.quivyxx",
          packageBytes(
              {{"manifest.json",
                manifestJson("k", "[]", R"("configuration":[{"key":"token","label":"API Token","type":"secure"}])")}}));
    std::optional<PluginList> loaded;
    PluginManager::shared().loadPlugins([&loaded](const PluginList& list) { loaded = list; });
    while (!loaded) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const PluginSecretLabels labels = PreferencesManager::shared().resolvePluginSecretLabels("token", "k");
    EXPECT_EQ(labels.pluginName, QStringLiteral("Name of k"));
    EXPECT_EQ(labels.itemLabel, QStringLiteral("API Token"));
    EXPECT_FALSE(PreferencesManager::shared().resolvePluginSecretLabels("token", "other").pluginName);
}
