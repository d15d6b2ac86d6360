#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>

// Folders for files made from pasteboard data, inside a private folder of this user (0700, owned
// by us, no links followed), so another user can neither plant nor read them.
namespace PrivateTemporaryFolder {
// "$XDG_RUNTIME_DIR/quivyx/<name>" when the runtime folder is ours and closed to others, else
// "<tmp>/quivyx-<uid>/<name>"; created 0700 when missing; absent when it or its parent is not a
// real folder of ours with no access for others. The first call for a parent in a process removes
// the files in it not modified for a day (left by earlier runs).
std::optional<QString> folder(const QString& name);
// "<base>/<name>" for caches that must outlive a day and stay on the data's file system: the
// base's parents are made as usual, the base and the folder 0700; absent unless both are real
// folders of ours closed to others. Nothing in it is swept.
std::optional<QString> folderIn(const QString& base, const QString& name);
// Writes the bytes as `fileName` inside `folderPath` without following links. An existing file
// is reused only when its bytes are equal; otherwise it is replaced atomically.
std::optional<QUrl> writeFile(const QString& folderPath, const QString& fileName, const QByteArray& data);
// A new empty folder of its own inside `folderPath` (for files that must never replace others).
std::optional<QString> makeUniqueSubfolder(const QString& folderPath);
}  // namespace PrivateTemporaryFolder
