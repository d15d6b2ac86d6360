#include "foundation/XdgTrash.h"

#include "foundation/Paths.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

#include <cerrno>
#include <cstdio>

namespace {
bool trashMakeFolder(const QString& path)
{
    return QDir().mkpath(path) &&
           QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}
}  // namespace

namespace XdgTrash {

QString homeTrashFolder()
{
    return QuivyxPaths::xdgBaseFolder("XDG_DATA_HOME", ".local/share") + QStringLiteral("/Trash");
}

bool moveToTrash(const QString& path)
{
    const QFileInfo given(path);
    if (!given.exists() && !given.isSymLink()) return false;
    const QString source = QDir::cleanPath(given.absoluteFilePath());
    const QFileInfo item(source);
    const QString trash = homeTrashFolder();
    const QString files = trash + QStringLiteral("/files");
    const QString info = trash + QStringLiteral("/info");
    if (!trashMakeFolder(trash) || !trashMakeFolder(files) || !trashMakeFolder(info)) return false;

    const QByteArray content = "[Trash Info]\nPath=" + QUrl::toPercentEncoding(source, "/") + "\nDeletionDate=" +
                               QDateTime::currentDateTime().toString(Qt::ISODate).left(19).toUtf8() + "\n";
    // The info record is made first and exclusively: it reserves the name, so two processes that
    // trash items of one name at once never take the same one.
    const QString baseName = item.fileName();
    for (int attempt = 1; attempt < 10000; ++attempt) {
        const QString name = attempt == 1 ? baseName : QStringLiteral("%1.%2").arg(baseName).arg(attempt);
        const QString target = files + QLatin1Char('/') + name;
        if (QFileInfo::exists(target) || QFileInfo(target).isSymLink()) continue;
        QFile record(info + QLatin1Char('/') + name + QStringLiteral(".trashinfo"));
        if (!record.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            if (record.exists()) continue;
            return false;
        }
        const bool written = record.write(content) == content.size() && record.flush();
        record.close();
        if (written && std::rename(QFile::encodeName(source).constData(), QFile::encodeName(target).constData()) == 0)
            return true;
        const int renameError = errno;
        record.remove();
        if (!written) return false;
        // Another file system: Qt's per-volume trash (.Trash-$uid at its top), only while Qt looks
        // for the home trash where it now exists, so its fallback never lands in the working directory.
        const bool qtFindsHomeTrash =
            QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                            QStringLiteral("/Trash")) == trash;
        return renameError == EXDEV && qtFindsHomeTrash && QFile(source).moveToTrash();
    }
    return false;
}

}  // namespace XdgTrash
