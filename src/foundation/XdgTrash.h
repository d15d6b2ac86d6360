#pragma once

#include <QString>

// Moving a file or folder to the user's trash as the freedesktop.org trash rules lay it out:
// $XDG_DATA_HOME/Trash/{files,info} (an unset or relative XDG_DATA_HOME means ~/.local/share).
// Qt's QFile::moveToTrash is not used for the home trash: when that folder is missing it puts
// files/ and info/ into the working directory, and it takes a relative XDG_DATA_HOME as it is.
namespace XdgTrash {
// The home trash folder; nothing is created.
QString homeTrashFolder();
// Moves PATH into the home trash with its .trashinfo record; false when it cannot (PATH missing,
// the trash not writable). An item on another file system goes through Qt's per-volume trash,
// and only while the home trash exists, so Qt never falls back to the working directory.
bool moveToTrash(const QString& path);
}  // namespace XdgTrash
