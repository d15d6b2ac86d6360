#include "actions/RemoteResourceDownloadService.h"

#include <QDir>

#include "access/PrivateTemporaryFileWriter.h"
#include "access/PrivateTemporaryFolder.h"
#include "actions/RemoteResourceNaming.h"
#include "foundation/HttpClient.h"

RemoteResourceDownloadError::RemoteResourceDownloadError(Kind kind, QString description)
    : QuivyxError(QStringLiteral("RemoteResourceDownloadError"), kind, std::move(description)), kind(kind)
{}

RemoteResourceDownloadError RemoteResourceDownloadError::makeHttpStatus(int code)
{
    return {httpStatus, QStringLiteral("The remote resource returned HTTP %1.").arg(code)};
}

RemoteResourceDownloadError RemoteResourceDownloadError::makeSizeLimitExceeded(qint64 received, qint64 limit)
{
    return {sizeLimitExceeded,
            QStringLiteral("The remote resource is too large (%1 bytes, limit %2 bytes).").arg(received).arg(limit)};
}

RemoteResourceDownloadError RemoteResourceDownloadError::makeUnsupportedScheme()
{
    return {unsupportedScheme, QStringLiteral("Only http and https URLs can be downloaded.")};
}

RemoteResourceDownloadError RemoteResourceDownloadError::makeEmptyResponse()
{
    return {emptyResponse, QStringLiteral("The remote resource returned no data.")};
}

RemoteResourceDownloadService& RemoteResourceDownloadService::shared()
{
    static RemoteResourceDownloadService service;
    return service;
}

RemoteResourceDownloadService::RemoteResourceDownloadService(std::optional<QString> destinationDirectory)
    : m_destinationDirectory(std::move(destinationDirectory))
{}

QCoro::Task<RemoteResourceDownloadResult> RemoteResourceDownloadService::download(
    QUrl url, std::optional<QString> preferredFileName, qint64 maximumBytes)
{
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        throw RemoteResourceDownloadError::makeUnsupportedScheme();

    std::optional<QString> folder = m_destinationDirectory;
    if (folder) {
        if (!QDir().mkpath(*folder)) throw QuivyxError(QStringLiteral("The download folder could not be created."));
    } else {
        folder = PrivateTemporaryFolder::folder(QStringLiteral("QuivyxRemoteResources"));
        if (!folder) throw QuivyxError(QStringLiteral("The download folder could not be created."));
    }
    std::shared_ptr<PrivateTemporaryFileWriter> writer = PrivateTemporaryFileWriter::create(*folder, maximumBytes);
    if (!writer) throw QuivyxError(QStringLiteral("The downloaded file could not be written."));
    // The network side may hold the writer a little longer: its temporary file goes now.
    struct Discard {
        std::shared_ptr<PrivateTemporaryFileWriter> writer;
        ~Discard() { writer->discard(); }
    } discardOnExit{writer};

    // The body goes to the file as it arrives; nothing is kept in memory, and it stops at the limit.
    auto hasher = std::make_shared<StableDataHasher>();
    auto received = std::make_shared<qint64>(0);
    auto failedStatus = std::make_shared<int>(0);
    HttpRequest request;
    request.url = url;
    request.timeoutSeconds = requestTimeout;
    request.maximumBytes = maximumBytes;
    // Named, not a temporary in the co_await expression: GCC 12 may destroy such a temporary twice.
    HttpClient::BodyConsumer consumer = [=](const HttpResponse& head, const QByteArray& chunk) {
        if (head.statusCode != 0 && (head.statusCode < 200 || head.statusCode > 299)) {
            *failedStatus = head.statusCode;
            return false;
        }
        *received += chunk.size();
        if (!writer->append(chunk)) return false;
        hasher->add(chunk);
        return true;
    };
    HttpResponse response;
    try {
        QCoro::Task<HttpResponse> exchange = HttpClient::shared().send(request, std::move(consumer));
        response = co_await std::move(exchange);
    } catch (const HttpError& error) {
        if (*failedStatus) throw RemoteResourceDownloadError::makeHttpStatus(*failedStatus);
        if (error.kind == HttpError::tooLarge)
            throw RemoteResourceDownloadError::makeSizeLimitExceeded(error.receivedBytes, maximumBytes);
        if (writer->limitExceeded()) throw RemoteResourceDownloadError::makeSizeLimitExceeded(*received, maximumBytes);
        throw;
    }
    if (response.statusCode != 0 && (response.statusCode < 200 || response.statusCode > 299))
        throw RemoteResourceDownloadError::makeHttpStatus(response.statusCode);
    if (writer->size() == 0) throw RemoteResourceDownloadError::makeEmptyResponse();

    const QString name = downloadFileName(url, contentDispositionFileName(response.header("Content-Disposition")),
                                          preferredFileName, response.mimeType, hasher->hex());
    const std::optional<QUrl> fileURL = writer->commit(name);
    if (!fileURL) throw QuivyxError(QStringLiteral("The downloaded file could not be written."));
    co_return RemoteResourceDownloadResult{url, *fileURL, response.mimeType, writer->size()};
}
