#include "platform/x11/XdgAutostartLoginItem.h"

#include "foundation/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTextStream>

namespace {
QString configHome()
{
    return QuivyxPaths::xdgBaseFolder("XDG_CONFIG_HOME", ".config");
}

// Quotes one argument of an Exec line: reserved characters inside double quotes, and the
// backslash of the quoting doubled again for the string escaping of the file.
QString execQuote(const QString& argument)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    bool needs = false;
    for (QChar c : argument) needs = needs || reserved.contains(c);
    QString escaped = argument;
    escaped.replace(QLatin1Char('%'), QStringLiteral("%%"));
    if (!needs) return escaped;
    QString out = QStringLiteral("\"");
    for (QChar c : escaped) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            out += QStringLiteral("\\\\");
        out += c;
    }
    return out + QLatin1Char('"');
}

bool hiddenEntry(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return false;
    bool inMain = false;
    QTextStream stream(&file);
    while (!stream.atEnd()) {
        const QString line = stream.readLine().trimmed();
        if (line.startsWith(QLatin1Char('[')))
            inMain = line == QLatin1String("[Desktop Entry]");
        else if (inMain && line.startsWith(QLatin1String("Hidden")) &&
                 line.section(QLatin1Char('='), 0, 0).trimmed() == QLatin1String("Hidden"))
            return line.section(QLatin1Char('='), 1).trimmed() == QLatin1String("true");
    }
    return false;
}
}  // namespace

XdgAutostartLoginItem::XdgAutostartLoginItem(const QString& desktopId, const QString& name, const QString& executable)
    : m_desktopId(desktopId), m_name(name), m_executable(executable)
{}

QString XdgAutostartLoginItem::entryPath() const
{
    return configHome() + QStringLiteral("/autostart/") + m_desktopId + QStringLiteral(".desktop");
}

bool XdgAutostartLoginItem::systemEntryExists() const
{
    for (const QString& dir : QuivyxPaths::xdgBaseFolderList("XDG_CONFIG_DIRS", {QStringLiteral("/etc/xdg")})) {
        if (QFileInfo::exists(dir + QStringLiteral("/autostart/") + m_desktopId + QStringLiteral(".desktop")))
            return true;
    }
    return false;
}

LoginItemStatus XdgAutostartLoginItem::status()
{
    const QString path = entryPath();
    if (QFileInfo::exists(path)) return hiddenEntry(path) ? LoginItemStatus::notRegistered : LoginItemStatus::enabled;
    return systemEntryExists() ? LoginItemStatus::enabled : LoginItemStatus::notRegistered;
}

bool XdgAutostartLoginItem::write(bool hidden, QString* error)
{
    QString executable = m_executable;
    if (executable.isEmpty()) executable = QCoreApplication::applicationFilePath();
    if (!QDir().mkpath(QFileInfo(entryPath()).absolutePath())) {
        if (error) *error = QStringLiteral("Cannot create the autostart folder.");
        return false;
    }
    QSaveFile file(entryPath());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        if (error) *error = file.errorString();
        return false;
    }
    QTextStream out(&file);
    out << "[Desktop Entry]\n"
        << "Type=Application\n"
        << "Name=" << m_name << "\n"
        << "Exec=" << execQuote(executable) << "\n"
        << "Icon=" << m_desktopId << "\n"
        << "Terminal=false\n"
        << "X-GNOME-Autostart-enabled=" << (hidden ? "false" : "true") << "\n";
    if (hidden) out << "Hidden=true\n";
    out.flush();
    if (!file.commit()) {
        if (error) *error = file.errorString();
        return false;
    }
    return true;
}

bool XdgAutostartLoginItem::registerItem(QString* error)
{
    return write(false, error);
}

bool XdgAutostartLoginItem::unregisterItem(QString* error)
{
    // An entry of the same name in the system folders would still start us: mask it.
    if (systemEntryExists()) return write(true, error);
    QFile file(entryPath());
    if (file.exists() && !file.remove()) {
        if (error) *error = file.errorString();
        return false;
    }
    return true;
}
