#include "AITestSupport.h"
#include "TestPorts.h"

#include "ai/PluginOAuthLoopbackCallbackServer.h"
#include "ai/model/PluginAIProxyError.h"

#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
#include <QDeadlineTimer>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A loopback port held for the test: bound, not listening, with address reuse, on 127.0.0.1 and
// (when the system has it) on ::1. The server binds beside it with address reuse of its own;
// nobody else is handed the port meanwhile.
class LoopbackPortReservation {
public:
    LoopbackPortReservation()
    {
        for (int attempt = 0; attempt < 20 && !m_port; ++attempt) {
            close();
            sockaddr_in v4{};
            v4.sin_family = AF_INET;
            v4.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            m_v4 = reusable(AF_INET);
            socklen_t length = sizeof v4;
            if (::bind(m_v4, reinterpret_cast<sockaddr*>(&v4), sizeof v4) != 0 ||
                ::getsockname(m_v4, reinterpret_cast<sockaddr*>(&v4), &length) != 0)
                continue;
            const quint16 port = ntohs(v4.sin_port);
            sockaddr_in6 v6{};
            v6.sin6_family = AF_INET6;
            v6.sin6_addr = in6addr_loopback;
            v6.sin6_port = htons(port);
            m_v6 = reusable(AF_INET6);
            if (m_v6 >= 0 && ::bind(m_v6, reinterpret_cast<sockaddr*>(&v6), sizeof v6) != 0) {
                if (errno == EADDRINUSE) continue;  // taken there by someone else: another port
                ::close(std::exchange(m_v6, -1));   // no ::1 here
            }
            m_port = port;
        }
    }
    ~LoopbackPortReservation() { close(); }
    LoopbackPortReservation(const LoopbackPortReservation&) = delete;
    LoopbackPortReservation& operator=(const LoopbackPortReservation&) = delete;

    quint16 port() const { return m_port; }
    bool hasIPv6() const { return m_v6 >= 0; }

private:
    static int reusable(int family)
    {
        const int fd = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int on = 1;
        if (fd >= 0) ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        if (fd >= 0 && family == AF_INET6) ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on);
        return fd;
    }
    void close()
    {
        if (m_v4 >= 0) ::close(std::exchange(m_v4, -1));
        if (m_v6 >= 0) ::close(std::exchange(m_v6, -1));
    }
    int m_v4 = -1;
    int m_v6 = -1;
    quint16 m_port = 0;
};

bool loopbackSpinUntil(const std::function<bool()>& condition)
{
    QDeadlineTimer guard(30000);
    while (!condition() && !guard.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return condition();
}

// Sends the request in pieces and reads the whole answer (the server closes the connection).
QByteArray loopbackExchange(quint16 port, const QList<QByteArray>& pieces,
                            const QHostAddress& host = QHostAddress::LocalHost)
{
    QTcpSocket socket;
    socket.connectToHost(host, port);
    if (!socket.waitForConnected(5000)) return "no connection";
    for (const QByteArray& piece : pieces) {
        socket.write(piece);
        socket.waitForBytesWritten(5000);
        socket.flush();
        QCoreApplication::processEvents();
    }
    QByteArray answer;
    while (socket.state() == QAbstractSocket::ConnectedState && socket.waitForReadyRead(5000))
        answer += socket.readAll();
    return answer + socket.readAll();
}

class LoopbackServer : public ::testing::Test {
protected:
    AIStoreFixture f;
    quint16 port = TestPorts::loopbackCallbackServer;
};

TEST_F(LoopbackServer, CompletesOnThePathWithTheStateAcrossPartialReads)
{
    PluginOAuthLoopbackCallbackServer server(port, "/auth/callback", QStringLiteral("xyz"));
    server.start();
    auto wait = server.waitForCallback(300);
    EXPECT_TRUE(loopbackExchange(port, {"GET /favicon.ico HTTP/1.1\r\n\r\n"}).startsWith("HTTP/1.1 404 Not Found"));
    EXPECT_TRUE(loopbackExchange(port, {"GET /auth/callback/ HTTP/1.1\r\n\r\n"}).startsWith("HTTP/1.1 404"));
    EXPECT_TRUE(
        loopbackExchange(port, {"POST /auth/callback HTTP/1.1\r\n\r\n"}).startsWith("HTTP/1.1 400 Bad Request"));
    // Another sign-in's redirect is refused and the wait goes on.
    EXPECT_TRUE(
        loopbackExchange(port, {"GET /auth/callback?code=abc&state=evil HTTP/1.1\r\n\r\n"}).startsWith("HTTP/1.1 400"));
    EXPECT_TRUE(loopbackExchange(port, {"GET /auth/callback?code=abc HTTP/1.1\r\n\r\n"}).startsWith("HTTP/1.1 400"));
    const QByteArray answer = loopbackExchange(
        port, {"GET /auth/call", "back?code=abc&state=xyz HT", "TP/1.1\r\nHost: evil.example\r\n\r\n"});
    ASSERT_TRUE(answer.startsWith("HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\n"))
        << answer.left(80).constData();
    const QByteArray page = PluginOAuthLoopbackCallbackServer::completionPage();
    EXPECT_TRUE(answer.contains("Content-Length: " + QByteArray::number(page.size()) + "\r\n"));
    EXPECT_TRUE(answer.endsWith(page));
    EXPECT_EQ(awaitTask(std::move(wait)),
              QStringLiteral("http://127.0.0.1:%1/auth/callback?code=abc&state=xyz").arg(port));
    // The port closed with the completion.
    EXPECT_EQ(loopbackExchange(port, {"GET / HTTP/1.1\r\n\r\n"}), QByteArray("no connection"));
}

TEST_F(LoopbackServer, RequestLineIsBoundedAt16KB)
{
    PluginOAuthLoopbackCallbackServer server(port, "");
    server.start();
    auto wait = server.waitForCallback(300);
    // 17 KB without a line end: refused after 16 KB, not buffered without end.
    const QByteArray endless = "GET /?code=" + QByteArray(17 * 1024, 'a');
    EXPECT_TRUE(loopbackExchange(port, {endless}).startsWith("HTTP/1.1 400"));
    EXPECT_TRUE(loopbackExchange(port, {"GET /?code=abc HTTP/1.1\r\n\r\n"}).startsWith("HTTP/1.1 200"));
    EXPECT_EQ(awaitTask(std::move(wait)), QStringLiteral("http://127.0.0.1:%1/?code=abc").arg(port));
}

TEST_F(LoopbackServer, TimeoutOnTheVirtualClockAndLateWaits)
{
    PluginOAuthLoopbackCallbackServer server(port, "/cb");
    server.start();
    auto wait = server.waitForCallback(180);
    f.clock.scheduler.advance(179s);
    EXPECT_EQ(loopbackExchange(port, {"GET /nope HTTP/1.1\r\n\r\n"}).left(12), QByteArray("HTTP/1.1 404"));
    f.clock.scheduler.advance(1s);
    try {
        awaitTask(std::move(wait));
        ADD_FAILURE() << "no timeout";
    } catch (const PluginAIProxyError& error) {
        EXPECT_EQ(error.message, QStringLiteral("OAuth callback timed out. Return to Quivyx and try reconnecting."));
    }
    try {
        awaitTask(server.waitForCallback(10));
        ADD_FAILURE() << "waited twice";
    } catch (const PluginAIProxyError& error) {
        EXPECT_EQ(error.message, QStringLiteral("OAuth callback listener already completed."));
    }
}

TEST_F(LoopbackServer, ACallbackBeforeTheWaitCompletesItAndAnOccupiedPortThrows)
{
    PluginOAuthLoopbackCallbackServer early(port, "/cb");
    early.start();
    EXPECT_TRUE(loopbackExchange(port, {"GET /cb?code=1 HTTP/1.1\r\n\r\n"}).startsWith("HTTP/1.1 200"));
    EXPECT_THROW(awaitTask(early.waitForCallback(10)), PluginAIProxyError);

    QTcpServer holder;
    ASSERT_TRUE(holder.listen(QHostAddress::LocalHost, 0));
    PluginOAuthLoopbackCallbackServer taken(holder.serverPort(), "/cb");
    EXPECT_THROW(taken.start(), QuivyxError);
    EXPECT_THROW(PluginOAuthLoopbackCallbackServer(0, "/"), PluginAIProxyError);
}

TEST_F(LoopbackServer, IdleClientsHoldAtMostEightConnectionsEachForTwoSeconds)
{
    LoopbackPortReservation reserved;
    ASSERT_NE(reserved.port(), 0);
    PluginOAuthLoopbackCallbackServer server(reserved.port(), "/cb");
    server.start();
    auto wait = server.waitForCallback(300);
    VirtualScheduler& clock = f.clock.scheduler;
    std::vector<std::unique_ptr<QTcpSocket>> idle;
    for (int i = 0; i < 20; ++i) {
        idle.push_back(std::make_unique<QTcpSocket>());
        idle.back()->connectToHost(QHostAddress::LocalHost, reserved.port());
        ASSERT_TRUE(idle.back()->waitForConnected(5000));
    }
    auto closedCount = [&idle] {
        return std::count_if(idle.begin(), idle.end(),
                             [](const auto& socket) { return socket->state() == QAbstractSocket::UnconnectedState; });
    };
    // The wait's time-out and one deadline per connection served.
    const int served = PluginOAuthLoopbackCallbackServer::maximumConnections;
    ASSERT_TRUE(loopbackSpinUntil([&] { return clock.pendingCount() == 1 + served; }));
    EXPECT_EQ(closedCount(), 0);
    clock.advance(PluginOAuthLoopbackCallbackServer::requestLineDeadline - 1ms);
    EXPECT_EQ(closedCount(), 0);
    clock.advance(1ms);
    ASSERT_TRUE(loopbackSpinUntil([&] { return closedCount() == served && clock.pendingCount() == 1 + served; }));

    // The callback comes behind the idle ones: served once room is made, and then the rest of
    // the idle connections are closed with the listener.
    QTcpSocket browser;
    browser.connectToHost(QHostAddress::LocalHost, reserved.port());
    ASSERT_TRUE(browser.waitForConnected(5000));
    browser.write("GET /cb?code=7 HTTP/1.1\r\n\r\n");
    ASSERT_TRUE(browser.waitForBytesWritten(5000));
    clock.advance(PluginOAuthLoopbackCallbackServer::requestLineDeadline);
    EXPECT_EQ(awaitTask(std::move(wait)), QStringLiteral("http://127.0.0.1:%1/cb?code=7").arg(reserved.port()));
    EXPECT_TRUE(loopbackSpinUntil([&] { return closedCount() == qsizetype(idle.size()); }));
    EXPECT_TRUE(loopbackSpinUntil([&] { return browser.state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_TRUE(browser.readAll().startsWith("HTTP/1.1 200 OK"));
}

TEST_F(LoopbackServer, AnotherListenerOnEitherLoopbackAddressFailsTheStart)
{
    LoopbackPortReservation reserved;
    ASSERT_NE(reserved.port(), 0);
    if (!reserved.hasIPv6()) GTEST_SKIP() << "no ::1 on this system";
    for (const QHostAddress& address :
         {QHostAddress(QHostAddress::LocalHostIPv6), QHostAddress(QHostAddress::LocalHost)}) {
        QTcpServer squatter;
        ASSERT_TRUE(squatter.listen(address, reserved.port())) << squatter.errorString().toStdString();
        PluginOAuthLoopbackCallbackServer server(reserved.port(), "/cb");
        try {
            server.start();
            ADD_FAILURE() << "started beside " << address.toString().toStdString();
        } catch (const QuivyxError& error) {
            EXPECT_EQ(error.code, int(QAbstractSocket::AddressInUseError));
            EXPECT_TRUE(error.description.contains(QLatin1String("in use"))) << error.description.toStdString();
        }
        // Nothing of ours stays listening on the other address.
        QTcpSocket probe;
        probe.connectToHost(address == QHostAddress(QHostAddress::LocalHost) ? QHostAddress(QHostAddress::LocalHostIPv6)
                                                                             : QHostAddress(QHostAddress::LocalHost),
                            reserved.port());
        EXPECT_FALSE(probe.waitForConnected(2000));
    }
}

}  // namespace
