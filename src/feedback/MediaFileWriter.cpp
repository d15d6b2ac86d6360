#include "feedback/MediaFileWriter.h"

#include "foundation/HttpClient.h"

#include <QFile>
#include <QSaveFile>

#include <memory>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace MediaFileWriter {

Outcome writeBytes(const QByteArray& bytes, const QString& destinationPath)
{
    QSaveFile file(destinationPath);
    if (!file.open(QIODevice::WriteOnly)) return {false, file.errorString(), Outcome::Stage::write};
    if (file.write(bytes) != bytes.size()) return {false, file.errorString(), Outcome::Stage::write};
    if (!file.commit()) return {false, file.errorString(), Outcome::Stage::write};
    return {true, {}, Outcome::Stage::none};
}

Outcome copyFile(const QString& sourcePath, const QString& destinationPath)
{
    QFile source(sourcePath);
    if (!source.open(QIODevice::ReadOnly)) return {false, source.errorString(), Outcome::Stage::write};
    QSaveFile file(destinationPath);
    if (!file.open(QIODevice::WriteOnly)) return {false, file.errorString(), Outcome::Stage::write};
    QByteArray chunk;
    while (!(chunk = source.read(1 << 20)).isEmpty())
        if (file.write(chunk) != chunk.size()) return {false, file.errorString(), Outcome::Stage::write};
    if (source.error() != QFile::NoError) return {false, source.errorString(), Outcome::Stage::write};
    if (!file.commit()) return {false, file.errorString(), Outcome::Stage::write};
    return {true, {}, Outcome::Stage::none};
}

namespace {
// A temporary file beside the destination, written with plain system calls: the body arrives
// on the network thread, and the file is renamed into place on success only.
struct MediaDownloadFile {
    QByteArray temporaryPath;
    int fd = -1;
    bool failed = false;
    QString error;
    ~MediaDownloadFile()
    {
        if (fd >= 0) ::close(fd);
        if (!temporaryPath.isEmpty()) ::unlink(temporaryPath.constData());
    }
};
}  // namespace

QCoro::Task<Outcome> download(QUrl url, QString destinationPath)
{
    auto file = std::make_shared<MediaDownloadFile>();
    file->temporaryPath = QFile::encodeName(destinationPath) + ".download-XXXXXX";
    file->fd = ::mkstemp(file->temporaryPath.data());
    if (file->fd < 0) {
        const QString error = QString::fromLocal8Bit(std::strerror(errno));
        file->temporaryPath.clear();
        co_return Outcome{false, error, Outcome::Stage::move};
    }
    ::fchmod(file->fd, 0644);
    auto status = std::make_shared<int>(0);
    HttpRequest request;
    request.url = url;
    request.timeoutSeconds = 600;
    // Built outside the co_await expression: GCC 12 destroys temporaries there twice.
    HttpClient::BodyConsumer consumer = [file, status](const HttpResponse& head, const QByteArray& chunk) {
        *status = head.statusCode;
        if (head.statusCode < 200 || head.statusCode > 299) return false;
        qsizetype done = 0;
        while (done < chunk.size()) {
            const ssize_t n = ::write(file->fd, chunk.constData() + done, size_t(chunk.size() - done));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                file->failed = true;
                file->error = QString::fromLocal8Bit(std::strerror(errno));
                return false;
            }
            done += n;
        }
        return true;
    };
    QCoro::Task<HttpResponse> sending = HttpClient::shared().send(request, std::move(consumer));
    HttpResponse response;
    try {
        response = co_await std::move(sending);
    } catch (const HttpError& error) {
        if (file->failed) co_return Outcome{false, file->error, Outcome::Stage::move};
        if (*status && (*status < 200 || *status > 299))
            co_return Outcome{false, QStringLiteral("The server answered with status %1.").arg(*status),
                              Outcome::Stage::download};
        co_return Outcome{false, error.description, Outcome::Stage::download};
    }
    if (response.statusCode < 200 || response.statusCode > 299)
        co_return Outcome{false, QStringLiteral("The server answered with status %1.").arg(response.statusCode),
                          Outcome::Stage::download};
    if (::fsync(file->fd) != 0 || ::close(file->fd) != 0) {
        file->fd = -1;
        co_return Outcome{false, QString::fromLocal8Bit(std::strerror(errno)), Outcome::Stage::move};
    }
    file->fd = -1;
    if (::rename(file->temporaryPath.constData(), QFile::encodeName(destinationPath).constData()) != 0)
        co_return Outcome{false, QString::fromLocal8Bit(std::strerror(errno)), Outcome::Stage::move};
    file->temporaryPath.clear();
    co_return Outcome{true, {}, Outcome::Stage::none};
}

}  // namespace MediaFileWriter
