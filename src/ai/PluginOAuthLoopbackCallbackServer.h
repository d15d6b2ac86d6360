#pragma once

#include "foundation/Time.h"

#include <QString>

#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

// The one-shot HTTP server that answers the sign-in redirect on 127.0.0.1 and ::1 (127.0.0.1
// alone on a system without IPv6). It completes once: with the callback URL of the first GET on
// its path that carries the expected state, or with an error. Requests for other paths get 404,
// unreadable ones and ones of another sign-in get 400, and it keeps waiting. It serves a few
// connections at once, each for a short while, and closes them all when it completes.
class PluginOAuthLoopbackCallbackServer {
public:
    // The request line is read across partial reads up to this many bytes.
    static constexpr int maximumRequestBytes = 16384;
    // Connections served at once; later ones wait in the system's queue until one closes.
    static constexpr int maximumConnections = 8;
    // A connection whose request line has not come (or whose answer is not gone) by then is
    // closed; on the scheduler's clock.
    static constexpr Duration requestLineDeadline = std::chrono::seconds(2);

    // port 0 is refused. An empty path waits on "/". Without an expected state any state passes.
    PluginOAuthLoopbackCallbackServer(quint16 port, const QString& path,
                                      std::optional<QString> expectedState = std::nullopt);
    ~PluginOAuthLoopbackCallbackServer();
    PluginOAuthLoopbackCallbackServer(const PluginOAuthLoopbackCallbackServer&) = delete;
    PluginOAuthLoopbackCallbackServer& operator=(const PluginOAuthLoopbackCallbackServer&) = delete;

    // Listening when it returns; throws when the port is taken on either loopback address (or
    // 127.0.0.1 is refused).
    void start();
    // The callback URL, or the timeout, listener or already-completed error. The timeout runs on
    // the scheduler's clock.
    QCoro::Task<QString> waitForCallback(double timeoutSeconds);
    // Closes the port and cancels the timeout; does not complete a pending wait.
    void stop();

    quint16 port() const;
    QString expectedPath() const;

    // The page the browser shows when the callback arrived.
    static QByteArray completionPage();

private:
    struct Impl;
    std::shared_ptr<Impl> m_impl;
};
