#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QtEndian>

#include "plugins/runtime/PluginAPI.h"
#include "plugins/runtime/PluginMediaCards.h"
#include "plugins/runtime/MediaRouteServer.h"
#include "plugins/runtime/PluginRuntimeTestSupport.h"

namespace {

// Records the cards instead of opening windows.
class RecordingCards : public PluginMediaCardPresenter {
public:
    struct Card {
        QString kind;
        QString media;  // image size, URL file name or audio bytes
        std::optional<QString> titlePrefix;
        std::optional<QString> prompt;
        NotificationPosition position = NotificationPosition::topRight;
        QString regenerate;
        std::optional<QString> plugin;
    };
    RecordingCards() { install(this); }
    ~RecordingCards() override { install(nullptr); }

    void showImage(const QImage& image, const std::optional<QString>& titlePrefix, const QByteArray& imageData,
                   const ImageToastSession& session, const NotificationPosition& position) override
    {
        add({"image", QString("%1x%2 %3").arg(image.width()).arg(image.height()).arg(imageData.size()), titlePrefix,
             session.prompt, position, session.regenerateButtonTitle + "/" + session.shareButtonTitle,
             session.sourcePluginIdentifier});
    }
    void showVideo(const QUrl& videoURL, const std::optional<QString>& titlePrefix, const VideoToastSession& session,
                   const NotificationPosition& position) override
    {
        add({"video", videoURL.isLocalFile() ? "file:" + videoURL.fileName() : videoURL.toString(), titlePrefix,
             session.prompt, position, session.regenerateButtonTitle, session.sourcePluginIdentifier});
    }
    void showAudio(const std::optional<QUrl>& audioURL, const std::optional<QByteArray>& audioData,
                   const std::optional<QString>& titlePrefix, const AudioToastSession& session,
                   const NotificationPosition& position) override
    {
        const QString media = audioData
                                  ? "bytes:" + QString::fromLatin1(*audioData)
                                  : (audioURL->isLocalFile() ? "file:" + audioURL->fileName() : audioURL->toString());
        add({"audio", media, titlePrefix, session.prompt, position, session.regenerateButtonTitle,
             session.sourcePluginIdentifier});
    }

    QList<Card> take()
    {
        std::lock_guard lock(mutex);
        return std::exchange(cards, {});
    }
    qsizetype count()
    {
        std::lock_guard lock(mutex);
        return cards.size();
    }

private:
    void add(Card card)
    {
        std::lock_guard lock(mutex);
        cards.append(std::move(card));
    }
    std::mutex mutex;
    QList<Card> cards;
};

QString pngBase64(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QString::fromLatin1(bytes.toBase64());
}

quint32 pngCRC(const QByteArray& data)
{
    quint32 crc = 0xffffffffu;
    for (const char c : data) {
        crc ^= quint8(c);
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A valid grey PNG of two bits a pixel: a small file that decodes to four bytes a pixel.
QByteArray widePNG(quint32 width, quint32 height)
{
    auto chunk = [](const QByteArray& type, const QByteArray& data) {
        QByteArray out(4, 0);
        qToBigEndian(quint32(data.size()), out.data());
        QByteArray crc(4, 0);
        qToBigEndian(pngCRC(type + data), crc.data());
        return out + type + data + crc;
    };
    QByteArray header(13, 0);
    qToBigEndian(width, header.data());
    qToBigEndian(height, header.data() + 4);
    header[8] = 2;  // bit depth
    header[9] = 0;  // grey
    const QByteArray rows(qsizetype(height) * (1 + (width + 3) / 4), 0);
    const QByteArray compressed = qCompress(rows, 9).mid(4);  // the zlib stream without Qt's length
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", compressed) + chunk("IEND", {});
}

class PluginMediaCardsTest : public ::testing::Test {
protected:
    std::shared_ptr<PluginAPI> makeAPI(std::optional<ActionContext> context = {},
                                       QList<PluginPermission> permissions = {PluginPermission::notifications})
    {
        auto plugin = std::make_shared<PluginRuntimePlugin>();
        plugin->identifier = "com.example.media";
        plugin->permissions = std::move(permissions);
        return std::make_shared<PluginAPI>(PluginAPI::Setup{plugin, std::move(context), {}, {}});
    }
    QStringList toastTexts()
    {
        std::lock_guard lock(environment.mutex);
        QStringList texts;
        for (const auto& toast : environment.toasts) texts << toast.message;
        return texts;
    }
    // Waits until cards and toasts together reach the count.
    void settle(qsizetype wanted)
    {
        spinUntil([&] { return cards.count() + toastTexts().size() >= wanted; });
    }
    QString file(const QString& name)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write("media");
        return QFileInfo(path).canonicalFilePath();
    }

    QCoreApplication& app = runtimeTestApp();
    RecordingRuntimeEnvironment environment;
    RecordingCards cards;
    QTemporaryDir dir;
};

TEST_F(PluginMediaCardsTest, PlacementAndTextsFollowTheCallAndTheSelection)
{
    ActionContext context;
    context.selectedText = "context words";
    context.screenPosition = QPointF(300, 400);
    const QString clip = file("clip.mp4");
    context.selectedFileURLs = {QUrl::fromLocalFile(clip)};
    const auto at = [](double x, double y) { return NotificationPosition::relativeTo(QRectF(x, y, 0, 0)); };
    struct Case {
        QVariant position;
        QVariant options;
        NotificationPosition expectedPosition;
        std::optional<QString> titlePrefix;
        std::optional<QString> prompt;
    };
    const Case cases[] = {
        {QVariantMap{{"x", 10.0}, {"y", 20.0}}, QVariant(), at(10, 20), "context words", "context words"},
        // A text member spoils the whole point.
        {QVariantMap{{"x", 10.0}, {"y", 20.0}, {"label", "a"}}, QVariant(), at(300, 400), "context words",
         "context words"},
        {QVariantMap{{"x", 10.0}}, QVariant(), at(300, 400), "context words", "context words"},
        {QVariant(), QVariantMap{{"selectionText", 5.0}, {"selectedText", "chosen"}}, at(300, 400), "chosen", "chosen"},
        {QVariant(), QVariantMap{{"prompt", "a cat"}}, at(300, 400), "context words", "a cat"},
    };
    auto api = makeAPI(context);
    for (const Case& c : cases) {
        api->showVideo(clip, c.position, c.options);
        const auto shown = cards.take();
        ASSERT_EQ(shown.size(), 1);
        EXPECT_EQ(shown[0].position, c.expectedPosition);
        EXPECT_EQ(shown[0].titlePrefix, c.titlePrefix);
        EXPECT_EQ(shown[0].prompt, c.prompt);
        EXPECT_EQ(shown[0].media, "file:clip.mp4");
        EXPECT_EQ(shown[0].regenerate, "Regenerate");
        EXPECT_EQ(shown[0].plugin, "com.example.media");
    }

    // No context and no options: top right, no texts.
    auto bare = makeAPI();
    bare->addTransientAccessibleFilePath(clip);
    bare->showVideo(clip, QVariant(), QVariant());
    const auto shown = cards.take();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].position, NotificationPosition::topRight);
    EXPECT_EQ(shown[0].titlePrefix, std::nullopt);
    EXPECT_EQ(shown[0].prompt, std::nullopt);
}

TEST_F(PluginMediaCardsTest, MediaPathsMustBeFilesThePluginMayRead)
{
    const QString selected = file("voice.m4a");
    const QString other = file("other.mp4");
    ActionContext context;
    context.selectedFileURLs = {QUrl::fromLocalFile(selected)};
    auto api = makeAPI(context);
    api->showVideo(other, QVariant(), QVariant());
    api->showVideo("relative.mp4", QVariant(), QVariant());
    api->showAudio(other, QVariant(), QVariant());
    api->showAudio("data:,", QVariant(), QVariant());  // one piece: the whole source, no Base64, no file
    api->showAudio(selected, QVariant(), QVariant());
    EXPECT_EQ(toastTexts(),
              (QStringList{"Could not play the generated video.", "Could not play the generated video.",
                           "Could not play the generated audio.", "Could not play the generated audio."}));
    const auto shown = cards.take();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].media, "file:voice.m4a");
}

TEST_F(PluginMediaCardsTest, AudioSourcesDecodeAsBase64First)
{
    auto api = makeAPI();
    const struct {
        QString source;
        QString media;
    } cases[] = {
        {"data:audio/mpeg;base64,SUQz", "bytes:ID3"},
        {"SUQz", "bytes:ID3"},
        {"abcd", "bytes:" + QString::fromLatin1(QByteArray::fromBase64("abcd"))},  // a word made of Base64 letters
        {"", "bytes:"},
    };
    for (const auto& c : cases) {
        api->showAudio(c.source, QVariant(), QVariant());
        const auto shown = cards.take();
        ASSERT_EQ(shown.size(), 1) << c.source.toStdString();
        EXPECT_EQ(shown[0].media, c.media);
    }
    EXPECT_TRUE(toastTexts().isEmpty());
}

TEST_F(PluginMediaCardsTest, ImagesDecodeFromStrictBase64Only)
{
    const QString png = pngBase64(3, 2);
    auto denied = makeAPI({}, {});
    denied->showImage(png, QVariant(), QVariant());
    auto api = makeAPI();
    for (const QString& source : {QString("data:image/png;base64,") + png, png.left(8) + "\n" + png.mid(8), QString(),
                                  QString::fromLatin1(widePNG(5000, 5000).toBase64()), png})
        api->showImage(source, QVariant(), QVariantMap{{"prompt", "red"}});
    settle(5);
    const QString failure = "Could not decode the generated image.";
    EXPECT_EQ(toastTexts(), (QStringList{failure, failure, failure, failure}));
    const auto shown = cards.take();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].media, QString("3x2 %1").arg(QByteArray::fromBase64(png.toLatin1()).size()));
    EXPECT_EQ(shown[0].prompt, "red");
    EXPECT_EQ(shown[0].regenerate, "Regenerate/Share Poster");
}

TEST_F(PluginMediaCardsTest, PixelsPastTheLimitAreRefusedBeforeDecoding)
{
    // 5000 × 5000 pixels of four bytes pass the limit, though the file is small.
    const QByteArray large = widePNG(5000, 5000);
    EXPECT_LT(large.size(), 200000);
    EXPECT_EQ(PluginMediaCards::decodeImage(large), std::nullopt);
    const std::optional<QImage> fits = PluginMediaCards::decodeImage(widePNG(4000, 4000));
    ASSERT_TRUE(fits);
    EXPECT_EQ(fits->size(), QSize(4000, 4000));
}

TEST_F(PluginMediaCardsTest, RemoteImagesAskForEveryHopAndDecodeWhateverArrives)
{
    MediaRouteServer server;
    const QByteArray pngBytes = QByteArray::fromBase64(pngBase64(4, 4).toLatin1());
    server.routes["/page"] = MediaRouteServer::answer("404 Not Found", "<html>missing</html>", "text/html");
    server.routes["/png"] = MediaRouteServer::answer("404 Not Found", pngBytes, "image/png");
    server.routes["/moved"] = MediaRouteServer::answer("302 Found", "", "text/plain", "Location: /hop\r\n");
    server.routes["/hop"] = MediaRouteServer::answer("200 OK", pngBytes, "image/png");
    environment.allowHost = [](const QUrl& url) { return url.path() != "/refused" && url.path() != "/hop"; };
    auto api = makeAPI();
    api->showImage(server.url(QStringLiteral("/page")), QVariant(), QVariant());
    settle(1);
    api->showImage(server.url(QStringLiteral("/png")), QVariant(), QVariant());
    settle(2);
    api->showImage(server.url(QStringLiteral("/moved")), QVariant(), QVariant());
    settle(3);
    api->showImage(server.url(QStringLiteral("/refused")), QVariant(), QVariant());
    api->showImage("http//not a url", QVariant(), QVariant());
    api->showVideo(server.url(QStringLiteral("/refused")), QVariant(), QVariant());
    api->showAudio(server.url(QStringLiteral("/song.mp3")), QVariant(), QVariant());
    EXPECT_EQ(toastTexts(),
              (QStringList{"Could not decode the generated image.", "Could not download the generated image.",
                           "Network access was not authorized for this image.", "Could not open the generated image.",
                           "Network access was not authorized for this video."}));
    const auto shown = cards.take();
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[0].media, QString("4x4 %1").arg(pngBytes.size()));
    EXPECT_EQ(shown[1].media, server.url(QStringLiteral("/song.mp3")));
    std::lock_guard lock(environment.mutex);
    EXPECT_EQ(environment.consentAsks, (QStringList{"showImage " + server.url(QStringLiteral("/page")),
                                                    "showImage " + server.url(QStringLiteral("/png")),
                                                    "showImage " + server.url(QStringLiteral("/moved")),
                                                    "showImage " + server.url(QStringLiteral("/hop")),
                                                    "showImage " + server.url(QStringLiteral("/refused")),
                                                    "showVideo " + server.url(QStringLiteral("/refused")),
                                                    "showAudio " + server.url(QStringLiteral("/song.mp3"))}));
}

}  // namespace
