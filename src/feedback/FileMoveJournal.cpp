#include "feedback/FileMoveJournal.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>

FileMoveJournal& FileMoveJournal::shared()
{
    static FileMoveJournal journal;
    return journal;
}

QString FileMoveJournal::key(const QString& sourcePath, const QString& destinationPath)
{
    return QDir::cleanPath(sourcePath) + QChar(0) + QDir::cleanPath(destinationPath);
}

std::optional<FileMoveJournal::FileIdentity> FileMoveJournal::identity(const QString& path)
{
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0) return std::nullopt;
    return FileIdentity{quint64(info.st_dev), quint64(info.st_ino)};
}

bool FileMoveJournal::recordMove(const QString& sourcePath, const QString& destinationPath)
{
    const std::optional<FileIdentity> moved = identity(destinationPath);
    if (!moved) return false;
    std::lock_guard lock(m_mutex);
    m_moves.insert(key(sourcePath, destinationPath), *moved);
    return true;
}

bool FileMoveJournal::holdsMove(const QString& sourcePath, const QString& destinationPath) const
{
    std::optional<FileIdentity> recorded;
    {
        std::lock_guard lock(m_mutex);
        auto it = m_moves.constFind(key(sourcePath, destinationPath));
        if (it == m_moves.constEnd()) return false;
        recorded = *it;
    }
    return identity(destinationPath) == recorded;
}

void FileMoveJournal::forgetMove(const QString& sourcePath, const QString& destinationPath)
{
    std::lock_guard lock(m_mutex);
    m_moves.remove(key(sourcePath, destinationPath));
}

void FileMoveJournal::clear()
{
    std::lock_guard lock(m_mutex);
    m_moves.clear();
}
