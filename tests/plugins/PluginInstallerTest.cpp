// Installing packages and sealed source documents: the copy, the replacement of older packages
// only once the new one loaded, the review, and the readable failures.
#include "PluginsTestSupport.h"

#include "appconfig/AppConfigManager.h"
#include "format/ZipTestSupport.h"
#include "plugins/PluginInstaller.h"
#include "plugins/format/QuivyxSourceArchiveConverter.h"

#include <QFileInfo>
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
    // Upper-case extensions are installed under the name the registry loads.
    EXPECT_EQ(folderEntries(), QStringList{"Tool.quivyxx"});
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
    EXPECT_EQ(folderEntries(), (QStringList{"new.quivyxx", "other.quivyxx"}));
    EXPECT_EQ(manager->plugin("p")->readScript("main.js"), QStringLiteral("new"));

    // A package the registry refuses (more files than a package may hold) changes nothing.
    RawArchive tooMany;
    tooMany.entries = {{"manifest.json", manifestJson("p")}};
    for (int i = 0; i < 512; ++i) tooMany.entries.append(RawEntry{QStringLiteral("f%1").arg(i).toUtf8(), "x"});
    for (const char* name : {"new.quivyxx", "zzz.quivyxx"}) {
        EXPECT_EQ(install(file(name, tooMany.bytes())),
                  failed("Plugin installation failed: The plugin package could not be loaded."))
            << name;
        EXPECT_EQ(folderEntries(), (QStringList{"new.quivyxx", "other.quivyxx"}));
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
         "Plugin installation failed: manifest.json file is malformed or cannot be parsed."},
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
    EXPECT_TRUE(QDir(QDir::tempPath()).entryList({"QuivyxSourceInstall-*"}, QDir::Dirs).isEmpty());

    const QByteArray draft = sourceDocument(files, QuivyxSourceDocumentState::draft);
    reviews.clear();
    EXPECT_EQ(wait([&](auto done) { installer.installSourceData(draft, "x.txt", nullptr, {}, done); }),
              failed("Draft plugin sources cannot be installed. Seal the .quivyxxs document first so every file can "
                     "be verified."));
    EXPECT_TRUE(reviews.isEmpty());
    EXPECT_TRUE(QDir(QDir::tempPath()).entryList({"QuivyxSelectedSource-*"}, QDir::Dirs).isEmpty());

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
