#include "foundation/Paths.h"

#include <QDir>

namespace {
QString env(const char* name)
{
    return qEnvironmentVariable(name);
}

QString xdg(const char* variable, const char* fallbackBelowHome)
{
    return QDir::cleanPath(QuivyxPaths::xdgBaseFolder(variable, fallbackBelowHome) + QStringLiteral("/quivyx"));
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

QString xdgBaseFolder(const char* variable, const char* fallbackBelowHome)
{
    const QString base = env(variable);
    if (!base.isEmpty() && QDir::isAbsolutePath(base)) return QDir::cleanPath(base);
    return QDir::cleanPath(QDir::homePath() + QLatin1Char('/') + QLatin1String(fallbackBelowHome));
}

QStringList xdgBaseFolderList(const char* variable, const QStringList& fallback)
{
    QStringList folders;
    for (const QString& folder : env(variable).split(QLatin1Char(':'), Qt::SkipEmptyParts))
        if (QDir::isAbsolutePath(folder)) folders << QDir::cleanPath(folder);
    return folders.isEmpty() ? fallback : folders;
}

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
