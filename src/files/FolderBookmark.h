#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// Our stand-in for a security-scoped bookmark: a versioned record of a folder's real path,
// device and inode. A folder whose identity changed (removed, or replaced by another folder at
// the same path) does not resolve, so a new folder at an old path is never authorized silently.
struct FolderBookmark {
    static constexpr int currentVersion = 1;
    int version = currentVersion;
    QString realPath;
    quint64 device = 0;
    quint64 inode = 0;
    // Birth time in nanoseconds where the file system reports one: an inode number can be
    // reused by a new folder, a birth time cannot.
    std::optional<qint64> birthTime;
    // A single file the user chose in a plug-in's open panel; it resolves only as a file.
    bool isFile = false;

    struct Resolution {
        QString path;          // the folder's real path now
        bool isStale = false;  // resolvable, but the stored record should be made again
    };

    QByteArray encode() const;
    static std::optional<FolderBookmark> decode(const QByteArray& data);

    // Throws QuivyxError when the path is not an existing folder (or file, when files are allowed).
    static QByteArray create(const QString& folderPath, bool allowFile = false);
    // Throws QuivyxError when the data is no bookmark or the folder it names is gone or replaced.
    static Resolution resolve(const QByteArray& data);
};

// The real path of a path (symbolic links resolved); for a path that does not exist yet, the
// real path of its deepest existing ancestor followed by the rest.
QString realPathOf(const QString& path);
