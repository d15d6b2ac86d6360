#include "plugins/runtime/PluginAPI.h"

#include <QHash>
#include <QPointer>
#include <QUuid>

#include <atomic>
#include <variant>

#include "feedback/AudioToastController.h"
#include "feedback/ImageToastController.h"
#include "feedback/NotificationManager.h"
#include "feedback/VideoToastController.h"
#include "foundation/Queues.h"
#include "foundation/Text.h"
#include "plugins/runtime/PluginInteractiveCards.h"
#include "plugins/runtime/PluginMediaCards.h"
#include "plugins/runtime/PluginRuntimeEnvironment.h"

namespace {

using InteractiveKind = PluginAPI::InteractiveMediaKind;

std::atomic<PluginInteractiveCardPresenter*> g_installedInteractiveCardPresenter{nullptr};

QString interactiveKindName(InteractiveKind kind)
{
    switch (kind) {
    case InteractiveKind::image: return QStringLiteral("image");
    case InteractiveKind::video: return QStringLiteral("video");
    case InteractiveKind::audio: break;
    }
    return QStringLiteral("audio");
}

// What one payload resolves to; only the kind's update is used.
struct InteractivePresentation {
    ImageToastUpdate image;
    VideoToastUpdate video;
    AudioToastUpdate audio;
    NotificationPosition position = NotificationPosition::topRight;
    std::optional<QSizeF> previewSize;
    bool showsPendingPlaceholder = false;
    bool isGenerating = false;
    std::optional<QString> statusMessage;
    std::optional<QString> prompt;
    std::optional<QString> posterFooterText;
};
using InteractiveOutcome = std::variant<InteractivePresentation, QString>;  // or the failure's text

class InteractiveSessionError : public std::runtime_error {
public:
    explicit InteractiveSessionError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// One open session. The fields above `card` belong to the host's thread, `card` to the main one.
struct InteractiveBridge {
    InteractiveKind kind;
    QString sessionID;
    PluginCallbackID onRegenerate = 0;
    std::optional<QString> prompt;
    std::optional<QString> posterFooterText;
    std::optional<QSizeF> previewSize;
    std::optional<QString> statusMessage;
    bool isGenerating = false;
    std::optional<NotificationPosition> position;
    // The card's open regenerate request: answered with a presentation or an error.
    std::function<void(const InteractivePresentation*, std::exception_ptr)> pendingCompletion;

    PluginInteractiveCardPresenter::CardID card = 0;
};

}  // namespace

struct PluginAPI::InteractiveMediaState {
    QString pluginIdentifier;
    std::weak_ptr<PluginAPI> api;
    std::weak_ptr<PluginScriptCallbacks> callbacks;
    std::atomic<bool> gone{false};
    // Host thread only.
    QHash<QString, std::shared_ptr<InteractiveBridge>> tables[3];

    QHash<QString, std::shared_ptr<InteractiveBridge>>& table(InteractiveKind kind) { return tables[int(kind)]; }
    // Work for the host's thread from elsewhere; false once the host or the object is gone.
    bool onHost(std::function<void()> work)
    {
        auto target = callbacks.lock();
        return target && !gone.load() && target->post(std::move(work));
    }
};

namespace {

using InteractiveState = PluginAPI::InteractiveMediaState;

void interactiveToast(const QString& text, const NotificationPosition& position)
{
    PluginRuntimeEnvironment::shared().showToast(ToastKind::info, std::nullopt, text, 2.0, position);
}

SerialQueue& interactiveDecodeQueue()
{
    static SerialQueue queue(QStringLiteral("com.quivyx.pluginapi.interactive-decode"));
    return queue;
}

std::optional<QString> interactiveFirstText(const QVariantMap& payload, std::initializer_list<const char*> keys)
{
    for (const char* key : keys)
        if (auto text = trimmedNonEmptyString(payload.value(QLatin1String(key)))) return text;
    return std::nullopt;
}

// The texts of the kind's failures.
struct InteractiveTexts {
    std::vector<const char*> sourceKeys;  // first present wins
    QString missing;
    QString invalidURL;
    QString notAuthorized;
    const char* consentName;
};

InteractiveTexts interactiveTexts(InteractiveKind kind)
{
    switch (kind) {
    case InteractiveKind::image:
        return {{"imageSource"},
                QStringLiteral("Interactive image payload is missing 'imageSource'."),
                QStringLiteral("Interactive image payload contains an invalid image URL."),
                QStringLiteral("Network access was not authorized for this image."),
                "showInteractiveImage"};
    case InteractiveKind::video:
        return {{"videoSource", "videoURL", "url"},
                QStringLiteral("Interactive video payload is missing 'videoSource' or 'videoURL'."),
                QStringLiteral("Interactive video payload contains an invalid video URL."),
                QStringLiteral("Network access was not authorized for this video."),
                "showInteractiveVideo"};
    case InteractiveKind::audio: break;
    }
    return {{"audioSource", "audioURL", "url"},
            QStringLiteral("Interactive audio payload is missing 'audioSource' or 'audioURL'."),
            QStringLiteral("Interactive audio payload contains an invalid URL."),
            QStringLiteral("Network access was not authorized for this audio."),
            "showInteractiveAudio"};
}

QCoro::Task<void> interactiveDownloadImage(std::weak_ptr<PluginAPI> weakAPI, std::weak_ptr<InteractiveState> weak,
                                           QUrl url, InteractivePresentation presentation,
                                           std::function<void(InteractiveOutcome)> done)
{
    HttpRequest request;
    request.url = url;
    request.maximumBytes = 64 << 20;
    QByteArray body;
    try {
        auto sending = pluginSendAuthorizingRedirects(weakAPI, request, QStringLiteral("showInteractiveImage"));
        HttpResponse response = co_await sending;
        body = response.body;
    } catch (const QuivyxError& error) {
        done(error.description);
        co_return;
    } catch (const std::exception& error) {
        done(QString::fromUtf8(error.what()));
        co_return;
    }
    // Decoding leaves the plug-in's queue; the answer comes back to it.
    interactiveDecodeQueue().async([weak, body, presentation, done]() mutable {
        const std::optional<QImage> image = PluginMediaCards::decodeImage(body);
        auto state = weak.lock();
        if (!state) return;
        InteractiveOutcome outcome = QStringLiteral("Could not decode the image returned by the extension.");
        if (image) {
            presentation.image.image = *image;
            presentation.image.imageData = body;
            outcome = presentation;
        }
        state->onHost([done, outcome] { done(outcome); });
    });
}

// Resolves a payload; `done` runs on the host's thread, within the call or later.
void interactiveResolve(PluginAPI& api, const std::shared_ptr<InteractiveState>& state, InteractiveKind kind,
                        const QVariantMap& payload, const std::optional<QString>& currentPrompt,
                        std::function<void(InteractiveOutcome)> done)
{
    InteractivePresentation p;
    std::optional<QString> titlePrefix =
        interactiveFirstText(payload, {"titlePrefix", "selectionText", "selectedText"});
    if (!titlePrefix) titlePrefix = currentPrompt;
    if (!titlePrefix && api.actionContext()) titlePrefix = api.actionContext()->selectedText;
    p.prompt = interactiveFirstText(payload, {"prompt"});
    if (!p.prompt) p.prompt = titlePrefix;
    p.posterFooterText = PluginAPI::posterFooterTextFromOptions(payload);
    if (kind == InteractiveKind::image) p.previewSize = PluginAPI::posterImageSize(payload);
    p.showsPendingPlaceholder =
        PluginAPI::optionalBool(payload.value(QStringLiteral("showsPendingPlaceholder"))).value_or(false);
    p.isGenerating =
        PluginAPI::optionalBool(payload.value(QStringLiteral("isGenerating"))).value_or(p.showsPendingPlaceholder);
    p.statusMessage = interactiveFirstText(payload, {"statusMessage"});
    p.position = api.presentationPosition(payload.value(QStringLiteral("position")), true);
    p.image.titlePrefix = p.video.titlePrefix = p.audio.titlePrefix = titlePrefix;
    p.image.prompt = p.video.prompt = p.audio.prompt = p.prompt;
    p.image.posterFooterText = p.video.posterFooterText = p.audio.posterFooterText = p.posterFooterText;

    // The card draws the waiting picture itself, on the main thread.
    if (p.showsPendingPlaceholder) return done(p);
    const InteractiveTexts texts = interactiveTexts(kind);
    std::optional<QString> source;
    for (const char* key : texts.sourceKeys) {
        source = trimmedNonEmptyString(payload.value(QLatin1String(key)));
        if (source) break;
    }
    if (!source) return done(texts.missing);

    if (source->startsWith(QLatin1String("http"))) {
        const QUrl url(*source, QUrl::StrictMode);
        const QString scheme = url.scheme().toLower();
        if (!url.isValid() || url.host().isEmpty() ||
            (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
            return done(texts.invalidURL);
        if (api.pluginIdentifier().isEmpty() ||
            !PluginRuntimeEnvironment::shared().authorizeHost(api.pluginIdentifier(), url,
                                                              QLatin1String(texts.consentName), std::nullopt))
            return done(texts.notAuthorized);
        if (kind == InteractiveKind::image) {
            interactiveDownloadImage(api.weak_from_this(), state, url, p, std::move(done));
            return;
        }
        if (kind == InteractiveKind::video)
            p.video.videoURL = url;
        else
            p.audio.audioURL = url;
        return done(p);
    }

    if (kind == InteractiveKind::image) {
        std::weak_ptr<InteractiveState> weak = state;
        interactiveDecodeQueue().async([weak, text = *source, p, done]() mutable {
            InteractiveOutcome outcome =
                QStringLiteral("Interactive image payload contains invalid Base64 image data.");
            if (const auto bytes = PluginMediaCards::strictBase64(text)) {
                if (const auto image = PluginMediaCards::decodeImage(*bytes)) {
                    p.image.image = *image;
                    p.image.imageData = *bytes;
                    outcome = p;
                }
            }
            if (auto alive = weak.lock()) alive->onHost([done, outcome] { done(outcome); });
        });
        return;
    }
    if (kind == InteractiveKind::audio) {
        QString payloadText = *source;
        if (source->startsWith(QLatin1String("data:")) &&
            source->split(QLatin1Char(','), Qt::SkipEmptyParts).size() >= 2)
            payloadText = source->mid(source->indexOf(QLatin1Char(',')) + 1);
        if (const auto bytes = PluginMediaCards::strictBase64(payloadText)) {
            p.audio.audioData = *bytes;
            return done(p);
        }
    }
    // A local path: only a file the plug-in may read.
    const std::optional<QUrl> file = api.resolveAccessibleFileURL(*source);
    if (!file) return done(texts.invalidURL);
    if (kind == InteractiveKind::video)
        p.video.videoURL = *file;
    else
        p.audio.audioURL = *file;
    done(p);
}

// MARK: Card sessions

template <class Session>
void interactiveFillSession(Session& s, const InteractiveBridge& b, const QString& pluginIdentifier)
{
    s.prompt = b.prompt;
    s.posterFooterText = b.posterFooterText;
    s.statusMessage = b.statusMessage;
    s.isGenerating = b.isGenerating;
    s.regenerateButtonTitle = QStringLiteral("Regenerate");
    s.sourcePluginIdentifier = pluginIdentifier;
}

void interactiveClosed(const std::weak_ptr<InteractiveState>& weak, const std::shared_ptr<InteractiveBridge>& b)
{
    auto state = weak.lock();
    if (!state) return;
    state->onHost([weak, b] {
        auto alive = weak.lock();
        if (!alive || alive->gone.load() || alive->api.expired()) return;
        alive->table(b->kind).remove(b->sessionID);
        PluginAPI::unregisterNativeInteractiveSession(interactiveKindName(b->kind), b->sessionID,
                                                      alive->pluginIdentifier);
        PluginRuntimeEnvironment::shared().scheduleIdleHostRelease(alive->pluginIdentifier, 0.5);
    });
}

// On the main thread: the card asks for a new result with the prompt.
void interactiveRegenerate(const std::weak_ptr<InteractiveState>& weak, const std::shared_ptr<InteractiveBridge>& b,
                           const QString& prompt,
                           std::function<void(const InteractivePresentation*, std::exception_ptr)> completion)
{
    const auto gone = [kind = b->kind, completion] {
        completion(nullptr,
                   std::make_exception_ptr(InteractiveSessionError(
                       QStringLiteral("The %1 card session is no longer available.").arg(interactiveKindName(kind)))));
    };
    auto state = weak.lock();
    const bool posted = state && state->onHost([weak, b, prompt, completion, gone] {
        auto alive = weak.lock();
        if (!alive || alive->gone.load() || alive->api.expired()) return gone();
        b->prompt = prompt;
        b->pendingCompletion = completion;  // an earlier request is dropped unanswered
        if (auto callbacks = alive->callbacks.lock())
            callbacks->deliverKeeping(b->onRegenerate, {QVariantMap{{QStringLiteral("sessionID"), b->sessionID},
                                                                    {QStringLiteral("prompt"), prompt}}});
    });
    if (!posted) gone();
}

template <class Session, class Update>
Session interactiveMediaSession(const std::shared_ptr<InteractiveState>& state,
                                const std::shared_ptr<InteractiveBridge>& b, Update InteractivePresentation::*member)
{
    Session s;
    interactiveFillSession(s, *b, state->pluginIdentifier);
    std::weak_ptr<InteractiveState> weak = state;
    s.onClose = [weak, b] { interactiveClosed(weak, b); };
    if (b->onRegenerate) {
        s.onRegenerate = [weak, b, member](const QString& prompt, typename Session::Completion completion) {
            interactiveRegenerate(weak, b, prompt,
                                  [completion, member](const InteractivePresentation* p, std::exception_ptr error) {
                                      if (error)
                                          completion(error);
                                      else
                                          completion(p->*member);
                                  });
        };
    }
    return s;
}

ImageToastSession interactiveImageSession(const std::shared_ptr<InteractiveState>& state,
                                          const std::shared_ptr<InteractiveBridge>& b)
{
    ImageToastSession s =
        interactiveMediaSession<ImageToastSession, ImageToastUpdate>(state, b, &InteractivePresentation::image);
    s.preferredPreviewSourceSize = b->previewSize;
    s.shareButtonTitle = QStringLiteral("Share Poster");
    return s;
}

// On the main thread: a new card, or the session's card updated in place.
void interactivePresent(const std::shared_ptr<InteractiveState>& state, const std::shared_ptr<InteractiveBridge>& b,
                        const InteractivePresentation& p, bool inPlace)
{
    auto& cards = PluginInteractiveCardPresenter::shared();
    const bool open = inPlace && b->card && cards.isOpen(b->card);
    const bool pending = inPlace ? p.showsPendingPlaceholder && open : p.showsPendingPlaceholder;
    switch (b->kind) {
    case InteractiveKind::image: {
        const ImageToastSession s = interactiveImageSession(state, b);
        if (open)
            cards.applyImage(b->card, p.image, s, pending);
        else
            b->card = cards.showImage(p.image, s, pending, p.position);
        break;
    }
    case InteractiveKind::video: {
        const auto s =
            interactiveMediaSession<VideoToastSession, VideoToastUpdate>(state, b, &InteractivePresentation::video);
        if (open)
            cards.applyVideo(b->card, p.video, s);
        else
            b->card = cards.showVideo(p.video, s, pending, p.position);
        break;
    }
    case InteractiveKind::audio: {
        const auto s =
            interactiveMediaSession<AudioToastSession, AudioToastUpdate>(state, b, &InteractivePresentation::audio);
        if (open)
            cards.applyAudio(b->card, p.audio, s);
        else
            b->card = cards.showAudio(p.audio, s, pending, p.position);
        break;
    }
    }
}

void interactiveAdopt(InteractiveBridge& b, const InteractivePresentation& p)
{
    b.prompt = p.prompt;
    b.posterFooterText = p.posterFooterText;
    b.previewSize = p.previewSize;
    b.statusMessage = p.statusMessage;
    b.isGenerating = p.isGenerating;
    b.position = p.position;
}

}  // namespace

// MARK: Calls

QString PluginAPI::showInteractiveMedia(InteractiveMediaKind kind, const QVariantMap& payload,
                                        PluginCallbackID onRegenerate)
{
    if (!hasPermission(PluginPermission::notifications)) {
        if (auto callbacks = m_callbacks.lock(); callbacks && onRegenerate) callbacks->release(onRegenerate);
        return QString();
    }
    if (!m_interactiveMedia) {
        m_interactiveMedia = std::make_shared<InteractiveMediaState>();
        m_interactiveMedia->pluginIdentifier = m_pluginIdentifier;
        m_interactiveMedia->api = weak_from_this();
        m_interactiveMedia->callbacks = m_callbacks;
    }
    const QString id = trimmedNonEmptyString(payload.value(QStringLiteral("sessionID")))
                           .value_or(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
    auto bridge = std::make_shared<InteractiveBridge>();
    bridge->kind = kind;
    bridge->sessionID = id;
    bridge->onRegenerate = onRegenerate;
    std::shared_ptr<InteractiveMediaState> state = m_interactiveMedia;
    state->table(kind).insert(id, bridge);
    registerNativeInteractiveSession(interactiveKindName(kind), id, m_pluginIdentifier);
    const NotificationPosition failurePosition = presentationPosition(payload.value(QStringLiteral("position")), true);
    std::weak_ptr<InteractiveMediaState> weak = state;
    interactiveResolve(
        *this, state, kind, payload, std::nullopt, [weak, bridge, failurePosition](InteractiveOutcome outcome) {
            auto alive = weak.lock();
            if (!alive || alive->gone.load() || alive->api.expired()) return;
            if (const QString* error = std::get_if<QString>(&outcome)) {
                if (alive->table(bridge->kind).value(bridge->sessionID) == bridge)
                    alive->table(bridge->kind).remove(bridge->sessionID);
                unregisterNativeInteractiveSession(interactiveKindName(bridge->kind), bridge->sessionID,
                                                   alive->pluginIdentifier);
                interactiveToast(QStringLiteral("Failed to show the %1 card: ").arg(interactiveKindName(bridge->kind)) +
                                     *error,
                                 failurePosition);
                return;
            }
            const InteractivePresentation& p = std::get<InteractivePresentation>(outcome);
            interactiveAdopt(*bridge, p);
            MainQueue::async([alive, bridge, p] { interactivePresent(alive, bridge, p, false); });
        });
    return id;
}

void PluginAPI::updateInteractiveMedia(InteractiveMediaKind kind, const QString& sessionIdentifier,
                                       const QVariantMap& payload)
{
    if (!m_interactiveMedia) return;
    std::shared_ptr<InteractiveBridge> bridge = m_interactiveMedia->table(kind).value(sessionIdentifier);
    if (!bridge) return;
    const NotificationPosition failurePosition = presentationPosition(payload.value(QStringLiteral("position")), true);
    std::weak_ptr<InteractiveMediaState> weak = m_interactiveMedia;
    interactiveResolve(
        *this, m_interactiveMedia, kind, payload, bridge->prompt,
        [weak, bridge, failurePosition](InteractiveOutcome outcome) {
            auto alive = weak.lock();
            if (!alive || alive->gone.load() || alive->api.expired()) return;
            auto pending = std::exchange(bridge->pendingCompletion, nullptr);
            if (const QString* error = std::get_if<QString>(&outcome)) {
                if (pending) return pending(nullptr, std::make_exception_ptr(InteractiveSessionError(*error)));
                interactiveToast(
                    QStringLiteral("Failed to update the %1 card: ").arg(interactiveKindName(bridge->kind)) + *error,
                    failurePosition);
                return;
            }
            const InteractivePresentation& p = std::get<InteractivePresentation>(outcome);
            interactiveAdopt(*bridge, p);
            // An image placeholder goes to the card and keeps the user's request open.
            const bool completes = pending && !(bridge->kind == InteractiveKind::image && p.showsPendingPlaceholder);
            if (completes) return pending(&p, nullptr);
            bridge->pendingCompletion = std::move(pending);
            MainQueue::async([alive, bridge, p] { interactivePresent(alive, bridge, p, true); });
        });
}

void PluginAPI::failInteractiveMedia(InteractiveMediaKind kind, const QString& sessionIdentifier,
                                     const QString& message)
{
    if (!m_interactiveMedia) return;
    std::shared_ptr<InteractiveBridge> bridge = m_interactiveMedia->table(kind).value(sessionIdentifier);
    if (!bridge) return;
    if (auto pending = std::exchange(bridge->pendingCompletion, nullptr))
        return pending(nullptr, std::make_exception_ptr(InteractiveSessionError(message)));
    bridge->statusMessage = message;
    bridge->isGenerating = false;
    const NotificationPosition position = bridge->position.value_or(presentationPosition(QVariant(), true));
    std::shared_ptr<InteractiveMediaState> state = m_interactiveMedia;
    MainQueue::async([state, bridge, message, position] {
        auto& cards = PluginInteractiveCardPresenter::shared();
        if (!bridge->card || !cards.isOpen(bridge->card)) return interactiveToast(message, position);
        switch (bridge->kind) {
        case InteractiveKind::image:
            cards.replaceImageSession(bridge->card, interactiveImageSession(state, bridge));
            break;
        case InteractiveKind::video:
            cards.replaceVideoSession(bridge->card, interactiveMediaSession<VideoToastSession, VideoToastUpdate>(
                                                        state, bridge, &InteractivePresentation::video));
            break;
        case InteractiveKind::audio:
            cards.replaceAudioSession(bridge->card, interactiveMediaSession<AudioToastSession, AudioToastUpdate>(
                                                        state, bridge, &InteractivePresentation::audio));
            break;
        }
    });
}

qsizetype PluginAPI::interactiveMediaSessionCount() const
{
    if (!m_interactiveMedia) return 0;
    qsizetype count = 0;
    for (const auto& table : m_interactiveMedia->tables) count += table.size();
    return count;
}

void PluginAPI::tearDownInteractiveMedia()
{
    std::shared_ptr<InteractiveMediaState> state = std::move(m_interactiveMedia);
    if (!state) return;
    state->gone.store(true);
    auto callbacks = state->callbacks.lock();
    for (auto& table : state->tables) {
        for (const auto& bridge : std::as_const(table)) {
            unregisterNativeInteractiveSession(interactiveKindName(bridge->kind), bridge->sessionID,
                                               state->pluginIdentifier);
            if (callbacks && bridge->onRegenerate) callbacks->release(bridge->onRegenerate);
        }
        table.clear();
    }
}

// MARK: Default presenter

namespace {

struct InteractiveCardWindows {
    QHash<PluginInteractiveCardPresenter::CardID, QPointer<QObject>> windows;
    PluginInteractiveCardPresenter::CardID next = 1;

    static InteractiveCardWindows& shared()
    {
        static InteractiveCardWindows windows;
        return windows;
    }
    PluginInteractiveCardPresenter::CardID add(QObject* controller)
    {
        if (!controller) return 0;
        // The window of a kind is reused: it keeps its number.
        for (auto it = windows.cbegin(); it != windows.cend(); ++it)
            if (it.value() == controller) return it.key();
        const auto id = next++;
        windows.insert(id, controller);
        return id;
    }
    template <class Controller>
    Controller* get(PluginInteractiveCardPresenter::CardID id) const
    {
        return dynamic_cast<Controller*>(windows.value(id).data());
    }
};

}  // namespace

PluginInteractiveCardPresenter& PluginInteractiveCardPresenter::shared()
{
    static PluginInteractiveCardPresenter fallback;
    PluginInteractiveCardPresenter* installed = g_installedInteractiveCardPresenter.load();
    return installed ? *installed : fallback;
}

void PluginInteractiveCardPresenter::install(PluginInteractiveCardPresenter* presenter)
{
    g_installedInteractiveCardPresenter.store(presenter);
}

bool PluginInteractiveCardPresenter::isOpen(CardID card) const
{
    return !InteractiveCardWindows::shared().windows.value(card).isNull();
}

PluginInteractiveCardPresenter::CardID PluginInteractiveCardPresenter::showImage(const ImageToastUpdate& update,
                                                                                 const ImageToastSession& session,
                                                                                 bool isPending,
                                                                                 const NotificationPosition& position)
{
    const QImage image = update.image.isNull() && isPending
                             ? ImageToastRecords::makeImageToastPlaceholder(session.preferredPreviewSourceSize)
                             : update.image;
    return InteractiveCardWindows::shared().add(NotificationManager::shared().showImageToast(
        image, update.titlePrefix, update.imageData, session, isPending, position));
}

void PluginInteractiveCardPresenter::applyImage(CardID card, const ImageToastUpdate& update,
                                                const ImageToastSession& session, bool isPending)
{
    ImageToastUpdate shown = update;
    if (shown.image.isNull() && isPending)
        shown.image = ImageToastRecords::makeImageToastPlaceholder(session.preferredPreviewSourceSize);
    NotificationManager::shared().applyImageToastUpdate(
        InteractiveCardWindows::shared().get<ImageToastController>(card), shown, session, isPending);
}

void PluginInteractiveCardPresenter::replaceImageSession(CardID card, const ImageToastSession& session)
{
    NotificationManager::shared().updateImageToastSession(
        InteractiveCardWindows::shared().get<ImageToastController>(card), session);
}

PluginInteractiveCardPresenter::CardID PluginInteractiveCardPresenter::showVideo(const VideoToastUpdate& update,
                                                                                 const VideoToastSession& session,
                                                                                 bool isPending,
                                                                                 const NotificationPosition& position)
{
    return InteractiveCardWindows::shared().add(NotificationManager::shared().showVideoToast(
        update.videoURL, update.titlePrefix, session, isPending, position));
}

void PluginInteractiveCardPresenter::applyVideo(CardID card, const VideoToastUpdate& update,
                                                const VideoToastSession& session)
{
    NotificationManager::shared().applyVideoToastUpdate(
        InteractiveCardWindows::shared().get<VideoToastController>(card), update, session);
}

void PluginInteractiveCardPresenter::replaceVideoSession(CardID card, const VideoToastSession& session)
{
    NotificationManager::shared().updateVideoToastSession(
        InteractiveCardWindows::shared().get<VideoToastController>(card), session);
}

PluginInteractiveCardPresenter::CardID PluginInteractiveCardPresenter::showAudio(const AudioToastUpdate& update,
                                                                                 const AudioToastSession& session,
                                                                                 bool isPending,
                                                                                 const NotificationPosition& position)
{
    return InteractiveCardWindows::shared().add(NotificationManager::shared().showAudioToast(
        update.audioURL, update.audioData, update.titlePrefix, session, isPending, position));
}

void PluginInteractiveCardPresenter::applyAudio(CardID card, const AudioToastUpdate& update,
                                                const AudioToastSession& session)
{
    NotificationManager::shared().applyAudioToastUpdate(
        InteractiveCardWindows::shared().get<AudioToastController>(card), update, session);
}

void PluginInteractiveCardPresenter::replaceAudioSession(CardID card, const AudioToastSession& session)
{
    NotificationManager::shared().updateAudioToastSession(
        InteractiveCardWindows::shared().get<AudioToastController>(card), session);
}
