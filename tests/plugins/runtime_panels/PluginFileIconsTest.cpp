#include <gtest/gtest.h>

#pragma push_macro("signals")
#undef signals
#include <gio/gio.h>
#pragma pop_macro("signals")

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <atomic>

#include "files/SandboxFileAccessManager.h"
#include "foundation/UserDefaults.h"
#include "plugins/runtime/PluginAPI.h"
#include "plugins/runtime/PluginRuntimeTestSupport.h"

namespace {

QApplication& iconTestApp()
{
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) return *app;
    static int argc = 1;
    static char name[] = "plugins_runtime_panel_tests";
    static char* argv[] = {name, nullptr};
    return *new QApplication(argc, argv);
}

// Whether GIO keeps metadata here (it needs the desktop's metadata service).
bool gioKeepsMetadata(const QString& path)
{
    GFile* file = g_file_new_for_path(QFile::encodeName(path).constData());
    const gboolean ok =
        g_file_set_attribute_string(file, "metadata::quivyx-probe", "1", G_FILE_QUERY_INFO_NONE, nullptr, nullptr);
    g_object_unref(file);
    return ok;
}

std::optional<QString> gioCustomIcon(const QString& path)
{
    GFile* file = g_file_new_for_path(QFile::encodeName(path).constData());
    GFileInfo* info = g_file_query_info(file, "metadata::custom-icon", G_FILE_QUERY_INFO_NONE, nullptr, nullptr);
    std::optional<QString> value;
    if (info && g_file_info_get_attribute_string(info, "metadata::custom-icon"))
        value = QString::fromUtf8(g_file_info_get_attribute_string(info, "metadata::custom-icon"));
    if (info) g_object_unref(info);
    g_object_unref(file);
    return value;
}

// A selected folder holding a document, a picture, a text file posing as an image and an
// application entry; a fake panel answers the authorization prompt.
class PluginFileIconsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        iconTestApp();
        UserDefaults::standard().remove(SandboxFileAccessManager::storageKey);
        root = QDir(dir.path()).canonicalPath();
        QDir().mkpath(root + "/work/folder");
        QFile text(root + "/work/report.txt");
        text.open(QIODevice::WriteOnly);
        text.write("not an image");
        text.close();
        QImage picture(32, 32, QImage::Format_ARGB32);
        picture.fill(Qt::red);
        picture.save(root + "/work/icon.png");
        QFile entry(root + "/work/viewer.desktop");
        entry.open(QIODevice::WriteOnly);
        entry.write("[Desktop Entry]\nType=Application\nName=Viewer\nIcon=" + QFile::encodeName(root) +
                    "/work/icon.png\nExec=true\n");
    }
    void TearDown() override { UserDefaults::standard().remove(SandboxFileAccessManager::storageKey); }

    std::shared_ptr<PluginAPI> api(QList<PluginPermission> permissions = {PluginPermission::localFileRead,
                                                                          PluginPermission::localFileWrite})
    {
        auto plugin = std::make_shared<PluginRuntimePlugin>();
        plugin->identifier = QStringLiteral("com.example.icons");
        plugin->permissions = std::move(permissions);
        ActionContext context;
        context.selectedFileURLs.append(QUrl::fromLocalFile(root + "/work"));
        return std::make_shared<PluginAPI>(PluginAPI::Setup{plugin, context, {}, {}});
    }

    QTemporaryDir dir;
    QString root;
    RecordingRuntimeEnvironment environment;
};

TEST_F(PluginFileIconsTest, ExtractedIconsAreSquarePNGsOfTheAskedSize)
{
    auto icons = api({PluginPermission::localFileRead});
    struct Case {
        QString path;
        std::optional<QVariantMap> options;
        int size;
        QString fileName;
    };
    const QList<Case> cases = {
        {root + "/work/report.txt", QVariantMap{{"size", 8.0}}, 16, "report.txt_Icon.png"},
        {root + "/work/folder", QVariantMap{{"size", 4096.0}}, 2048, "folder_Icon.png"},
        {root + "/work/viewer.desktop", std::nullopt, 1024, "viewer_Icon.png"},
        {root + "/work/icon.png", QVariantMap{{"size", "64"}}, 64, "icon.png_Icon.png"},
        {root + "/work/icon.png", QVariantMap{{"size", "big"}}, 1024, "icon.png_Icon.png"},
    };
    for (const Case& c : cases) {
        const QVariantMap result = icons->extractFileIcon(c.path, c.options);
        ASSERT_TRUE(result.value("success").toBool())
            << qPrintable(c.path) << qPrintable(result.value("error").toString());
        EXPECT_EQ(result.value("width").toInt(), c.size);
        EXPECT_EQ(result.value("height").toInt(), c.size);
        EXPECT_EQ(result.value("format").toString(), "png");
        EXPECT_EQ(result.value("path").toString(), c.path);
        EXPECT_EQ(result.value("fileName").toString(), c.fileName);
        const QImage png = QImage::fromData(QByteArray::fromBase64(result.value("base64").toByteArray()), "PNG");
        EXPECT_EQ(png.size(), QSize(c.size, c.size)) << qPrintable(c.path);
    }
    // The application entry shows its own icon: the red picture.
    const QImage app = QImage::fromData(
        QByteArray::fromBase64(icons->extractFileIcon(root + "/work/viewer.desktop", QVariantMap{{"size", 32.0}})
                                   .value("base64")
                                   .toByteArray()));
    EXPECT_EQ(app.pixelColor(16, 16), QColor(Qt::red));

    struct Failure {
        std::shared_ptr<PluginAPI> api;
        QString path;
        QString error;
    };
    const QList<Failure> failures = {
        {api({}), root + "/work/report.txt", "Permission localFileRead is required to extract file icon."},
        {icons, dir.path() + "/../elsewhere", "The file is not within the currently selected or authorized scope."},
        {icons, root + "/work/missing.txt", "File does not exist: " + root + "/work/missing.txt"},
    };
    for (const Failure& f : failures)
        EXPECT_EQ(f.api->extractFileIcon(f.path, std::nullopt), (QVariantMap{{"success", false}, {"error", f.error}}));
}

TEST_F(PluginFileIconsTest, IconFileNames)
{
    const std::pair<const char*, const char*> cases[] = {
        {"/x/Foo.app", "Foo_Icon.png"},     {"/x/viewer.desktop", "viewer_Icon.png"},
        {"/x/a.b.txt", "a.b.txt_Icon.png"}, {"/x/   ", "App_Icon.png"},
        {"/x/a:b", "a_b_Icon.png"},
    };
    for (const auto& [path, name] : cases)
        EXPECT_EQ(PluginAPI::iconFileName(QUrl::fromLocalFile(QString::fromUtf8(path))), name) << path;
}

TEST_F(PluginFileIconsTest, SettingAnIconExplainsRefusals)
{
    const QString target = root + "/work/folder", icon = root + "/work/icon.png";
    struct Failure {
        std::shared_ptr<PluginAPI> api;
        QString target, icon;
        QVariantMap options;
        QString error;
    };
    const QVariantMap noPrompt{{"autoAuthorize", false}};
    const QList<Failure> failures = {
        {api({PluginPermission::localFileRead}),
         target,
         icon,
         {},
         "Permission localFileRead and localFileWrite are required to replace file icon."},
        {api(),
         root + "/../elsewhere",
         icon,
         {},
         "The target file is not within the currently selected or authorized scope."},
        {api(),
         target,
         root + "/../icon.png",
         {},
         "The icon file is not within the currently selected or authorized scope."},
        {api(), root + "/work/missing", icon, noPrompt, "Target file does not exist: " + root + "/work/missing"},
        {api(), target, root + "/work/gone.png", noPrompt, "Icon file does not exist: " + root + "/work/gone.png"},
        {api(), target, root + "/work/report.txt", noPrompt,
         "Could not read icon image. Please choose a PNG, JPG, ICNS, TIFF, HEIC, or PDF image."},
    };
    for (const Failure& f : failures)
        EXPECT_EQ(f.api->setFileIcon(f.target, f.icon, f.options).value("error").toString(), f.error)
            << qPrintable(f.error);
    EXPECT_TRUE(environment.openPanels.isEmpty());

    // Cancelling the prompt gives the first error alone.
    const QVariantMap cancelled = api()->setFileIcon(root + "/work/missing", icon, std::nullopt);
    EXPECT_EQ(cancelled.value("error").toString(), "Target file does not exist: " + root + "/work/missing");
    ASSERT_EQ(environment.openPanels.size(), 1);
    EXPECT_EQ(environment.openPanels[0].prompt, "Authorize");
    EXPECT_EQ(environment.openPanels[0].directoryPath, root + "/work");
    EXPECT_TRUE(environment.openPanels[0].message.startsWith(
        "Please choose a folder to authorize icon writing for missing. Tip: Selecting a parent folder"));

    // Where GIO keeps metadata the first attempt sets the icon and nothing is asked; else the
    // prompt is answered with the folder and the second attempt fails with the system's refusal
    // and the diagnostics.
    environment.openPanelAnswers = {QStringList{root + "/work"}};
    const qsizetype panelsBefore = environment.openPanels.size();
    const QVariantMap result = api()->setFileIcon(target, icon, std::nullopt);
    const QString diagnostics = "Path: " + target;
    if (gioKeepsMetadata(root + "/work/report.txt")) {
        EXPECT_EQ(result,
                  (QVariantMap{{"success", true}, {"path", target}, {"targetPath", target}, {"iconPath", icon}}));
        EXPECT_EQ(environment.openPanels.size(), panelsBefore);
        EXPECT_EQ(gioCustomIcon(target), QUrl::fromLocalFile(icon).toString());
        // Read back as the item's icon: the red picture.
        const QImage shown = QImage::fromData(QByteArray::fromBase64(
            api()->extractFileIcon(target, QVariantMap{{"size", 32.0}}).value("base64").toByteArray()));
        EXPECT_EQ(shown.pixelColor(16, 16), QColor(Qt::red));
    } else {
        EXPECT_EQ(result.value("error").toString(),
                  "The system refused to write the custom icon. " + diagnostics + " " + diagnostics);
        // Now that the folder is authorized, no prompt: the error and the diagnostics.
        const qsizetype panels = environment.openPanels.size();
        EXPECT_EQ(api()->setFileIcon(target, icon, std::nullopt).value("error").toString(),
                  "The system refused to write the custom icon. " + diagnostics + " " + diagnostics);
        EXPECT_EQ(environment.openPanels.size(), panels);
    }
}

TEST_F(PluginFileIconsTest, DiagnosticsNameProtectedPlaces)
{
    EXPECT_EQ(PluginAPI::iconWriteDiagnostics(QUrl::fromLocalFile("/System/Applications/Mail.app")),
              "Path: /System/Applications/Mail.app; Target file is not writable; Target directory is not writable; "
              "System applications are protected and icons cannot be modified");
    EXPECT_EQ(PluginAPI::iconWriteDiagnostics(QUrl::fromLocalFile("/Applications/Tool.app")),
              "Path: /Applications/Tool.app; Target file is not writable; Target directory is not writable; This app "
              "is usually installed by system/admin. Try copying it to ~/Applications first");
    EXPECT_EQ(PluginAPI::iconWriteDiagnostics(QUrl::fromLocalFile(root + "/work")), "Path: " + root + "/work");
}

// A plug-in sets a custom icon on a file of the home folder; the desktop's metadata store keeps it,
// and both GIO and the plug-in's own icon extraction read it back.
TEST_F(PluginFileIconsTest, ScriptsSetIconsTheDesktopKeeps)
{
    const QByteArray savedHome = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(root));
    const QString target = root + "/work/report.txt", icon = root + "/work/icon.png";
    ASSERT_TRUE(gioKeepsMetadata(target)) << "GIO keeps no metadata here: the session needs gvfs and its D-Bus";
    RuntimeTestPackage package;
    PluginScriptHost host(package.plugin(QStringLiteral("com.example.icons"), R"JS(
        function performAction() {
            var set = Quivyx.setFileIcon('~/work/report.txt', '~/work/icon.png', {autoAuthorize: false});
            var shown = Quivyx.extractFileIcon('~/work/report.txt', {size: 32});
            Quivyx.setConfig('probe', JSON.stringify([set, shown.success, shown.fileName]));
            Quivyx.setConfig('png', shown.base64);
        }
    )JS",
                                         {PluginPermission::localFileRead, PluginPermission::localFileWrite},
                                         {{QStringLiteral("probe"), false, {}}, {QStringLiteral("png"), false, {}}}));
    host.loadEntryScript();
    ActionContext context;
    context.selectedFileURLs.append(QUrl::fromLocalFile(root + "/work"));
    // The icon calls need the main thread: it turns while the script runs.
    std::atomic<bool> done = false;
    host.executeAsync([&] { host.invokePerformAction([&] { done = true; }, context, std::nullopt); });
    ASSERT_TRUE(spinUntil([&] { return done.load(); }));
    qputenv("HOME", savedHome);

    EXPECT_EQ(environment.values.value("com.example.icons/probe"),
              QString(R"([{"iconPath":"%1","path":"%2","success":true,"targetPath":"%2"},true,"report.txt_Icon.png"])")
                  .arg(icon, target));
    EXPECT_EQ(gioCustomIcon(target), QUrl::fromLocalFile(icon).toString());
    const QImage shown =
        QImage::fromData(QByteArray::fromBase64(environment.values.value("com.example.icons/png").toLatin1()), "PNG");
    EXPECT_EQ(shown.size(), QSize(32, 32));
    EXPECT_EQ(shown.pixelColor(16, 16), QColor(Qt::red));
    EXPECT_TRUE(environment.openPanels.isEmpty());
}

}  // namespace
