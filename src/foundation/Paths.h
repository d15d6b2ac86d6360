#pragma once

#include <QString>

// The per-user folders of Quivyx. QUIVYX_HOME, when set, replaces every one of them (tests):
// data = $QUIVYX_HOME, config = $QUIVYX_HOME/config, cache = $QUIVYX_HOME/cache,
// runtime = $QUIVYX_HOME/run. Nothing is created.
namespace QuivyxPaths {
QString dataHome();     // $XDG_DATA_HOME/quivyx (default ~/.local/share/quivyx)
QString configHome();   // $XDG_CONFIG_HOME/quivyx (default ~/.config/quivyx)
QString cacheHome();    // $XDG_CACHE_HOME/quivyx (default ~/.cache/quivyx)
QString runtimeHome();  // $XDG_RUNTIME_DIR/quivyx, else the cache folder
}  // namespace QuivyxPaths
