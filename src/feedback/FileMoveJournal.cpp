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

namespace {
std::mutex g_fileMoveJournalCheckMutex;
FileMoveJournal::PluginMoveCheck g_fileMoveJournalPluginCheck;
}  // namespace

bool FileMoveJournal::recordMove(const QString& sourcePath, const QString& destinationPath,
                                 const std::optional<QString>& pluginIdentifier)
{
    const std::optional<FileIdentity> moved = identity(destinationPath);
    if (!moved) return false;
    std::lock_guard lock(m_mutex);
    const QString k = key(sourcePath, destinationPath);
    m_moves.insert(k, *moved);
    if (pluginIdentifier)
        m_pluginMoves.insert(k, *pluginIdentifier);
    else
        m_pluginMoves.remove(k);
    return true;
}

bool FileMoveJournal::mayUndo(const QString& sourcePath, const QString& destinationPath,
                              const std::optional<QString>& pluginIdentifier) const
{
    if (!holdsMove(sourcePath, destinationPath)) return false;
    std::optional<QString> madeBy;
    {
        std::lock_guard lock(m_mutex);
        auto it = m_pluginMoves.constFind(key(sourcePath, destinationPath));
        if (it != m_pluginMoves.constEnd()) madeBy = *it;
    }
    if (madeBy != pluginIdentifier) return false;
    if (!pluginIdentifier) return true;
    PluginMoveCheck check;
    {
        std::lock_guard lock(g_fileMoveJournalCheckMutex);
        check = g_fileMoveJournalPluginCheck;
    }
    return check && check(*pluginIdentifier, QDir::cleanPath(sourcePath), QDir::cleanPath(destinationPath));
}

void FileMoveJournal::setPluginMoveCheck(PluginMoveCheck check)
{
    std::lock_guard lock(g_fileMoveJournalCheckMutex);
    g_fileMoveJournalPluginCheck = std::move(check);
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
    m_pluginMoves.remove(key(sourcePath, destinationPath));
}

void FileMoveJournal::clear()
{
    std::lock_guard lock(m_mutex);
    m_moves.clear();
    m_pluginMoves.clear();
}
