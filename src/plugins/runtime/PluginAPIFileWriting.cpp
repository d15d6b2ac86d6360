#include "plugins/runtime/PluginAPI.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>

#include "feedback/FileMoveJournal.h"
#include "files/FolderBookmark.h"
#include "files/QuivyxFolders.h"
#include "files/SandboxFileAccessManager.h"
#include "foundation/Uuid.h"
#include "foundation/XdgTrash.h"
#include "plugins/runtime/PluginRuntimeEnvironment.h"

// Every change goes through descriptors of folders opened without following links, starting at
// a folder in scope: a link planted below it can never carry a write out of the scope. Nothing is
// ever made, replaced or taken away in our own folders: the paths are refused up front, and the
// folder each change finally happens in is checked again by its descriptor, so a link swapped in
// meanwhile cannot redirect it there.
namespace PluginFileWriting {

class Descriptor {
public:
    explicit Descriptor(int fd = -1) : m_fd(fd) {}
    ~Descriptor()
    {
        if (m_fd >= 0) ::close(m_fd);
    }
    Descriptor(Descriptor&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    Descriptor& operator=(Descriptor&& other) noexcept
    {
        std::swap(m_fd, other.m_fd);
        return *this;
    }
    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }

private:
    int m_fd;
};

QByteArray encoded(const QString& name)
{
    return QFile::encodeName(name);
}

// The folder at `relative` below the open folder, each step without following a link; missing
// folders are made when `create` is set.
Descriptor openFolderBelow(const Descriptor& base, const QString& relative, bool create)
{
    Descriptor current(::fcntl(base.get(), F_DUPFD_CLOEXEC, 0));
    for (const QString& component : relative.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (!current.valid() || component == QLatin1String("..") || component == QLatin1String("."))
            return Descriptor();
        const QByteArray name = encoded(component);
        int fd = ::openat(current.get(), name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0 && errno == ENOENT && create) {
            if (QuivyxFolders::isInsideDescriptor(current.get())) return Descriptor();
            if (::mkdirat(current.get(), name.constData(), 0777) != 0 && errno != EEXIST) return Descriptor();
            fd = ::openat(current.get(), name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        }
        current = Descriptor(fd);
    }
    return current;
}

// An existing folder by its path: its deepest existing ancestor opened by its real path, then
// the rest without following links (and made when `create` is set).
Descriptor openFolder(const QString& standardizedPath, bool create)
{
    QString existing = standardizedPath;
    while (!QFileInfo(existing).isDir() && existing != QLatin1String("/")) {
        if (QFileInfo(existing).isSymLink() || QFileInfo(existing).exists()) return Descriptor();
        existing = QFileInfo(existing).path();
    }
    const QString real = QFileInfo(existing).canonicalFilePath();
    if (real.isEmpty()) return Descriptor();
    Descriptor base(::open(encoded(real).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!base.valid()) return base;
    const QString rest = standardizedPath.mid(existing.size());
    if (rest.isEmpty()) return base;
    return openFolderBelow(base, rest, create);
}

// The folder a change finally happens in, when it is open and none of ours.
bool isWritableFolder(const Descriptor& folder)
{
    return folder.valid() && !QuivyxFolders::isInsideDescriptor(folder.get());
}

bool entryExists(const Descriptor& folder, const QString& name)
{
    struct stat info {};
    return ::fstatat(folder.get(), encoded(name).constData(), &info, AT_SYMLINK_NOFOLLOW) == 0;
}

bool writeAll(int fd, const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += n;
    }
    return true;
}

// Writes the bytes to a new temporary file in the folder and puts it in place in one step: a
// new name is never made over anything (`replace` false), an existing file is replaced whole.
// Any failure leaves what was there as it was.
bool writeAtomically(const Descriptor& folder, const QString& name, const QByteArray& bytes, bool replace,
                     std::optional<mode_t> mode = std::nullopt)
{
    const QByteArray target = encoded(name);
    const QByteArray temporary = encoded(QStringLiteral(".%1.%2.tmp").arg(name.left(64), Uuid::make()));
    const int fd =
        ::openat(folder.get(), temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    bool ok = writeAll(fd, bytes) && (!mode || ::fchmod(fd, *mode) == 0) && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (ok)
        ok = replace ? ::renameat(folder.get(), temporary.constData(), folder.get(), target.constData()) == 0
                     : ::renameat2(folder.get(), temporary.constData(), folder.get(), target.constData(),
                                   RENAME_NOREPLACE) == 0;
    if (!ok) ::unlinkat(folder.get(), temporary.constData(), 0);
    return ok;
}

bool copyEntry(int fromFolder, const QByteArray& fromName, int toFolder, const QByteArray& toName, int depth = 0);

bool copyFolderContents(int from, int to, int depth)
{
    DIR* listing = ::fdopendir(::fcntl(from, F_DUPFD_CLOEXEC, 0));
    if (!listing) return false;
    bool ok = true;
    while (dirent* entry = ::readdir(listing)) {
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..") continue;
        if (!copyEntry(from, name, to, name, depth + 1)) {
            ok = false;
            break;
        }
    }
    ::closedir(listing);
    return ok;
}

// Copies one item: folders with their contents, links as links (never followed), files by
// their bytes; nothing is made over an existing item.
bool copyEntry(int fromFolder, const QByteArray& fromName, int toFolder, const QByteArray& toName, int depth)
{
    if (depth > 256) return false;
    struct stat info {};
    if (::fstatat(fromFolder, fromName.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0) return false;
    if (S_ISLNK(info.st_mode)) {
        QByteArray target(4096, Qt::Uninitialized);
        const ssize_t n = ::readlinkat(fromFolder, fromName.constData(), target.data(), size_t(target.size()));
        if (n < 0 || n >= target.size()) return false;
        target.truncate(n);
        return ::symlinkat(target.constData(), toFolder, toName.constData()) == 0;
    }
    if (S_ISDIR(info.st_mode)) {
        if (::mkdirat(toFolder, toName.constData(), info.st_mode & 07777) != 0) return false;
        Descriptor from(::openat(fromFolder, fromName.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        Descriptor to(::openat(toFolder, toName.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        return from.valid() && to.valid() && copyFolderContents(from.get(), to.get(), depth);
    }
    if (!S_ISREG(info.st_mode)) return false;
    Descriptor in(::openat(fromFolder, fromName.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    Descriptor out(::openat(toFolder, toName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                            info.st_mode & 07777));
    if (!in.valid() || !out.valid()) return false;
    char buffer[65536];
    while (true) {
        const ssize_t n = ::read(in.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        if (!writeAll(out.get(), QByteArray::fromRawData(buffer, n))) return false;
    }
}

bool removeEntry(int folder, const QByteArray& name, int depth = 0)
{
    struct stat info {};
    if (depth > 256 || ::fstatat(folder, name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0) return false;
    if (!S_ISDIR(info.st_mode)) return ::unlinkat(folder, name.constData(), 0) == 0;
    Descriptor inner(::openat(folder, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!inner.valid()) return false;
    DIR* listing = ::fdopendir(::fcntl(inner.get(), F_DUPFD_CLOEXEC, 0));
    if (!listing) return false;
    QList<QByteArray> names;
    while (dirent* entry = ::readdir(listing))
        if (qstrcmp(entry->d_name, ".") != 0 && qstrcmp(entry->d_name, "..") != 0) names << QByteArray(entry->d_name);
    ::closedir(listing);
    for (const QByteArray& child : names)
        if (!removeEntry(inner.get(), child, depth + 1)) return false;
    return ::unlinkat(folder, name.constData(), AT_REMOVEDIR) == 0;
}

// Strict Base64: the standard alphabet with padding; a blank or a line break fails.
std::optional<QByteArray> decodeBase64(const QString& text)
{
    if (text.size() % 4 != 0) return std::nullopt;
    for (const QChar c : text)
        if (c.unicode() > 0x7F) return std::nullopt;
    auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) return std::nullopt;
    return *decoded;
}

QString standardizedPath(const QUrl& url)
{
    return SandboxFileAccessManager::standardized(url).toLocalFile();
}

QString parentPath(const QString& path)
{
    return QFileInfo(path).path();
}

bool itemExists(const QString& path)
{
    return QFileInfo(path).exists() || QFileInfo(path).isSymLink();
}

// The item `name` of the open folder into the home trash, with its info file, by one rename
// between descriptors. An item on another volume goes through Qt's trash (which finds that
// volume's own trash) once its path still names the very item the descriptor sees.
bool moveToHomeTrash(const Descriptor& folder, const QString& name, const QString& itemPath)
{
    const QByteArray itemName = encoded(name);
    struct stat item {};
    if (::fstatat(folder.get(), itemName.constData(), &item, AT_SYMLINK_NOFOLLOW) != 0) return false;
    const QString trash = XdgTrash::homeTrashFolder();
    // The trash is the user's own: made closed to others, as file managers make it.
    QDir().mkpath(QFileInfo(trash).path());
    for (const QString& folder : {trash, trash + QStringLiteral("/files"), trash + QStringLiteral("/info")})
        ::mkdir(encoded(folder).constData(), 0700);
    const Descriptor files(::open(encoded(trash + QStringLiteral("/files")).constData(),
                                  O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    const Descriptor info(::open(encoded(trash + QStringLiteral("/info")).constData(),
                                 O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat filesInfo {};
    if (!files.valid() || !info.valid() || ::fstat(files.get(), &filesInfo) != 0) return false;
    if (filesInfo.st_dev != item.st_dev) {
        struct stat now {};
        if (::lstat(encoded(itemPath).constData(), &now) != 0 || now.st_dev != item.st_dev || now.st_ino != item.st_ino)
            return false;
        return XdgTrash::moveToTrash(itemPath);
    }
    const QByteArray record = "[Trash Info]\nPath=" + QUrl::toPercentEncoding(itemPath, "/") + "\nDeletionDate=" +
                              QDateTime::currentDateTime().toString(Qt::ISODate).toUtf8() + "\n";
    for (int counter = 0; counter < 1000; ++counter) {
        const QString trashed = counter == 0 ? name : QStringLiteral("%1.%2").arg(name).arg(counter);
        const QByteArray infoName = encoded(trashed + QStringLiteral(".trashinfo"));
        const int fd = ::openat(info.get(), infoName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                0600);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return false;
        }
        bool ok = writeAll(fd, record);
        ok = ::close(fd) == 0 && ok;
        if (ok && ::renameat2(folder.get(), itemName.constData(), files.get(), encoded(trashed).constData(),
                              RENAME_NOREPLACE) == 0)
            return true;
        const int error = errno;
        ::unlinkat(info.get(), infoName.constData(), 0);
        if (!ok || error != EEXIST) return false;
    }
    return false;
}

// Writes a file where the user chose to save it; the reason when it was not written. The folder
// is opened by its real path and checked; the file is replaced whole, keeping its permissions.
std::optional<QString> saveChosenFile(const QString& chosen, const QByteArray& bytes)
{
    const QString real = realPathOf(chosen);
    const QString name = QFileInfo(real).fileName();
    if (name.isEmpty() || QuivyxFolders::isInside(real))
        return QStringLiteral("Quivyx's own folders cannot be written to.");
    const Descriptor folder = openFolder(parentPath(real), false);
    if (!folder.valid()) return QString::fromLocal8Bit(::strerror(errno ? errno : ENOENT));
    if (!isWritableFolder(folder)) return QStringLiteral("Quivyx's own folders cannot be written to.");
    struct stat existing {};
    const bool exists = ::fstatat(folder.get(), encoded(name).constData(), &existing, AT_SYMLINK_NOFOLLOW) == 0;
    if (exists && !S_ISREG(existing.st_mode)) return QString::fromLocal8Bit(::strerror(EISDIR));
    errno = 0;
    if (!writeAtomically(folder, name, bytes, true,
                         exists ? std::optional<mode_t>(existing.st_mode & 07777) : std::nullopt))
        return QString::fromLocal8Bit(::strerror(errno ? errno : EIO));
    return std::nullopt;
}

}  // namespace PluginFileWriting

std::optional<QByteArray> PluginAPI::decodeStrictBase64(const QString& text)
{
    return PluginFileWriting::decodeBase64(text);
}

std::optional<QUrl> PluginAPI::nearestScopedAncestor(const QUrl& folderURL) const
{
    QString path = PluginFileWriting::standardizedPath(folderURL);
    while (true) {
        if (isWithinFileScope(QUrl::fromLocalFile(path))) return QUrl::fromLocalFile(path);
        if (path == QLatin1String("/")) return std::nullopt;
        path = PluginFileWriting::parentPath(path);
    }
}

bool PluginAPI::isAllowedDestinationFolder(const QUrl& destinationFolder, const std::optional<QUrl>& sourceFolder) const
{
    const QString destination = PluginFileWriting::standardizedPath(destinationFolder);
    if (sourceFolder && PluginFileWriting::standardizedPath(*sourceFolder) == destination) return true;
    return isWithinFileScope(QUrl::fromLocalFile(destination));
}

std::optional<QString> PluginAPI::writeNewLocalFile(const QString& path, const QString& base64)
{
    namespace W = PluginFileWriting;
    if (!hasPermission(PluginPermission::localFileWrite)) return std::nullopt;
    const std::optional<QUrl> url = resolveLocalFileURL(path);
    if (!url) return std::nullopt;
    const std::optional<QByteArray> bytes = W::decodeBase64(base64);
    if (!bytes) return std::nullopt;
    const QString target = W::standardizedPath(*url);
    if (W::itemExists(target) || target == QLatin1String("/") || QuivyxFolders::isInside(target)) return std::nullopt;
    const QString folder = W::parentPath(target);
    const std::optional<QUrl> anchor = nearestScopedAncestor(QUrl::fromLocalFile(folder));
    if (!anchor) return std::nullopt;
    try {
        return SandboxFileAccessManager::shared().withSecurityScopedAccess(
            *anchor, [&](const QUrl& anchorURL) -> std::optional<QString> {
                const QString anchorPath = anchorURL.toLocalFile();
                W::Descriptor base = W::openFolder(anchorPath, true);
                if (!base.valid()) return std::nullopt;
                const QString below = folder == anchorPath ? QString() : folder.mid(anchorPath.size());
                const W::Descriptor into = below.isEmpty() ? std::move(base) : W::openFolderBelow(base, below, true);
                if (!W::isWritableFolder(into)) return std::nullopt;
                if (!W::writeAtomically(into, QFileInfo(target).fileName(), *bytes, false)) return std::nullopt;
                return target;
            });
    } catch (...) {
        return std::nullopt;
    }
}

std::optional<QString> PluginAPI::createLocalFile(const QString& path, const QString& base64)
{
    return writeNewLocalFile(path, base64);
}

std::optional<QString> PluginAPI::writeLocalTextFile(const QString& path, const QString& text)
{
    return writeNewLocalFile(path, QString::fromLatin1(text.toUtf8().toBase64()));
}

std::optional<QString> PluginAPI::createLocalDirectory(const QString& path)
{
    namespace W = PluginFileWriting;
    if (!hasPermission(PluginPermission::localFileWrite)) return std::nullopt;
    const std::optional<QUrl> url = resolveLocalFileURL(path);
    if (!url) return std::nullopt;
    const QString target = W::standardizedPath(*url);
    if (W::itemExists(target) || target == QLatin1String("/") || QuivyxFolders::isInside(target)) return std::nullopt;
    const std::optional<QUrl> anchor = nearestScopedAncestor(QUrl::fromLocalFile(W::parentPath(target)));
    if (!anchor) return std::nullopt;
    try {
        return SandboxFileAccessManager::shared().withSecurityScopedAccess(
            *anchor, [&](const QUrl& anchorURL) -> std::optional<QString> {
                const QString anchorPath = anchorURL.toLocalFile();
                W::Descriptor base = W::openFolder(anchorPath, true);
                if (!base.valid()) return std::nullopt;
                const QString below = W::parentPath(target).mid(anchorPath.size());
                const W::Descriptor into = below.isEmpty() ? std::move(base) : W::openFolderBelow(base, below, true);
                if (!W::isWritableFolder(into)) return std::nullopt;
                if (::mkdirat(into.get(), W::encoded(QFileInfo(target).fileName()).constData(), 0777) != 0)
                    return std::nullopt;
                return target;
            });
    } catch (...) {
        return std::nullopt;
    }
}

std::optional<QString> PluginAPI::overwriteLocalFile(const QString& path, const QString& base64)
{
    namespace W = PluginFileWriting;
    if (!hasPermission(PluginPermission::localFileWrite)) return std::nullopt;
    const std::optional<QUrl> url = resolveScopedFileURL(path);
    if (!url) return std::nullopt;
    const std::optional<QByteArray> bytes = W::decodeBase64(base64);
    if (!bytes) return std::nullopt;
    const QString target = W::standardizedPath(*url);
    if (QuivyxFolders::isInside(target)) return std::nullopt;
    try {
        return SandboxFileAccessManager::shared().withSecurityScopedAccess(
            *url, [&](const QUrl&) -> std::optional<QString> {
                const W::Descriptor folder = W::openFolder(W::parentPath(target), false);
                if (!W::isWritableFolder(folder)) return std::nullopt;
                struct stat info {};
                const QByteArray name = W::encoded(QFileInfo(target).fileName());
                if (::fstatat(folder.get(), name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0 ||
                    !S_ISREG(info.st_mode))
                    return std::nullopt;
                if (!W::writeAtomically(folder, QFileInfo(target).fileName(), *bytes, true, info.st_mode & 07777))
                    return std::nullopt;
                return target;
            });
    } catch (...) {
        return std::nullopt;
    }
}

std::optional<QString> PluginAPI::transferLocalItem(const QString& sourcePath, const QString& destinationPath,
                                                    bool move)
{
    if (!hasPermission(PluginPermission::localFileWrite)) return std::nullopt;
    const std::optional<QUrl> source = resolveScopedFileURL(sourcePath);
    if (!source) return std::nullopt;
    const std::optional<QUrl> destination = resolveLocalFileURL(destinationPath);
    if (!destination) return std::nullopt;
    return transferResolvedItem(*source, *destination, move);
}

std::optional<QString> PluginAPI::transferResolvedItem(const QUrl& sourceURL, const QUrl& destinationURL, bool move)
{
    namespace W = PluginFileWriting;
    const QString source = W::standardizedPath(sourceURL);
    const QString destination = W::standardizedPath(destinationURL);
    const QString sourceFolder = W::parentPath(source);
    const QString destinationFolder = W::parentPath(destination);
    if (source == destination || W::itemExists(destination) || destination == QLatin1String("/")) return std::nullopt;
    // A copy only reads its source; a move also takes it away from where it was.
    if (QuivyxFolders::isInside(destination) || (move && QuivyxFolders::overlaps(source))) return std::nullopt;
    if (!isAllowedDestinationFolder(QUrl::fromLocalFile(destinationFolder), QUrl::fromLocalFile(sourceFolder)))
        return std::nullopt;
    // A move or copy into the item itself would never end.
    if (destination.startsWith(source + QLatin1Char('/'))) return std::nullopt;
    SandboxFileAccessManager& access = SandboxFileAccessManager::shared();
    auto operate = [&]() -> std::optional<QString> {
        const W::Descriptor from = W::openFolder(sourceFolder, false);
        std::optional<QUrl> anchor = sourceFolder == destinationFolder
                                         ? std::optional<QUrl>(QUrl::fromLocalFile(sourceFolder))
                                         : nearestScopedAncestor(QUrl::fromLocalFile(destinationFolder));
        if (!anchor) return std::nullopt;
        const QString anchorPath = W::standardizedPath(*anchor);
        W::Descriptor base = W::openFolder(anchorPath, true);
        if (!from.valid() || !base.valid()) return std::nullopt;
        const QString below = destinationFolder.mid(anchorPath.size());
        const W::Descriptor to = below.isEmpty() ? std::move(base) : W::openFolderBelow(base, below, true);
        if (!W::isWritableFolder(to) || (move && !W::isWritableFolder(from))) return std::nullopt;
        const QByteArray fromName = W::encoded(QFileInfo(source).fileName());
        const QByteArray toName = W::encoded(QFileInfo(destination).fileName());
        if (move) {
            if (::renameat2(from.get(), fromName.constData(), to.get(), toName.constData(), RENAME_NOREPLACE) == 0) {
                recordPluginMove(source, destination);
                return destination;
            }
            if (errno != EXDEV) return std::nullopt;
            // Another volume: copied, then the original removed.
            if (!W::copyEntry(from.get(), fromName, to.get(), toName)) {
                W::removeEntry(to.get(), toName);
                return std::nullopt;
            }
            if (!W::removeEntry(from.get(), fromName)) return std::nullopt;
            recordPluginMove(source, destination);
            return destination;
        }
        if (!W::copyEntry(from.get(), fromName, to.get(), toName)) {
            W::removeEntry(to.get(), toName);
            return std::nullopt;
        }
        return destination;
    };
    try {
        return access.withSecurityScopedAccess(sourceURL, [&](const QUrl&) -> std::optional<QString> {
            if (sourceFolder == destinationFolder) return operate();
            return access.withSecurityScopedAccess(QUrl::fromLocalFile(destination),
                                                   [&](const QUrl&) { return operate(); });
        });
    } catch (...) {
        return std::nullopt;
    }
}

std::optional<QString> PluginAPI::copyLocalFile(const QString& sourcePath, const QString& destinationPath)
{
    return transferLocalItem(sourcePath, destinationPath, false);
}

std::optional<QString> PluginAPI::moveLocalFile(const QString& sourcePath, const QString& destinationPath)
{
    return transferLocalItem(sourcePath, destinationPath, true);
}

std::optional<QString> PluginAPI::renameLocalFile(const QString& path, const QString& newName)
{
    if (!hasPermission(PluginPermission::localFileWrite)) return std::nullopt;
    const QString name = newName.trimmed();
    if (name.isEmpty()) return std::nullopt;
    const std::optional<QUrl> source = resolveScopedFileURL(path);
    if (!source) return std::nullopt;
    const QString folder = PluginFileWriting::parentPath(PluginFileWriting::standardizedPath(*source));
    const QUrl destination = QUrl::fromLocalFile(QDir::cleanPath(folder + QLatin1Char('/') + name));
    return transferResolvedItem(*source, destination, true);
}

bool PluginAPI::trashLocalItem(const QString& path)
{
    if (!hasPermission(PluginPermission::localFileWrite)) return false;
    const std::optional<QUrl> url = resolveScopedFileURL(path);
    if (!url || QuivyxFolders::overlaps(url->toLocalFile())) return false;
    try {
        return SandboxFileAccessManager::shared().withSecurityScopedAccess(*url, [](const QUrl& item) {
            namespace W = PluginFileWriting;
            const QString itemPath = item.toLocalFile();
            if (!W::itemExists(itemPath) || itemPath == QLatin1String("/")) return false;
            const W::Descriptor folder = W::openFolder(W::parentPath(itemPath), false);
            if (!W::isWritableFolder(folder)) return false;
            return W::moveToHomeTrash(folder, QFileInfo(itemPath).fileName(), itemPath);
        });
    } catch (...) {
        return false;
    }
}

void PluginAPI::saveLocalFile(const QString& base64, const QString& fileName)
{
    PluginRuntimeEnvironment& environment = PluginRuntimeEnvironment::shared();
    auto toast = [](const QString& text) {
        PluginRuntimeEnvironment::shared().showToast(ToastKind::info, std::nullopt, text, 2.0,
                                                     NotificationPosition::topRight);
    };
    environment.beginSavePanel({m_pluginIdentifier, fileName, QStringLiteral("Choose a location to save the file.")},
                               [base64, toast](std::optional<QString> chosen) {
                                   if (!chosen) return;
                                   const std::optional<QByteArray> bytes = PluginFileWriting::decodeBase64(base64);
                                   if (!bytes) return toast(QStringLiteral("Failed to decode file data."));
                                   // Written whole or not at all: a failed save leaves the earlier file as it was.
                                   if (const std::optional<QString> error = PluginFileWriting::saveChosenFile(*chosen, *bytes))
                                       return toast(QStringLiteral("Failed to save file: ") + *error);
                                   toast(QStringLiteral("File saved successfully!"));
                               });
}

namespace {

struct PluginFileWritingMoveScope {
    QString pluginIdentifier;
    QSet<QString> selectionFolders;  // real paths, as the move's scope test saw them
};

std::mutex g_pluginFileWritingMovesMutex;
QHash<QString, PluginFileWritingMoveScope> g_pluginFileWritingMoves;

QString pluginFileWritingMoveKey(const QString& source, const QString& destination)
{
    return QDir::cleanPath(source) + QChar(0) + QDir::cleanPath(destination);
}

bool pluginFileWritingInside(const QString& path, const PluginFileWritingMoveScope& scope)
{
    const QString real = realPathOf(path);
    for (const QString& folder : scope.selectionFolders)
        if (real == folder || real.startsWith(folder + QLatin1Char('/'))) return true;
    return SandboxFileAccessManager::shared().hasAuthorizedAccess(QUrl::fromLocalFile(real), scope.pluginIdentifier);
}

}  // namespace

void PluginAPI::recordPluginMove(const QString& source, const QString& destination)
{
    static std::once_flag registered;
    std::call_once(registered, [] { FileMoveJournal::setPluginMoveCheck(&PluginAPI::mayUndoPluginMove); });
    {
        std::lock_guard lock(g_pluginFileWritingMovesMutex);
        g_pluginFileWritingMoves.insert(pluginFileWritingMoveKey(source, destination),
                                        {m_pluginIdentifier, selectionScopeFolders()});
    }
    FileMoveJournal::shared().recordMove(source, destination, m_pluginIdentifier);
}

bool PluginAPI::mayUndoPluginMove(const QString& pluginIdentifier, const QString& source, const QString& destination)
{
    PluginFileWritingMoveScope scope;
    {
        std::lock_guard lock(g_pluginFileWritingMovesMutex);
        auto it = g_pluginFileWritingMoves.constFind(pluginFileWritingMoveKey(source, destination));
        if (it == g_pluginFileWritingMoves.constEnd() || it->pluginIdentifier != pluginIdentifier) return false;
        scope = *it;
    }
    // The plug-in as installed now must still write local files, and both places must still be
    // in its scope.
    const std::optional<QList<PluginPermission>> permissions =
        PluginRuntimeEnvironment::shared().installedPluginPermissions(pluginIdentifier);
    if (!permissions || !permissions->contains(PluginPermission::localFileWrite)) return false;
    return pluginFileWritingInside(QFileInfo(source).path(), scope) && pluginFileWritingInside(destination, scope);
}
