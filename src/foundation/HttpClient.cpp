#include "foundation/HttpClient.h"

#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QThread>

#include <algorithm>
#include <coroutine>
#include <memory>
#include <mutex>

#include "foundation/Async.h"
#include "foundation/Scheduler.h"

std::optional<QByteArray> HttpResponse::header(const QByteArray& name) const
{
    for (const auto& [key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
    return std::nullopt;
}

namespace {
bool sameOrigin(const QUrl& a, const QUrl& b)
{
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0 &&
           a.host().compare(b.host(), Qt::CaseInsensitive) == 0 &&
           a.port(a.scheme() == QLatin1String("https") ? 443 : 80) ==
               b.port(b.scheme() == QLatin1String("https") ? 443 : 80);
}

HttpError::Cause causeOf(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::ProxyNotFoundError: return HttpError::Cause::cannotFindHost;
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyTimeoutError: return HttpError::Cause::cannotConnectToHost;
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::UnknownNetworkError: return HttpError::Cause::connectionLost;
    case QNetworkReply::SslHandshakeFailedError: return HttpError::Cause::secureConnectionFailed;
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::BackgroundRequestNotAllowedError: return HttpError::Cause::notConnected;
    default: return HttpError::Cause::other;
    }
}

// Failures of the connection itself, as opposed to the HTTP status Qt also reports as an error.
bool isConnectionFailure(QNetworkReply::NetworkError error)
{
    return (error > QNetworkReply::NoError && error < QNetworkReply::ProxyConnectionRefusedError) ||
           error == QNetworkReply::ProtocolFailure;
}

// One exchange, shared by the awaiting coroutine, the network thread and the deadline.
struct Exchange {
    std::mutex mutex;
    HttpRequest request;
    HttpClient::BodyConsumer consumer;
    HttpResponse response;
    std::exception_ptr error;
    bool finished = false;
    std::coroutine_handle<> waiter;
    QThread* waiterThread = nullptr;
    QPointer<QNetworkReply> reply;
    std::optional<HttpError> abortReason;
    // Network thread: the transfer ended, its end waits for a held body to be read.
    bool transferFinished = false;

    void complete()
    {
        std::coroutine_handle<> h;
        QThread* thread = nullptr;
        {
            std::lock_guard guard(mutex);
            if (finished) return;
            finished = true;
            h = std::exchange(waiter, {});
            thread = waiterThread;
        }
        if (h) AsyncDetail::resumeLater(thread, h);
    }
};

struct ExchangeAwaiter {
    Exchange* exchange;
    bool await_ready() const
    {
        std::lock_guard guard(exchange->mutex);
        return exchange->finished;
    }
    bool await_suspend(std::coroutine_handle<> h)
    {
        std::lock_guard guard(exchange->mutex);
        if (exchange->finished) return false;
        exchange->waiter = h;
        exchange->waiterThread = QThread::currentThread();
        return true;
    }
    void await_resume() const {}
};
}  // namespace

struct HttpClient::Private {
    QThread thread;
    QObject* context = nullptr;  // lives on the network thread
    QNetworkAccessManager* manager = nullptr;

    Private()
    {
        thread.setObjectName(QStringLiteral("com.quivyx.network"));
        thread.start();
        context = new QObject;
        context->moveToThread(&thread);
        QMetaObject::invokeMethod(
            context,
            [this] {
                manager = new QNetworkAccessManager(context);
                manager->setCookieJar(nullptr);
                manager->setCache(nullptr);
                manager->setRedirectPolicy(QNetworkRequest::UserVerifiedRedirectPolicy);
            },
            Qt::BlockingQueuedConnection);
    }

    void start(const std::shared_ptr<Exchange>& exchange)
    {
        QNetworkRequest request(exchange->request.url);
        request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
        request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
        request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
        request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, exchange->request.followRedirects
                                                                           ? QNetworkRequest::UserVerifiedRedirectPolicy
                                                                           : QNetworkRequest::ManualRedirectPolicy);
        request.setTransferTimeout(int(exchange->request.timeoutSeconds * 1000));  // bounded in send()
        // setRawHeader replaces: a header added twice is sent once with both values.
        QList<std::pair<QByteArray, QByteArray>> joined;
        for (const auto& header : exchange->request.headers) {
            auto same = std::find_if(joined.begin(), joined.end(), [&header](const auto& entry) {
                return entry.first.compare(header.first, Qt::CaseInsensitive) == 0;
            });
            if (same == joined.end())
                joined.append(header);
            else
                same->second += ", " + header.second;
        }
        for (const auto& [name, value] : joined) request.setRawHeader(name, value);
        QNetworkReply* reply = manager->sendCustomRequest(request, exchange->request.method, exchange->request.body);
        exchange->reply = reply;

        auto fail = [exchange, reply](HttpError error) {
            if (!exchange->abortReason) exchange->abortReason = std::move(error);
            reply->abort();
        };
        // The reply's own URL may already name the target here: compare with the request's.
        QObject::connect(reply, &QNetworkReply::redirected, reply, [exchange, reply, fail](const QUrl& target) {
            const QUrl from = exchange->request.url;
            if (!sameOrigin(from, target) ||
                (target.scheme() == QLatin1String("http") && !HttpClient::allowsPlainHttp(target))) {
                fail(HttpError(HttpError::redirectRefused, QStringLiteral("The server redirected to another site.")));
                return;
            }
            emit reply->redirectAllowed();
        });
        auto takeHead = [](Exchange& exchange, QNetworkReply* reply) {
            HttpResponse& response = exchange.response;
            response.statusCode = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            response.url = reply->url();
            response.headers.clear();
            for (const auto& pair : reply->rawHeaderPairs())
                response.headers << std::make_pair(pair.first, pair.second);
            const QString type = reply->header(QNetworkRequest::ContentTypeHeader).toString();
            if (!type.isEmpty()) response.mimeType = type.section(QLatin1Char(';'), 0, 0).trimmed().toLower();
            const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
            if (length.isValid()) response.expectedLength = length.toLongLong();
        };
        // Once the request is out, before any of the answer can come: the limit set with the
        // request does not reach the network thread, and a fast sender filled memory meanwhile.
        QObject::connect(reply, &QNetworkReply::requestSent, reply, [exchange, reply] {
            if (exchange->request.bodyValve && exchange->consumer) reply->setReadBufferSize(4 << 20);
        });
        QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [exchange, reply, takeHead, fail] {
            // Again now that the transfer runs: set before, the network thread never heard of it and
            // read the connection without bound.
            if (exchange->request.bodyValve && exchange->consumer) reply->setReadBufferSize(4 << 20);
            takeHead(*exchange, reply);
            const qint64 limit = exchange->request.maximumBytes;
            const auto expected = exchange->response.expectedLength;
            if (limit >= 0 && expected && *expected > limit)
                fail(HttpError(HttpError::tooLarge, QStringLiteral("The response is too large."), *expected,
                               HttpError::Cause::unspecified, exchange->response.statusCode));
        });
        // Reads what waits, unless the consumer holds the body back; then ends the exchange once
        // the transfer is over and nothing is left. Holds the exchange weakly: the valve keeps it.
        auto readBody = [weak = std::weak_ptr<Exchange>(exchange), reply = QPointer<QNetworkReply>(reply), takeHead] {
            auto exchange = weak.lock();
            if (!exchange || !reply) return;
            const std::shared_ptr<HttpBodyValve>& valve = exchange->request.bodyValve;
            // A consumer gets what waits in pieces of bounded size: a reader that fell behind was
            // otherwise handed ever larger pieces, each slower to pass on than the last.
            constexpr qint64 consumerPieceBytes = 1 << 20;
            while (!exchange->abortReason && reply->bytesAvailable() > 0) {
                if (exchange->consumer && valve && valve->isHeld()) return;
                const QByteArray chunk = exchange->consumer ? reply->read(consumerPieceBytes) : reply->readAll();
                if (chunk.isEmpty()) break;
                HttpResponse& response = exchange->response;
                response.receivedBytes += chunk.size();
                const qint64 limit = exchange->request.maximumBytes;
                if (limit >= 0 && response.receivedBytes > limit) {
                    exchange->abortReason =
                        HttpError(HttpError::tooLarge, QStringLiteral("The response is too large."),
                                  response.receivedBytes, HttpError::Cause::unspecified, response.statusCode);
                    reply->abort();
                    return;
                }
                if (!exchange->consumer) {
                    response.body.append(chunk);
                    continue;
                }
                bool go = false;
                try {
                    go = exchange->consumer(response, chunk);
                } catch (...) {
                    exchange->error = std::current_exception();
                }
                if (!go) {
                    if (!exchange->abortReason)
                        exchange->abortReason =
                            HttpError(HttpError::cancelled, QStringLiteral("The request was cancelled."));
                    reply->abort();
                    return;
                }
            }
            if (!exchange->transferFinished || (!exchange->abortReason && reply->bytesAvailable() > 0)) return;
            exchange->transferFinished = false;  // ends once
            takeHead(*exchange, reply);
            if (!exchange->error) {
                if (exchange->abortReason) {
                    exchange->error = std::make_exception_ptr(*exchange->abortReason);
                } else if (reply->error() == QNetworkReply::OperationCanceledError ||
                           reply->error() == QNetworkReply::TimeoutError) {
                    exchange->error = std::make_exception_ptr(
                        HttpError(HttpError::timedOut, QStringLiteral("The request timed out.")));
                } else if (reply->error() != QNetworkReply::NoError && exchange->response.statusCode == 0) {
                    exchange->error = std::make_exception_ptr(
                        HttpError(HttpError::transport, reply->errorString(), 0, causeOf(reply->error())));
                } else if (isConnectionFailure(reply->error())) {
                    const HttpResponse& response = exchange->response;
                    exchange->error = std::make_exception_ptr(HttpError(HttpError::transport, reply->errorString(),
                                                                        response.receivedBytes, causeOf(reply->error()),
                                                                        response.statusCode));
                }
            }
            if (const std::shared_ptr<HttpBodyValve>& held = exchange->request.bodyValve) {
                std::lock_guard guard(held->m_mutex);
                held->m_onRelease = nullptr;
            }
            reply->deleteLater();
            exchange->complete();
        };
        if (const std::shared_ptr<HttpBodyValve>& valve = exchange->request.bodyValve; valve && exchange->consumer) {
            // Qt stops reading the connection when this much waits unread.
            reply->setReadBufferSize(4 << 20);
            std::lock_guard guard(valve->m_mutex);
            valve->m_onRelease = [context = QPointer<QObject>(context), readBody] {
                if (context) QMetaObject::invokeMethod(context, readBody, Qt::QueuedConnection);
            };
        }
        QObject::connect(reply, &QNetworkReply::readyRead, reply, readBody);
        QObject::connect(reply, &QNetworkReply::finished, reply, [exchange, readBody] {
            exchange->transferFinished = true;
            readBody();
        });
    }
};

void HttpBodyValve::hold()
{
    std::lock_guard guard(m_mutex);
    m_held = true;
}

void HttpBodyValve::release()
{
    std::function<void()> onRelease;
    {
        std::lock_guard guard(m_mutex);
        if (!m_held) return;
        m_held = false;
        onRelease = m_onRelease;
    }
    if (onRelease) onRelease();
}

bool HttpBodyValve::isHeld() const
{
    std::lock_guard guard(m_mutex);
    return m_held;
}

HttpClient::HttpClient() : d(new Private) {}

HttpClient& HttpClient::shared()
{
    static HttpClient* client = new HttpClient;
    return *client;
}

bool HttpClient::allowsPlainHttp(const QUrl& url)
{
    const QString host = url.host().toLower();
    if (host == QLatin1String("localhost") || host.endsWith(QLatin1String(".local"))) return true;
    QHostAddress address;
    return address.setAddress(host);  // IP literals, loopback included
}

QCoro::Task<HttpResponse> HttpClient::send(HttpRequest request, BodyConsumer consumer)
{
    const QString scheme = request.url.scheme().toLower();
    if (scheme != QLatin1String("https") && !(scheme == QLatin1String("http") && allowsPlainHttp(request.url)))
        throw HttpError(HttpError::insecure, QStringLiteral("Only https URLs can be loaded from this host."));
    // A script's timeout may be anything: not a number or past a day counts as a day.
    if (!(request.timeoutSeconds <= 86400)) request.timeoutSeconds = 86400;
    auto exchange = std::make_shared<Exchange>();
    exchange->request = std::move(request);
    exchange->consumer = std::move(consumer);
    Private* p = d;
    QMetaObject::invokeMethod(
        p->context, [p, exchange] { p->start(exchange); }, Qt::QueuedConnection);
    // Our own deadline beside Qt's stall timeout: the whole exchange, reported as a time-out.
    const double timeout = exchange->request.timeoutSeconds;
    const Scheduler::Handle deadline =
        Scheduler::shared().after(fromSeconds(timeout), [p, weak = std::weak_ptr<Exchange>(exchange)] {
            QMetaObject::invokeMethod(
                p->context,
                [weak] {
                    auto e = weak.lock();
                    if (!e || !e->reply) return;
                    if (!e->abortReason)
                        e->abortReason = HttpError(HttpError::timedOut, QStringLiteral("The request timed out."));
                    e->reply->abort();
                    // A held body ends now too.
                    if (e->request.bodyValve) e->request.bodyValve->release();
                },
                Qt::QueuedConnection);
        });
    co_await ExchangeAwaiter{exchange.get()};
    Scheduler::shared().cancel(deadline);
    if (exchange->error) std::rethrow_exception(exchange->error);
    co_return std::move(exchange->response);
}
