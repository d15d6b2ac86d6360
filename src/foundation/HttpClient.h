#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <qcoro/qcorotask.h>
#include <utility>

#include "foundation/QuivyxError.h"

// Lets the consumer of a streamed body hold it back (any thread): while held, nothing more is
// read from the connection, whose window then closes at the sender; released, reading goes on.
class HttpBodyValve {
public:
    void hold();
    void release();
    bool isHeld() const;

private:
    friend class HttpClient;
    mutable std::mutex m_mutex;
    bool m_held = false;
    std::function<void()> m_onRelease;  // set by the client for its exchange
};

struct HttpRequest {
    QUrl url;
    QByteArray method = QByteArrayLiteral("GET");
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;
    double timeoutSeconds = 30;  // the whole exchange, not only a stall
    // Bodies longer than this end the exchange with HttpError::tooLarge; negative: no limit.
    qint64 maximumBytes = -1;
    // False: a redirect answer comes back as it is, for a caller that checks every hop itself.
    bool followRedirects = true;
    // With a consumer: lets it hold the body back.
    std::shared_ptr<HttpBodyValve> bodyValve;
};

struct HttpResponse {
    int statusCode = 0;
    QUrl url;  // after redirects
    QList<std::pair<QByteArray, QByteArray>> headers;
    std::optional<QString> mimeType;  // lower case, without parameters
    std::optional<qint64> expectedLength;
    QByteArray body;  // empty when the body went to a consumer
    qint64 receivedBytes = 0;

    // The first header of that name, compared without regard to case.
    std::optional<QByteArray> header(const QByteArray& name) const;
};

class HttpError : public QuivyxError {
public:
    enum Kind { transport = 1, timedOut, cancelled, insecure, redirectRefused, tooLarge };
    // Why a transport failure happened, as far as the network stack tells: the causes that mean
    // "no usable connection" apart from the rest (protocol and content failures).
    enum class Cause {
        unspecified,
        notConnected,
        cannotFindHost,
        cannotConnectToHost,
        connectionLost,
        secureConnectionFailed,
        other
    };
    HttpError(Kind kind, QString description, qint64 receivedBytes = 0, Cause cause = Cause::unspecified,
              int statusCode = 0)
        : QuivyxError(QStringLiteral("HttpClient"), kind, std::move(description)),
          kind(kind),
          receivedBytes(receivedBytes),
          cause(cause),
          statusCode(statusCode)
    {}
    Kind kind;
    qint64 receivedBytes;
    Cause cause;
    // The status of the response head when the failure came after it (a body cut short or too large).
    int statusCode;
};

// URL loading for the whole system: one network thread with its own event loop, no cookies, no
// cache, redirects only within the same origin (and never from https to http), plain http only
// to loopback, IP literals and ".local" hosts, a total deadline reported as a time-out, and a cap
// on the body. Headers of one name are sent once, their values joined with ", ". A body cut short
// after the head fails as a transport error that keeps the status. The awaiting coroutine resumes
// on its own thread.
class HttpClient {
public:
    // Receives the body piece by piece on the network thread, with the response head; returns
    // false to stop (the exchange then fails with `cancelled` unless the consumer threw first).
    using BodyConsumer = std::function<bool(const HttpResponse& head, const QByteArray& chunk)>;

    static HttpClient& shared();

    // Whether plain http may go to this host.
    static bool allowsPlainHttp(const QUrl& url);

    // The whole body in memory (up to maximumBytes), or, with a consumer, streamed to it.
    QCoro::Task<HttpResponse> send(HttpRequest request, BodyConsumer consumer = {});

private:
    HttpClient();
    struct Private;
    Private* d;
};
