#pragma once

#include <QString>

// The desktop entry and MIME globs that let file managers open plug-in files with Quivyx and
// launchers start it. Written at every start with the running binary's own path, since `quivyx`
// need not be on PATH.
class DesktopEntry {
public:
    static inline const QString fileName = QStringLiteral("cn.corvane.quivyx.desktop");
    static inline const QString pluginMimeType = QStringLiteral("application/x-quivyx-plugin");

    // $XDG_DATA_HOME (default ~/.local/share); under QUIVYX_HOME (tests) that folder instead.
    static QString dataFolder();
    // The entry for a binary at this absolute path.
    static QString entryText(const QString& executablePath);
    // The shared-mime-info package with the plug-in globs.
    static QString mimePackageText();
    // The path as one argument of an Exec line (quoted when it holds a reserved character).
    static QString execArgument(const QString& path);
    // Writes both files below the data folder; an unchanged file is not rewritten. False on a
    // write failure.
    static bool install(const QString& executablePath, const QString& dataFolder = DesktopEntry::dataFolder());
};
