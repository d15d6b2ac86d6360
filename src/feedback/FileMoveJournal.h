#pragma once

#include <QHash>
#include <QString>

#include <functional>
#include <mutex>
#include <optional>

// The file moves this process made itself, with the identity (device and inode) of each moved
// file at its destination. Undo moves a file back only when the journal holds that very move and
// the file now at the destination is still the one that was moved: paths named by a plug-in's
// events alone never move anything.
class FileMoveJournal {
public:
    static FileMoveJournal& shared();

    // Records a move just made; false when nothing is at the destination. A plug-in's move names
    // the plug-in.
    bool recordMove(const QString& sourcePath, const QString& destinationPath,
                    const std::optional<QString>& pluginIdentifier = std::nullopt);
    // Whether the file at the destination is the one recorded as moved there from the source.
    bool holdsMove(const QString& sourcePath, const QString& destinationPath) const;
    // Forgets a move (after it was taken back).
    void forgetMove(const QString& sourcePath, const QString& destinationPath);
    void clear();

    // Whether a card may take the move back now: the journal holds it, made by the plug-in whose
    // task the card shows (none: by the application), and for a plug-in the check the plug-in
    // runtime registers still allows it (asked when the button is pressed).
    bool mayUndo(const QString& sourcePath, const QString& destinationPath,
                 const std::optional<QString>& pluginIdentifier) const;
    using PluginMoveCheck =
        std::function<bool(const QString& pluginIdentifier, const QString& sourcePath, const QString& destinationPath)>;
    static void setPluginMoveCheck(PluginMoveCheck check);

    struct FileIdentity {
        quint64 device = 0;
        quint64 inode = 0;
        bool operator==(const FileIdentity&) const = default;
    };
    // The identity of what is at a path, without following a final symbolic link.
    static std::optional<FileIdentity> identity(const QString& path);

private:
    static QString key(const QString& sourcePath, const QString& destinationPath);
    mutable std::mutex m_mutex;
    QHash<QString, FileIdentity> m_moves;
    QHash<QString, QString> m_pluginMoves;  // key → the plug-in that made the move
};
