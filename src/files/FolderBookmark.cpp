#include "files/FolderBookmark.h"

#include "foundation/Json.h"
#include "foundation/QuivyxError.h"

#include <QDir>
#include <QFileInfo>
#include <fcntl.h>
#include <sys/stat.h>

namespace {
const QString kDomain = QStringLiteral("NSCocoaErrorDomain");

struct Identity {
    bool ok = false;
    bool isDir = false;
    quint64 device = 0, inode = 0;
    std::optional<qint64> birthTime;
};

Identity identityOf(const QString& path)
{
    Identity id;
    struct statx sx {};
    if (::statx(AT_FDCWD, QFile::encodeName(path).constData(), 0, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0) return id;
    id.ok = true;
    id.isDir = S_ISDIR(sx.stx_mode);
    id.device = (quint64(sx.stx_dev_major) << 32) | sx.stx_dev_minor;
    id.inode = sx.stx_ino;
    if (sx.stx_mask & STATX_BTIME) id.birthTime = qint64(sx.stx_btime.tv_sec) * 1000000000 + sx.stx_btime.tv_nsec;
    return id;
}

QString canonical(const QString& path)
{
    const QString c = QFileInfo(path).canonicalFilePath();
    return c;
}
}  // namespace

QByteArray FolderBookmark::encode() const
{
    OrderedJson j;
    j["version"] = version;
    j["path"] = realPath.toStdString();
    j["device"] = device;
    j["inode"] = inode;
    if (birthTime) j["birth"] = *birthTime;
    if (isFile) j["file"] = true;
    const std::string s = j.dump();
    return QByteArray(s.data(), qsizetype(s.size()));
}

std::optional<FolderBookmark> FolderBookmark::decode(const QByteArray& data)
{
    try {
        const Json j = Json::parse(data.constData(), data.constData() + data.size());
        if (!j.is_object() || !j.contains("version") || !j.contains("path") || !j.contains("device") ||
            !j.contains("inode"))
            return std::nullopt;
        FolderBookmark b;
        b.version = j.at("version").get<int>();
        b.realPath = QString::fromStdString(j.at("path").get<std::string>());
        b.device = j.at("device").get<quint64>();
        b.inode = j.at("inode").get<quint64>();
        if (j.contains("birth")) b.birthTime = j.at("birth").get<qint64>();
        if (j.contains("file")) b.isFile = j.at("file").get<bool>();
        if (b.realPath.isEmpty() || !b.realPath.startsWith(QLatin1Char('/'))) return std::nullopt;
        return b;
    } catch (...) {
        return std::nullopt;
    }
}

QByteArray FolderBookmark::create(const QString& folderPath, bool allowFile)
{
    const QString real = canonical(folderPath);
    const Identity id = real.isEmpty() ? Identity() : identityOf(real);
    if (!id.ok)
        throw QuivyxError(kDomain, 260,
                          QStringLiteral("The file “%1” couldn’t be opened because there is no such file.")
                              .arg(QFileInfo(folderPath).fileName()));
    if (!id.isDir && !allowFile)
        throw QuivyxError(kDomain, 256,
                          QStringLiteral("The file “%1” couldn’t be opened.").arg(QFileInfo(folderPath).fileName()));
    FolderBookmark b;
    b.realPath = real;
    b.device = id.device;
    b.inode = id.inode;
    b.birthTime = id.birthTime;
    b.isFile = !id.isDir;
    return b.encode();
}

FolderBookmark::Resolution FolderBookmark::resolve(const QByteArray& data)
{
    const auto b = decode(data);
    if (!b)
        throw QuivyxError(kDomain, 259,
                          QStringLiteral("The file couldn’t be opened because it isn’t in the correct format."));
    const Identity id = identityOf(b->realPath);
    if (!id.ok || id.isDir == b->isFile || id.device != b->device || id.inode != b->inode ||
        (b->birthTime && id.birthTime && *b->birthTime != *id.birthTime))
        throw QuivyxError(kDomain, 4, QStringLiteral("The file doesn’t exist."));
    Resolution r;
    const QString now = canonical(b->realPath);
    r.path = now.isEmpty() ? b->realPath : now;
    // An old record, or a path that now passes through a symbolic link, is made again.
    r.isStale = b->version < currentVersion || r.path != b->realPath;
    return r;
}

QString realPathOf(const QString& path)
{
    QString p = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    QString rest;
    while (true) {
        const QString c = canonical(p);
        if (!c.isEmpty()) return rest.isEmpty() ? c : QDir::cleanPath(c + QLatin1Char('/') + rest);
        const int slash = p.lastIndexOf(QLatin1Char('/'));
        if (slash <= 0)
            return QDir::cleanPath(QLatin1Char('/') + (rest.isEmpty() ? p.mid(1) : p.mid(1) + QLatin1Char('/') + rest));
        rest = rest.isEmpty() ? p.mid(slash + 1) : p.mid(slash + 1) + QLatin1Char('/') + rest;
        p = p.left(slash);
    }
}
