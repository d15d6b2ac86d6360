#include "plugins/runtime/PluginAPI.h"

#include <QBuffer>
#include <QImageReader>

#include <atomic>

#include "feedback/NotificationManager.h"
#include "foundation/Queues.h"
#include "plugins/runtime/PluginMediaCards.h"
#include "plugins/runtime/PluginRuntimeEnvironment.h"

namespace {

std::atomic<PluginMediaCardPresenter*> g_installedMediaCardPresenter{nullptr};

// Remote images are read whole; a generated image is far below this.
constexpr qint64 kPluginMediaDownloadBytes = 64 << 20;

enum class PluginMediaKind { image, video, audio };

struct PluginMediaTexts {
    const char* call;
    QString invalidURL;
    QString notAuthorized;
};

PluginMediaTexts pluginMediaTexts(PluginMediaKind kind)
{
    switch (kind) {
    case PluginMediaKind::image:
        return {"showImage", QStringLiteral("Could not open the generated image."),
                QStringLiteral("Network access was not authorized for this image.")};
    case PluginMediaKind::video:
        return {"showVideo", QStringLiteral("Could not play the generated video."),
                QStringLiteral("Network access was not authorized for this video.")};
    case PluginMediaKind::audio: break;
    }
    return {"showAudio", QStringLiteral("Could not play the generated audio."),
            QStringLiteral("Network access was not authorized for this audio.")};
}

const QString& pluginMediaDecodeFailure()
{
    static const QString text = QStringLiteral("Could not decode the generated image.");
    return text;
}

SerialQueue& pluginMediaDecodeQueue()
{
    static SerialQueue queue(QStringLiteral("com.quivyx.pluginapi.image-decode"));
    return queue;
}

void pluginMediaToast(const QString& text, const NotificationPosition& position)
{
    PluginRuntimeEnvironment::shared().showToast(ToastKind::info, std::nullopt, text, 2.0, position);
}

// What one call resolved before the media: placement, texts and the card's session fields.
struct PluginMediaPresentation {
    NotificationPosition position = NotificationPosition::topRight;
    std::optional<QString> titlePrefix;
    std::optional<QString> prompt;
    std::optional<QString> posterFooterText;
    std::optional<QSizeF> preferredPreviewSourceSize;
    QString pluginIdentifier;

    template <class Session>
    Session session() const
    {
        Session s;
        s.prompt = prompt;
        s.posterFooterText = posterFooterText;
        s.isGenerating = false;
        s.regenerateButtonTitle = QStringLiteral("Regenerate");
        s.sourcePluginIdentifier = pluginIdentifier;
        return s;
    }
    ImageToastSession imageSession() const
    {
        ImageToastSession s = session<ImageToastSession>();
        s.preferredPreviewSourceSize = preferredPreviewSourceSize;
        s.shareButtonTitle = QStringLiteral("Share Poster");
        return s;
    }
};

// A point only from an object of numbers alone holding "x" and "y".
std::optional<QPointF> pluginMediaPoint(const QVariant& value)
{
    if (value.typeId() != QMetaType::QVariantMap) return std::nullopt;
    const QVariantMap map = value.toMap();
    for (const QVariant& member : map)
        if (member.typeId() != QMetaType::Double && member.typeId() != QMetaType::Int &&
            member.typeId() != QMetaType::LongLong)
            return std::nullopt;
    if (!map.contains(QStringLiteral("x")) || !map.contains(QStringLiteral("y"))) return std::nullopt;
    const double x = map.value(QStringLiteral("x")).toDouble();
    const double y = map.value(QStringLiteral("y")).toDouble();
    if (!std::isfinite(x) || !std::isfinite(y)) return std::nullopt;
    return QPointF(x, y);
}

void pluginMediaPresentImage(const QByteArray& bytes, const PluginMediaPresentation& presentation)
{
    const std::optional<QImage> image = PluginMediaCards::decodeImage(bytes);
    if (!image) {
        pluginMediaToast(pluginMediaDecodeFailure(), presentation.position);
        return;
    }
    PluginMediaCardPresenter::shared().showImage(*image, presentation.titlePrefix, bytes, presentation.imageSession(),
                                                 presentation.position);
}

QCoro::Task<void> pluginMediaDownloadImage(std::weak_ptr<PluginAPI> weak, QUrl url,
                                           PluginMediaPresentation presentation)
{
    HttpRequest request;
    request.url = url;
    request.maximumBytes = kPluginMediaDownloadBytes;
    QByteArray body;
    try {
        auto sending = pluginSendAuthorizingRedirects(weak, request, QStringLiteral("showImage"));
        HttpResponse response = co_await sending;
        body = response.body;
    } catch (const std::exception&) {
        pluginMediaToast(QStringLiteral("Could not download the generated image."), presentation.position);
        co_return;
    }
    // Whatever body arrives is decoded, whatever its status.
    pluginMediaDecodeQueue().async([body, presentation] { pluginMediaPresentImage(body, presentation); });
}

}  // namespace

// MARK: Presenter

PluginMediaCardPresenter& PluginMediaCardPresenter::shared()
{
    static PluginMediaCardPresenter fallback;
    PluginMediaCardPresenter* installed = g_installedMediaCardPresenter.load();
    return installed ? *installed : fallback;
}

void PluginMediaCardPresenter::install(PluginMediaCardPresenter* presenter)
{
    g_installedMediaCardPresenter.store(presenter);
}

void PluginMediaCardPresenter::showImage(const QImage& image, const std::optional<QString>& titlePrefix,
                                         const QByteArray& imageData, const ImageToastSession& session,
                                         const NotificationPosition& position)
{
    MainQueue::async(
        [=] { NotificationManager::shared().showImageToast(image, titlePrefix, imageData, session, false, position); });
}

void PluginMediaCardPresenter::showVideo(const QUrl& videoURL, const std::optional<QString>& titlePrefix,
                                         const VideoToastSession& session, const NotificationPosition& position)
{
    MainQueue::async(
        [=] { NotificationManager::shared().showVideoToast(videoURL, titlePrefix, session, false, position); });
}

void PluginMediaCardPresenter::showAudio(const std::optional<QUrl>& audioURL,
                                         const std::optional<QByteArray>& audioData,
                                         const std::optional<QString>& titlePrefix, const AudioToastSession& session,
                                         const NotificationPosition& position)
{
    MainQueue::async([=] {
        NotificationManager::shared().showAudioToast(audioURL, audioData, titlePrefix, session, false, position);
    });
}

// MARK: Decoding

std::optional<QImage> PluginMediaCards::decodeImage(const QByteArray& bytes)
{
    if (bytes.isEmpty()) return std::nullopt;
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // A few bytes can declare a huge picture: refuse it before any pixel is allocated.
    reader.setAllocationLimit(PluginAPI::imageAllocationLimitMegabytes);
    QImage image = reader.read();
    if (image.isNull()) return std::nullopt;
    return image;
}

std::optional<QByteArray> PluginMediaCards::strictBase64(const QString& text)
{
    if (text.size() % 4 != 0) return std::nullopt;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const bool allowed = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '+' ||
                             u == '/' || u == '=';
        if (!allowed) return std::nullopt;
    }
    const auto result = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (result.decodingStatus != QByteArray::Base64DecodingStatus::Ok) return std::nullopt;
    return result.decoded;
}

// MARK: One-shot cards

namespace {

PluginMediaPresentation pluginMediaResolve(const PluginAPI& api, const QVariant& position, const QVariant& options,
                                           PluginMediaKind kind)
{
    PluginMediaPresentation presentation;
    presentation.pluginIdentifier = api.pluginIdentifier();
    if (const auto point = pluginMediaPoint(position))
        presentation.position = NotificationPosition::relativeTo(QRectF(*point, QSizeF(0, 0)));
    else if (api.actionContext() && api.actionContext()->screenPosition)
        presentation.position =
            NotificationPosition::relativeTo(QRectF(*api.actionContext()->screenPosition, QSizeF(0, 0)));
    const bool hasOptions = options.typeId() == QMetaType::QVariantMap;
    const QVariantMap map = hasOptions ? options.toMap() : QVariantMap();
    for (const char* key : {"selectionText", "selectedText"}) {
        const QVariant value = map.value(QLatin1String(key));
        if (value.typeId() == QMetaType::QString) {
            presentation.titlePrefix = value.toString();
            break;
        }
    }
    if (!presentation.titlePrefix && api.actionContext()) presentation.titlePrefix = api.actionContext()->selectedText;
    const QVariant prompt = map.value(QStringLiteral("prompt"));
    presentation.prompt =
        prompt.typeId() == QMetaType::QString ? std::optional(prompt.toString()) : presentation.titlePrefix;
    if (hasOptions) {
        presentation.posterFooterText = PluginAPI::posterFooterTextFromOptions(map);
        if (kind == PluginMediaKind::image) presentation.preferredPreviewSourceSize = PluginAPI::posterImageSize(map);
    }
    return presentation;
}

// A remote source: the URL when it is valid and the user lets the plug-in reach it; else the
// toast and none.
std::optional<QUrl> pluginMediaRemoteURL(const PluginAPI& api, const QString& source, PluginMediaKind kind,
                                         const NotificationPosition& position)
{
    const PluginMediaTexts texts = pluginMediaTexts(kind);
    const QUrl url(source, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        pluginMediaToast(texts.invalidURL, position);
        return std::nullopt;
    }
    if (api.pluginIdentifier().isEmpty() || !PluginRuntimeEnvironment::shared().authorizeHost(
                                                api.pluginIdentifier(), url, QLatin1String(texts.call), std::nullopt)) {
        pluginMediaToast(texts.notAuthorized, position);
        return std::nullopt;
    }
    return url;
}

}  // namespace

void PluginAPI::showImage(const QString& source, const QVariant& position, const QVariant& options)
{
    if (!hasPermission(PluginPermission::notifications)) return;
    const PluginMediaPresentation presentation = pluginMediaResolve(*this, position, options, PluginMediaKind::image);
    if (source.startsWith(QLatin1String("http"))) {
        const std::optional<QUrl> url =
            pluginMediaRemoteURL(*this, source, PluginMediaKind::image, presentation.position);
        if (url) pluginMediaDownloadImage(weak_from_this(), *url, presentation);
        return;
    }
    pluginMediaDecodeQueue().async([source, presentation] {
        const std::optional<QByteArray> bytes = PluginMediaCards::strictBase64(source);
        if (!bytes) {
            pluginMediaToast(pluginMediaDecodeFailure(), presentation.position);
            return;
        }
        pluginMediaPresentImage(*bytes, presentation);
    });
}

void PluginAPI::showVideo(const QString& source, const QVariant& position, const QVariant& options)
{
    if (!hasPermission(PluginPermission::notifications)) return;
    const PluginMediaPresentation presentation = pluginMediaResolve(*this, position, options, PluginMediaKind::video);
    std::optional<QUrl> url;
    if (source.startsWith(QLatin1String("http"))) {
        url = pluginMediaRemoteURL(*this, source, PluginMediaKind::video, presentation.position);
        if (!url) return;
    } else {
        // Only files the plug-in may read are handed to the player.
        url = resolveAccessibleFileURL(source);
        if (!url) {
            pluginMediaToast(pluginMediaTexts(PluginMediaKind::video).invalidURL, presentation.position);
            return;
        }
    }
    PluginMediaCardPresenter::shared().showVideo(*url, presentation.titlePrefix,
                                                 presentation.session<VideoToastSession>(), presentation.position);
}

void PluginAPI::showAudio(const QString& source, const QVariant& position, const QVariant& options)
{
    if (!hasPermission(PluginPermission::notifications)) return;
    const PluginMediaPresentation presentation = pluginMediaResolve(*this, position, options, PluginMediaKind::audio);
    const AudioToastSession session = presentation.session<AudioToastSession>();
    if (source.startsWith(QLatin1String("http"))) {
        const std::optional<QUrl> url =
            pluginMediaRemoteURL(*this, source, PluginMediaKind::audio, presentation.position);
        if (url)
            PluginMediaCardPresenter::shared().showAudio(*url, std::nullopt, presentation.titlePrefix, session,
                                                         presentation.position);
        return;
    }
    QString payload = source;
    if (source.startsWith(QLatin1String("data:"))) {
        const QStringList pieces = source.split(QLatin1Char(','), Qt::SkipEmptyParts);
        if (pieces.size() >= 2) payload = source.mid(source.indexOf(QLatin1Char(',')) + 1);
    }
    if (const std::optional<QByteArray> bytes = PluginMediaCards::strictBase64(payload)) {
        PluginMediaCardPresenter::shared().showAudio(std::nullopt, *bytes, presentation.titlePrefix, session,
                                                     presentation.position);
        return;
    }
    const std::optional<QUrl> url = resolveAccessibleFileURL(source);
    if (!url) {
        pluginMediaToast(pluginMediaTexts(PluginMediaKind::audio).invalidURL, presentation.position);
        return;
    }
    PluginMediaCardPresenter::shared().showAudio(*url, std::nullopt, presentation.titlePrefix, session,
                                                 presentation.position);
}
