#include "files/FolderBookmark.h"

#include "foundation/Json.h"
#include "foundation/QuivyxError.h"

#include <QDir>
#include <QFileInfo>
#include <sys/stat.h>

namespace {
const QString kDomain = QStringLiteral("NSCocoaErrorDomain");

QString canonical(const QString& path)
{
    const QString c = QFileInfo(path).canonicalFilePath();
    return c;
}
} // namespace

QByteArray FolderBookmark::encode() const
{
    OrderedJson j;
    j["version"] = version;
    j["path"] = realPath.toStdString();
    j["device"] = device;
    j["inode"] = inode;
    const std::string s = j.dump();
    return QByteArray(s.data(), qsizetype(s.size()));
}

std::optional<FolderBookmark> FolderBookmark::decode(const QByteArray& data)
{
    try {
        const Json j = Json::parse(data.constData(), data.constData() + data.size());
        if (!j.is_object() || !j.contains("version") || !j.contains("path") || !j.contains("device") || !j.contains("inode"))
            return std::nullopt;
        FolderBookmark b;
        b.version = j.at("version").get<int>();
        b.realPath = QString::fromStdString(j.at("path").get<std::string>());
        b.device = j.at("device").get<quint64>();
        b.inode = j.at("inode").get<quint64>();
        if (b.realPath.isEmpty() || !b.realPath.startsWith(QLatin1Char('/')))
            return std::nullopt;
        return b;
    } catch (...) {
        return std::nullopt;
    }
}

QByteArray FolderBookmark::create(const QString& folderPath)
{
    const QString real = canonical(folderPath);
    struct stat st {};
    if (real.isEmpty() || ::stat(QFile::encodeName(real).constData(), &st) != 0)
        throw QuivyxError(kDomain, 260, QStringLiteral("The file “%1” couldn’t be opened because there is no such file.").arg(QFileInfo(folderPath).fileName()));
    if (!S_ISDIR(st.st_mode))
        throw QuivyxError(kDomain, 256, QStringLiteral("The file “%1” couldn’t be opened.").arg(QFileInfo(folderPath).fileName()));
    FolderBookmark b;
    b.realPath = real;
    b.device = quint64(st.st_dev);
    b.inode = quint64(st.st_ino);
    return b.encode();
}

FolderBookmark::Resolution FolderBookmark::resolve(const QByteArray& data)
{
    const auto b = decode(data);
    if (!b)
        throw QuivyxError(kDomain, 259, QStringLiteral("The file couldn’t be opened because it isn’t in the correct format."));
    struct stat st {};
    if (::stat(QFile::encodeName(b->realPath).constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        throw QuivyxError(kDomain, 4, QStringLiteral("The file doesn’t exist."));
    if (quint64(st.st_dev) != b->device || quint64(st.st_ino) != b->inode)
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
        if (!c.isEmpty())
            return rest.isEmpty() ? c : QDir::cleanPath(c + QLatin1Char('/') + rest);
        const int slash = p.lastIndexOf(QLatin1Char('/'));
        if (slash <= 0)
            return QDir::cleanPath(QLatin1Char('/') + (rest.isEmpty() ? p.mid(1) : p.mid(1) + QLatin1Char('/') + rest));
        rest = rest.isEmpty() ? p.mid(slash + 1) : p.mid(slash + 1) + QLatin1Char('/') + rest;
        p = p.left(slash);
    }
}
