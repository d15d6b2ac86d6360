#include "plugins/runtime/PluginAPI.h"

#include <QStringDecoder>
#include <QUuid>

#include <atomic>
#include <mutex>

#include "ai/model/PluginAIErrorKind.h"
#include "ai/model/PluginAIProxyError.h"
#include "foundation/HttpClient.h"
#include "plugins/runtime/PluginRuntimeEnvironment.h"
#include "plugins/runtime/PluginRequestOptions.h"

namespace {

// Long answers stream for minutes; the deadline bounds the whole exchange.
constexpr double kFetchStreamDeadlineSeconds = 600;
constexpr qsizetype kFetchStreamErrorBodyBytes = 64 * 1024;

std::optional<QString> fetchStreamStrictUTF8(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError()) return std::nullopt;
    return text;
}

class PluginAPIFetchStreamSession : public PluginFetchStreamSession,
                                    public std::enable_shared_from_this<PluginAPIFetchStreamSession> {
public:
    PluginAPIFetchStreamSession(QString pluginIdentifier, std::weak_ptr<PluginScriptCallbacks> callbacks,
                                PluginCallbackID onEvent, PluginCallbackID onError,
                                PluginAPI::StreamHTTPErrorHandler httpErrorHandler = {})
        : m_id(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()),
          m_pluginIdentifier(std::move(pluginIdentifier)),
          m_callbacks(std::move(callbacks)),
          m_onEvent(onEvent),
          m_onError(onError),
          m_httpErrorHandler(std::move(httpErrorHandler))
    {}

    QString pluginIdentifier() const override { return m_pluginIdentifier; }
    QString streamIdentifier() const override { return m_id; }
    void cancel() override { m_cancelled.store(true); }

    // On the network thread, chunk by chunk.
    bool receive(const HttpResponse& head, const QByteArray& chunk)
    {
        if (m_cancelled.load()) return false;
        announce(head);
        if (m_collectingHTTPError) {
            // An error body is only read for its message.
            m_errorBody.append(chunk.left(kFetchStreamErrorBodyBytes - m_errorBody.size()));
            return true;
        }
        m_pending.append(chunk);
        const QString text = decodePendingUTF8(m_pending);
        if (!text.isEmpty()) event({{QStringLiteral("type"), QStringLiteral("data")}, {QStringLiteral("data"), text}});
        return true;
    }

    void complete(const HttpResponse& head)
    {
        announce(head);
        if (m_collectingHTTPError) {
            if (m_errorBody.isEmpty()) m_errorBody = head.body.left(kFetchStreamErrorBodyBytes);
            std::optional<QVariantMap> object = m_httpErrorHandler(head.statusCode, m_headers, m_errorBody);
            if (!object) object = defaultHTTPError(head.statusCode);
            deliver(m_onError, *object, m_onEvent);
            finish();
            return;
        }
        const QString rest = flushPendingUTF8(m_pending);
        if (!rest.isEmpty()) event({{QStringLiteral("type"), QStringLiteral("data")}, {QStringLiteral("data"), rest}});
        event({{QStringLiteral("type"), QStringLiteral("complete")},
               {QStringLiteral("status"), head.statusCode},
               {QStringLiteral("headers"), m_headers}});
        finish();
    }

    void fail(const std::exception& error)
    {
        const auto* http = dynamic_cast<const HttpError*>(&error);
        if (m_cancelled.load() || (http && http->kind == HttpError::cancelled)) {
            event({{QStringLiteral("type"), QStringLiteral("cancelled")}});
        } else {
            const QString description = http ? http->description : QString::fromUtf8(error.what());
            const int code = http ? int(http->kind) : 0;
            const PluginAIErrorKind kind = PluginAIErrorKinds::classifyTransportError(error);
            QVariantMap object;
            if (kind != PluginAIErrorKind::unknown) {
                object = PluginAIProxyError(description, PluginAIErrorKinds::defaultErrorCode(kind), kind)
                             .scriptDictionary();
                object.insert(QStringLiteral("underlyingCode"), code);
            } else {
                object = {{QStringLiteral("error"), description},
                          {QStringLiteral("message"), description},
                          {QStringLiteral("code"), code}};
            }
            deliver(m_onError, object, m_onEvent);
        }
        finish();
    }

private:
    void announce(const HttpResponse& head)
    {
        if (m_announced) return;
        m_announced = true;
        m_collectingHTTPError = m_httpErrorHandler && (head.statusCode < 200 || head.statusCode >= 300);
        for (const auto& [name, value] : head.headers)
            m_headers.insert(QString::fromLatin1(name), QString::fromLatin1(value));
        event({{QStringLiteral("type"), QStringLiteral("response")},
               {QStringLiteral("status"), head.statusCode},
               {QStringLiteral("headers"), m_headers}});
    }

    void event(const QVariantMap& object) { deliver(m_onEvent, object, 0); }

    QVariantMap defaultHTTPError(int status) const
    {
        const QString text = fetchStreamStrictUTF8(m_errorBody).value_or(QString());
        return PluginAIProxyError::fromHTTPFailure(QStringLiteral("Stream request returned HTTP %1: %2")
                                                       .arg(status)
                                                       .arg(text.left(800)),
                                                   status, m_errorBody)
            .scriptDictionary();
    }

    void deliver(PluginCallbackID target, const QVariantMap& object, PluginCallbackID unused)
    {
        auto callbacks = m_callbacks.lock();
        if (!callbacks) return;
        // Each delivery hands over a new reference: the stream's callbacks run many times.
        if (target) callbacks->deliverKeeping(target, {object});
        if (unused) callbacks->release(unused);
    }

    void finish()
    {
        if (m_finished.exchange(true)) return;
        if (auto callbacks = m_callbacks.lock()) {
            callbacks->release(m_onEvent);
            callbacks->release(m_onError);
        }
        PluginAPI::removeFetchStreamSession(m_id);
        PluginAPI::scheduleIdleCheckAfterStream(m_pluginIdentifier);
    }

    QString m_id;
    QString m_pluginIdentifier;
    std::weak_ptr<PluginScriptCallbacks> m_callbacks;
    PluginCallbackID m_onEvent;
    PluginCallbackID m_onError;
    std::atomic<bool> m_cancelled{false};
    std::atomic<bool> m_finished{false};
    PluginAPI::StreamHTTPErrorHandler m_httpErrorHandler;
    bool m_announced = false;
    bool m_collectingHTTPError = false;
    QByteArray m_errorBody;
    QVariantMap m_headers;
    QByteArray m_pending;
};

QCoro::Task<void> pluginFetchStreamRun(std::shared_ptr<PluginAPIFetchStreamSession> session, HttpRequest request)
{
    try {
        auto sending =
            HttpClient::shared().send(std::move(request), [session](const HttpResponse& head, const QByteArray& chunk) {
                return session->receive(head, chunk);
            });
        const HttpResponse response = co_await sending;
        session->complete(response);
    } catch (const std::exception& error) {
        session->fail(error);
    }
}

}  // namespace

QString PluginFetchStreamSession::decodePendingUTF8(QByteArray& pending)
{
    const qsizetype n = pending.size();
    if (n == 0) return QString();
    for (qsizetype k = 0; k <= 3 && k <= n; ++k) {
        if (n - k == 0) break;
        if (auto text = fetchStreamStrictUTF8(pending.left(n - k))) {
            pending = pending.right(k);
            return *text;
        }
    }
    if (n < 5) return QString();
    const QString text = QString::fromUtf8(pending);
    pending.clear();
    return text;
}

QString PluginFetchStreamSession::flushPendingUTF8(QByteArray& pending)
{
    if (pending.isEmpty()) return QString();
    const QString text = QString::fromUtf8(pending);
    pending.clear();
    return text;
}

QString PluginAPI::fetchStream(const QString& url, const std::optional<QVariantMap>& options, PluginCallbackID onEvent,
                               PluginCallbackID onError)
{
    auto refuse = [&](const QString& text) {
        invokeCallback(onError, {QVariantMap{{QStringLiteral("error"), text}}}, onEvent);
        return QString();
    };
    if (!hasPermission(PluginPermission::network))
        return refuse(
            QStringLiteral("Access denied: Plugin tried to call 'fetchStream' without '.network' permission."));
    const QUrl target(url, QUrl::StrictMode);
    if (!target.isValid() || target.scheme().isEmpty()) return refuse(QStringLiteral("Invalid URL"));
    const QString scheme = target.scheme().toLower();
    if ((scheme != QLatin1String("http") && scheme != QLatin1String("https")) ||
        !PluginRuntimeEnvironment::shared().authorizeHost(m_pluginIdentifier, target, QStringLiteral("fetchStream"),
                                                          options))
        return refuse(QStringLiteral("Network access was not authorized for this host."));
    HttpRequest request;
    request.url = target;
    request.timeoutSeconds = kFetchStreamDeadlineSeconds;
    // Redirects stay within the origin: a stream never follows one elsewhere.
    applyPluginRequestOptions(request, options);
    auto session = std::make_shared<PluginAPIFetchStreamSession>(m_pluginIdentifier, m_callbacks, onEvent, onError);
    registerFetchStreamSession(session);
    pluginFetchStreamRun(session, std::move(request));
    return session->streamIdentifier();
}

void PluginAPI::cancelFetchStream(const QString& streamIdentifier)
{
    std::shared_ptr<PluginFetchStreamSession> session = fetchStreamSession(streamIdentifier);
    if (session) session->cancel();
}

QString PluginAPI::startFetchStream(HttpRequest request, PluginCallbackID onEvent, PluginCallbackID onError,
                                   PluginAPI::StreamHTTPErrorHandler httpErrorHandler)
{
    auto session = std::make_shared<PluginAPIFetchStreamSession>(m_pluginIdentifier, m_callbacks, onEvent, onError,
                                                                 std::move(httpErrorHandler));
    registerFetchStreamSession(session);
    pluginFetchStreamRun(session, std::move(request));
    return session->streamIdentifier();
}
