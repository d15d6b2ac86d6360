#include "plugins/runtime/PluginAPI.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringDecoder>
#include <QUuid>

#include <atomic>
#include <map>
#include <mutex>

#include "files/SandboxFileAccessManager.h"
#include "foundation/Async.h"
#include "foundation/Queues.h"
#include "foundation/Scheduler.h"
#include "foundation/Text.h"
#include "plugins/runtime/PluginAIServices.h"

namespace {

const QString kPluginAIBubbleKind = QStringLiteral("aiBubble");

PluginAIProxyError pluginAIDenied(const char* call, const char* permission, std::optional<QString> code = std::nullopt)
{
    return PluginAIProxyError(QStringLiteral("Access denied: Plugin tried to call '%1' without '.%2' permission.")
                                  .arg(QLatin1String(call), QLatin1String(permission)),
                              std::move(code));
}

// Preparation may wait for the user's consent: each plug-in has a queue of its own, so an open
// dialog holds up neither its script nor another plug-in's calls. Queues are kept: a waiting call
// still needs its queue after the host went.
SerialQueue& pluginAIPreparationQueue(const QString& pluginIdentifier)
{
    static std::mutex mutex;
    static std::map<QString, std::unique_ptr<SerialQueue>> queues;
    std::lock_guard lock(mutex);
    std::unique_ptr<SerialQueue>& queue = queues[pluginIdentifier];
    if (!queue)
        queue = std::make_unique<SerialQueue>(QStringLiteral("com.quivyx.pluginapi.ai-prepare.") + pluginIdentifier);
    return *queue;
}

QString pluginAINewIdentifier()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

// Answers the script unless its host was shut down meanwhile: that host drops what comes after.
void pluginAIFinish(const std::weak_ptr<PluginAPI>& weak, const QString& pluginIdentifier, quint64 lease,
                    const std::optional<QVariantMap>& result, const QVariantMap& failure, PluginCallbackID onSuccess,
                    PluginCallbackID onError)
{
    if (!PluginAPI::isAsyncOperationLeaseCurrent(pluginIdentifier, lease)) return;
    if (auto api = weak.lock()) {
        if (result)
            api->invokeCallback(onSuccess, {*result}, onError);
        else
            api->invokeCallback(onError, {failure}, onSuccess);
    }
    PluginAPI::endLeasedAsyncOperation(pluginIdentifier, lease);
}

QCoro::Task<void> pluginAIChatRun(std::weak_ptr<PluginAPI> weak, QString pluginIdentifier, quint64 lease,
                                  QVariantMap options, PluginCallbackID onSuccess, PluginCallbackID onError)
{
    std::optional<QVariantMap> result;
    QVariantMap failure;
    try {
        bool permitted = false;
        {
            auto api = weak.lock();
            if (!api) {
                PluginAPI::endLeasedAsyncOperation(pluginIdentifier, lease);
                co_return;
            }
            permitted = api->hasPermission(PluginPermission::network);
        }
        if (!permitted) throw pluginAIDenied("aiChat", "network");
        auto preparing = runOn(pluginAIPreparationQueue(pluginIdentifier), [pluginIdentifier, options] {
            return PluginAIServices::shared().prepareChatRequest(pluginIdentifier, options, false);
        });
        PluginAIChatRequestContext context = co_await preparing;
        // Consent given after the host went sends nothing.
        if (!PluginAPI::isAsyncOperationLeaseCurrent(pluginIdentifier, lease)) co_return;
        auto performing = PluginAIServices::shared().performChatRequest(std::move(context), true);
        result = co_await performing;
    } catch (const std::exception& error) {
        failure = pluginAIErrorScriptValue(error);
    }
    pluginAIFinish(weak, pluginIdentifier, lease, result, failure, onSuccess, onError);
}

struct PluginAIMediaCall {
    const char* name;
    bool needsFileRead;
};

PluginAIMediaCall pluginAIMediaCall(PluginAPI::AIMediaOperation operation)
{
    switch (operation) {
    case PluginAPI::AIMediaOperation::image: return {"aiImageGenerate", false};
    case PluginAPI::AIMediaOperation::video: return {"aiVideoGenerate", false};
    case PluginAPI::AIMediaOperation::textToSpeech: return {"aiTextToSpeech", false};
    case PluginAPI::AIMediaOperation::speechToText: break;
    }
    return {"aiSpeechToText", true};
}

// The audio file of a transcription: a selected file, one this object downloaded or one in an
// authorized folder, read inside that folder's access.
std::pair<QUrl, QByteArray> pluginAIReadAudioFile(const PluginAPI& api, const QVariantMap& options)
{
    std::optional<QString> path;
    for (const char* key : {"filePath", "path", "audioPath", "audio_path"}) {
        path = trimmedNonEmptyString(options.value(QLatin1String(key)));
        if (path) break;
    }
    if (!path)
        throw PluginAIProxyError(
            QStringLiteral("ai.stt requires 'filePath' pointing to a selected or authorized audio file."));
    const std::optional<QUrl> url = api.resolveAccessibleFileURL(*path);
    if (!url)
        throw PluginAIProxyError(
            QStringLiteral("ai.stt cannot access '") + *path +
            QStringLiteral("'. Select the file or authorize its folder before running the plugin."));
    const QString name = QFileInfo(url->toLocalFile()).fileName();
    QString readError;
    std::optional<QByteArray> bytes;
    try {
        bytes = SandboxFileAccessManager::shared().withSecurityScopedAccess(
            *url, [&readError](const QUrl& standardized) -> std::optional<QByteArray> {
                QFile file(standardized.toLocalFile());
                if (!file.open(QIODevice::ReadOnly)) {
                    readError = file.errorString();
                    return std::nullopt;
                }
                const QByteArray data = file.read(PluginAPI::maximumReadBytes + 1);
                if (data.size() > PluginAPI::maximumReadBytes) {
                    readError = QStringLiteral("The file is too large.");
                    return std::nullopt;
                }
                if (file.error() != QFileDevice::NoError) {
                    readError = file.errorString();
                    return std::nullopt;
                }
                return data;
            });
    } catch (const QuivyxError& error) {
        readError = error.description;
    }
    if (!bytes)
        throw PluginAIProxyError(QStringLiteral("ai.stt failed to read '") + name + QStringLiteral("': ") + readError);
    return {*url, *bytes};
}

QCoro::Task<void> pluginAIMediaRun(std::weak_ptr<PluginAPI> weak, QString pluginIdentifier, quint64 lease,
                                   PluginAPI::AIMediaOperation operation, QVariantMap options,
                                   PluginCallbackID onSuccess, PluginCallbackID onError)
{
    std::optional<QVariantMap> result;
    QVariantMap failure;
    try {
        const PluginAIMediaCall call = pluginAIMediaCall(operation);
        QUrl audioURL;
        QByteArray audio;
        {
            auto api = weak.lock();
            if (!api) {
                PluginAPI::endLeasedAsyncOperation(pluginIdentifier, lease);
                co_return;
            }
            if (!api->hasPermission(PluginPermission::network)) throw pluginAIDenied(call.name, "network");
            if (call.needsFileRead && !api->hasPermission(PluginPermission::localFileRead))
                throw pluginAIDenied(call.name, "localFileRead");
        }
        if (call.needsFileRead) {
            // Reading stays off the plug-in's queue like the request itself.
            auto reading = runOn(pluginAIPreparationQueue(pluginIdentifier), [weak, options] {
                auto api = weak.lock();
                if (!api) throw PluginAIProxyError(QStringLiteral("The plug-in is no longer running."));
                return pluginAIReadAudioFile(*api, options);
            });
            auto [url, bytes] = co_await reading;
            audioURL = url;
            audio = bytes;
            if (!PluginAPI::isAsyncOperationLeaseCurrent(pluginIdentifier, lease)) co_return;
        }
        PluginAIServices& services = PluginAIServices::shared();
        switch (operation) {
        case PluginAPI::AIMediaOperation::image: {
            auto running = services.generateImage(pluginIdentifier, options);
            result = co_await running;
            break;
        }
        case PluginAPI::AIMediaOperation::video: {
            auto running = services.generateVideo(pluginIdentifier, options);
            result = co_await running;
            break;
        }
        case PluginAPI::AIMediaOperation::textToSpeech: {
            auto running = services.textToSpeech(pluginIdentifier, options);
            result = co_await running;
            break;
        }
        case PluginAPI::AIMediaOperation::speechToText: {
            auto running = services.speechToText(pluginIdentifier, options, audioURL, audio);
            result = co_await running;
            break;
        }
        }
    } catch (const std::exception& error) {
        failure = pluginAIErrorScriptValue(error);
    }
    pluginAIFinish(weak, pluginIdentifier, lease, result, failure, onSuccess, onError);
}

}  // namespace

// MARK: Chat

void PluginAPI::aiChat(const QVariantMap& options, PluginCallbackID onSuccess, PluginCallbackID onError)
{
    const quint64 lease = beginLeasedAsyncOperation(m_pluginIdentifier);
    leasedCallQueue().async([weak = weak_from_this(), id = m_pluginIdentifier, lease, options, onSuccess, onError] {
        pluginAIChatRun(weak, id, lease, options, onSuccess, onError);
    });
}

QString PluginAPI::aiChatStream(const QVariantMap& options, PluginCallbackID onEvent, PluginCallbackID onError)
{
    if (!hasPermission(PluginPermission::network)) {
        invokeCallback(
            onError,
            {pluginAIErrorScriptValue(pluginAIDenied("aiChatStream", "network", QStringLiteral("permission_denied")))},
            onEvent);
        return QString();
    }
    // Prepared as the other calls are: a consent dialog never holds the script up.
    auto prepare = [pluginIdentifier = m_pluginIdentifier, options]() -> QCoro::Task<PreparedFetchStream> {
        auto preparing = runOn(pluginAIPreparationQueue(pluginIdentifier), [pluginIdentifier, options] {
            return PluginAIServices::shared().prepareChatRequest(pluginIdentifier, options, true);
        });
        PluginAIChatRequestContext context = co_await preparing;
        PreparedFetchStream prepared;
        prepared.request = context.request;
        // The provider's error answer is classified like the proxy's own.
        prepared.httpErrorHandler = [context =
                                         std::move(context)](int status, const QVariantMap&,
                                                             const QByteArray& body) -> std::optional<QVariantMap> {
            QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
            QString text = decoder.decode(body);
            if (decoder.hasError()) text.clear();
            return PluginAIServices::shared().makeHTTPError(body, status, text, context).scriptDictionary();
        };
        co_return prepared;
    };
    return startFetchStream(std::move(prepare), onEvent, onError,
                            [](const std::exception& error) { return pluginAIErrorScriptValue(error); });
}

// MARK: Listing and media

QVariantList PluginAPI::aiProviderProfiles() const
{
    QStringList hosts;
    if (m_plugin) hosts = m_plugin->declaredNetworkHosts;
    return PluginAIServices::shared().providerProfiles(hosts);
}

QVariantList PluginAPI::aiImageModels()
{
    return PluginAIServices::shared().imageModels();
}

void PluginAPI::aiMedia(AIMediaOperation operation, const QVariantMap& options, PluginCallbackID onSuccess,
                        PluginCallbackID onError)
{
    const quint64 lease = beginLeasedAsyncOperation(m_pluginIdentifier);
    leasedCallQueue().async([weak = weak_from_this(), id = m_pluginIdentifier, lease, operation, options, onSuccess,
                             onError] { pluginAIMediaRun(weak, id, lease, operation, options, onSuccess, onError); });
}

// MARK: Response bubble

// Main thread only, but for the identifiers, which the calling thread adds.
struct PluginAPI::AIResponseBubbleState {
    struct Throttle {
        std::optional<QVariantMap> pending;
        std::optional<Scheduler::Handle> fallback;
    };
    std::mutex identifiersMutex;
    QSet<QString> sessionIdentifiers;
    QHash<QString, PluginCallbackID> eventCallbacks;
    QHash<QString, Throttle> throttles;
    std::weak_ptr<PluginScriptCallbacks> callbacks;
    // Set when the object goes: a commit still waiting is dropped.
    std::atomic<bool> gone{false};
};

double PluginAPI::bubbleCommitDelay(const QVariantMap& options)
{
    const QVariant text = options.value(QStringLiteral("text"));
    const qsizetype length = text.typeId() == QMetaType::QString ? text.toString().size() : 0;
    if (length >= 20000) return 0.125;
    if (length >= 8000) return 1.0 / 12.0;
    if (length >= 2000) return 0.05;
    return 1.0 / 30.0;
}

QString PluginAPI::showAIResponseBubble(const QVariantMap& options, PluginCallbackID onEvent)
{
    auto callbacks = m_callbacks.lock();
    if (!hasPermission(PluginPermission::ui)) {
        if (callbacks && onEvent) callbacks->release(onEvent);
        return QString();
    }
    const QString identifier = pluginAINewIdentifier();
    const QString name = m_plugin && m_plugin->name ? *m_plugin->name : QStringLiteral("Quivyx AI");
    const std::optional<QPointF> anchor = m_actionContext ? m_actionContext->screenPosition : std::nullopt;
    if (!m_bubbleState) {
        m_bubbleState = std::make_shared<AIResponseBubbleState>();
        m_bubbleState->callbacks = m_callbacks;
    }
    {
        std::lock_guard lock(m_bubbleState->identifiersMutex);
        m_bubbleState->sessionIdentifiers.insert(identifier);
    }
    registerNativeInteractiveSession(kPluginAIBubbleKind, identifier, m_pluginIdentifier);
    const QVariantMap prepared = withBubblePromptDefaults(options);
    std::weak_ptr<AIResponseBubbleState> weakState = m_bubbleState;
    const QString pluginIdentifier = m_pluginIdentifier;
    MainQueue::async([=] {
        if (auto state = weakState.lock()) state->eventCallbacks.insert(identifier, onEvent);
        PluginAIResponseBubbles::shared().showSession(identifier, pluginIdentifier, name, anchor, prepared,
                                                      [weakState, onEvent](const QVariantMap& event) {
                                                          auto state = weakState.lock();
                                                          if (!state || !onEvent) return;
                                                          if (auto target = state->callbacks.lock())
                                                              target->deliverKeeping(onEvent, {event});
                                                      });
    });
    return identifier;
}

void PluginAPI::updateAIResponseBubble(const QString& sessionIdentifier, const QVariantMap& options)
{
    const QVariantMap prepared = withBubblePromptDefaults(options);
    const QString state = prepared.value(QStringLiteral("state")).typeId() == QMetaType::QString
                              ? prepared.value(QStringLiteral("state")).toString()
                              : QString();
    const bool streaming = state == QLatin1String("writing") || state == QLatin1String("generating");
    std::weak_ptr<PluginAPI> weak = weak_from_this();
    MainQueue::async([weak, sessionIdentifier, prepared, streaming] {
        if (auto api = weak.lock()) api->applyBubbleUpdate(sessionIdentifier, prepared, streaming);
    });
}

void PluginAPI::applyBubbleUpdate(const QString& sessionIdentifier, const QVariantMap& options, bool streaming)
{
    if (!m_bubbleState) m_bubbleState = std::make_shared<AIResponseBubbleState>();
    AIResponseBubbleState::Throttle& throttle = m_bubbleState->throttles[sessionIdentifier];
    if (!streaming) {
        throttle.pending.reset();
        if (throttle.fallback) Scheduler::shared().cancel(*throttle.fallback);
        throttle.fallback.reset();
        PluginAIResponseBubbles::shared().updateSession(sessionIdentifier, options);
        return;
    }
    throttle.pending = options;
    // A commit already waiting is not moved: a burst applies once, counted from its first update.
    if (throttle.fallback) return;
    std::weak_ptr<AIResponseBubbleState> weakState = m_bubbleState;
    throttle.fallback = Scheduler::shared().after(fromSeconds(bubbleCommitDelay(options)), [weakState, sessionIdentifier] {
        auto state = weakState.lock();
        if (!state || state->gone.load()) return;
        auto it = state->throttles.find(sessionIdentifier);
        if (it == state->throttles.end()) return;
        it->fallback.reset();
        std::optional<QVariantMap> pending = std::exchange(it->pending, std::nullopt);
        if (pending) PluginAIResponseBubbles::shared().updateSession(sessionIdentifier, *pending);
    });
}

void PluginAPI::failAIResponseBubble(const QString& sessionIdentifier, const QString& message)
{
    updateAIResponseBubble(sessionIdentifier, {{QStringLiteral("state"), QStringLiteral("failed")},
                                               {QStringLiteral("status"), QStringLiteral("Failed")},
                                               {QStringLiteral("text"), message},
                                               {QStringLiteral("allowSubmit"), false}});
}

void PluginAPI::closeAIResponseBubble(const QString& sessionIdentifier)
{
    std::weak_ptr<PluginAPI> weak = weak_from_this();
    MainQueue::async([weak, sessionIdentifier] {
        if (auto api = weak.lock(); api && api->m_bubbleState) {
            auto it = api->m_bubbleState->throttles.find(sessionIdentifier);
            if (it != api->m_bubbleState->throttles.end()) {
                if (it->fallback) Scheduler::shared().cancel(*it->fallback);
                api->m_bubbleState->throttles.erase(it);
            }
        }
        PluginAIResponseBubbles::shared().closeSession(sessionIdentifier);
    });
}

void PluginAPI::tearDownAIResponseBubbles()
{
    std::shared_ptr<AIResponseBubbleState> state = std::move(m_bubbleState);
    if (!state) return;
    state->gone.store(true);
    MainQueue::async([state] {
        for (const auto& throttle : std::as_const(state->throttles))
            if (throttle.fallback) Scheduler::shared().cancel(*throttle.fallback);
        state->throttles.clear();
        QSet<QString> identifiers;
        {
            std::lock_guard lock(state->identifiersMutex);
            identifiers = state->sessionIdentifiers;
        }
        for (const QString& identifier : std::as_const(identifiers))
            PluginAIResponseBubbles::shared().closeSession(identifier);
        if (auto callbacks = state->callbacks.lock())
            for (PluginCallbackID callback : std::as_const(state->eventCallbacks)) callbacks->release(callback);
    });
}
