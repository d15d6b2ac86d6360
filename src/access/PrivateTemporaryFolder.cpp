#include "access/PrivateTemporaryFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <mutex>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Files older than this were left by an earlier run.
constexpr time_t kMaxAgeSeconds = 24 * 60 * 60;
// Our layout: <base>/<name>/<file> and <base>/<name>/<unique folder>/<file>.
constexpr int kMaxDepth = 3;

bool isPrivateFolderOfOurs(const QByteArray& path)
{
    struct stat st;
    if (::lstat(path.constData(), &st) != 0) return false;
    return S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 077) == 0;
}

bool ensurePrivateFolder(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) return false;
    return isPrivateFolderOfOurs(native);
}

// The session's runtime folder, when it is a real folder of ours closed to others: only we can
// create names in it, where in the shared temporary directory anyone can take ours first.
std::optional<QString> runtimeFolder()
{
    const QByteArray dir = qgetenv("XDG_RUNTIME_DIR");
    if (!dir.startsWith('/') || !isPrivateFolderOfOurs(dir)) return std::nullopt;
    return QFile::decodeName(dir);
}

// Removes our files not modified for a day below the open folder `dirFd` (which it closes), and
// the folders that leaves empty if they are that old too. True when the folder ended up empty.
bool removeOldEntries(int dirFd, time_t cutoff, int depth)
{
    DIR* dir = ::fdopendir(dirFd);
    if (!dir) {
        ::close(dirFd);
        return false;
    }
    bool empty = true;
    while (dirent* entry = ::readdir(dir)) {
        const char* name = entry->d_name;
        if (qstrcmp(name, ".") == 0 || qstrcmp(name, "..") == 0) continue;
        struct stat st;
        if (::fstatat(::dirfd(dir), name, &st, AT_SYMLINK_NOFOLLOW) != 0 || st.st_uid != ::getuid()) {
            empty = false;
            continue;
        }
        const bool old = st.st_mtime < cutoff;
        if (S_ISDIR(st.st_mode)) {
            const int child =
                depth < kMaxDepth ? ::openat(::dirfd(dir), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC) : -1;
            const bool emptied = child >= 0 && removeOldEntries(child, cutoff, depth + 1);
            if (emptied && old && ::unlinkat(::dirfd(dir), name, AT_REMOVEDIR) == 0) continue;
        } else if (old && ::unlinkat(::dirfd(dir), name, 0) == 0) {
            continue;
        }
        empty = false;
    }
    ::closedir(dir);
    return empty;
}

// Once per base folder and process: what this run hands out is never taken away from it.
void removeOldFilesOnce(const QString& base)
{
    static std::mutex mutex;
    static QSet<QString> done;
    {
        std::lock_guard lock(mutex);
        if (done.contains(base)) return;
        done.insert(base);
    }
    const int fd = ::open(QFile::encodeName(base).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) removeOldEntries(fd, std::time(nullptr) - kMaxAgeSeconds, 1);
}

std::optional<QByteArray> readNoFollow(const QByteArray& path)
{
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

std::optional<QString> folder(const QString& name)
{
    const std::optional<QString> runtime = runtimeFolder();
    const QString base = runtime ? *runtime + QStringLiteral("/quivyx")
                                 : QDir::tempPath() + QStringLiteral("/quivyx-") + QString::number(::getuid());
    if (!ensurePrivateFolder(base)) return std::nullopt;
    removeOldFilesOnce(base);
    const QString path = base + QLatin1Char('/') + name;
    if (!ensurePrivateFolder(path)) return std::nullopt;
    return path;
}

std::optional<QString> folderIn(const QString& base, const QString& name)
{
    const QString parent = QFileInfo(base).absolutePath();
    if (!QDir().mkpath(parent) || !ensurePrivateFolder(base)) return std::nullopt;
    const QString path = base + QLatin1Char('/') + name;
    if (!ensurePrivateFolder(path)) return std::nullopt;
    return path;
}

std::optional<QUrl> writeFile(const QString& folderPath, const QString& fileName, const QByteArray& data)
{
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

std::optional<QString> makeUniqueSubfolder(const QString& folderPath)
{
    QByteArray templ = QFile::encodeName(folderPath + QStringLiteral("/XXXXXX"));
    if (!::mkdtemp(templ.data())) return std::nullopt;  // created 0700
    return QFile::decodeName(templ);
}

}  // namespace PrivateTemporaryFolder
