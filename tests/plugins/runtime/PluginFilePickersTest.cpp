#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "files/SandboxFileAccessManager.h"
#include "foundation/UserDefaults.h"
#include "plugins/runtime/PluginAPI.h"
#include "plugins/runtime/PluginRuntimeTestSupport.h"

namespace {

// A temporary home with a desktop (one file selected), a folder outside the home, an empty
// stored list of grants and a fake panel.
class PluginFilePickersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        runtimeTestApp();
        ASSERT_TRUE(dir.isValid());
        UserDefaults::standard().remove(SandboxFileAccessManager::storageKey);
        root = QDir(dir.path()).canonicalPath();
        savedHome = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(root + "/home"));
        QDir().mkpath(root + "/home/Desktop/sub");
        QDir().mkpath(root + "/outside/inner");
        for (const QString& name : {"/home/Desktop/a.txt", "/home/Desktop/b.txt", "/outside/inner/c.txt"}) {
            QFile file(root + name);
            file.open(QIODevice::WriteOnly);
            file.write("text");
        }
    }
    void TearDown() override
    {
        qputenv("HOME", savedHome);
        UserDefaults::standard().remove(SandboxFileAccessManager::storageKey);
    }

    std::shared_ptr<PluginAPI> api(QList<PluginPermission> permissions,
                                   const QString& identifier = QStringLiteral("com.example.pick"))
    {
        auto plugin = std::make_shared<PluginRuntimePlugin>();
        plugin->identifier = identifier;
        plugin->permissions = std::move(permissions);
        ActionContext context;
        context.selectedFileURLs.append(QUrl::fromLocalFile(root + "/home/Desktop/a.txt"));
        return std::make_shared<PluginAPI>(PluginAPI::Setup{plugin, context, {}, {}});
    }

    // Outside /tmp: the authorization panel opens paths below /tmp at the home folder. A checkout
    // may itself lie below /tmp; shared memory never does.
    QTemporaryDir dir{
        (QDir::currentPath().contains(QLatin1String("/tmp/")) ? QStringLiteral("/dev/shm") : QDir::currentPath()) +
        QStringLiteral("/pickers-XXXXXX")};
    QString root;
    QByteArray savedHome;
    RecordingRuntimeEnvironment environment;
};

TEST_F(PluginFilePickersTest, PermissionsDecideWhetherAPanelIsShown)
{
    const QString desktop = root + "/home/Desktop";
    auto none = api({});
    EXPECT_EQ(none->pickLocalFile(std::nullopt), std::nullopt);
    auto reader = api({PluginPermission::localFileRead});
    EXPECT_EQ(reader->pickLocalDirectory(), std::nullopt);
    EXPECT_EQ(reader->requestDirectoryAuthorization(desktop), std::nullopt);
    EXPECT_FALSE(reader->hasAuthorizedDirectoryAccess(desktop));
    EXPECT_TRUE(environment.openPanels.isEmpty());
    // Reading is enough to pick a file; cancelling gives nothing.
    EXPECT_EQ(reader->pickLocalFile(std::nullopt), std::nullopt);
    ASSERT_EQ(environment.openPanels.size(), 1);
    EXPECT_EQ(environment.openPanels[0].prompt, "Choose File");
    EXPECT_EQ(environment.openPanels[0].message, "Choose a file this plugin can access.");
    EXPECT_EQ(environment.openPanels[0].pluginIdentifier, "com.example.pick");
    EXPECT_TRUE(environment.openPanels[0].allowedContentTypes.isEmpty());
    // The writer's empty path: no panel, false.
    auto writer = api({PluginPermission::localFileWrite});
    EXPECT_EQ(writer->requestDirectoryAuthorization(QStringLiteral("  \n")), std::nullopt);
    EXPECT_FALSE(writer->hasAuthorizedDirectoryAccess(QString()));
    EXPECT_EQ(environment.openPanels.size(), 1);
}

TEST_F(PluginFilePickersTest, PickerOptionsShapeThePanel)
{
    auto picker = api({PluginPermission::localFileRead});
    struct Case {
        const char* name;
        QVariantMap options;
        bool chooseDirectories;
        std::optional<QString> start;
        QStringList types;
        QString prompt;
    };
    const QString apps = QStringLiteral("/usr/share/applications");
    const QList<Case> cases = {
        {"upper-case app with blanks", {{"kind", " APP "}}, false, apps, {"com.apple.application"}, "Choose File"},
        {"application ignores folders",
         {{"kind", "Application"}, {"canChooseDirectories", true}},
         false,
         apps,
         {"com.apple.application"},
         "Choose File"},
        {"app with a tilde start folder",
         {{"kind", "app"}, {"directory", "~/Desktop"}},
         false,
         root + "/home/Desktop",
         {"com.apple.application"},
         "Choose File"},
        {"a blank first key does not count",
         {{"directoryPath", "  "}, {"initialDirectory", root + "/outside/../outside"}},
         false,
         root + "/outside",
         {},
         "Choose File"},
        {"text true is no Boolean", {{"canChooseDirectories", "true"}}, false, std::nullopt, {}, "Choose File"},
        {"the number 1 is", {{"canChooseDirectories", 1.0}}, true, std::nullopt, {}, "Choose File"},
        {"blank prompt", {{"prompt", " \n"}}, false, std::nullopt, {}, "Choose File"},
        {"own prompt", {{"prompt", " Use "}}, false, std::nullopt, {}, "Use"},
        {"images and extensions",
         {{"kind", "image"}, {"allowedExtensions", QVariantList{".PNG", " webp ", "", 7.0, "png", "nosuchext"}}},
         false,
         std::nullopt,
         {"public.image", "com.apple.icns", "com.adobe.pdf", "public.png", "org.webmproject.webp"},
         "Choose File"},
        {"an empty extension list", {{"allowedExtensions", QVariantList{}}}, false, std::nullopt, {}, "Choose File"},
    };
    for (const Case& c : cases) {
        environment.openPanels.clear();
        EXPECT_EQ(picker->pickLocalFile(c.options), std::nullopt) << c.name;
        ASSERT_EQ(environment.openPanels.size(), 1) << c.name;
        const PluginOpenPanelRequest& panel = environment.openPanels[0];
        EXPECT_TRUE(panel.canChooseFiles) << c.name;
        EXPECT_EQ(panel.canChooseDirectories, c.chooseDirectories) << c.name;
        EXPECT_FALSE(panel.allowsMultipleSelection) << c.name;
        EXPECT_EQ(panel.directoryPath, c.start) << c.name;
        EXPECT_EQ(panel.allowedContentTypes, c.types) << c.name;
        EXPECT_EQ(panel.prompt, c.prompt) << c.name;
    }
}

TEST_F(PluginFilePickersTest, AChosenFileIsGrantedToThePluginThatAsked)
{
    const QString chosen = root + "/outside/inner/c.txt";
    auto picker = api({PluginPermission::localFileRead});
    environment.openPanelAnswers = {QStringList{root + "/outside/inner/../inner/c.txt"}};
    EXPECT_EQ(picker->pickLocalFile(std::nullopt), chosen);
    // Readable in a later invocation of the same plug-in, not by another plug-in.
    EXPECT_EQ(api({PluginPermission::localFileRead})->readLocalTextFile(chosen), QStringLiteral("text"));
    EXPECT_EQ(api({PluginPermission::localFileRead}, QStringLiteral("com.example.other"))->readLocalTextFile(chosen),
              std::nullopt);
    // Its neighbour is not covered.
    EXPECT_EQ(
        api({PluginPermission::localFileRead})->readLocalTextFile(root + "/outside/inner/../../home/Desktop/b.txt"),
        std::nullopt);
    // A chosen item that cannot be granted (gone meanwhile): nothing.
    environment.openPanelAnswers = {QStringList{root + "/outside/gone.txt"}};
    EXPECT_EQ(picker->pickLocalFile(std::nullopt), std::nullopt);

    auto writer = api({PluginPermission::localFileWrite});
    environment.openPanelAnswers = {QStringList{root + "/outside/inner"}};
    EXPECT_EQ(writer->pickLocalDirectory(), root + "/outside/inner");
    const PluginOpenPanelRequest& panel = environment.openPanels.last();
    EXPECT_FALSE(panel.canChooseFiles);
    EXPECT_TRUE(panel.canCreateDirectories);
    EXPECT_EQ(panel.prompt, "Choose Folder");
    EXPECT_EQ(panel.message, "Choose a folder this plugin can write into.");
    EXPECT_TRUE(writer->hasAuthorizedDirectoryAccess(root + "/outside/inner/new.txt"));
    EXPECT_FALSE(api({PluginPermission::localFileWrite}, QStringLiteral("com.example.other"))
                     ->hasAuthorizedDirectoryAccess(root + "/outside/inner/new.txt"));
    // The selected file's folder is in scope, but no authorized location.
    EXPECT_FALSE(writer->hasAuthorizedDirectoryAccess(root + "/home/Desktop"));
}

TEST_F(PluginFilePickersTest, AuthorizationPanelOpensWhereItHelpsAndGrantsWhatItCan)
{
    auto writer = api({PluginPermission::localFileWrite});
    const QString home = root + "/home";
    struct Case {
        QString requested;
        QString start;
    };
    QDir().mkpath(root + "/outside/TemporaryItems/x");
    const QList<Case> cases = {
        {home, home},
        {home + "/Desktop/new.txt", home},
        {root + "/outside/inner/missing.txt", root + "/outside/inner"},
        {root + "/outside/inner", root + "/outside/inner"},
        {root + "/outside/TemporaryItems/x/y.txt", home},
        {QStringLiteral("/tmp/quivyx-nowhere/y.txt"), home},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(writer->requestDirectoryAuthorization(c.requested), std::nullopt) << qPrintable(c.requested);
        ASSERT_FALSE(environment.openPanels.isEmpty());
        EXPECT_EQ(environment.openPanels.last().directoryPath, c.start) << qPrintable(c.requested);
        EXPECT_TRUE(environment.openPanels.last().allowsMultipleSelection);
        EXPECT_EQ(environment.openPanels.last().prompt, "Authorize");
    }
    // Two folders chosen, the first cannot be granted: the second is, and is the answer.
    environment.openPanelAnswers = {QStringList{root + "/outside/gone", root + "/outside"}};
    EXPECT_EQ(writer->requestDirectoryAuthorization(root + "/outside/inner/c.txt"), root + "/outside");
    // Covered now: the grant answers without a panel.
    const qsizetype panels = environment.openPanels.size();
    EXPECT_EQ(writer->requestDirectoryAuthorization(root + "/outside/inner/c.txt"), root + "/outside");
    EXPECT_EQ(environment.openPanels.size(), panels);
    // Another plug-in is asked again: the grant was the first one's.
    auto other = api({PluginPermission::localFileWrite}, QStringLiteral("com.example.other"));
    EXPECT_EQ(other->requestDirectoryAuthorization(root + "/outside/inner/c.txt"), std::nullopt);
    EXPECT_EQ(environment.openPanels.size(), panels + 1);
    // A folder the user granted in preferences serves every plug-in.
    SandboxFileAccessManager::shared().authorizeLocation(QUrl::fromLocalFile(home));
    EXPECT_EQ(other->requestDirectoryAuthorization(home + "/Desktop/b.txt"), home);
    EXPECT_TRUE(other->hasAuthorizedDirectoryAccess(home + "/Desktop/b.txt"));
}

TEST_F(PluginFilePickersTest, ListingAnAuthorizedFolder)
{
    auto writer = api({PluginPermission::localFileWrite});
    environment.openPanelAnswers = {QStringList{root + "/outside"}};
    ASSERT_EQ(writer->requestDirectoryAuthorization(root + "/outside"), root + "/outside");
    QStringList names;
    for (const QVariant& entry : api({PluginPermission::localFileRead})->listDirectory(root + "/outside/inner"))
        names << entry.toMap().value("fileName").toString() + " " + entry.toMap().value("contentType").toString();
    EXPECT_EQ(names, QStringList{"c.txt public.plain-text"});
    EXPECT_TRUE(api({PluginPermission::localFileRead}, QStringLiteral("com.example.other"))
                    ->listDirectory(root + "/outside")
                    .isEmpty());
}

}  // namespace
