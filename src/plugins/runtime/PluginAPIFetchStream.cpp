#include "plugins/runtime/PluginAPI.h"

#include <QStringDecoder>
#include <QUuid>

#include <atomic>
#include <cstring>
#include <mutex>
#include <utility>

#include "ai/model/PluginAIErrorKind.h"
#include "ai/model/PluginAIProxyError.h"
#include "foundation/HttpClient.h"
#include "plugins/runtime/PluginRuntimeEnvironment.h"
#include "plugins/runtime/PluginRequestOptions.h"
#include "plugins/runtime/PluginScriptValues.h"

namespace {

// Long answers stream for minutes; the deadline bounds the whole exchange.
constexpr double kFetchStreamDeadlineSeconds = 600;
constexpr qsizetype kFetchStreamErrorBodyBytes = 64 * 1024;
// Reading stops while more than this waits for the script, and goes on once it is down to the
// lower mark: a slow script holds the sender back instead of filling memory.
constexpr qint64 kFetchStreamHeldBytes = qint64(4) << 20;
constexpr qint64 kFetchStreamResumeBytes = qint64(1) << 20;

// The length of the longest head of whole, valid UTF-8 characters (no overlong forms, surrogates
// or code points past U+10FFFF): where a strict decoder would first fail.
qsizetype fetchStreamValidUTF8Length(const char* data, qsizetype size)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    qsizetype i = 0;
    while (i < size) {
        if (size - i >= 8) {
            quint64 word;
            std::memcpy(&word, bytes + i, 8);
            if (!(word & 0x8080808080808080ULL)) {
                i += 8;
                continue;
            }
        }
        const unsigned char lead = bytes[i];
        if (lead < 0x80) {
            ++i;
            continue;
        }
        int length = 0;
        char32_t code = 0;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            code = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            code = lead & 0x0F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            code = lead & 0x07;
        } else {
            return i;
        }
        if (size - i < length) return i;
        for (int j = 1; j < length; ++j) {
            const unsigned char next = bytes[i + j];
            if ((next & 0xC0) != 0x80) return i;
            code = (code << 6) | (next & 0x3F);
        }
        if (length == 3 && (code < 0x800 || (code >= 0xD800 && code <= 0xDFFF))) return i;
        if (length == 4 && (code < 0x10000 || code > 0x10FFFF)) return i;
        i += length;
    }
    return size;
}

// An error body as text, or nothing when it is not valid UTF-8.
std::optional<QString> fetchStreamStrictUTF8(const QByteArray& bytes)
{
    if (fetchStreamValidUTF8Length(bytes.constData(), bytes.size()) != bytes.size()) return std::nullopt;
    return QString::fromUtf8(bytes);
}

// Takes the longest valid head out of `pending` when at most three bytes (an unfinished
// character) stay behind; none when the bytes need the lenient decoding. The bytes are checked,
// never converted here: on the network thread a conversion of every chunk held the stream back.
std::optional<QByteArray> fetchStreamTakeValidUTF8(QByteArray& pending)
{
    const qsizetype size = pending.size();
    const qsizetype valid = fetchStreamValidUTF8Length(pending.constData(), size);
    if (valid == 0 || size - valid > 3) return std::nullopt;
    QByteArray text;
    if (valid == size) {
        text = std::exchange(pending, QByteArray());
    } else {
        text = pending.left(valid);
        pending = pending.right(size - valid);
    }
    // As the strict decoder did: a byte order mark opening a piece is not text.
    if (text.startsWith("\xef\xbb\xbf")) text = text.mid(3);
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
    void cancel() override
    {
        m_cancelled.store(true);
        // A held body is read on, so that the exchange sees the cancel and ends.
        m_valve->release();
    }
    bool isCancelled() const { return m_cancelled.load(); }
    const std::shared_ptr<HttpBodyValve>& valve() const { return m_valve; }
    void setHTTPErrorHandler(PluginAPI::StreamHTTPErrorHandler handler) { m_httpErrorHandler = std::move(handler); }

    // A failure before the request went out.
    void failToStart(const QVariantMap& object)
    {
        deliver(m_onError, object, m_onEvent);
        finish();
    }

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
        if (std::optional<QByteArray> bytes = fetchStreamTakeValidUTF8(m_pending)) {
            const qint64 size = bytes->size();
            if (size > 0)
                return dataEvent(size, {{QStringLiteral("type"), QStringLiteral("data")},
                                        {QStringLiteral("data"),
                                         QVariant::fromValue(PluginScriptValues::UTF8Text{std::move(*bytes)})}});
            return true;
        }
        const QString text = decodePendingUTF8(m_pending);
        if (!text.isEmpty())
            return dataEvent(text.size() * qint64(sizeof(QChar)),
                             {{QStringLiteral("type"), QStringLiteral("data")}, {QStringLiteral("data"), text}});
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
    // Counts the event's bytes until the script's thread has passed it on; holds the body back
    // while too much waits there.
    bool dataEvent(qint64 size, const QVariantMap& object)
    {
        auto callbacks = m_callbacks.lock();
        if (!callbacks) return false;
        {
            std::lock_guard guard(m_flowMutex);
            m_queuedBytes += size;
            if (!m_holding && m_queuedBytes > kFetchStreamHeldBytes) {
                m_holding = true;
                m_valve->hold();
            }
        }
        event(object);
        std::weak_ptr<PluginAPIFetchStreamSession> weak = weak_from_this();
        const bool queued = callbacks->post([weak, size] {
            if (auto self = weak.lock()) self->passedOn(size);
        });
        // The host is gone: nobody will read on.
        if (!queued) m_cancelled.store(true);
        return queued;
    }

    void passedOn(qint64 size)
    {
        bool resume = false;
        {
            std::lock_guard guard(m_flowMutex);
            m_queuedBytes -= size;
            if (m_holding && m_queuedBytes <= kFetchStreamResumeBytes) {
                m_holding = false;
                resume = true;
            }
        }
        if (resume) m_valve->release();
    }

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
    const std::shared_ptr<HttpBodyValve> m_valve = std::make_shared<HttpBodyValve>();
    std::mutex m_flowMutex;
    qint64 m_queuedBytes = 0;
    bool m_holding = false;
};

QCoro::Task<void> pluginFetchStreamRun(std::shared_ptr<PluginAPIFetchStreamSession> session, HttpRequest request)
{
    request.bodyValve = session->valve();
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
    if (pending.isEmpty()) return QString();
    if (std::optional<QByteArray> bytes = fetchStreamTakeValidUTF8(pending)) {
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
        return decoder.decode(*bytes);
    }
    if (pending.size() < 5) return QString();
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

namespace {
QCoro::Task<void> pluginFetchStreamPrepareAndRun(std::shared_ptr<PluginAPIFetchStreamSession> session,
                                                 std::function<QCoro::Task<PluginAPI::PreparedFetchStream>()> prepare,
                                                 std::function<QVariantMap(const std::exception&)> describeFailure)
{
    std::optional<PluginAPI::PreparedFetchStream> prepared;
    try {
        auto preparing = prepare();
        prepared = co_await preparing;
    } catch (const std::exception& error) {
        session->failToStart(describeFailure(error));
        co_return;
    }
    // Consent given after the host went, or after a cancel, sends nothing.
    if (session->isCancelled()) {
        session->fail(HttpError(HttpError::cancelled, QStringLiteral("The request was cancelled.")));
        co_return;
    }
    session->setHTTPErrorHandler(std::move(prepared->httpErrorHandler));
    co_await pluginFetchStreamRun(session, std::move(prepared->request));
}
}  // namespace

QString PluginAPI::startFetchStream(std::function<QCoro::Task<PreparedFetchStream>()> prepare, PluginCallbackID onEvent,
                                    PluginCallbackID onError,
                                    std::function<QVariantMap(const std::exception&)> describeFailure)
{
    auto session = std::make_shared<PluginAPIFetchStreamSession>(m_pluginIdentifier, m_callbacks, onEvent, onError);
    registerFetchStreamSession(session);
    pluginFetchStreamPrepareAndRun(session, std::move(prepare), std::move(describeFailure));
    return session->streamIdentifier();
}
