#pragma once

#include <QString>
#include <QStringList>

// The per-user folders of Quivyx. QUIVYX_HOME, when set, replaces every one of them (tests):
// data = $QUIVYX_HOME, config = $QUIVYX_HOME/config, cache = $QUIVYX_HOME/cache,
// runtime = $QUIVYX_HOME/run. Nothing is created.
namespace QuivyxPaths {
QString dataHome();     // $XDG_DATA_HOME/quivyx (default ~/.local/share/quivyx)
QString configHome();   // $XDG_CONFIG_HOME/quivyx (default ~/.config/quivyx)
QString cacheHome();    // $XDG_CACHE_HOME/quivyx (default ~/.cache/quivyx)
QString runtimeHome();  // $XDG_RUNTIME_DIR/quivyx, else the cache folder

// An XDG base folder itself (not Quivyx's folder in it): $VARIABLE when it is absolute, else
// ~/FALLBACK. The XDG rules make a relative path invalid: it is ignored, never taken relative to the
// working directory. Not affected by QUIVYX_HOME.
QString xdgBaseFolder(const char* variable, const char* fallbackBelowHome);
// An XDG search list ($XDG_DATA_DIRS, $XDG_CONFIG_DIRS): its absolute entries, else the fallback.
QStringList xdgBaseFolderList(const char* variable, const QStringList& fallback);
}  // namespace QuivyxPaths
