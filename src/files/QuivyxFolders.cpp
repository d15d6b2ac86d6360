#include "files/QuivyxFolders.h"

#include <QFile>

#include <unistd.h>

#include "files/FolderBookmark.h"
#include "foundation/AppGroupContainer.h"
#include "foundation/Paths.h"

namespace {

bool quivyxFoldersBelowOrSame(const QString& path, const QString& folder)
{
    return path == folder || path.startsWith(folder == QLatin1String("/") ? folder : folder + QLatin1Char('/'));
}

}  // namespace

namespace QuivyxFolders {

QStringList realPaths()
{
    // The plug-ins and scripts folders sit in the data folder today; named anyway, so moving
    // them elsewhere keeps them covered.
    const QStringList folders{
        QuivyxPaths::dataHome(),
        QuivyxPaths::configHome(),
        QuivyxPaths::cacheHome(),
        QuivyxPaths::runtimeHome(),
        sharedPluginsDirectoryURL().toLocalFile(),
        sharedAppGroupContainerURL().toLocalFile() + QStringLiteral("scripts"),
    };
    QStringList real;
    for (const QString& folder : folders) {
        if (folder.isEmpty()) continue;
        const QString path = realPathOf(folder);
        if (!real.contains(path)) real << path;
    }
    return real;
}

bool isInside(const QString& path)
{
    const QString real = realPathOf(path);
    for (const QString& folder : realPaths())
        if (quivyxFoldersBelowOrSame(real, folder)) return true;
    return false;
}

bool overlaps(const QString& path)
{
    const QString real = realPathOf(path);
    for (const QString& folder : realPaths())
        if (quivyxFoldersBelowOrSame(real, folder) || quivyxFoldersBelowOrSame(folder, real)) return true;
    return false;
}

bool isInsideDescriptor(int folderDescriptor)
{
    if (folderDescriptor < 0) return true;
    const QByteArray link = "/proc/self/fd/" + QByteArray::number(folderDescriptor);
    QByteArray target(4096, Qt::Uninitialized);
    const ssize_t n = ::readlink(link.constData(), target.data(), size_t(target.size()));
    if (n <= 0 || n >= target.size() || target.at(0) != '/') return true;
    target.truncate(n);
    return isInside(QFile::decodeName(target));
}

}  // namespace QuivyxFolders
