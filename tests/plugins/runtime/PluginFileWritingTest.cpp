#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <signal.h>
#include <sys/resource.h>

#include "feedback/FileMoveJournal.h"
#include "files/SandboxFileAccessManager.h"
#include "foundation/UserDefaults.h"
#include "plugins/runtime/PluginAPI.h"
#include "plugins/runtime/PluginRuntimeTestSupport.h"

namespace {

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A temporary home with its XDG trash: a desktop of which a.txt is selected (the desktop is the
// scope), a link from the desktop out to a folder beyond the scope, a dangling link pointing
// there, and an authorized folder elsewhere.
class PluginFileWritingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        runtimeTestApp();
        UserDefaults::standard().remove(SandboxFileAccessManager::storageKey);
        root = QDir(dir.path()).canonicalPath();
        desktop = root + "/home/Desktop";
        savedHome = qgetenv("HOME");
        savedData = qgetenv("XDG_DATA_HOME");
        qputenv("HOME", QFile::encodeName(root + "/home"));
        qputenv("XDG_DATA_HOME", QFile::encodeName(root + "/home/.local/share"));
        QDir().mkpath(desktop + "/sub");
        QDir().mkpath(root + "/home/.local/share");
        QDir().mkpath(root + "/outside");
        QDir().mkpath(root + "/granted");
        QDir().mkpath(root + "/elsewhere");
        writeBytes(desktop + "/a.txt", "alpha");
        writeBytes(desktop + "/b.txt", "beta");
        QFile::link(root + "/outside", desktop + "/link");
        QFile::link(root + "/outside/planted.txt", desktop + "/dangling");
        SandboxFileAccessManager::shared().authorizeLocation(QUrl::fromLocalFile(root + "/granted"));
        environment.installedPermissions.insert("com.example.write", {PluginPermission::localFileWrite});
    }
    void TearDown() override
    {
        qputenv("HOME", savedHome);
        qputenv("XDG_DATA_HOME", savedData);
        UserDefaults::standard().remove(SandboxFileAccessManager::storageKey);
    }

    std::shared_ptr<PluginAPI> api(QList<PluginPermission> permissions = {PluginPermission::localFileWrite},
                                   const QString& identifier = QStringLiteral("com.example.write"))
    {
        auto plugin = std::make_shared<PluginRuntimePlugin>();
        plugin->identifier = identifier;
        plugin->permissions = std::move(permissions);
        ActionContext context;
        context.selectedFileURLs.append(QUrl::fromLocalFile(desktop + "/a.txt"));
        return std::make_shared<PluginAPI>(PluginAPI::Setup{plugin, context, {}, {}});
    }

    QTemporaryDir dir;
    QString root, desktop;
    QByteArray savedHome, savedData;
    RecordingRuntimeEnvironment environment;
};

TEST_F(PluginFileWritingTest, NewFilesAndFoldersNeverReplaceAnything)
{
    auto writer = api();
    const QString deep = desktop + "/one/two/three/new.bin";
    EXPECT_EQ(writer->createLocalFile("~/Desktop/one/two/three/new.bin", "AAEC"), deep);
    EXPECT_EQ(readAll(deep), QByteArray::fromHex("000102"));
    EXPECT_EQ(writer->createLocalFile(desktop + "/empty.bin", ""), desktop + "/empty.bin");
    EXPECT_EQ(readAll(desktop + "/empty.bin"), QByteArray());
    EXPECT_EQ(writer->writeLocalTextFile(desktop + "/text.txt", QStringLiteral("Grüße €")), desktop + "/text.txt");
    EXPECT_EQ(readAll(desktop + "/text.txt"), QStringLiteral("Grüße €").toUtf8());
    EXPECT_EQ(writer->createLocalDirectory(" ~/Desktop/made/inner "), desktop + "/made/inner");
    EXPECT_TRUE(QFileInfo(desktop + "/made/inner").isDir());
    EXPECT_EQ(writer->createLocalFile(root + "/granted/x/y.txt", "eA=="), root + "/granted/x/y.txt");

    struct Refused {
        const char* what;
        std::function<std::optional<QString>()> call;
    };
    const QList<Refused> refused = {
        {"existing folder", [&] { return writer->createLocalDirectory(desktop + "/sub"); }},
        {"folder over a file", [&] { return writer->createLocalDirectory(desktop + "/a.txt"); }},
        {"existing file", [&] { return writer->createLocalFile(desktop + "/a.txt", "AAEC"); }},
        {"file over a folder", [&] { return writer->writeLocalTextFile(desktop + "/sub", "x"); }},
        {"line break in Base64", [&] { return writer->createLocalFile(desktop + "/n.bin", "AA\nEC"); }},
        {"blank in Base64", [&] { return writer->createLocalFile(desktop + "/n.bin", "AA EC"); }},
        {"unpadded Base64", [&] { return writer->createLocalFile(desktop + "/n.bin", "AAE"); }},
        {"outside every scope", [&] { return writer->createLocalFile(root + "/elsewhere/deep/n.bin", "AAEC"); }},
        {"empty path", [&] { return writer->createLocalFile(" ", "AAEC"); }},
        {"read permission only",
         [&] { return api({PluginPermission::localFileRead})->writeLocalTextFile(desktop + "/r.txt", "x"); }},
    };
    for (const Refused& r : refused) EXPECT_EQ(r.call(), std::nullopt) << r.what;
    EXPECT_EQ(readAll(desktop + "/a.txt"), "alpha");
    EXPECT_FALSE(QFile::exists(desktop + "/n.bin"));
    EXPECT_FALSE(QFile::exists(desktop + "/r.txt"));
    EXPECT_FALSE(QFile::exists(root + "/elsewhere/deep"));
    // No temporary file is left behind.
    EXPECT_EQ(QDir(desktop).entryList(QDir::Hidden | QDir::Files).filter(".tmp"), QStringList());
}

TEST_F(PluginFileWritingTest, LinksNeverCarryAWriteOutOfTheScope)
{
    auto writer = api();
    EXPECT_EQ(writer->createLocalFile("~/Desktop/link/new.txt", "eA=="), std::nullopt);
    EXPECT_EQ(writer->createLocalDirectory("~/Desktop/link/made"), std::nullopt);
    EXPECT_EQ(writer->writeLocalTextFile("~/Desktop/link/deeper/new.txt", "x"), std::nullopt);
    // A dangling link is an existing item: nothing is written through it.
    EXPECT_EQ(writer->writeLocalTextFile("~/Desktop/dangling", "planted"), std::nullopt);
    EXPECT_EQ(writer->copyLocalFile("~/Desktop/a.txt", "~/Desktop/link/copy.txt"), std::nullopt);
    EXPECT_EQ(writer->moveLocalFile("~/Desktop/a.txt", "~/Desktop/dangling"), std::nullopt);
    EXPECT_EQ(QDir(root + "/outside").entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
    EXPECT_EQ(readAll(desktop + "/a.txt"), "alpha");
    // Overwriting the link's path works on the real file only when that file is in scope.
    EXPECT_EQ(writer->overwriteLocalFile("~/Desktop/dangling", "eA=="), std::nullopt);
}

TEST_F(PluginFileWritingTest, OverwriteReplacesWholeOrLeavesTheOldFile)
{
    auto writer = api();
    QFile::setPermissions(desktop + "/b.txt", QFile::ReadOwner | QFile::WriteOwner);
    EXPECT_EQ(writer->overwriteLocalFile("~/Desktop/b.txt", "bmV3"), desktop + "/b.txt");
    EXPECT_EQ(readAll(desktop + "/b.txt"), "new");
    EXPECT_EQ(QFile::permissions(desktop + "/b.txt"),
              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    EXPECT_EQ(writer->overwriteLocalFile("~/Desktop/missing.txt", "bmV3"), std::nullopt);
    EXPECT_EQ(writer->overwriteLocalFile("~/Desktop/sub", "bmV3"), std::nullopt);
    EXPECT_EQ(writer->overwriteLocalFile(root + "/elsewhere/x", "bmV3"), std::nullopt);
    EXPECT_FALSE(QFile::exists(desktop + "/missing.txt"));

    // The file system refuses part of the write (a file size limit): the old content stays.
    const QByteArray big(64 * 1024, 'z');
    struct rlimit saved {};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    const auto previous = ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const std::optional<QString> result =
        writer->overwriteLocalFile("~/Desktop/b.txt", QString::fromLatin1(big.toBase64()));
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::signal(SIGXFSZ, previous);
    EXPECT_EQ(result, std::nullopt);
    EXPECT_EQ(readAll(desktop + "/b.txt"), "new");
    EXPECT_EQ(QDir(desktop).entryList(QDir::Hidden | QDir::Files).filter(".tmp"), QStringList());
}

TEST_F(PluginFileWritingTest, RenameCopyMoveAndTrash)
{
    auto writer = api();
    struct Case {
        const char* what;
        std::function<std::optional<QString>()> call;
        std::optional<QString> expected;
    };
    writeBytes(desktop + "/sub/c.txt", "gamma");
    const QList<Case> cases = {
        {"blank new name", [&] { return writer->renameLocalFile("~/Desktop/b.txt", " \n "); }, std::nullopt},
        {"same name", [&] { return writer->renameLocalFile("~/Desktop/b.txt", "b.txt"); }, std::nullopt},
        {"padded name", [&] { return writer->renameLocalFile("~/Desktop/b.txt", "  bee.txt "); }, desktop + "/bee.txt"},
        {"climbing out of scope", [&] { return writer->renameLocalFile("~/Desktop/bee.txt", "../../elsewhere/b.txt"); },
         std::nullopt},
        {"climbing into a granted folder",
         [&] { return writer->renameLocalFile("~/Desktop/bee.txt", "../../granted/bee.txt"); },
         root + "/granted/bee.txt"},
        {"copy into a new folder of a grant",
         [&] { return writer->copyLocalFile("~/Desktop/a.txt", root + "/granted/new/a.txt"); },
         root + "/granted/new/a.txt"},
        {"copy a folder with its contents", [&] { return writer->copyLocalFile("~/Desktop/sub", "~/Desktop/sub2"); },
         desktop + "/sub2"},
        {"copy out of scope", [&] { return writer->copyLocalFile("~/Desktop/a.txt", root + "/elsewhere/a.txt"); },
         std::nullopt},
        {"copy into itself", [&] { return writer->copyLocalFile("~/Desktop/sub", "~/Desktop/sub/inner"); },
         std::nullopt},
        {"move onto an existing file", [&] { return writer->moveLocalFile("~/Desktop/a.txt", "~/Desktop/sub/c.txt"); },
         std::nullopt},
        {"missing source", [&] { return writer->moveLocalFile("~/Desktop/gone.txt", "~/Desktop/x.txt"); },
         std::nullopt},
        {"read permission only",
         [&] { return api({PluginPermission::localFileRead})->copyLocalFile("~/Desktop/a.txt", "~/Desktop/r.txt"); },
         std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(c.call(), c.expected) << c.what;
    EXPECT_EQ(readAll(desktop + "/a.txt"), "alpha");
    EXPECT_EQ(readAll(desktop + "/sub/c.txt"), "gamma");
    EXPECT_EQ(readAll(desktop + "/sub2/c.txt"), "gamma");
    EXPECT_EQ(readAll(root + "/granted/new/a.txt"), "alpha");
    EXPECT_FALSE(QFile::exists(root + "/elsewhere/b.txt"));

    // A downloaded file, in scope only by itself, is copied beside itself.
    writeBytes(root + "/elsewhere/download.bin", "dl");
    writer->addTransientAccessibleFilePath(root + "/elsewhere/download.bin");
    EXPECT_EQ(writer->copyLocalFile(root + "/elsewhere/download.bin", root + "/elsewhere/copy.bin"),
              root + "/elsewhere/copy.bin");

    // The trash: a missing item is false; an item in scope lands in the home's XDG trash.
    EXPECT_FALSE(writer->trashLocalItem("~/Desktop/gone.txt"));
    EXPECT_FALSE(api({PluginPermission::localFileRead})->trashLocalItem("~/Desktop/a.txt"));
    EXPECT_TRUE(writer->trashLocalItem("~/Desktop/sub2"));
    EXPECT_FALSE(QFile::exists(desktop + "/sub2"));
    EXPECT_EQ(readAll(root + "/home/.local/share/Trash/files/sub2/c.txt"), "gamma");
    EXPECT_TRUE(readAll(root + "/home/.local/share/Trash/info/sub2.trashinfo")
                    .contains("Path=" + QFile::encodeName(desktop + "/sub2")));
}

TEST_F(PluginFileWritingTest, UndoOfAMoveIsCheckedAgainWhenPressed)
{
    auto writer = api();
    ASSERT_EQ(writer->moveLocalFile("~/Desktop/a.txt", root + "/granted/a.txt"), root + "/granted/a.txt");
    FileMoveJournal& journal = FileMoveJournal::shared();
    EXPECT_TRUE(journal.mayUndo(desktop + "/a.txt", root + "/granted/a.txt", QStringLiteral("com.example.write")));
    EXPECT_FALSE(journal.mayUndo(desktop + "/a.txt", root + "/granted/a.txt", QStringLiteral("com.example.other")));
    EXPECT_FALSE(journal.mayUndo(desktop + "/a.txt", root + "/granted/a.txt", std::nullopt));
    // The plug-in lost its write permission, or was removed.
    environment.installedPermissions.insert("com.example.write", {PluginPermission::localFileRead});
    EXPECT_FALSE(journal.mayUndo(desktop + "/a.txt", root + "/granted/a.txt", QStringLiteral("com.example.write")));
    environment.installedPermissions.remove("com.example.write");
    EXPECT_FALSE(journal.mayUndo(desktop + "/a.txt", root + "/granted/a.txt", QStringLiteral("com.example.write")));
    // The destination's grant is gone: out of scope now.
    environment.installedPermissions.insert("com.example.write", {PluginPermission::localFileWrite});
    UserDefaults::standard().remove(SandboxFileAccessManager::storageKey);
    EXPECT_FALSE(journal.mayUndo(desktop + "/a.txt", root + "/granted/a.txt", QStringLiteral("com.example.write")));
}

TEST_F(PluginFileWritingTest, SavePanelWritesWhereTheUserSaysAndSaysHowItWent)
{
    auto plugin = api({});
    struct Case {
        const char* what;
        std::optional<QString> chosen;
        QString base64;
        QStringList toasts;
        QByteArray content;
    };
    writeBytes(root + "/elsewhere/old.bin", "old");
    const QList<Case> cases = {
        {"cancelled", std::nullopt, "bmV3", {}, "old"},
        {"over an existing file", root + "/elsewhere/old.bin", "bmV3", {"toast:File saved successfully!"}, "new"},
        {"undecodable", root + "/elsewhere/old.bin", "bm V3", {"toast:Failed to decode file data."}, "new"},
    };
    for (const Case& c : cases) {
        environment.savePanelAnswer = c.chosen;
        plugin->saveLocalFile(c.base64, "name.bin");
        EXPECT_EQ(environment.takeEvents(), c.toasts) << c.what;
        EXPECT_EQ(readAll(root + "/elsewhere/old.bin"), c.content) << c.what;
    }
    ASSERT_EQ(environment.savePanels.size(), 3);
    EXPECT_EQ(environment.savePanels[0].fileName, "name.bin");
    EXPECT_EQ(environment.savePanels[0].message, "Choose a location to save the file.");
    EXPECT_EQ(environment.toasts.last().duration, 2.0);
    EXPECT_EQ(environment.toasts.last().kind, ToastKind::info);
    environment.savePanelAnswer = root + "/no/such/folder/x.bin";
    plugin->saveLocalFile("bmV3", "x.bin");
    const QStringList events = environment.takeEvents();
    ASSERT_EQ(events.size(), 1);
    EXPECT_TRUE(events[0].startsWith("toast:Failed to save file: ")) << qPrintable(events[0]);
}

}  // namespace

namespace {

// The calls as a script sees them: through the exported interface of a real script host.
TEST_F(PluginFileWritingTest, ScriptsReachTheFileCalls)
{
    RuntimeTestPackage package;
    PluginScriptHost host(package.plugin(QStringLiteral("com.example.write"), R"JS(
        function performAction() {
            var r = [];
            r.push(Quivyx.writeLocalTextFile('~/Desktop/from-script.txt', 'hi'));
            r.push(Quivyx.createLocalFile('~/Desktop/from-script.txt', 'aGk='));
            r.push(Quivyx.copyLocalFile('~/Desktop/from-script.txt', '~/Desktop/copy.txt'));
            r.push(Quivyx.trashLocalItem('~/Desktop/copy.txt'));
            r.push(Quivyx.hasAuthorizedDirectoryAccess('~/Desktop'));
            r.push(Quivyx.setFileIcon('~/Desktop/a.txt', '~/Desktop/a.txt', {autoAuthorize: false}).success);
            r.push(typeof Quivyx.beginFileTask());
            Quivyx.openURL('smb://server/share');
            Quivyx.setConfig('probe', JSON.stringify(r));
        }
    )JS",
                                         {PluginPermission::localFileWrite}, {{QStringLiteral("probe"), false, {}}}));
    host.loadEntryScript();
    ActionContext context;
    context.selectedFileURLs.append(QUrl::fromLocalFile(desktop + "/a.txt"));
    performAndWait(host, context);
    EXPECT_EQ(environment.values.value("com.example.write/probe"),
              "[\"" + desktop + "/from-script.txt\",null,\"" + desktop + "/copy.txt\",true,false,false,\"string\"]");
    EXPECT_EQ(readAll(desktop + "/from-script.txt"), "hi");
    EXPECT_EQ(environment.takeEvents(), QStringList());
}

}  // namespace
