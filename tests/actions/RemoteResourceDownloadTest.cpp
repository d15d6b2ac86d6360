#include "ActionsTestSupport.h"

#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>

#include "actions/RemoteResourceDownloadService.h"
#include "actions/RemoteResourceNaming.h"

namespace {
// Answers each request path with a canned response and closes the connection.
class LoopbackServer {
public:
    LoopbackServer()
    {
        server.listen(QHostAddress::LocalHost);
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    request += socket->readAll();
                    if (!request.contains("\r\n\r\n")) return;
                    const QByteArray path = request.split(' ').value(1);
                    request.clear();
                    socket->write(responses.value(path, "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n"));
                    socket->disconnectFromHost();
                });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    QUrl url(const char* path) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(server.serverPort()).arg(QLatin1String(path)));
    }
    void respond(const QByteArray& path, const QByteArray& headers, const QByteArray& body)
    {
        responses.insert(path, "HTTP/1.1 200 OK\r\n" + headers + "Content-Length: " + QByteArray::number(body.size()) +
                                   "\r\n\r\n" + body);
    }

    QTcpServer server;
    QHash<QByteArray, QByteArray> responses;
    QByteArray request;
};

QString hashOf(const QByteArray& bytes)
{
    StableDataHasher hasher;
    hasher.add(bytes);
    return hasher.hex();
}
}  // namespace

class DownloadTest : public ActionsTest {
protected:
    RemoteResourceDownloadResult download(const QUrl& url, qint64 limit = 1000,
                                          std::optional<QString> preferred = std::nullopt)
    {
        return awaitTask(service.download(url, preferred, limit));
    }
    QString failure(const QUrl& url, qint64 limit = 1000)
    {
        try {
            download(url, limit);
        } catch (const QuivyxError& error) {
            return error.description;
        }
        return QStringLiteral("no failure");
    }
    QStringList folderEntries() const
    {
        return QDir(folder.path())
            .entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    }

    QTemporaryDir folder;
    RemoteResourceDownloadService service{folder.path()};
    LoopbackServer server;
};

TEST_F(DownloadTest, NamesFilesFromTheUrlTheResponseOrTheCallerWithTheHashOfTheBytes)
{
    const QByteArray body("%PDF-1.4 quarterly");
    server.respond("/files/Quarterly%20Report.pdf", "Content-Type: application/pdf\r\n", body);
    server.respond("/climb", "Content-Disposition: attachment; filename=\"../../x.sh\"\r\n", body);
    server.respond("/encoded", "Content-Disposition: attachment; filename*=UTF-8''na%C3%AFve.txt\r\n", body);
    server.respond("/noextension", "Content-Type: image/png\r\n", body);
    server.respond("/unlisted", "Content-Type: application/x-thing\r\n", body);

    const RemoteResourceDownloadResult report = download(server.url("/files/Quarterly%20Report.pdf"));
    EXPECT_EQ(report.fileURL.fileName(), QStringLiteral("Quarterly-Report-") + hashOf(body) + QStringLiteral(".pdf"));
    EXPECT_EQ(QDir::cleanPath(QFileInfo(report.fileURL.toLocalFile()).path()), QDir::cleanPath(folder.path()));
    EXPECT_EQ(report.mimeType, QStringLiteral("application/pdf"));
    EXPECT_EQ(report.byteCount, body.size());

    const struct {
        const char* path;
        std::optional<QString> preferred;
        QString expected;
    } cases[] = {
        {"/climb", std::nullopt, QStringLiteral("x-%1.sh")},
        {"/encoded", std::nullopt, QStringLiteral("naïve-%1.txt")},
        {"/noextension", std::nullopt, QStringLiteral("noextension-%1.png")},
        {"/unlisted", std::nullopt, QStringLiteral("unlisted-%1")},
        {"/unlisted", QStringLiteral("!!!.txt"), QStringLiteral("remote-resource-%1.txt")},
        {"/unlisted", QStringLiteral("a.b/../../c"), QStringLiteral("a-b-%1.c")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const RemoteResourceDownloadResult result = download(server.url(c.path), 1000, c.preferred);
        EXPECT_EQ(result.fileURL.fileName(), c.expected.arg(hashOf(body)));
        EXPECT_EQ(QDir::cleanPath(QFileInfo(result.fileURL.toLocalFile()).path()), QDir::cleanPath(folder.path()));
    }
    EXPECT_FALSE(folderEntries().join(' ').contains(QStringLiteral(".download-"))) << "no temporary file stays";

    // The same bytes again: the same file, not rewritten.
    EXPECT_EQ(download(server.url("/files/Quarterly%20Report.pdf")).fileURL, report.fileURL);
}

TEST_F(DownloadTest, FailsOnSchemeStatusEmptyBodyAndLimitWithoutLeavingAFile)
{
    server.respond("/ten", "", "0123456789");
    server.respond("/empty", "", "");
    // A body without a declared length that runs far past the limit: the download stops. The body
    // is far larger than what socket buffers hold, so a loaded machine cannot hand over all of it.
    server.responses.insert("/stream", "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + QByteArray(64 << 20, 'x'));

    EXPECT_EQ(failure(QUrl(QStringLiteral("ftp://example.com/a.txt"))),
              QStringLiteral("Only http and https URLs can be downloaded."));
    EXPECT_EQ(failure(server.url("/missing")), QStringLiteral("The remote resource returned HTTP 404."));
    EXPECT_EQ(failure(server.url("/empty")), QStringLiteral("The remote resource returned no data."));
    EXPECT_EQ(failure(server.url("/ten"), 9),
              QStringLiteral("The remote resource is too large (10 bytes, limit 9 bytes)."));
    EXPECT_EQ(download(server.url("/ten"), 10).byteCount, 10);
    const QString streamed = failure(server.url("/stream"), 1 << 20);
    EXPECT_TRUE(streamed.startsWith(QStringLiteral("The remote resource is too large ("))) << streamed.toStdString();
    const qint64 receivedWhenStopped =
        streamed.section(QLatin1Char('('), 1).section(QLatin1Char(' '), 0, 0).toLongLong();
    EXPECT_GT(receivedWhenStopped, 1 << 20);
    EXPECT_LT(receivedWhenStopped, 64 << 20) << "the download stops once it passes the limit";
    EXPECT_EQ(folderEntries().size(), 1) << folderEntries().join(' ').toStdString();
}

TEST_F(ActionsTest, MaterializingRewritesTheSelectionToLocalFilesAndKeepsFailedLinksRemote)
{
    LoopbackServer server;
    server.respond("/a.pdf", "Content-Type: application/pdf\r\n", "%PDF");
    QTemporaryDir folder;
    RemoteResourceDownloadService service(folder.path());
    engine.setDownloader(&service);

    TextContent content =
        textSelection(server.url("/a.pdf").toString() + QStringLiteral("\n") + server.url("/b.pdf").toString());
    const MaterializedFileActionContent materialized =
        awaitTask(ActionEngine::materializeRemoteFiles(content, service, ActionEngine::remoteDownloadLimit));
    ASSERT_EQ(materialized.materializedRemoteFiles.size(), 1);
    const QUrl local = materialized.materializedRemoteFiles[0].fileURL;
    EXPECT_EQ(materialized.content.selectedFileURLs, QList<QUrl>{local});
    EXPECT_EQ(materialized.content.selectedRemoteFileURLs, QList<QUrl>{server.url("/b.pdf")});
    EXPECT_EQ(materialized.content.text,
              local.toString(QUrl::FullyEncoded) + QStringLiteral("\n") + server.url("/b.pdf").toString());
    EXPECT_EQ(materialized.content.textRole, SelectionTextRole::fileReference);

    EXPECT_EQ(
        remoteDownloadURLs(QStringLiteral("https://x.example/page"), {QUrl(QStringLiteral("https://x.example/page")),
                                                                      QUrl::fromLocalFile(QStringLiteral("/tmp/a"))}),
        QList<QUrl>{QUrl(QStringLiteral("https://x.example/page"))});
}
