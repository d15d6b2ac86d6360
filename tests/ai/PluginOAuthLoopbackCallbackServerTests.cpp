#include "AITestSupport.h"
#include "TestPorts.h"

#include "ai/PluginOAuthLoopbackCallbackServer.h"
#include "ai/model/PluginAIProxyError.h"

#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

namespace {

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
    f.clock.scheduler.advance(179);
    EXPECT_EQ(loopbackExchange(port, {"GET /nope HTTP/1.1\r\n\r\n"}).left(12), QByteArray("HTTP/1.1 404"));
    f.clock.scheduler.advance(1);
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

}  // namespace
