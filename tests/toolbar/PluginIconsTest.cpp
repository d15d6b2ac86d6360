#include "toolbar/PluginIcons.h"

#include "foundation/Scheduler.h"
#include "plugins/model/Plugin.h"
#include "ui/Appearance.h"

#include <QCoreApplication>
#include <QBuffer>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTcpServer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using namespace PluginIcons;
using K = PluginIconType;

QByteArray pngBytes(QColor colour = Qt::red)
{
    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    image.save(&buffer, "PNG");
    return bytes;
}

// Runs the event loop until the condition holds (the downloads resume through it).
bool pumpUntil(const std::function<bool()>& done)
{
    QDeadlineTimer deadline(10000);
    while (!done() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return done();
}

TEST(PluginIconsTest, ParsesSpecificationsByPrefixDeclaredKindAndEnding)
{
    struct Case {
        std::optional<QString> text;
        std::optional<K> declared;
        std::optional<Spec> expected;
    };
    const Case cases[] = {
        {std::nullopt, K::file, std::nullopt},
        {"   ", std::nullopt, std::nullopt},
        {"  LOTTIE:anim.json ", std::nullopt, Spec{"anim.json", K::lottie}},
        {" anim.json ", K::lottie, Spec{"anim.json", K::lottie}},
        {"lottie:data:application/json;base64,e30=", std::nullopt,
         Spec{"data:application/json;base64,e30=", K::lottie}},
        {"data:image/png;base64,AAAA", K::sfSymbol, Spec{"data:image/png;base64,AAAA", K::data}},
        {"DATA:image/png;base64,AAAA", std::nullopt, Spec{"DATA:image/png;base64,AAAA", K::sfSymbol}},
        {"Iconify: mdi:shape-outline", std::nullopt, Spec{"mdi:shape-outline", K::iconify}},
        {"txt:hi", std::nullopt, Spec{"hi", K::text}},
        {"icon.PNG", std::nullopt, Spec{"icon.PNG", K::file}},
        {"star.fill", std::nullopt, Spec{"star.fill", K::sfSymbol}},
        {"anim.lottie", std::nullopt, Spec{"anim.lottie", K::lottie}},
        {"star.fill", K::file, Spec{"star.fill", K::file}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parse(c.text, c.declared), c.expected) << c.text.value_or("<none>").toStdString();
}

TEST(PluginIconsTest, DecodesDataURLsAndDrawsTextIcons)
{
    EXPECT_EQ(decodeDataURL("data:text/plain,a%20b"), QByteArray("a b"));
    EXPECT_EQ(decodeDataURL("data:;BASE64,  aGk=\n"), QByteArray("hi"));
    EXPECT_FALSE(decodeDataURL("data:;base64,aG\nk="));  // a line break inside fails
    EXPECT_FALSE(decodeDataURL("data:no-comma"));
    EXPECT_FALSE(decodeDataURL("DATA:,x"));
    // A broken data URL shows the default icon, not nothing.
    const Image broken = resolve(nullptr, "data:image/png;base64,@@@", std::nullopt);
    EXPECT_FALSE(broken.image.isNull());
    EXPECT_EQ(broken.image, defaultIcon().image);
    const QString png = "data:image/png;base64," + QString::fromLatin1(pngBytes().toBase64());
    const Image decoded = resolve(nullptr, png, std::nullopt);
    EXPECT_EQ(decoded.image.size(), QSize(4, 4));
    EXPECT_FALSE(decoded.isTemplate);

    EXPECT_EQ(normalizedTextIcon("  hello world"), "HE");
    EXPECT_EQ(normalizedTextIcon("a-b"), "a-");
    EXPECT_EQ(normalizedTextIcon("日本語"), "日本");
    EXPECT_TRUE(containsEmoji("A1"));
    EXPECT_FALSE(containsEmoji("AB"));
    EXPECT_EQ(resolve(nullptr, "text:", std::nullopt).image, defaultIcon().image);
    EXPECT_TRUE(resolve(nullptr, "text:ab", std::nullopt).isTemplate);
    EXPECT_FALSE(resolve(nullptr, "text:\U0001F600", std::nullopt).isTemplate);
    EXPECT_TRUE(isTemplate("star.fill", std::nullopt));
    EXPECT_FALSE(isTemplate("icon.png", std::nullopt));
    // Unknown symbols and files without a plug-in show the default icon.
    EXPECT_EQ(resolve(nullptr, "no.such.symbol", std::nullopt).image, defaultIcon().image);
    EXPECT_EQ(resolve(nullptr, "icon.png", std::nullopt).image, defaultIcon().image);

    const QColor blue = SystemColors::color(SystemColors::Name::blue, AppearanceManager::applicationAppearance());
    const QColor purple = SystemColors::color(SystemColors::Name::purple, AppearanceManager::applicationAppearance());
    EXPECT_EQ(paletteColor(QString("abc"), std::nullopt), blue);
    EXPECT_EQ(paletteColor(QString("a"), std::nullopt), purple);
    EXPECT_EQ(paletteColor(std::nullopt, -7), purple);
}

TEST(PluginIconsTest, FilesAreReadFromInsideThePluginOnly)
{
    QTemporaryDir root;
    QDir(root.path()).mkpath("plugin/icons");
    QFile(root.filePath("plugin/icons/icon.png")).open(QIODevice::WriteOnly);
    {
        QFile f(root.filePath("plugin/icons/icon.png"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(pngBytes());
    }
    {
        QFile secret(root.filePath("secret.png"));
        ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
        secret.write(pngBytes(Qt::blue));
    }
    QFile::link(root.filePath("secret.png"), root.filePath("plugin/icons/escape.png"));
    auto plugin = std::make_shared<Plugin>();
    plugin->unpackedURL = QUrl::fromLocalFile(root.filePath("plugin"));
    QStringList archiveAsks;
    plugin->readPackageEntry = [&](const QString& path) -> std::optional<QByteArray> {
        archiveAsks << path;
        if (path == "packed/icon.png") return pngBytes(Qt::green);
        return std::nullopt;
    };

    EXPECT_EQ(pluginFileBytes(*plugin, "icons/icon.png"), pngBytes());
    EXPECT_EQ(pluginFileBytes(*plugin, "/packed/icon.png/"), pngBytes(Qt::green));
    for (const QString& outside : QStringList{"../secret.png", "icons/../../secret.png", root.filePath("secret.png"),
                                              QString("icons/escape.png")}) {
        EXPECT_FALSE(pluginFileBytes(*plugin, outside)) << outside.toStdString();
        EXPECT_EQ(resolve(plugin, outside, K::file).image, defaultIcon().image) << outside.toStdString();
    }
    EXPECT_FALSE(archiveAsks.contains("../secret.png"));

    const Image file = resolve(plugin, "icons/icon.png", std::nullopt);
    EXPECT_EQ(file.image.size(), QSize(4, 4));
    EXPECT_TRUE(file.isTemplate);
}

class PluginIconServiceTest : public ::testing::Test {
protected:
    ~PluginIconServiceTest() override
    {
        setIconServiceFetcher({});
        setIconServiceBaseURL(QUrl("https://api.iconify.design/"));
        clearCaches();
    }
};

TEST_F(PluginIconServiceTest, OneDownloadServesEveryWaitingViewAndIsKept)
{
    QList<QUrl> fetched;
    setIconServiceFetcher([&](QUrl url) -> QCoro::Task<std::optional<QByteArray>> {
        fetched << url;
        auto answering = Scheduler::shared().sleep(Duration::zero());  // answers come later, like the network's
        co_await answering;
        if (url.path().contains("mdi/")) co_return pngBytes(Qt::green);  // the second form answers
        co_return std::nullopt;
    });
    QList<Image> delivered;
    const Image first =
        resolve(nullptr, "iconify:mdi:shape-outline", std::nullopt, [&](const Image& image) { delivered << image; });
    const Image second =
        resolve(nullptr, "iconify:mdi:shape-outline", std::nullopt, [&](const Image& image) { delivered << image; });
    EXPECT_EQ(first.image, defaultIcon().image);  // at once, without waiting for the network
    EXPECT_EQ(second.image, defaultIcon().image);
    ASSERT_TRUE(pumpUntil([&] { return delivered.size() == 2; }));
    EXPECT_EQ(fetched, (QList<QUrl>{QUrl("https://api.iconify.design/mdi:shape-outline.svg?width=96&height=96"),
                                    QUrl("https://api.iconify.design/mdi/shape-outline.svg?width=96&height=96")}));
    EXPECT_EQ(delivered[0].image.pixelColor(0, 0), QColor(Qt::green));
    EXPECT_EQ(delivered[1].image, delivered[0].image);
    EXPECT_EQ(resolve(nullptr, "iconify:mdi:shape-outline", std::nullopt).image, delivered[0].image);
    EXPECT_EQ(fetched.size(), 2);
}

TEST_F(PluginIconServiceTest, RefusesPathNamesAndOversizedAnswers)
{
    int fetches = 0;
    setIconServiceFetcher([&](QUrl) -> QCoro::Task<std::optional<QByteArray>> {
        ++fetches;
        // A real image past the cap: decodable, and still refused.
        QByteArray big = pngBytes();
        big.append(QByteArray(iconServiceMaximumBytes, '\0'));
        co_return big;
    });
    for (const char* name : {"iconify:mdi/../../admin", "iconify:..", "iconify:mdi:.", "iconify:a\\b", "iconify::x"}) {
        EXPECT_EQ(resolve(nullptr, name, std::nullopt).image, defaultIcon().image) << name;
    }
    EXPECT_EQ(fetches, 0);
    EXPECT_EQ(iconServiceDownloadsInFlight(), 0);

    std::optional<Image> delivered;
    resolve(nullptr, "iconify:big", std::nullopt, [&](const Image& image) { delivered = image; });
    ASSERT_TRUE(pumpUntil([&] { return delivered.has_value(); }));
    EXPECT_EQ(delivered->image, defaultIcon().image);
    EXPECT_EQ(iconServiceDownloadsInFlight(), 0);
}

TEST_F(PluginIconServiceTest, AnUnreachableServiceGivesTheDefaultIcon)
{
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();  // nothing listens there any more: the connection is refused
    setIconServiceBaseURL(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port)));
    std::optional<Image> delivered;
    const Image now =
        resolve(nullptr, "iconify:mdi:home", std::nullopt, [&](const Image& image) { delivered = image; });
    EXPECT_EQ(now.image, defaultIcon().image);
    ASSERT_TRUE(pumpUntil([&] { return delivered.has_value(); }));
    EXPECT_EQ(delivered->image, defaultIcon().image);
    EXPECT_EQ(iconServiceDownloadsInFlight(), 0);
}

}  // namespace
