#pragma once

#include <QString>
#include <QStringList>

// The folders that hold Quivyx's own files: data, configuration, cache, runtime, plug-ins and
// scripts, found as QUIVYX_HOME and the XDG variables place them. What plug-ins write never
// lands in them: a package or a settings file written there would be taken as our own.
namespace QuivyxFolders {
// Their real paths (links resolved; a folder not made yet by its deepest existing ancestor).
QStringList realPaths();
// Whether the path, links resolved, is one of the folders or lies below one.
bool isInside(const QString& path);
// Also true when the path holds one of the folders: moving or trashing it takes them along.
bool overlaps(const QString& path);
// Whether the open folder lies in one of them, by where the kernel says it is now; true when
// that cannot be told.
bool isInsideDescriptor(int folderDescriptor);
}  // namespace QuivyxFolders
