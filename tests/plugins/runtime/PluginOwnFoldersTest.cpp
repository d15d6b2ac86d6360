#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <fcntl.h>
#include <unistd.h>

#include "files/QuivyxFolders.h"
#include "files/SandboxFileAccessManager.h"
#include "foundation/UserDefaults.h"
#include "plugins/runtime/PluginAPI.h"
#include "plugins/runtime/PluginRuntimeTestSupport.h"
#include "plugins/runtime/PluginUIDispatcher.h"

namespace {

QByteArray ownFoldersRead(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void ownFoldersWrite(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A home whose XDG folders hold our data, settings, cache and runtime folders; the selected file
// lies in the home itself and the whole home is also a granted folder, so every one of our folders
// is in the plug-in's scope. A desktop link leads into the data folder.
class PluginOwnFoldersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        runtimeTestApp();
        UserDefaults::standard().remove(SandboxFileAccessManager::storageKey);
        root = QDir(dir.path()).canonicalPath();
        home = root + "/home";
        for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR",
                                 "QUIVYX_HOME"})
            saved.append({name, qgetenv(name)});
        qputenv("HOME", QFile::encodeName(home));
        qputenv("XDG_DATA_HOME", QFile::encodeName(home + "/.local/share"));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home + "/.config"));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(home + "/.cache"));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(home + "/run"));
        qunsetenv("QUIVYX_HOME");
        data = home + "/.local/share/quivyx";
        plugins = data + "/Library/Application Support/Quivyx/Plugins";
        ownFoldersWrite(home + "/notes.txt", "notes");
        ownFoldersWrite(home + "/Desktop/pkg.quivyxx", "package");
        ownFoldersWrite(plugins + "/other.quivyxx", "other plug-in");
        ownFoldersWrite(data + "/scripts/tool.sh", "script");
        ownFoldersWrite(data + "/Library/Application Support/Quivyx/clipboard_history_grdb.sqlite3", "history");
        ownFoldersWrite(home + "/.config/quivyx/settings.plist", "settings");
        QDir().mkpath(home + "/.cache/quivyx");
        QDir().mkpath(home + "/run/quivyx");
        QFile::link(data, home + "/Desktop/shortcut");
        SandboxFileAccessManager::shared().authorizeLocation(QUrl::fromLocalFile(home));
        environment.installedPermissions.insert("com.example.owner", {PluginPermission::localFileWrite});
    }
    void TearDown() override
    {
        for (const auto& [name, value] : saved) {
            if (value.isNull())
                qunsetenv(name);
            else
                qputenv(name, value);
        }
        UserDefaults::standard().remove(SandboxFileAccessManager::storageKey);
    }

    PluginAPI::Setup setup() const
    {
        auto plugin = std::make_shared<PluginRuntimePlugin>();
        plugin->identifier = QStringLiteral("com.example.owner");
        plugin->permissions = {PluginPermission::localFileRead, PluginPermission::localFileWrite};
        ActionContext context;
        context.selectedFileURLs.append(QUrl::fromLocalFile(home + "/notes.txt"));
        return PluginAPI::Setup{plugin, context, {}, {}};
    }

    // Everything our folders held before, by relative path and content.
    QMap<QString, QByteArray> snapshot() const
    {
        QMap<QString, QByteArray> items;
        for (const QString& folder : {home + "/.local/share/quivyx", home + "/.config/quivyx",
                                      home + "/.cache/quivyx", home + "/run/quivyx"}) {
            QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                            QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString path = it.next();
                items.insert(path.mid(home.size()), QFileInfo(path).isDir() ? QByteArray("<folder>") : ownFoldersRead(path));
            }
        }
        return items;
    }

    QTemporaryDir dir;
    QString root, home, data, plugins;
    QList<std::pair<const char*, QByteArray>> saved;
    RecordingRuntimeEnvironment environment;
};

// One case per writing call, from a script's object and from a page's command: each is refused
// and our folders stay exactly as they were. The same calls outside them still work.
TEST_F(PluginOwnFoldersTest, NoWritingCallChangesOurFolders)
{
    auto api = std::make_shared<PluginAPI>(setup());
    const QString db = data + "/Library/Application Support/Quivyx/clipboard_history_grdb.sqlite3";
    struct Case {
        const char* what;
        QString command;  // the page's command
        QVariantMap payload;
    };
    const QList<Case> cases{
        {"new package in the plug-ins folder", "createLocalFile",
         {{"path", plugins + "/evil.quivyxx"}, {"base64", "eA=="}}},
        {"new settings file", "writeLocalTextFile", {{"path", "~/.config/quivyx/new.plist"}, {"text", "x"}}},
        {"new file through a link", "writeLocalTextFile", {{"path", "~/Desktop/shortcut/scripts/new.sh"}, {"text", "x"}}},
        {"new folder in the cache", "createLocalDirectory", {{"path", "~/.cache/quivyx/made/deeper"}}},
        {"new folder in the runtime folder", "createLocalDirectory", {{"path", "~/run/quivyx/made"}}},
        {"settings replaced", "overwriteLocalFile", {{"path", "~/.config/quivyx/settings.plist"}, {"base64", "eA=="}}},
        {"another plug-in's package replaced", "overwriteLocalFile",
         {{"path", "~/Desktop/shortcut/Library/Application Support/Quivyx/Plugins/other.quivyxx"}, {"base64", "eA=="}}},
        {"history renamed", "renameLocalFile", {{"path", db}, {"newName", "moved.sqlite3"}}},
        {"history moved out", "moveLocalFile", {{"sourcePath", db}, {"destinationPath", "~/Desktop/db"}}},
        {"package moved in", "moveLocalFile",
         {{"sourcePath", "~/Desktop/pkg.quivyxx"}, {"destinationPath", plugins + "/pkg.quivyxx"}}},
        {"package copied in", "copyLocalFile",
         {{"sourcePath", "~/Desktop/pkg.quivyxx"}, {"destinationPath", plugins + "/pkg.quivyxx"}}},
        {"folder holding our settings moved", "moveLocalFile",
         {{"sourcePath", "~/.config"}, {"destinationPath", "~/Desktop/config"}}},
        {"script trashed", "trashLocalItem", {{"path", data + "/scripts/tool.sh"}}},
        {"folder holding our data trashed", "trashLocalItem", {{"path", "~/.local"}}},
    };
    const QMap<QString, QByteArray> before = snapshot();
    for (const Case& c : cases) {
        // The script's call.
        std::optional<QString> result;
        const QVariantMap& p = c.payload;
        const auto text = [&](const char* key) { return p.value(key).toString(); };
        if (c.command == "createLocalFile") result = api->createLocalFile(text("path"), text("base64"));
        if (c.command == "writeLocalTextFile") result = api->writeLocalTextFile(text("path"), text("text"));
        if (c.command == "createLocalDirectory") result = api->createLocalDirectory(text("path"));
        if (c.command == "overwriteLocalFile") result = api->overwriteLocalFile(text("path"), text("base64"));
        if (c.command == "renameLocalFile") result = api->renameLocalFile(text("path"), text("newName"));
        if (c.command == "moveLocalFile") result = api->moveLocalFile(text("sourcePath"), text("destinationPath"));
        if (c.command == "copyLocalFile") result = api->copyLocalFile(text("sourcePath"), text("destinationPath"));
        if (c.command == "trashLocalItem") EXPECT_FALSE(api->trashLocalItem(text("path"))) << c.what;
        EXPECT_EQ(result, std::nullopt) << c.what;
        // The page's command.
        std::optional<PluginUIAnswer> answer;
        pluginDispatchUICommand(c.command, c.payload, setup(), [&](PluginUIAnswer a) { answer = std::move(a); }, {});
        ASSERT_TRUE(answer) << c.what;
        const QVariantMap value = answer->result.toMap();
        EXPECT_TRUE(value.value("path") == QString() || value.value("success") == false) << c.what;
        EXPECT_EQ(snapshot(), before) << c.what;
    }
    EXPECT_EQ(ownFoldersRead(home + "/Desktop/pkg.quivyxx"), "package");
    EXPECT_TRUE(QFileInfo(home + "/.config").isDir());

    // Beside our folders the same calls work, and reading out of them stays a read.
    EXPECT_EQ(api->createLocalFile("~/.config/other-app.conf", "eA=="), home + "/.config/other-app.conf");
    EXPECT_EQ(api->copyLocalFile(db, "~/Desktop/history-copy"), home + "/Desktop/history-copy");
    EXPECT_TRUE(api->trashLocalItem("~/Desktop/history-copy"));
    EXPECT_EQ(snapshot(), before);
}

// The save panel writes where the user chose, but never into our folders.
TEST_F(PluginOwnFoldersTest, SavePanelRefusesOurFolders)
{
    auto api = std::make_shared<PluginAPI>(setup());
    environment.savePanelAnswer = home + "/.config/quivyx/settings.plist";
    api->saveLocalFile("eA==", "settings.plist");
    EXPECT_EQ(environment.takeEvents(), QStringList{"toast:Failed to save file: Quivyx's own folders cannot be written to."});
    EXPECT_EQ(ownFoldersRead(home + "/.config/quivyx/settings.plist"), "settings");
    environment.savePanelAnswer = home + "/Desktop/shortcut/new.bin";
    api->saveLocalFile("eA==", "new.bin");
    EXPECT_EQ(environment.takeEvents(), QStringList{"toast:Failed to save file: Quivyx's own folders cannot be written to."});
    EXPECT_FALSE(QFile::exists(data + "/new.bin"));
    environment.savePanelAnswer = home + "/Desktop/saved.bin";
    api->saveLocalFile("eA==", "saved.bin");
    EXPECT_EQ(environment.takeEvents(), QStringList{"toast:File saved successfully!"});
    EXPECT_EQ(ownFoldersRead(home + "/Desktop/saved.bin"), "x");
}

// QUIVYX_HOME moves every one of our folders: there they are refused, and the XDG places become
// ordinary folders.
TEST_F(PluginOwnFoldersTest, OurFoldersAreWhereQuivyxHomePutsThem)
{
    qputenv("QUIVYX_HOME", QFile::encodeName(home + "/Desktop/q"));
    auto api = std::make_shared<PluginAPI>(setup());
    for (const QString& path : {"~/Desktop/q/new.txt", "~/Desktop/q/config/new.txt", "~/Desktop/q/cache/new.txt",
                                "~/Desktop/q/run/new.txt", "~/Desktop/q/scripts/new.sh"})
        EXPECT_EQ(api->writeLocalTextFile(path, "x"), std::nullopt) << qPrintable(path);
    EXPECT_FALSE(QFile::exists(home + "/Desktop/q"));
    EXPECT_EQ(api->writeLocalTextFile("~/.config/quivyx/new.txt", "x"), home + "/.config/quivyx/new.txt");
}

// The check of the folder a change happens in follows the folder itself: moved into one of ours
// after it was opened, it counts as ours.
TEST_F(PluginOwnFoldersTest, AnOpenFolderIsJudgedWhereItIsNow)
{
    QDir().mkpath(home + "/Desktop/box");
    const int fd = ::open(QFile::encodeName(home + "/Desktop/box").constData(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    EXPECT_FALSE(QuivyxFolders::isInsideDescriptor(fd));
    ASSERT_TRUE(QDir().rename(home + "/Desktop/box", home + "/.cache/quivyx/box"));
    EXPECT_TRUE(QuivyxFolders::isInsideDescriptor(fd));
    ::close(fd);
    EXPECT_TRUE(QuivyxFolders::isInsideDescriptor(-1));
}

}  // namespace
