#include "access/PrivateTemporaryFolder.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool isPrivateFolderOfOurs(const QByteArray& path) {
    struct stat st;
    if (::lstat(path.constData(), &st) != 0) return false;
    return S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 077) == 0;
}

bool ensurePrivateFolder(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) return false;
    return isPrivateFolderOfOurs(native);
}

std::optional<QByteArray> readNoFollow(const QByteArray& path) {
    int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    QByteArray content;
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        content.append(buffer, n);
    }
    ::close(fd);
    return content;
}

}  // namespace

namespace PrivateTemporaryFolder {

std::optional<QString> folder(const QString& name) {
    const QString base = QDir::tempPath() + QStringLiteral("/quivyx-") + QString::number(::getuid());
    if (!ensurePrivateFolder(base)) return std::nullopt;
    const QString path = base + QLatin1Char('/') + name;
    if (!ensurePrivateFolder(path)) return std::nullopt;
    return path;
}

std::optional<QUrl> writeFile(const QString& folderPath, const QString& fileName, const QByteArray& data) {
    if (fileName.isEmpty() || fileName.contains(QLatin1Char('/')) || fileName == QLatin1String(".") ||
        fileName == QLatin1String(".."))
        return std::nullopt;
    const QString path = folderPath + QLatin1Char('/') + fileName;
    const QByteArray native = QFile::encodeName(path);
    struct stat st;
    if (::lstat(native.constData(), &st) == 0 && S_ISREG(st.st_mode)) {
        if (std::optional<QByteArray> existing = readNoFollow(native); existing && *existing == data)
            return QUrl::fromLocalFile(QDir::cleanPath(path));
    }
    QByteArray temp = QFile::encodeName(folderPath + QStringLiteral("/.write-XXXXXX"));
    int fd = ::mkstemp(temp.data());  // O_CREAT | O_EXCL: never an existing file or link
    if (fd < 0) return std::nullopt;
    qsizetype written = 0;
    bool ok = true;
    while (written < data.size()) {
        ssize_t n = ::write(fd, data.constData() + written, size_t(data.size() - written));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        written += n;
    }
    ok = (::fchmod(fd, 0600) == 0) && ok;
    ok = (::close(fd) == 0) && ok;
    // rename replaces a link itself, never the file it points to.
    if (!ok || ::rename(temp.constData(), native.constData()) != 0) {
        ::unlink(temp.constData());
        return std::nullopt;
    }
    return QUrl::fromLocalFile(QDir::cleanPath(path));
}

std::optional<QString> makeUniqueSubfolder(const QString& folderPath) {
    QByteArray templ = QFile::encodeName(folderPath + QStringLiteral("/XXXXXX"));
    if (!::mkdtemp(templ.data())) return std::nullopt;  // created 0700
    return QFile::decodeName(templ);
}

}  // namespace PrivateTemporaryFolder
