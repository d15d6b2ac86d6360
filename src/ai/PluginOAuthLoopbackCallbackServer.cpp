#include "ai/PluginOAuthLoopbackCallbackServer.h"

#include "ai/model/PluginAIOAuthSignIn.h"
#include "ai/model/PluginAIProxyError.h"
#include "foundation/Async.h"
#include "foundation/Localization.h"
#include "foundation/Queues.h"
#include "foundation/Scheduler.h"

#include <QHash>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>
#include <QUrlQuery>

#include <exception>
#include <mutex>

namespace {

struct LoopbackOutcome {
    QString callbackURL;
    std::exception_ptr error;
};

PluginAIProxyError loopbackError(const char* english)
{
    return PluginAIProxyError(localized(english));
}

QByteArray loopbackResponse(const QByteArray& status, const QString& body, const QByteArray& contentType)
{
    const QByteArray bytes = body.toUtf8();
    return "HTTP/1.1 " + status + "\r\nContent-Type: " + contentType +
           "\r\nContent-Length: " + QByteArray::number(bytes.size()) + "\r\nConnection: close\r\n\r\n" + bytes;
}

}  // namespace

struct PluginOAuthLoopbackCallbackServer::Impl : std::enable_shared_from_this<Impl> {
    quint16 port = 0;
    QString expectedPath;
    std::optional<QString> expectedState;
    SerialQueue queue{QStringLiteral("com.quivyx.oauth.loopback")};
    // Queue state.
    QList<QTcpServer*> listeners;
    // The connections being served, with their deadlines.
    QHash<QTcpSocket*, Scheduler::Handle> connections;
    Scheduler::Handle timeout = 0;
    bool didComplete = false;
    bool waiting = false;
    AsyncStream<LoopbackOutcome> results;

    // `answered`, if any, keeps its connection until its answer is out.
    void finish(LoopbackOutcome outcome, QTcpSocket* answered = nullptr)
    {
        if (didComplete) return;
        didComplete = true;
        if (timeout) Scheduler::shared().cancel(std::exchange(timeout, 0));
        closeListeners();
        closeConnections(answered);
        if (waiting) results.continuation().yield(std::move(outcome));
    }

    void closeConnections(QTcpSocket* except = nullptr)
    {
        for (QTcpSocket* socket : connections.keys()) {
            if (socket == except) continue;
            socket->abort();
            socket->deleteLater();
        }
    }

    // Takes waiting connections while there is room; the listeners stop accepting while there is
    // none, so the rest wait in the system's queue instead of holding descriptors here.
    void acceptWaiting()
    {
        for (QTcpServer* listener : std::as_const(listeners))
            while (connections.size() < maximumConnections && listener->hasPendingConnections())
                accept(listener->nextPendingConnection());
        const bool full = connections.size() >= maximumConnections;
        for (QTcpServer* listener : std::as_const(listeners)) {
            if (full)
                listener->pauseAccepting();
            else
                listener->resumeAccepting();
        }
    }

    void closeListeners()
    {
        for (QTcpServer* listener : std::exchange(listeners, {})) {
            listener->close();
            listener->deleteLater();
        }
    }

    void accept(QTcpSocket* socket)
    {
        // Outlives the listener, so the answer still goes out after the port closed.
        socket->setParent(queue.context());
        auto buffer = std::make_shared<QByteArray>();
        std::weak_ptr<Impl> weak = weak_from_this();
        QPointer<QTcpSocket> guarded(socket);
        connections.insert(socket, Scheduler::shared().after(requestLineDeadline, [weak, guarded] {
            auto self = weak.lock();
            if (!self) return;
            self->queue.async([guarded] {
                if (!guarded) return;
                guarded->abort();
                guarded->deleteLater();
            });
        }));
        QObject::connect(socket, &QObject::destroyed, queue.context(), [weak, socket] {
            auto self = weak.lock();
            if (!self) return;
            if (const Scheduler::Handle deadline = self->connections.take(socket)) Scheduler::shared().cancel(deadline);
            if (!self->didComplete) self->acceptWaiting();
        });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        auto readRequest = [weak, socket, buffer] {
            auto self = weak.lock();
            if (!self) return;
            buffer->append(socket->read(maximumRequestBytes - buffer->size()));
            // One request line, however the browser splits it into packets.
            if (!buffer->contains('\n') && buffer->size() < maximumRequestBytes) return;
            QObject::disconnect(socket, &QTcpSocket::readyRead, nullptr, nullptr);
            self->handle(socket, *buffer);
        };
        QObject::connect(socket, &QTcpSocket::readyRead, socket, readRequest);
        QObject::connect(socket, &QTcpSocket::errorOccurred, socket, [socket](QAbstractSocket::SocketError) {
            socket->abort();
            socket->deleteLater();
        });
        // A connection that waited its turn may have brought its request already.
        if (socket->bytesAvailable() > 0) readRequest();
    }

    void respond(QTcpSocket* socket, const QByteArray& response)
    {
        socket->write(response);
        socket->disconnectFromHost();
    }

    void handle(QTcpSocket* socket, const QByteArray& request)
    {
        const QByteArray plain = "text/plain; charset=utf-8";
        const qsizetype lineEnd = request.indexOf('\n');
        const auto target =
            lineEnd < 0 ? std::nullopt : PluginAIOAuthSignIn::callbackRequestTarget(request.left(lineEnd + 1));
        if (!target) {
            respond(socket, loopbackResponse("400 Bad Request", localized("Quivyx could not parse the OAuth callback."),
                                             plain));
            return;
        }
        const QString callbackURL = QStringLiteral("http://127.0.0.1:%1").arg(port) + *target;
        const QUrl url(callbackURL);
        if (!url.isValid() || url.path() != expectedPath) {
            respond(socket, loopbackResponse("404 Not Found",
                                             localized("This Quivyx OAuth callback path is not active."), plain));
            return;
        }
        if (expectedState) {
            const QUrlQuery query(url);
            const bool matches = query.hasQueryItem(QStringLiteral("state")) &&
                                 query.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded) == *expectedState;
            if (!matches) {
                // Another sign-in's redirect, or a forged one: refuse it and keep waiting for ours.
                respond(socket,
                        loopbackResponse("400 Bad Request",
                                         localized("This OAuth callback does not belong to the sign-in in progress."),
                                         plain));
                return;
            }
        }
        respond(socket, loopbackResponse("200 OK", QString::fromUtf8(completionPage()), "text/html; charset=utf-8"));
        finish({callbackURL, nullptr}, socket);
    }
};

PluginOAuthLoopbackCallbackServer::PluginOAuthLoopbackCallbackServer(quint16 port, const QString& path,
                                                                     std::optional<QString> expectedState)
    : m_impl(std::make_shared<Impl>())
{
    if (port == 0) throw loopbackError("OAuth callback port is invalid.");
    m_impl->port = port;
    m_impl->expectedPath = path.isEmpty() ? QStringLiteral("/") : path;
    m_impl->expectedState = std::move(expectedState);
}

PluginOAuthLoopbackCallbackServer::~PluginOAuthLoopbackCallbackServer()
{
    stop();
}

quint16 PluginOAuthLoopbackCallbackServer::port() const
{
    return m_impl->port;
}

QString PluginOAuthLoopbackCallbackServer::expectedPath() const
{
    return m_impl->expectedPath;
}

void PluginOAuthLoopbackCallbackServer::start()
{
    std::exception_ptr failure;
    auto impl = m_impl;
    impl->queue.sync([impl, &failure] {
        auto listenerFailure = [](QTcpServer* listener) {
            return std::make_exception_ptr(QuivyxError(QStringLiteral("PluginOAuthLoopbackCallbackServer"),
                                                       int(listener->serverError()), listener->errorString()));
        };
        auto* ipv4 = new QTcpServer(impl->queue.context());
        if (!ipv4->listen(QHostAddress::LocalHost, impl->port)) {
            failure = listenerFailure(ipv4);
            delete ipv4;
            return;
        }
        impl->listeners.append(ipv4);
        // "localhost" may resolve to ::1 first: another user holding it there would receive the
        // callback, so a port in use there fails as on 127.0.0.1. A system without ::1 (no IPv6,
        // or IPv6 off) is served on 127.0.0.1 alone.
        auto* ipv6 = new QTcpServer(impl->queue.context());
        if (ipv6->listen(QHostAddress::LocalHostIPv6, impl->port)) {
            impl->listeners.append(ipv6);
        } else {
            if (ipv6->serverError() == QAbstractSocket::AddressInUseError) failure = listenerFailure(ipv6);
            delete ipv6;
            if (failure) return;
        }
        std::weak_ptr<Impl> weak = impl;
        for (QTcpServer* listener : std::as_const(impl->listeners)) {
            // Taken one by one, so that the bound on connections holds.
            listener->setMaxPendingConnections(1);
            QObject::connect(listener, &QTcpServer::newConnection, listener, [weak] {
                if (auto self = weak.lock()) self->acceptWaiting();
            });
        }
    });
    if (failure) {
        impl->queue.sync([impl] { impl->finish({QString(), nullptr}); });
        std::rethrow_exception(failure);
    }
}

QCoro::Task<QString> PluginOAuthLoopbackCallbackServer::waitForCallback(double timeoutSeconds)
{
    auto impl = m_impl;
    bool alreadyCompleted = false;
    impl->queue.sync([impl, timeoutSeconds, &alreadyCompleted] {
        if (impl->didComplete) {
            alreadyCompleted = true;
            return;
        }
        impl->waiting = true;
        std::weak_ptr<Impl> weak = impl;
        impl->timeout = Scheduler::shared().after(fromSeconds(timeoutSeconds), [weak] {
            auto self = weak.lock();
            if (!self) return;
            self->queue.async([weak] {
                if (auto again = weak.lock())
                    again->finish(
                        {QString(), std::make_exception_ptr(loopbackError(
                                        "OAuth callback timed out. Return to Quivyx and try reconnecting."))});
            });
        });
    });
    if (alreadyCompleted) throw loopbackError("OAuth callback listener already completed.");
    auto next = impl->results.next();
    std::optional<LoopbackOutcome> outcome = co_await next;
    if (!outcome) throw loopbackError("OAuth callback listener was cancelled.");
    if (outcome->error) std::rethrow_exception(outcome->error);
    co_return outcome->callbackURL;
}

void PluginOAuthLoopbackCallbackServer::stop()
{
    auto impl = m_impl;
    impl->queue.sync([impl] {
        if (impl->timeout) Scheduler::shared().cancel(std::exchange(impl->timeout, 0));
        impl->closeListeners();
        impl->closeConnections();
    });
}

QByteArray PluginOAuthLoopbackCallbackServer::completionPage()
{
    const QString title = localized("Quivyx Authorization Complete");
    const QString mark = localized("OK");
    const QString heading = localized("Authorization complete");
    const QString description = localized("Quivyx received the authorization callback and is refreshing Settings.");
    const QString fallback = localized("This tab can be closed if your browser keeps it open.");
    return QStringLiteral(R"(<!doctype html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>%1</title>
<style>
:root { color-scheme: light dark; font-family: -apple-system, BlinkMacSystemFont, "Segoe UI", sans-serif; background: Canvas; color: CanvasText; }
body { min-height: 100vh; margin: 0; display: grid; place-items: center; }
main { width: min(420px, calc(100vw - 48px)); text-align: center; }
.mark { width: 54px; height: 54px; margin: 0 auto 18px; border-radius: 50%; display: grid; place-items: center; background: color-mix(in srgb, AccentColor 16%, transparent); color: AccentColor; font-size: 28px; font-weight: 700; }
h1 { margin: 0 0 8px; font-size: 21px; font-weight: 650; letter-spacing: 0; }
p { margin: 0; font-size: 13px; line-height: 1.55; color: color-mix(in srgb, CanvasText 72%, transparent); }
.fallback { display: none; margin-top: 14px; }
.still-open .fallback { display: block; }
</style>
</head>
<body>
<main>
<div class="mark">%2</div>
<h1>%3</h1>
<p>%4</p>
<p class="fallback">%5</p>
</main>
<script>
setTimeout(function () { window.open("", "_self"); window.close(); }, 700);
setTimeout(function () { document.documentElement.classList.add("still-open"); }, 1800);
</script>
</body>
</html>
)")
        .arg(title, mark, heading, description, fallback)
        .toUtf8();
}
