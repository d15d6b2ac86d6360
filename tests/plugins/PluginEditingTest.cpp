// Cloning and editing installed packages: the rewritten manifest, the icon files, the scale, and
// the archives as the system's unzip lists them.
#include "PluginsTestSupport.h"

#include <QFileInfo>
#include <QProcess>

#include "plugins/PluginSourceCloudShareService.h"

namespace {

// The entry names, as unzip lists them.
QStringList unzipList(const QString& package)
{
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-Z1"), package});
    EXPECT_TRUE(unzip.waitForFinished());
    EXPECT_EQ(unzip.exitCode(), 0);
    return QString::fromUtf8(unzip.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

Json manifestIn(const Plugin& plugin)
{
    return Json::parse(plugin.readPackageEntry("manifest.json").value_or("null").toStdString());
}

}  // namespace

TEST_F(PluginsTest, CloneLiftsTheTopFolderAndTakesANewIdentity)
{
    clock.scheduler.setNow(QDateTime::fromSecsSinceEpoch(1700000000));
    write("t.quivyxx",
          packageBytes({{"Tool/manifest.json",
                         manifestJson("tool", R"([{"title":{"de":"Los"}},{"title":"Two"}])", R"("homepage":"kept")")},
                        {"Tool/main.js", "x"},
                        {"elsewhere.txt", "left behind"}}));
    const PluginPtr original = load()[0];
    const QString path = manager->clonePlugin(*original, " A/B: C ");
    EXPECT_EQ(QFileInfo(path).fileName(), "A_B_ C_1700000000.quivyxx");
    EXPECT_EQ(unzipList(path), (QStringList{"manifest.json", "main.js"}));

    const PluginList list = load();
    ASSERT_EQ(list.size(), 2);
    const PluginPtr clone = list[0]->manifest.identifier == "tool" ? list[1] : list[0];
    EXPECT_TRUE(QRegularExpression("^tool\\.clone\\.[0-9a-f]{8}$").match(clone->manifest.identifier).hasMatch())
        << clone->manifest.identifier.toStdString();
    const Json manifest = manifestIn(*clone);
    EXPECT_EQ(manifest["name"], " A/B: C ");
    EXPECT_EQ(manifest["actions"][0]["title"], Json({{"de", "Los"}, {"en", " A/B: C "}}));
    EXPECT_EQ(manifest["actions"][1]["title"], "Two");
    EXPECT_EQ(manifest["homepage"], "kept");

    // A clone of a clone gets a second part.
    const QString again = manager->clonePlugin(*clone, "Again");
    load();
    EXPECT_TRUE(manager->plugin(clone->manifest.identifier) != nullptr);
    EXPECT_EQ(
        identifiers(manager->plugins()).filter(".clone.").filter(QRegularExpression("\\.clone\\..*\\.clone\\.")).size(),
        1);
    EXPECT_TRUE(QFileInfo::exists(again));
}

TEST_F(PluginsTest, ManifestTwoFoldersDeepCannotBeEdited)
{
    write("deep.quivyxx", packageBytes({{"a/b/manifest.json", manifestJson("deep")}, {"a/b/main.js", "x"}}));
    const PluginPtr plugin = load()[0];
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            if (attempt == 0)
                manager->clonePlugin(*plugin, "C");
            else
                manager->updatePlugin(*plugin, "C", PluginIconUpdate::keep(), {});
            ADD_FAILURE();
        } catch (const QuivyxError& error) {
            EXPECT_EQ(error.domain, "PluginManager");
            EXPECT_EQ(error.code, -2);
            EXPECT_EQ(error.description, "manifest.json not found in the plugin package.");
        }
    }
}

TEST_F(PluginsTest, UpdateRewritesNameIconAndScale)
{
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    write("u.quivyxx",
          packageBytes({{"manifest.json", manifestJson("u", R"([{"title":"Go","script":"main.js"}])",
                                                       R"("name":{"zh":"旧"},"icon":"bolt","iconScale":1.5)")
                                              .replace(R"("name":"Name of u",)", "")},
                        {"main.js", "x"}}));
    PluginPtr plugin = load()[0];
    QTemporaryDir scratch;
    const QString image = scratch.filePath("picture");
    QFile(image).open(QIODevice::WriteOnly);
    manager->updatePlugin(*plugin, "新", PluginIconUpdate::imageFile(QUrl::fromLocalFile(image)),
                          {PluginIconScaleRequest::Kind::set, 1.256});
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    plugin = load()[0];
    EXPECT_EQ(unzipList(plugin->packageURL.toLocalFile()),
              (QStringList{"manifest.json", "main.js", "quivyx-custom-icon.png"}));
    Json manifest = manifestIn(*plugin);
    EXPECT_EQ(manifest["name"], Json({{"en", "新"}, {"zh", "新"}}));
    EXPECT_EQ(manifest["icon"], "quivyx-custom-icon.png");
    EXPECT_EQ(manifest["iconType"], "file");
    EXPECT_EQ(manifest["iconScale"], 1.26);

    // From an image to a symbol: the image goes; the scale is removed.
    manager->updatePlugin(*plugin, "Plain", PluginIconUpdate::symbol("star"), {PluginIconScaleRequest::Kind::remove});
    plugin = load()[0];
    EXPECT_EQ(unzipList(plugin->packageURL.toLocalFile()), (QStringList{"manifest.json", "main.js"}));
    manifest = manifestIn(*plugin);
    EXPECT_EQ(manifest["icon"], "star");
    EXPECT_FALSE(manifest.contains("iconScale"));
    EXPECT_EQ(manifest["name"], Json({{"en", "Plain"}, {"zh", "新"}}));
    EXPECT_EQ(manifest["actions"][0]["title"], "Plain");

    // An animation that is no JSON changes nothing.
    const QString lottie = scratch.filePath("spin.json");
    QFile bad(lottie);
    bad.open(QIODevice::WriteOnly);
    bad.write("{not json");
    bad.close();
    QFile package(plugin->packageURL.toLocalFile());
    package.open(QIODevice::ReadOnly);
    const QByteArray before = package.readAll();
    package.close();
    EXPECT_THROW(manager->updatePlugin(
                     *plugin, "X",
                     PluginIconUpdate::lottieFile(QUrl::fromLocalFile(lottie), PluginLottieStillFrame::last()), {}),
                 DecodingError);
    package.open(QIODevice::ReadOnly);
    EXPECT_EQ(package.readAll(), before);
    package.close();

    QFile good(lottie);
    good.open(QIODevice::WriteOnly);
    good.write(R"({"v":"5.7"})");
    good.close();
    manager->updatePlugin(
        *plugin, "X", PluginIconUpdate::lottieFile(QUrl::fromLocalFile(lottie), PluginLottieStillFrame::frame(12)), {});
    plugin = load()[0];
    EXPECT_EQ(plugin->manifest.iconType, PluginIconType::lottie);
    EXPECT_EQ(plugin->manifest.iconLottieStillFrame, PluginLottieStillFrame::frame(12));
    EXPECT_EQ(plugin->readPackageEntry("quivyx-custom-icon-lottie.json"), QByteArray(R"({"v":"5.7"})"));
}

TEST(PluginIconScale, NormalizedScales)
{
    const std::pair<std::optional<double>, std::optional<double>> cases[] = {
        {0.2, 0.5},
        {0.5, 0.5},
        {1.0004, std::nullopt},
        {1.234, 1.23},
        {1.256, 1.26},
        {7, 2.0},
        {std::numeric_limits<double>::quiet_NaN(), std::nullopt},
        {std::numeric_limits<double>::infinity(), std::nullopt},
        {std::nullopt, std::nullopt}};
    for (const auto& [requested, stored] : cases)
        EXPECT_EQ(PluginManager::normalizedIconScale(requested), stored) << requested.value_or(-1);
}

namespace {
class AcceptingDatabase : public CloudDatabase {
public:
    QCoro::Task<QUrl> saveSharedRecord(PluginSourceShareRecord record, QString title) override
    {
        saved = record;
        savedTitle = title;
        co_return QUrl(QStringLiteral("https://share.example/1"));
    }
    QCoro::Task<PluginSourceShareRecord> fetchSharedRecord(QUrl) override { co_return saved; }
    PluginSourceShareRecord saved;
    QString savedTitle;
};

QString shareFailure(const QByteArray& source)
{
    try {
        awaitTask(PluginSourceCloudShareService::shared().createShareLink(source, "p", "P", "1"));
    } catch (const PluginSourceCloudShareError& error) {
        return error.description;
    }
    return QStringLiteral("<shared>");
}
}  // namespace

TEST(PluginSourceSharing, FailsWithoutACloudBackendAndBoundsTheSource)
{
    pluginsTestApp();
    PluginSourceCloudShareService::shared().setDatabase(nullptr);
    EXPECT_EQ(shareFailure("source"), "Cloud sharing is not available in this build.");

    auto database = std::make_shared<AcceptingDatabase>();
    PluginSourceCloudShareService::shared().setDatabase(database);
    EXPECT_EQ(shareFailure(QByteArray(PluginSourceCloudShareService::maximumSourceBytes + 1, ' ')),
              "This plugin is too large for a cloud link. The maximum is 50.3 MB.");
    PluginSourceCloudShareService::shared().setDatabase(nullptr);
}
