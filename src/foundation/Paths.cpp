#include "foundation/Paths.h"

#include <QDir>

namespace {
QString env(const char* name)
{
    return qEnvironmentVariable(name);
}

QString xdg(const char* variable, const char* fallbackBelowHome)
{
    QString base = env(variable);
    // The XDG rules ignore relative paths.
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QLatin1Char('/') + QLatin1String(fallbackBelowHome);
    return QDir::cleanPath(base + QStringLiteral("/quivyx"));
}

QString home()
{
    return QDir::cleanPath(env("QUIVYX_HOME"));
}
bool hasHome()
{
    return !env("QUIVYX_HOME").isEmpty();
}
}  // namespace

namespace QuivyxPaths {

QString dataHome()
{
    return hasHome() ? home() : xdg("XDG_DATA_HOME", ".local/share");
}

QString configHome()
{
    return hasHome() ? home() + QStringLiteral("/config") : xdg("XDG_CONFIG_HOME", ".config");
}

QString cacheHome()
{
    return hasHome() ? home() + QStringLiteral("/cache") : xdg("XDG_CACHE_HOME", ".cache");
}

QString runtimeHome()
{
    if (hasHome()) return home() + QStringLiteral("/run");
    const QString runtime = env("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime))
        return QDir::cleanPath(runtime + QStringLiteral("/quivyx"));
    return cacheHome();
}

}  // namespace QuivyxPaths
