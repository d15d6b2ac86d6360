#include "ui/web/LocalPageSchemeHandler.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QWebEngineUrlRequestJob>

namespace {
bool localPageIsResourcePath(const QString& path)
{
    return path.startsWith(QLatin1Char(':'));
}
}  // namespace

LocalPageSchemeHandler::LocalPageSchemeHandler(QString folder, QObject* parent) : QWebEngineUrlSchemeHandler(parent)
{
    if (localPageIsResourcePath(folder)) {
        m_folder = QDir::cleanPath(folder);
    } else {
        const QString canonical = QFileInfo(folder).canonicalFilePath();
        m_folder = canonical.isEmpty() ? QDir::cleanPath(QFileInfo(folder).absoluteFilePath()) : canonical;
    }
    if (m_folder.endsWith(QLatin1Char('/'))) m_folder.chop(1);
}

QString LocalPageSchemeHandler::resolve(const QString& urlPath) const
{
    const QString joined = QDir::cleanPath(m_folder + QLatin1Char('/') + urlPath);
    const QString prefix = m_folder + QLatin1Char('/');
    if (!joined.startsWith(prefix)) return {};
    // A symbolic link inside the folder may point anywhere: judge where it ends.
    const QString real = localPageIsResourcePath(joined) ? joined : QFileInfo(joined).canonicalFilePath();
    if (real.isEmpty() || !real.startsWith(prefix)) return {};
    const QFileInfo info(real);
    if (!info.isFile() || !info.isReadable()) return {};
    return real;
}

void LocalPageSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job)
{
    if (job->requestMethod() != "GET") {
        job->fail(QWebEngineUrlRequestJob::RequestDenied);
        return;
    }
    const QString path = resolve(job->requestUrl().path(QUrl::FullyDecoded));
    if (path.isEmpty()) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    auto* buffer = new QBuffer(job);
    buffer->setData(file.readAll());
    buffer->open(QIODevice::ReadOnly);
    const QByteArray mime = QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchExtension).name().toLatin1();
    job->reply(mime, buffer);
}
