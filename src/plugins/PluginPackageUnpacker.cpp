#include "plugins/PluginPackageUnpacker.h"

#include "foundation/Crypto.h"
#include "foundation/Uuid.h"
#include "plugins/format/QuivyxSourceCodec.h"
#include "plugins/format/QuivyxSourceError.h"
#include "plugins/format/ZipReader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace PluginPackageUnpackerFiles {

// Creates the file; never follows or replaces an existing name.
bool writeNew(const QString& path, const QByteArray& bytes)
{
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    qint64 written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        written += n;
    }
    return ::close(fd) == 0 && written == bytes.size();
}

std::optional<QByteArray> readNoFollow(const QString& path, qint64 maximum)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    QByteArray content(maximum + 1, Qt::Uninitialized);
    qint64 total = 0;
    while (total <= maximum) {
        const ssize_t n = ::read(fd, content.data() + total, size_t(maximum + 1 - total));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        total += n;
    }
    ::close(fd);
    if (total > maximum) return std::nullopt;
    content.truncate(total);
    return content;
}

}  // namespace PluginPackageUnpackerFiles

namespace PluginPackageUnpacker {

std::optional<QString> fileChecksum(const QString& path)
{
    QFile file(path);
    if (QFileInfo(path).isDir() || !file.open(QIODevice::ReadOnly)) return std::nullopt;
    // OpenSSL's hash uses the processor's SHA instructions: several times Qt's own on every load.
    const std::optional<QByteArray> digest = Crypto::sha256(file);
    if (!digest) return std::nullopt;
    return QString::fromLatin1(digest->toHex());
}

bool isCurrent(const QString& folder, const QString& checksum)
{
    const auto marker = PluginPackageUnpackerFiles::readNoFollow(folder + QLatin1Char('/') + checksumMarkerName, 128);
    return marker && QString::fromLatin1(*marker) == checksum;
}

bool unpack(const ZipReader& reader, const QString& folder, const QString& checksum, const QuivyxSourceLimits& limits)
{
    using PluginPackageUnpackerFiles::writeNew;
    const QFileInfo target(folder);
    const QString staging =
        target.absolutePath() + QStringLiteral("/.") + target.fileName() + QStringLiteral(".") + Uuid::makeLower();
    if (::mkdir(QFile::encodeName(staging).constData(), 0700) != 0) return false;

    const auto fail = [&staging] {
        QDir(staging).removeRecursively();
        return false;
    };
    qint64 fileCount = 0;
    qint64 totalBytes = 0;
    for (const ZipReader::Entry& entry : reader.entries()) {
        const bool isFolder = entry.path.endsWith(QLatin1Char('/'));
        const QString path = isFolder ? entry.path.chopped(1) : entry.path;
        if (path.isEmpty() || path == checksumMarkerName) continue;
        try {
            QuivyxSourceCodec::validatePath(path, limits.maximumPathBytes);
        } catch (const QuivyxSourceError&) {
            continue;  // absolute, escaping or otherwise unsafe: never written
        }
        const QString destination = staging + QLatin1Char('/') + path;
        if (isFolder) {
            if (!QDir().mkpath(destination)) return fail();
            continue;
        }
        if (++fileCount > limits.maximumEntryCount) return fail();
        if (path.contains(QLatin1Char('/')) && !QDir().mkpath(QFileInfo(destination).absolutePath())) return fail();
        QByteArray bytes;
        try {
            bytes =
                reader.extractData(entry, qMin(limits.maximumEntryBytes, limits.maximumTotalDecodedBytes - totalBytes));
        } catch (const std::exception&) {
            return fail();
        }
        totalBytes += bytes.size();
        if (!writeNew(destination, bytes)) return fail();
    }
    if (!writeNew(staging + QLatin1Char('/') + checksumMarkerName, checksum.toLatin1())) return fail();

    const QByteArray from = QFile::encodeName(staging);
    const QByteArray to = QFile::encodeName(folder);
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_EXCHANGE) == 0) {
        QDir(staging).removeRecursively();  // now the replaced copy
        return true;
    }
    if (errno == ENOENT && ::rename(from.constData(), to.constData()) == 0) return true;
    return fail();
}

}  // namespace PluginPackageUnpacker
