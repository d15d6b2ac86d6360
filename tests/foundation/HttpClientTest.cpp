#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include "TestSupport.h"
#include "foundation/HttpClient.h"
#include "foundation/HttpLineSplitter.h"
#include "foundation/Scheduler.h"

using namespace std::chrono_literals;

namespace {
// Answers every request with the same raw response; `hold` keeps the connection silent.
class RawServer {
public:
    explicit RawServer(QByteArray response, bool hold = false) : response(std::move(response))
    {
        server.listen(QHostAddress::LocalHost);
        QObject::connect(&server, &QTcpServer::newConnection, [this, hold] {
            while (QTcpSocket* socket = server.nextPendingConnection()) {
                ++connections;
                QObject::connect(socket, &QTcpSocket::disconnected, socket, [this] { ++closed; });
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, hold] {
                    received += socket->readAll();
                    if (hold) return;
                    socket->write(this->response);
                    socket->disconnectFromHost();
                });
            }
        });
    }
    QUrl url(const QString& path = QStringLiteral("/")) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(server.serverPort()).arg(path));
    }
    QTcpServer server;
    QByteArray response;
    QByteArray received;
    int connections = 0;
    int closed = 0;
};

HttpError failure(HttpRequest request)
{
    try {
        awaitTask(HttpClient::shared().send(std::move(request)));
    } catch (const HttpError& error) {
        return error;
    }
    return HttpError(HttpError::transport, QStringLiteral("no failure"));
}
}  // namespace

TEST(HttpClient, LoadsFromLoopbackAndRefusesPlainHttpElsewhere)
{
    testApp();
    RawServer server("HTTP/1.1 200 OK\r\nContent-Type: Text/Plain; charset=utf-8\r\nContent-Length: 5\r\n\r\nhello");
    HttpRequest request;
    request.url = server.url();
    const HttpResponse response = awaitTask(HttpClient::shared().send(request));
    EXPECT_EQ(response.statusCode, 200);
    EXPECT_EQ(response.body, QByteArray("hello"));
    EXPECT_EQ(response.mimeType, QStringLiteral("text/plain"));

    request.url = QUrl(QStringLiteral("http://example.com/"));
    EXPECT_EQ(failure(request).kind, HttpError::insecure);
    EXPECT_TRUE(HttpClient::allowsPlainHttp(QUrl(QStringLiteral("http://printer.local/"))));
    EXPECT_TRUE(HttpClient::allowsPlainHttp(QUrl(QStringLiteral("http://[::1]:8080/"))));
}

TEST(HttpClient, RefusesRedirectsToAnotherOriginAndBodiesPastTheCap)
{
    testApp();
    RawServer target("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
    // Same host, other port: another origin.
    RawServer redirecting("HTTP/1.1 302 Found\r\nLocation: " + target.url().toEncoded() +
                          "\r\nContent-Length: 0\r\n\r\n");
    HttpRequest request;
    request.url = redirecting.url();
    EXPECT_EQ(failure(request).kind, HttpError::redirectRefused);
    EXPECT_EQ(target.connections, 0);

    RawServer big("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + QByteArray(1 << 20, 'x'));
    request.url = big.url();
    request.maximumBytes = 1000;
    const HttpError tooLarge = failure(request);
    EXPECT_EQ(tooLarge.kind, HttpError::tooLarge);
    EXPECT_GT(tooLarge.receivedBytes, 1000);
}

TEST(HttpClient, TheWholeExchangeHasADeadline)
{
    testApp();
    ScopedVirtualScheduler clock;
    RawServer silent("", true);
    HttpRequest request;
    request.url = silent.url();
    request.timeoutSeconds = 30;
    auto task = HttpClient::shared().send(request);
    QCoreApplication::processEvents();
    clock.scheduler.advance(30s);
    HttpError error(HttpError::transport, QString());
    try {
        awaitTask(std::move(task));
    } catch (const HttpError& e) {
        error = e;
    }
    EXPECT_EQ(error.kind, HttpError::timedOut);
}

TEST(HttpClient, JoinsRepeatedHeadersAndKeepsTheStatusOfACutBody)
{
    testApp();
    RawServer server("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nabc");
    HttpRequest request;
    request.url = server.url();
    request.headers = {{"X-Tag", "a"}, {"x-tag", "b"}, {"Other", "c"}};
    const HttpError cut = failure(request);
    EXPECT_EQ(cut.kind, HttpError::transport);
    EXPECT_EQ(cut.cause, HttpError::Cause::connectionLost);
    EXPECT_EQ(cut.statusCode, 200);
    EXPECT_TRUE(server.received.contains("\r\nX-Tag: a, b\r\n")) << server.received.toStdString();
    EXPECT_EQ(server.received.count("x-tag"), 0);

    QTcpServer closed;
    closed.listen(QHostAddress::LocalHost);
    request.url = QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(closed.serverPort()));
    closed.close();
    const HttpError refused = failure(request);
    EXPECT_EQ(refused.kind, HttpError::transport);
    EXPECT_EQ(refused.cause, HttpError::Cause::cannotConnectToHost);
    EXPECT_EQ(refused.statusCode, 0);
}

TEST(HttpClient, AConsumerThatFellBehindGetsBoundedPiecesInOrderAndCanStop)
{
    testApp();
    QByteArray body(4 << 20, Qt::Uninitialized);
    for (qsizetype i = 0; i < body.size(); ++i) body[i] = char('a' + i % 23);
    RawServer server("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body);
    HttpRequest request;
    request.url = server.url();
    QByteArray received;
    qsizetype largest = 0;
    const HttpResponse response =
        awaitTask(HttpClient::shared().send(request, [&](const HttpResponse&, const QByteArray& piece) {
            // The first piece is slow to take: the rest of the body waits meanwhile.
            if (received.isEmpty()) QThread::msleep(300);
            received += piece;
            largest = std::max(largest, piece.size());
            return true;
        }));
    EXPECT_EQ(response.receivedBytes, body.size());
    EXPECT_TRUE(received == body);
    EXPECT_LE(largest, 1 << 20);

    int pieces = 0;
    HttpError stopped(HttpError::transport, QString());
    try {
        awaitTask(HttpClient::shared().send(request, [&](const HttpResponse&, const QByteArray&) {
            if (pieces == 0) QThread::msleep(300);
            return ++pieces < 2;
        }));
    } catch (const HttpError& error) {
        stopped = error;
    }
    EXPECT_EQ(stopped.kind, HttpError::cancelled);
    EXPECT_EQ(pieces, 2);
}

TEST(HttpClient, AHeldBodyIsNotReadOnAndTheExchangeEndsOnlyOnceItIs)
{
    testApp();
    const QByteArray body = QByteArray(1 << 20, 'h') + "end";
    RawServer server("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body);
    HttpRequest request;
    request.url = server.url();
    request.bodyValve = std::make_shared<HttpBodyValve>();
    QByteArray received;
    int pieces = 0;
    bool done = false;
    auto exchange = [&]() -> QCoro::Task<void> {
        const HttpResponse response =
            co_await HttpClient::shared().send(request, [&](const HttpResponse&, const QByteArray& piece) {
                // Held after the first piece: nothing more comes until the release.
                if (++pieces == 1) request.bodyValve->hold();
                received += piece;
                return true;
            });
        EXPECT_EQ(response.receivedBytes, body.size());
        done = true;
    };
    auto task = exchange();
    // The whole answer was sent and the connection closed meanwhile.
    QDeadlineTimer guard(30000);
    while ((pieces == 0 || server.closed == 0) && !guard.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_EQ(server.closed, 1);
    EXPECT_EQ(pieces, 1);
    EXPECT_FALSE(done);
    request.bodyValve->release();
    while (!done && !guard.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_TRUE(done);
    EXPECT_TRUE(received == body);
}

TEST(HttpLineSplitter, SplitsOnLfCrAndCrLfAcrossEveryChunkBoundary)
{
    const QByteArray stream = "a\r\nb\rc\n\r\n\xc3\xa9\rlast";
    const QList<QByteArray> expected{"a", "b", "c", "", "\xc3\xa9", "last"};
    for (qsizetype size = 1; size <= stream.size(); ++size) {
        HttpLineSplitter splitter;
        QList<QByteArray> lines;
        auto collect = [&lines](QByteArrayView line) { lines.append(line.toByteArray()); };
        for (qsizetype at = 0; at < stream.size(); at += size)
            splitter.feed(QByteArrayView(stream).sliced(at, std::min(size, stream.size() - at)), collect);
        splitter.finish(collect);
        EXPECT_EQ(lines, expected) << "chunk size " << size;
    }
    HttpLineSplitter bounded(4);
    auto ignore = [](QByteArrayView) {};
    bounded.feed("abcd\n", ignore);
    bounded.feed("ab", ignore);
    try {
        bounded.feed("cde\n", ignore);
        ADD_FAILURE() << "a five-byte line passed a four-byte bound";
    } catch (const HttpError& error) {
        EXPECT_EQ(error.kind, HttpError::tooLarge);
    }
}
