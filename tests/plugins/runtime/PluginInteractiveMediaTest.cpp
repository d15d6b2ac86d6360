#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include <deque>

#include "plugins/runtime/MediaRouteServer.h"
#include "plugins/runtime/PluginAPI.h"
#include "plugins/runtime/PluginInteractiveCards.h"
#include "plugins/runtime/PluginRuntimeTestSupport.h"

namespace {

// The host's side for a PluginAPI made by the test: work for the host's thread waits until the
// test runs it, so what happens there and when is visible.
class QueuedHost : public PluginScriptCallbacks {
public:
    void deliver(PluginCallbackID callback, QVariantList arguments) override { deliverKeeping(callback, arguments); }
    void release(PluginCallbackID callback) override
    {
        std::lock_guard lock(mutex);
        released << callback;
    }
    void deliverKeeping(PluginCallbackID callback, QVariantList arguments) override
    {
        std::lock_guard lock(mutex);
        delivered.append({callback, arguments.value(0).toMap()});
    }
    bool post(std::function<void()> work) override
    {
        std::lock_guard lock(mutex);
        work_.push_back(std::move(work));
        return true;
    }
    // Runs what waits for the host's thread.
    int run()
    {
        int count = 0;
        for (;;) {
            std::function<void()> next;
            {
                std::lock_guard lock(mutex);
                if (work_.empty()) return count;
                next = std::move(work_.front());
                work_.pop_front();
            }
            next();
            ++count;
        }
    }
    std::mutex mutex;
    std::deque<std::function<void()>> work_;
    QList<QPair<PluginCallbackID, QVariantMap>> delivered;
    QList<PluginCallbackID> released;
};

// Records the cards; a card stays open until the test closes it.
class RecordingInteractiveCards : public PluginInteractiveCardPresenter {
public:
    RecordingInteractiveCards() { install(this); }
    ~RecordingInteractiveCards() override { install(nullptr); }

    bool isOpen(CardID card) const override { return open.contains(card); }
    CardID showImage(const ImageToastUpdate& update, const ImageToastSession& session, bool isPending,
                     const NotificationPosition&) override
    {
        imageSessions[next] = session;
        calls << QString("show image %1 pending=%2 generating=%3 prompt=%4 title=%5")
                     .arg(next)
                     .arg(isPending)
                     .arg(session.isGenerating)
                     .arg(session.prompt.value_or("-"), update.titlePrefix.value_or("-"));
        open.insert(next);
        return next++;
    }
    void applyImage(CardID card, const ImageToastUpdate& update, const ImageToastSession& session,
                    bool isPending) override
    {
        imageSessions[card] = session;
        calls << QString("apply image %1 pending=%2 bytes=%3")
                     .arg(card)
                     .arg(isPending)
                     .arg(update.imageData.value_or(QByteArray()).size());
    }
    void replaceImageSession(CardID card, const ImageToastSession& session) override
    {
        imageSessions[card] = session;
        calls << QString("replace image %1 status=%2 generating=%3")
                     .arg(card)
                     .arg(session.statusMessage.value_or("-"))
                     .arg(session.isGenerating);
    }
    CardID showVideo(const VideoToastUpdate& update, const VideoToastSession& session, bool isPending,
                     const NotificationPosition&) override
    {
        videoSessions[next] = session;
        calls << QString("show video %1 pending=%2 url=%3")
                     .arg(next)
                     .arg(isPending)
                     .arg(update.videoURL ? update.videoURL->fileName() : "-");
        open.insert(next);
        return next++;
    }
    void applyVideo(CardID card, const VideoToastUpdate&, const VideoToastSession& session) override
    {
        videoSessions[card] = session;
        calls << QString("apply video %1").arg(card);
    }
    void replaceVideoSession(CardID card, const VideoToastSession&) override
    {
        calls << QString("replace video %1").arg(card);
    }
    CardID showAudio(const AudioToastUpdate& update, const AudioToastSession& session, bool isPending,
                     const NotificationPosition&) override
    {
        audioSessions[next] = session;
        calls << QString("show audio %1 pending=%2 data=%3 url=%4")
                     .arg(next)
                     .arg(isPending)
                     .arg(QString::fromLatin1(update.audioData.value_or("-")),
                          update.audioURL ? update.audioURL->fileName() : "-");
        open.insert(next);
        return next++;
    }
    void applyAudio(CardID card, const AudioToastUpdate&, const AudioToastSession&) override
    {
        calls << QString("apply audio %1").arg(card);
    }
    void replaceAudioSession(CardID card, const AudioToastSession&) override
    {
        calls << QString("replace audio %1").arg(card);
    }

    QStringList take() { return std::exchange(calls, {}); }

    QStringList calls;
    QSet<CardID> open;
    QMap<CardID, ImageToastSession> imageSessions;
    QMap<CardID, VideoToastSession> videoSessions;
    QMap<CardID, AudioToastSession> audioSessions;
    CardID next = 1;
};

QString interactivePNG()
{
    QImage image(2, 2, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QString::fromLatin1(bytes.toBase64());
}

using Kind = PluginAPI::InteractiveMediaKind;

class PluginInteractiveMediaTest : public ::testing::Test {
protected:
    std::shared_ptr<PluginAPI> makeAPI(QList<PluginPermission> permissions = {PluginPermission::notifications},
                                       std::optional<ActionContext> context = {})
    {
        auto plugin = std::make_shared<PluginRuntimePlugin>();
        plugin->identifier = "com.example.cards";
        plugin->permissions = std::move(permissions);
        return std::make_shared<PluginAPI>(PluginAPI::Setup{plugin, std::move(context), host, {}});
    }
    QStringList toasts()
    {
        std::lock_guard lock(environment.mutex);
        QStringList texts;
        for (const auto& toast : environment.toasts) texts << toast.message;
        environment.toasts.clear();
        return texts;
    }
    // Lets the decode queue, the host's queue and the main queue finish what the calls started.
    void settle(const std::function<bool()>& until)
    {
        spinUntil([&] {
            host->run();
            return until();
        });
        QCoreApplication::processEvents();
        host->run();
        QCoreApplication::processEvents();
    }
    void settle()
    {
        settle([] { return true; });
    }

    QCoreApplication& app = runtimeTestApp();
    RecordingRuntimeEnvironment environment;
    RecordingInteractiveCards cards;
    std::shared_ptr<QueuedHost> host = std::make_shared<QueuedHost>();
    QTemporaryDir dir;
};

TEST_F(PluginInteractiveMediaTest, ShowNeedsNotificationsAndNamesTheSession)
{
    EXPECT_EQ(makeAPI({})->showInteractiveMedia(Kind::image, {{"imageSource", interactivePNG()}}, 7), "");
    settle();
    EXPECT_TRUE(cards.take().isEmpty());
    EXPECT_EQ(host->released, QList<PluginCallbackID>{7});

    auto api = makeAPI();
    const QString id = api->showInteractiveMedia(
        Kind::image, {{"sessionID", "  abc "}, {"imageSource", interactivePNG()}, {"prompt", "blue"}}, 0);
    EXPECT_EQ(id, "abc");
    EXPECT_EQ(PluginAPI::nativeInteractiveSessionCount("com.example.cards"), 1);
    settle([&] { return !cards.calls.isEmpty(); });
    EXPECT_EQ(cards.take(), QStringList{"show image 1 pending=0 generating=0 prompt=blue title=-"});
    EXPECT_EQ(cards.imageSessions[1].regenerateButtonTitle, "Regenerate");
    EXPECT_EQ(cards.imageSessions[1].shareButtonTitle, "Share Poster");
    EXPECT_FALSE(cards.imageSessions[1].onRegenerate);  // no function, no regenerate control

    api->updateInteractiveMedia(Kind::image, " abc ", {{"imageSource", interactivePNG()}});
    api->updateInteractiveMedia(Kind::video, "abc", {{"videoSource", "x"}});
    settle();
    EXPECT_TRUE(cards.take().isEmpty());
    api.reset();
    EXPECT_EQ(PluginAPI::nativeInteractiveSessionCount("com.example.cards"), std::nullopt);
}

TEST_F(PluginInteractiveMediaTest, PayloadFailuresEndTheSessionWithAToast)
{
    const QString clip = dir.filePath("clip.mp4");
    QFile(clip).open(QIODevice::WriteOnly);
    ActionContext context;
    context.selectedFileURLs = {QUrl::fromLocalFile(clip)};
    auto api = makeAPI({PluginPermission::notifications}, context);
    struct Case {
        Kind kind;
        QVariantMap payload;
        QString toast;  // empty: a card
    };
    const Case cases[] = {
        {Kind::image, {}, "Failed to show the image card: Interactive image payload is missing 'imageSource'."},
        {Kind::image,
         {{"imageSource", "HTTPS://example.com/a.png"}},
         "Failed to show the image card: Interactive image payload contains invalid Base64 image data."},
        {Kind::image,
         {{"imageSource", "data:image/png;base64," + interactivePNG()}},
         "Failed to show the image card: Interactive image payload contains invalid Base64 image data."},
        {Kind::image,
         {{"imageSource", "http://exa mple.com/a.png"}},
         "Failed to show the image card: Interactive image payload contains an invalid image URL."},
        {Kind::image,
         {{"imageSource", "https://example.com/a.png"}},
         "Failed to show the image card: Network access was not authorized for this image."},
        {Kind::video,
         {{"videoSource", "   "}},
         "Failed to show the video card: Interactive video payload is missing 'videoSource' or 'videoURL'."},
        // Only files the plug-in may read reach the player.
        {Kind::video,
         {{"videoSource", dir.filePath("other.mp4")}},
         "Failed to show the video card: Interactive video payload contains an invalid video URL."},
        {Kind::video, {{"url", clip}}, ""},
        {Kind::audio, {{"audioSource", "data:audio/mpeg;base64,SUQz"}}, ""},
        {Kind::audio,
         {{"audioURL", "/nowhere/song.mp3"}},
         "Failed to show the audio card: Interactive audio payload contains an invalid URL."},
    };
    for (const Case& c : cases) {
        const QString id = api->showInteractiveMedia(c.kind, c.payload, 0);
        settle([&] { return !cards.calls.isEmpty() || !environment.toasts.isEmpty(); });
        const QStringList shown = toasts();
        if (c.toast.isEmpty()) {
            EXPECT_TRUE(shown.isEmpty()) << shown.value(0).toStdString();
            EXPECT_EQ(cards.take().size(), 1);
        } else {
            EXPECT_EQ(shown, QStringList{c.toast});
            EXPECT_TRUE(cards.take().isEmpty());
        }
        EXPECT_FALSE(id.isEmpty());
    }
    EXPECT_EQ(api->interactiveMediaSessionCount(), 2);
    EXPECT_EQ(PluginAPI::nativeInteractiveSessionCount("com.example.cards"), 2);
    EXPECT_EQ(cards.calls, QStringList{});
    api.reset();
}

TEST_F(PluginInteractiveMediaTest, RegenerationRunsThroughTheScriptAndItsNextUpdate)
{
    auto api = makeAPI();
    const QString id = api->showInteractiveMedia(
        Kind::image, {{"showsPendingPlaceholder", true}, {"prompt", "a fox"}, {"imageSize", "1024x512"}}, 9);
    settle([&] { return !cards.calls.isEmpty(); });
    EXPECT_EQ(cards.take(), QStringList{"show image 1 pending=1 generating=1 prompt=a fox title=-"});
    ASSERT_TRUE(cards.imageSessions[1].onRegenerate);

    std::vector<QString> answers;
    auto completion = [&answers](std::variant<ImageToastUpdate, std::exception_ptr> result) {
        if (auto* update = std::get_if<ImageToastUpdate>(&result)) {
            answers.push_back("update " + QString::number(update->imageData.value_or(QByteArray()).size()));
            return;
        }
        try {
            std::rethrow_exception(std::get<std::exception_ptr>(result));
        } catch (const std::exception& error) {
            answers.push_back(QString("error ") + error.what());
        }
    };
    cards.imageSessions[1].onRegenerate("a red fox", completion);
    // The request reaches the session on the host's thread, then the script.
    EXPECT_TRUE(host->delivered.isEmpty());
    host->run();
    ASSERT_EQ(host->delivered.size(), 1);
    EXPECT_EQ(host->delivered[0].first, 9u);
    EXPECT_EQ(host->delivered[0].second, (QVariantMap{{"sessionID", id}, {"prompt", "a red fox"}}));

    // A placeholder goes to the card and keeps the request open; the image answers it.
    api->updateInteractiveMedia(Kind::image, id, {{"showsPendingPlaceholder", true}});
    settle([&] { return !cards.calls.isEmpty(); });
    EXPECT_EQ(cards.take(), QStringList{"apply image 1 pending=1 bytes=0"});
    EXPECT_TRUE(answers.empty());
    EXPECT_EQ(cards.imageSessions[1].prompt, "a red fox");  // the title chain keeps the user's prompt
    api->updateInteractiveMedia(Kind::image, id, {{"imageSource", interactivePNG()}});
    settle([&] { return !answers.empty(); });
    EXPECT_EQ(answers, (std::vector<QString>{
                           "update " + QString::number(QByteArray::fromBase64(interactivePNG().toLatin1()).size())}));
    EXPECT_TRUE(cards.take().isEmpty());

    // A failure answers an open request; without one it goes onto the card.
    cards.imageSessions[1].onRegenerate("again", completion);
    host->run();
    api->failInteractiveMedia(Kind::image, id, "quota used up");
    EXPECT_EQ(answers.back(), "error quota used up");
    api->failInteractiveMedia(Kind::image, id, "still used up");
    settle([&] { return !cards.calls.isEmpty(); });
    EXPECT_EQ(cards.take(), QStringList{"replace image 1 status=still used up generating=0"});
}

TEST_F(PluginInteractiveMediaTest, RemoteImagesAskForEveryHop)
{
    MediaRouteServer server;
    const QByteArray png = QByteArray::fromBase64(interactivePNG().toLatin1());
    server.routes["/page"] = MediaRouteServer::answer("200 OK", "<html></html>", "text/html");
    server.routes["/moved"] = MediaRouteServer::answer("302 Found", "", "text/plain", "Location: /hop\r\n");
    server.routes["/hop"] = MediaRouteServer::answer("200 OK", png, "image/png");
    environment.allowHost = [](const QUrl& url) { return url.path() != "/hop"; };
    auto api = makeAPI();
    api->showInteractiveMedia(Kind::image, {{"imageSource", server.url("/page")}}, 0);
    settle([&] { return !environment.toasts.isEmpty(); });
    api->showInteractiveMedia(Kind::image, {{"imageSource", server.url("/moved")}}, 0);
    settle([&] { return environment.toasts.size() >= 2; });
    EXPECT_EQ(toasts(),
              (QStringList{"Failed to show the image card: Could not decode the image returned by the extension.",
                           "Failed to show the image card: Network access was not authorized for this host."}));
    std::lock_guard lock(environment.mutex);
    EXPECT_EQ(environment.consentAsks, (QStringList{"showInteractiveImage " + server.url("/page"),
                                                    "showInteractiveImage " + server.url("/moved"),
                                                    "showInteractiveImage " + server.url("/hop")}));
    EXPECT_TRUE(cards.calls.isEmpty());
}

TEST_F(PluginInteractiveMediaTest, VideoPlaceholderAnswersTheRequest)
{
    auto api = makeAPI();
    const QString id = api->showInteractiveMedia(Kind::video, {{"showsPendingPlaceholder", true}}, 4);
    settle([&] { return !cards.calls.isEmpty(); });
    EXPECT_EQ(cards.take(), QStringList{"show video 1 pending=1 url=-"});
    bool answered = false;
    cards.videoSessions[1].onRegenerate("next", [&](std::variant<VideoToastUpdate, std::exception_ptr> result) {
        answered = std::holds_alternative<VideoToastUpdate>(result) && !std::get<VideoToastUpdate>(result).videoURL;
    });
    host->run();
    api->updateInteractiveMedia(Kind::video, id, {{"showsPendingPlaceholder", true}});
    settle([&] { return answered; });
    EXPECT_TRUE(answered);
    EXPECT_TRUE(cards.take().isEmpty());
}

TEST_F(PluginInteractiveMediaTest, FailWithoutAnOpenCardShowsAToast)
{
    auto api = makeAPI();
    const QString id = api->showInteractiveMedia(Kind::audio, {{"audioSource", "SUQz"}}, 0);
    settle([&] { return !cards.calls.isEmpty(); });
    EXPECT_EQ(cards.take(), QStringList{"show audio 1 pending=0 data=ID3 url=-"});
    api->failInteractiveMedia(Kind::audio, id, "no voice");
    settle([&] { return !cards.calls.isEmpty(); });
    EXPECT_EQ(cards.take(), QStringList{"replace audio 1"});
    cards.open.remove(1);  // the user closed the window
    api->failInteractiveMedia(Kind::audio, id, "gone away");
    settle([&] { return !environment.toasts.isEmpty(); });
    EXPECT_EQ(toasts(), QStringList{"gone away"});
    EXPECT_TRUE(cards.take().isEmpty());
}

TEST_F(PluginInteractiveMediaTest, ClosingIsHandledOnTheHostsThreadAndObjectsEndTheirSessions)
{
    auto api = makeAPI();
    const QString id = api->showInteractiveMedia(Kind::image, {{"imageSource", interactivePNG()}}, 5);
    settle([&] { return !cards.calls.isEmpty(); });
    cards.take();
    cards.imageSessions[1].onClose();
    EXPECT_EQ(api->interactiveMediaSessionCount(), 1);  // not yet: the host's thread does it
    host->run();
    EXPECT_EQ(api->interactiveMediaSessionCount(), 0);
    EXPECT_EQ(PluginAPI::nativeInteractiveSessionCount("com.example.cards"), std::nullopt);
    {
        std::lock_guard lock(environment.mutex);
        EXPECT_EQ(environment.idleReleases, (QList<QPair<QString, double>>{{"com.example.cards", 0.5}}));
    }
    api->updateInteractiveMedia(Kind::image, id, {{"imageSource", interactivePNG()}});
    api->failInteractiveMedia(Kind::image, id, "late");
    settle();
    EXPECT_TRUE(cards.take().isEmpty());
    EXPECT_TRUE(toasts().isEmpty());

    // A card still on screen after its object went answers a regenerate request with an error.
    const QString second = api->showInteractiveMedia(Kind::image, {{"imageSource", interactivePNG()}}, 6);
    settle([&] { return !cards.calls.isEmpty(); });
    EXPECT_EQ(PluginAPI::nativeInteractiveSessionCount("com.example.cards"), 1);
    api.reset();
    EXPECT_EQ(PluginAPI::nativeInteractiveSessionCount("com.example.cards"), std::nullopt);
    QString answer;
    cards.imageSessions[2].onRegenerate("x", [&](std::variant<ImageToastUpdate, std::exception_ptr> result) {
        try {
            std::rethrow_exception(std::get<std::exception_ptr>(result));
        } catch (const std::exception& error) {
            answer = error.what();
        }
    });
    host->run();
    EXPECT_EQ(answer, "The image card session is no longer available.");
    EXPECT_FALSE(second.isEmpty());
}

}  // namespace

namespace {

TEST(PluginInteractiveMediaScript, TheScriptHearsTheCardsRequests)
{
    runtimeTestApp();
    RecordingRuntimeEnvironment environment;
    RecordingInteractiveCards cards;
    RuntimeTestPackage package;
    PluginScriptHost host(package.plugin("com.example.cardscript",
                                         "function performAction() {\n"
                                         "  var id = quivyx.showInteractiveVideo({ videoSource: '' }, null);\n"
                                         "  quivyx.showInteractiveAudio({ sessionID: 'S1', audioSource: 'SUQz' },\n"
                                         "    function (r) { quivyx.setConfig('out', r.sessionID + ' ' + r.prompt + "
                                         "' ' + id.length); });\n"
                                         "}",
                                         {PluginPermission::notifications}, {{"out", false, {}}}));
    host.loadEntryScript();
    performAndWait(host);
    ASSERT_TRUE(spinUntil([&] { return cards.calls.size() == 1; }));
    EXPECT_EQ(cards.calls[0], "show audio 1 pending=0 data=ID3 url=-");
    {
        std::lock_guard lock(environment.mutex);
        ASSERT_EQ(environment.toasts.size(), 1);
        EXPECT_EQ(environment.toasts[0].message,
                  "Failed to show the video card: Interactive video payload is missing 'videoSource' or 'videoURL'.");
    }
    // The window asks on the main thread; the request travels to the host and into the script.
    bool answered = false;
    cards.audioSessions[1].onRegenerate("louder", [&](auto) { answered = true; });
    EXPECT_TRUE(spinUntil([&] {
        std::lock_guard lock(environment.mutex);
        return environment.values.value("com.example.cardscript/out") == "S1 louder 36";
    }));
    EXPECT_FALSE(answered);  // open until the script updates or fails the card
}

}  // namespace
