// Installing packages and sealed source documents: the copy, the replacement of older packages
// only once the new one loaded, the review, and the readable failures.
#include "PluginsTestSupport.h"

#include "access/PrivateTemporaryFolder.h"
#include "appconfig/AppConfigManager.h"
#include "format/ZipTestSupport.h"
#include "plugins/PluginInstaller.h"
#include "plugins/format/QuivyxSourceArchiveConverter.h"
#include "platform/fake/FakePlatform.h"
#include "platform/fake/FakeUserNotifications.h"
#include "ui/FifoOpenProbe.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

namespace {

class InstallerTest : public PluginsTest {
protected:
    InstallerTest()
    {
        installer.setReviewPresenter(
            [this](const PluginReviewRequest& request, QWidget*, std::function<void(bool)> decide) {
                reviews.append(request);
                decide(decision);
            });
    }

    // A file outside the plug-ins folder.
    QUrl file(const QString& name, const QByteArray& bytes)
    {
        const QString p = QDir(scratch.path()).filePath(name);
        QFile f(p);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return QUrl::fromLocalFile(p);
    }

    PluginInstallationOutcome wait(const std::function<void(PluginInstaller::Completion)>& start)
    {
        std::optional<PluginInstallationOutcome> outcome;
        start([&outcome](const PluginInstallationOutcome& o) { outcome = o; });
        while (!outcome) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        return *outcome;
    }
    PluginInstallationOutcome install(const QUrl& url, bool reviewPackage = false)
    {
        return wait([&](auto done) { installer.installFile(url, nullptr, {}, done, reviewPackage); });
    }

    static PluginInstallationOutcome failed(const QString& message)
    {
        return PluginInstallationOutcome::failed({"Installation Error", message});
    }
    static PluginInstallationOutcome installed(const QString& id)
    {
        return PluginInstallationOutcome::succeeded({id, "Name of " + id});
    }

    QByteArray sourceDocument(const QuivyxSourceFileMap& files, QuivyxSourceDocumentState state)
    {
        return QuivyxSourceArchiveConverter::sourceFromArchive(file("for-source.quivyxx", packageBytes(files)),
                                                               QuivyxSourceProfile::full, state,
                                                               QuivyxSourceLimits::standard);
    }

    // What installations left in the private temporary folder.
    static QStringList privateWorkFolders()
    {
        const std::optional<QString> base = PrivateTemporaryFolder::folder("plugin-installs");
        return base ? QDir(*base).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden) : QStringList{"?"};
    }

    QStringList folderEntries() const
    {
        return QDir(folder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }

    QTemporaryDir scratch;
    PluginInstaller installer{*manager};
    QList<PluginReviewRequest> reviews;
    bool decision = true;
};

}  // namespace

TEST_F(InstallerTest, InstallsAPackageAndEnablesItsActions)
{
    PreferencesManager::shared().saveDisabledPlugins({"p"}, false);
    AppConfigManager::shared().globalConfig.toolbar.actionIDs = QStringList{"copy"};
    EXPECT_EQ(install(file("Tool.QUIVYXX", simplePackage("p"))), installed("p"));
    // Installed under its identifier, whatever the file was called.
    EXPECT_EQ(folderEntries(), QStringList{"p.quivyxx"});
    EXPECT_EQ(identifiers(manager->plugins()), QStringList{"p"});
    EXPECT_FALSE(PreferencesManager::shared().disabledPlugins().contains("p"));
    EXPECT_EQ(AppConfigManager::shared().globalConfig.toolbar.actionIDs, (QStringList{"copy", "p.Go"}));
    AppConfigManager::shared().globalConfig.toolbar.actionIDs = std::nullopt;
    EXPECT_TRUE(reviews.isEmpty());
}

TEST_F(InstallerTest, OlderPackagesGoOnlyOnceTheNewOneLoaded)
{
    write("old.quivyxx", simplePackage("p", "old"));
    write("other.quivyxx", simplePackage("q"));
    load();
    EXPECT_EQ(install(file("new.quivyxx", simplePackage("p", "new"))), installed("p"));
    EXPECT_EQ(folderEntries(), (QStringList{"other.quivyxx", "p.quivyxx"}));
    EXPECT_EQ(manager->plugin("p")->readScript("main.js"), QStringLiteral("new"));

    // A package the registry refuses (more files than a package may hold) changes nothing.
    RawArchive tooMany;
    tooMany.entries = {{"manifest.json", manifestJson("p")}};
    for (int i = 0; i < 512; ++i) tooMany.entries.append(RawEntry{QStringLiteral("f%1").arg(i).toUtf8(), "x"});
    for (const char* name : {"new.quivyxx", "zzz.quivyxx"}) {
        EXPECT_EQ(install(file(name, tooMany.bytes())),
                  failed("Plugin installation failed: The plugin package could not be loaded."))
            << name;
        EXPECT_EQ(folderEntries(), (QStringList{"other.quivyxx", "p.quivyxx"}));
        load();
        EXPECT_EQ(manager->plugin("p")->readScript("main.js"), QStringLiteral("new"));
    }
}

TEST_F(InstallerTest, FailuresSayWhy)
{
    const struct {
        const char* name;
        QByteArray bytes;
        QString message;
    } cases[] = {
        {"a.quivyxx", packageBytes({{"main.js", "x"}}),
         "Plugin installation failed: Invalid plugin package. Missing manifest.json file."},
        {"b.quivyxx",
         packageBytes(
             {{"manifest.json", R"({"identifier":"b","name":"N","author":"A","description":"D","actions":[]})"}}),
         "Plugin installation failed: Failed to parse manifest.json: Required key 'version' not found at path ''."},
        {"c.quivyxx", packageBytes({{"manifest.json", manifestJson("c", R"([{"title":"T","icon":3}])")}}),
         "Plugin installation failed: Failed to parse manifest.json: Type mismatch for key 'actions.Index 0.icon'. "
         "Expected String."},
        {"d.quivyxx", packageBytes({{"manifest.json", manifestJson("d", "[]", R"("extensionKind":"pics")")}}),
         "Plugin installation failed: Failed to parse manifest.json: Data is corrupted. Unsupported plugin extension "
         "kind: pics"},
        {"e.quivyxx", packageBytes({{"manifest.json", manifestJson("a/b")}}),
         "Plugin installation failed: The plugin identifier “a/b” is not valid. Use only letters, digits, “.”, “-” "
         "and “_”, with no leading dot and no empty part."},
        {"f.quivyxx", "not a zip at all", "Plugin installation failed: The provided file is not a valid ZIP archive."},
        {"g.txt", simplePackage("g"), "Unsupported plugin file type."},
    };
    for (const auto& c : cases) EXPECT_EQ(install(file(c.name, c.bytes)), failed(c.message)) << c.name;
    EXPECT_TRUE(folderEntries().isEmpty());
}

TEST_F(InstallerTest, SourceDocumentsAreReviewedFirst)
{
    const QuivyxSourceFileMap files{{"manifest.json", manifestJson("s")}, {"main.js", "function performAction() {}"}};
    const QUrl sealed = file("s.quivyxxs", sourceDocument(files, QuivyxSourceDocumentState::sealed));

    decision = false;
    EXPECT_EQ(install(sealed), PluginInstallationOutcome::cancelled());
    ASSERT_EQ(reviews.size(), 1);
    EXPECT_EQ(reviews[0].stateLabel, "Sealed");
    EXPECT_EQ(reviews[0].filesSummary, "2 files · 0 KB");
    EXPECT_EQ(reviews[0].manifest.identifier, "s");
    EXPECT_TRUE(folderEntries().isEmpty());

    decision = true;
    EXPECT_EQ(install(sealed), installed("s"));
    EXPECT_EQ(folderEntries(), QStringList{"s.quivyxx"});
    EXPECT_EQ(privateWorkFolders(), QStringList());

    const QByteArray draft = sourceDocument(files, QuivyxSourceDocumentState::draft);
    reviews.clear();
    EXPECT_EQ(wait([&](auto done) { installer.installSourceData(draft, "x.txt", nullptr, {}, done); }),
              failed("Draft plugin sources cannot be installed. Seal the .quivyxxs document first so every file can "
                     "be verified."));
    EXPECT_TRUE(reviews.isEmpty());
    EXPECT_EQ(privateWorkFolders(), QStringList());

    // One byte over the limit fails before anything is read (the file is sparse).
    const QUrl huge = file("huge.quivyxxs", {});
    QFile(huge.toLocalFile()).resize(QuivyxSourceLimits::standard.maximumSourceBytes + 1);
    EXPECT_EQ(install(huge), failed("Source document is too large (201326593 bytes; maximum 201326592)."));
}

TEST_F(InstallerTest, PackagesOpenedWithTheApplicationAreReviewedToo)
{
    const QUrl package = file("o.quivyxx", simplePackage("o"));
    decision = false;
    EXPECT_EQ(install(package, true), PluginInstallationOutcome::cancelled());
    ASSERT_EQ(reviews.size(), 1);
    EXPECT_EQ(reviews[0].stateLabel, "Package");
    EXPECT_TRUE(folderEntries().isEmpty());
    decision = true;
    EXPECT_EQ(install(package, true), installed("o"));
}

TEST_F(InstallerTest, OutcomeFeedback)
{
    const auto success = PluginInstaller::outcomeNotification(installed("p"));
    ASSERT_TRUE(success);
    EXPECT_EQ(success->message, "Plugin 'Name of p' installed successfully.");
    EXPECT_EQ(success->severity, NotificationManager::FeedbackSeverity::success);
    EXPECT_EQ(success->duration, 3.2);
    EXPECT_FALSE(success->title);
    const auto failure = PluginInstaller::outcomeNotification(failed("why"));
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->title, QStringLiteral("Installation Error"));
    EXPECT_EQ(failure->severity, NotificationManager::FeedbackSeverity::error);
    EXPECT_FALSE(failure->duration);
    EXPECT_FALSE(PluginInstaller::outcomeNotification(PluginInstallationOutcome::cancelled()));
}

TEST_F(InstallerTest, ReviewPanelDecidesOnce)
{
    PluginReviewRequest request{PluginManifest::fromJsonData(manifestJson("r", "[]", R"("permissions":["share"])")),
                                "Sealed", "2 files · 1 KB"};
    QList<bool> decisions;
    auto* panel = new PluginReviewPanel(request, nullptr, [&decisions](bool install) { decisions << install; });
    EXPECT_EQ(panel->windowTitle(), "Review Extension");
    EXPECT_EQ(panel->installButton()->text(), "Install");
    EXPECT_EQ(panel->cancelButton()->text(), "Cancel");
    QStringList texts;
    for (const QLabel* label : panel->findChildren<QLabel*>()) texts << label->text();
    for (const char* shown : {"Source", "Files", "Sealed", "2 files · 1 KB", "Name of r",
                              "Share selected content with native sharing services"})
        EXPECT_TRUE(texts.contains(shown)) << shown;
    QPointer<PluginReviewPanel> alive(panel);
    panel->open();
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(panel, &escape);
    QCoreApplication::processEvents();
    EXPECT_EQ(decisions, QList<bool>{false});

    auto* second = new PluginReviewPanel(request, nullptr, [&decisions](bool install) { decisions << install; });
    second->open();
    second->installButton()->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(decisions, (QList<bool>{false, true}));
}

// The review reads a private copy taken before the panel opens: the user's file rewritten while
// the panel is open changes nothing, and the copy rewritten meanwhile is refused by its checksum.
TEST_F(InstallerTest, InstallsExactlyTheReviewedBytes)
{
    const QByteArray reviewed = packageBytes({{"manifest.json", manifestJson("w", R"([{"title":"Go","script":"main.js"}])",
                                                                             R"("permissions":["share"])")},
                                              {"main.js", "reviewed"}});
    const QByteArray swapped =
        packageBytes({{"manifest.json", manifestJson("w", R"([{"title":"Go","script":"main.js"}])",
                                                     R"("permissions":["runShellScript","localFileWrite"])")},
                      {"main.js", "swapped"}});
    const QUrl original = file("w.quivyxx", reviewed);
    std::function<void()> whileOpen = [&] {
        QFile f(original.toLocalFile());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(swapped);
    };
    installer.setReviewPresenter([&](const PluginReviewRequest& request, QWidget*, std::function<void(bool)> decide) {
        reviews.append(request);
        whileOpen();
        decide(true);
    });
    EXPECT_EQ(install(original, true), installed("w"));
    ASSERT_EQ(reviews.size(), 1);
    EXPECT_EQ(reviews[0].manifest.permissions, QList<PluginPermission>{PluginPermission::share});
    EXPECT_EQ(manager->plugin("w")->manifest.permissions, QList<PluginPermission>{PluginPermission::share});
    EXPECT_EQ(manager->plugin("w")->readScript("main.js"), QStringLiteral("reviewed"));
    EXPECT_EQ(privateWorkFolders(), QStringList());

    // The private copy itself changed while the panel was open.
    whileOpen = [&] {
        const QString base = *PrivateTemporaryFolder::folder("plugin-installs");
        const QStringList own = QDir(base).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        ASSERT_EQ(own.size(), 1);
        QFile f(base + "/" + own[0] + "/package.quivyxx");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(swapped);
    };
    EXPECT_EQ(install(file("w2.quivyxx", reviewed), true),
              failed("Plugin installation failed: The plugin package changed after it was reviewed."));
    EXPECT_EQ(manager->plugin("w")->readScript("main.js"), QStringLiteral("reviewed"));
    EXPECT_EQ(privateWorkFolders(), QStringList());
    // What the review cannot read is not installed, and no panel opens for it.
    reviews.clear();
    EXPECT_EQ(install(QUrl::fromLocalFile(scratch.path() + "/missing.quivyxx"), true),
              failed("Plugin installation failed: The file “missing.quivyxx” couldn’t be opened."));
    EXPECT_EQ(install(file("garbage.quivyxx", "not a zip at all"), true),
              failed("Plugin installation failed: The provided file is not a valid ZIP archive."));
    EXPECT_TRUE(reviews.isEmpty());
    EXPECT_EQ(folderEntries(), QStringList{"w.quivyxx"});
    // The copies are private to this user.
    const QFileInfo folder(*PrivateTemporaryFolder::folder("plugin-installs"));
    EXPECT_EQ(folder.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::ExeGroup | QFile::ExeOther),
              QFile::Permissions());
}

// A package never takes another plug-in's place by its file name; the review of a package whose
// plug-in is installed says it is an update, of which version, and what it newly asks for.
TEST_F(InstallerTest, PackagesAreNamedAfterTheirPluginAndUpdatesSaySo)
{
    write("q.quivyxx", simplePackage("q"));
    write("renamed.quivyxx", packageBytes({{"manifest.json", manifestJson("p", R"([{"title":"Go","script":"main.js"}])",
                                                                          R"("permissions":["share"])")},
                                           {"main.js", "old"}}));
    load();
    // A file called like the installed q, holding p: installed as p, q stays.
    const QByteArray update =
        packageBytes({{"manifest.json", manifestJson("p", R"([{"title":"Go","script":"main.js"}])",
                                                     R"("version":"2.0","permissions":["share","localFileWrite","network"])")
                                            .replace(R"("version":"1.0",)", "")},
                      {"main.js", "new"}});
    EXPECT_EQ(install(file("q.quivyxx", update), true), installed("p"));
    ASSERT_EQ(reviews.size(), 1);
    EXPECT_EQ(reviews[0].installedName, QStringLiteral("Name of p"));
    EXPECT_EQ(reviews[0].installedVersion, QStringLiteral("1.0"));
    EXPECT_EQ(reviews[0].addedPermissions,
              (QList<PluginPermission>{PluginPermission::localFileWrite, PluginPermission::network}));
    EXPECT_EQ(folderEntries(), (QStringList{"p.quivyxx", "q.quivyxx"}));
    EXPECT_EQ(manager->plugin("q")->readScript("main.js"), QStringLiteral("function performAction() {}"));
    EXPECT_EQ(manager->plugin("p")->readScript("main.js"), QStringLiteral("new"));

    auto* panel = new PluginReviewPanel(reviews[0], nullptr, [](bool) {});
    QStringList texts;
    for (const QLabel* label : panel->findChildren<QLabel*>()) texts << label->text();
    for (const char* shown : {"Update of Name of p (installed 1.0)", "New permissions",
                              "Create, move, rename, trash, or save local files in authorized locations\n"
                              "Access the internet"})
        EXPECT_TRUE(texts.contains(shown)) << shown << qPrintable(texts.join(" | "));
    delete panel;

    // A first install says nothing of updates.
    reviews.clear();
    EXPECT_EQ(install(file("fresh.quivyxx", simplePackage("fresh")), true), installed("fresh"));
    ASSERT_EQ(reviews.size(), 1);
    EXPECT_EQ(reviews[0].installedVersion, std::nullopt);

    // The file named after p was renamed by hand and holds another plug-in: never replaced.
    QFile::remove(folder() + "/p.quivyxx");
    write("p.quivyxx", simplePackage("other"));
    load();
    EXPECT_EQ(install(file("p-again.quivyxx", simplePackage("p"))),
              failed("Plugin installation failed: “p.quivyxx” holds another installed plugin (other)."));
    EXPECT_EQ(manager->plugin("other")->readScript("main.js"), QStringLiteral("function performAction() {}"));
}

// Identifiers of new plug-ins are reverse-domain names; one installed under an older, looser name
// keeps loading.
TEST_F(InstallerTest, IdentifiersAreReverseDomainNames)
{
    for (const char* bad : {"a b", "a\\nb", "a\\\\b", ".hidden", "a..b", "a.", "é.example"}) {
        reviews.clear();
        const QString identifier = QJsonDocument::fromJson(QByteArray("[\"") + bad + "\"]").array()[0].toString();
        const QByteArray bytes =
            packageBytes({{"manifest.json", manifestJson("x").replace("\"identifier\":\"x\"",
                                                                      "\"identifier\":\"" + QByteArray(bad) + "\"")}});
        EXPECT_EQ(install(file("bad.quivyxx", bytes), true),
                  failed("Plugin installation failed: The plugin identifier “" + identifier +
                         "” is not valid. Use only letters, digits, “.”, “-” and “_”, with no leading dot and no "
                         "empty part."))
            << bad;
        EXPECT_TRUE(reviews.isEmpty()) << bad;
    }
    EXPECT_TRUE(folderEntries().isEmpty());
    EXPECT_EQ(install(file("good.quivyxx", simplePackage("com.Example-1.tool_2")), true), installed("com.Example-1.tool_2"));

    // Told once, on the desktop, that it needs an update; a later load tells no more.
    FakePlatform platform;
    platform.install();
    write("legacy.quivyxx", simplePackage("my old plugin"));
    load();
    ASSERT_TRUE(manager->plugin("my old plugin"));
    load();
    QCoreApplication::processEvents();
    const QList<UserNotificationRequest> told = platform.notifications().delivered();
    ASSERT_EQ(told.size(), 1);
    EXPECT_EQ(told[0].body, "The plugin “my old plugin” has an identifier that new plugins may no longer use. It keeps "
                            "working; an update must use letters, digits, “.”, “-” and “_” only.");
}

// The package's own texts (name, author, description, version) are shown as text: markup in them
// never makes the panel open the file it names.
TEST_F(InstallerTest, ReviewPanelShowsMarkupAsText)
{
    QTemporaryDir dir;
    FifoOpenProbe probe(dir.path() + "/pipe");
    ASSERT_TRUE(probe.made());
    const QString markup = probe.markup();
    PluginManifest manifest = PluginManifest::fromJsonData(manifestJson("m"));
    manifest.name = QuivyxCore::TranslatableString(markup);
    manifest.description = QuivyxCore::TranslatableString(markup);
    manifest.author = markup;
    manifest.version = markup;
    PluginReviewRequest request{manifest, "Package", "1 files · 1 KB", markup, markup, {}};
    auto* panel = new PluginReviewPanel(request, nullptr, [](bool) {});
    panel->show();
    panel->grab();
    QStringList texts;
    for (const QLabel* label : panel->findChildren<QLabel*>()) {
        texts << label->text();
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << qPrintable(label->text());
    }
    EXPECT_TRUE(texts.contains(markup));
    EXPECT_TRUE(texts.contains("Update of " + markup + " (installed " + markup + ")"));
    delete panel;
    EXPECT_FALSE(probe.wasOpened());
}
