#include "platform/x11/DesktopEntries.h"

#include "foundation/Paths.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSet>
#include <QStandardPaths>
#include <QTextStream>

#include <utility>

namespace {
QStringList applicationFolders()
{
    QStringList folders;
    folders << QuivyxPaths::xdgBaseFolder("XDG_DATA_HOME", ".local/share") + QStringLiteral("/applications");
    const QStringList dataDirs = QuivyxPaths::xdgBaseFolderList(
        "XDG_DATA_DIRS", {QStringLiteral("/usr/local/share"), QStringLiteral("/usr/share")});
    for (const QString& dir : dataDirs) {
        folders << dir + QStringLiteral("/applications");
    }
    return folders;
}

// The escapes of a string value and nothing else: any other backslash stays, so that the quoting
// rules of Exec, which come after, still see their own (\", \`, \$, \\).
QString unescape(const QString& value)
{
    QString out;
    for (qsizetype i = 0; i < value.size(); ++i) {
        QChar c = value[i];
        if (c == QLatin1Char('\\') && i + 1 < value.size()) {
            QChar n = value[i + 1];
            if (n == QLatin1Char('s'))
                out += QLatin1Char(' ');
            else if (n == QLatin1Char('n'))
                out += QLatin1Char('\n');
            else if (n == QLatin1Char('t'))
                out += QLatin1Char('\t');
            else if (n == QLatin1Char('r'))
                out += QLatin1Char('\r');
            else if (n == QLatin1Char('\\'))
                out += QLatin1Char('\\');
            else {
                out += c;
                continue;
            }
            ++i;
        } else {
            out += c;
        }
    }
    return out;
}

QString programName(const QString& exec)
{
    QStringList parts = DesktopEntries::splitExec(exec);
    // Skip an "env VAR=value ..." prefix.
    qsizetype i = 0;
    if (i < parts.size() && QFileInfo(parts[i]).fileName() == QLatin1String("env")) {
        ++i;
        while (i < parts.size() && parts[i].contains(QLatin1Char('='))) ++i;
    }
    return i < parts.size() ? QFileInfo(parts[i]).fileName() : QString();
}
}  // namespace

DesktopEntries& DesktopEntries::shared()
{
    static DesktopEntries instance;
    return instance;
}

std::optional<DesktopEntries::Entry> DesktopEntries::parse(const QString& path, const QString& id)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return std::nullopt;
    Entry entry;
    entry.id = id;
    entry.path = path;
    bool inMain = false;
    bool isApplication = false;
    bool hidden = false;
    const QString locale = QLocale().name();                          // de_DE
    const QString language = locale.section(QLatin1Char('_'), 0, 0);  // de
    QString localizedName;
    int localizedRank = 0;
    QTextStream stream(&file);
    while (!stream.atEnd()) {
        const QString line = stream.readLine().trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
        if (line.startsWith(QLatin1Char('['))) {
            inMain = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (!inMain) continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0) continue;
        const QString key = line.left(eq).trimmed();
        const QString value = line.mid(eq + 1).trimmed();
        if (key == QLatin1String("Type"))
            isApplication = value == QLatin1String("Application");
        else if (key == QLatin1String("Name"))
            entry.name = unescape(value);
        else if (key == QLatin1String("Name[") + locale + QLatin1Char(']')) {
            localizedName = unescape(value);
            localizedRank = 2;
        } else if (key == QLatin1String("Name[") + language + QLatin1Char(']') && localizedRank < 2) {
            localizedName = unescape(value);
            localizedRank = 1;
        } else if (key == QLatin1String("Exec"))
            entry.exec = value;  // unescaped by splitExec
        else if (key == QLatin1String("TryExec"))
            entry.tryExec = unescape(value);
        else if (key == QLatin1String("Icon"))
            entry.icon = unescape(value);
        else if (key == QLatin1String("StartupWMClass"))
            entry.startupWMClass = unescape(value);
        else if (key == QLatin1String("NoDisplay"))
            entry.noDisplay = value == QLatin1String("true");
        else if (key == QLatin1String("Terminal"))
            entry.terminal = value == QLatin1String("true");
        else if (key == QLatin1String("Hidden"))
            hidden = value == QLatin1String("true");
    }
    if (!isApplication || hidden) return std::nullopt;
    if (!localizedName.isEmpty()) entry.name = localizedName;
    entry.program = programName(entry.exec);
    return entry;
}

void DesktopEntries::refreshIfStale(bool force)
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (m_loadedAtMs >= 0 && !force) return;
    if (m_loadedAtMs >= 0 && now - m_loadedAtMs < 30000) return;
    m_loadedAtMs = now;
    const QList<Entry> previous = std::exchange(m_entries, {});
    QSet<QString> seen;  // earlier folders win
    for (const QString& folder : applicationFolders()) {
        QDirIterator it(folder, {QStringLiteral("*.desktop")}, QDir::Files, QDirIterator::Subdirectories);
        QStringList paths;
        while (it.hasNext()) paths << it.next();
        paths.sort();
        for (const QString& path : paths) {
            QString id = QDir(folder).relativeFilePath(path);
            id.chop(8);
            id.replace(QLatin1Char('/'), QLatin1Char('-'));
            if (seen.contains(id)) continue;
            seen.insert(id);  // a hidden entry still masks the same id further down
            if (auto entry = parse(path, id)) m_entries.append(*entry);
        }
    }
    if (m_entries != previous) ++m_generation;
}

quint64 DesktopEntries::generation()
{
    std::lock_guard lock(m_mutex);
    return m_generation;
}

void DesktopEntries::reload()
{
    std::lock_guard lock(m_mutex);
    m_loadedAtMs = -1;
    refreshIfStale(true);
}

template <class Pred>
std::optional<DesktopEntries::Entry> DesktopEntries::find(Pred pred)
{
    std::lock_guard lock(m_mutex);
    refreshIfStale(false);
    for (const auto& entry : m_entries)
        if (pred(entry)) return entry;
    refreshIfStale(true);
    for (const auto& entry : m_entries)
        if (pred(entry)) return entry;
    return std::nullopt;
}

std::optional<DesktopEntries::Entry> DesktopEntries::byId(const QString& id)
{
    if (id.isEmpty()) return std::nullopt;
    QString wanted = id.endsWith(QLatin1String(".desktop")) ? id.chopped(8) : id;
    return find([&](const Entry& e) { return e.id == wanted; });
}

std::optional<DesktopEntries::Entry> DesktopEntries::byPath(const QString& path)
{
    return find([&](const Entry& e) { return e.path == path; });
}

std::optional<DesktopEntries::Entry> DesktopEntries::byWMClass(const QString& instance, const QString& windowClass)
{
    if (instance.isEmpty() && windowClass.isEmpty()) return std::nullopt;
    auto same = [](const QString& a, const QString& b) {
        return !a.isEmpty() && a.compare(b, Qt::CaseInsensitive) == 0;
    };
    if (auto e = find(
            [&](const Entry& e) { return same(e.startupWMClass, windowClass) || same(e.startupWMClass, instance); }))
        return e;
    return find([&](const Entry& e) {
        const QString last = e.id.section(QLatin1Char('.'), -1);
        return same(e.id, windowClass) || same(e.id, instance) ||
               (e.id.contains(QLatin1Char('.')) && same(last, windowClass));
    });
}

std::optional<DesktopEntries::Entry> DesktopEntries::byExecutable(const QString& executablePath)
{
    const QString name = QFileInfo(executablePath).fileName();
    if (name.isEmpty()) return std::nullopt;
    return find([&](const Entry& e) {
        return e.program == name || (!e.tryExec.isEmpty() && QFileInfo(e.tryExec).fileName() == name);
    });
}

namespace {

struct ExecArgument {
    QString text;
    bool fieldCodeInQuotes = false;
};

// First the general string unescaping, then the quoting rules of the Exec key.
QList<ExecArgument> splitExecArguments(const QString& exec)
{
    const QString text = unescape(exec);
    QList<ExecArgument> parts;
    ExecArgument current;
    bool quoted = false;
    bool any = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == QLatin1Char('\\') && i + 1 < text.size()) {
                // A backslash does not hide a field code: the '%' is read as such next.
                if (text[i + 1] != QLatin1Char('%')) current.text += text[++i];
            } else if (c == QLatin1Char('"')) {
                quoted = false;
            } else if (c == QLatin1Char('%') && i + 1 < text.size() && text[i + 1] != QLatin1Char('"')) {
                // Only "%%" may stand in quotes: an expanded value there would be read by whatever
                // parses the quoted text (often a shell), not passed as an argument of its own.
                if (text[i + 1] != QLatin1Char('%')) current.fieldCodeInQuotes = true;
                current.text += c;
                current.text += text[++i];
            } else {
                current.text += c;
            }
        } else if (c == QLatin1Char('"')) {
            quoted = true;
            any = true;
        } else if (c.isSpace()) {
            if (any || !current.text.isEmpty()) parts << current;
            current = {};
            any = false;
        } else {
            current.text += c;
        }
    }
    if (any || !current.text.isEmpty()) parts << current;
    return parts;
}

}  // namespace

QStringList DesktopEntries::splitExec(const QString& exec)
{
    QStringList parts;
    for (const ExecArgument& part : splitExecArguments(exec)) parts << part.text;
    return parts;
}

QList<QStringList> DesktopEntries::commandLines(const Entry& entry, const QList<QUrl>& urls, QString* error)
{
    const QList<ExecArgument> arguments = splitExecArguments(entry.exec);
    for (const ExecArgument& argument : arguments) {
        if (!argument.fieldCodeInQuotes) continue;
        if (error) {
            *error =
                QStringLiteral(
                    "Desktop entry %1 is not launched: its Exec line has a field code inside a quoted argument (%2)")
                    .arg(entry.path.isEmpty() ? entry.id : entry.path, argument.text);
        }
        return {};
    }
    QStringList parts;
    for (const ExecArgument& argument : arguments) parts << argument.text;
    bool perUrl = false;
    for (const QString& part : parts) {
        if (part.contains(QLatin1String("%f")) || part.contains(QLatin1String("%u"))) perUrl = true;
    }
    auto expand = [&](const QList<QUrl>& given) {
        QStringList out;
        for (const QString& part : parts) {
            if (part == QLatin1String("%F")) {
                for (const QUrl& url : given) out << (url.isLocalFile() ? url.toLocalFile() : url.toString());
                continue;
            }
            if (part == QLatin1String("%U")) {
                for (const QUrl& url : given) out << url.toString(QUrl::FullyEncoded);
                continue;
            }
            if (part == QLatin1String("%i")) {
                if (!entry.icon.isEmpty()) out << QStringLiteral("--icon") << entry.icon;
                continue;
            }
            QString arg;
            bool dropped = false;
            for (qsizetype i = 0; i < part.size(); ++i) {
                if (part[i] != QLatin1Char('%') || i + 1 >= part.size()) {
                    arg += part[i];
                    continue;
                }
                const QChar code = part[++i];
                if (code == QLatin1Char('%'))
                    arg += QLatin1Char('%');
                else if (code == QLatin1Char('f') || code == QLatin1Char('u')) {
                    if (given.isEmpty()) {
                        dropped = true;
                        continue;
                    }
                    const QUrl& url = given.first();
                    arg += code == QLatin1Char('f') && url.isLocalFile() ? url.toLocalFile()
                                                                         : url.toString(QUrl::FullyEncoded);
                } else if (code == QLatin1Char('c'))
                    arg += entry.name;
                else if (code == QLatin1Char('k'))
                    arg += entry.path;
                // Deprecated and unknown codes are removed.
            }
            if (!(dropped && arg.isEmpty())) out << arg;
        }
        return out;
    };
    QList<QStringList> lines;
    if (perUrl && urls.size() > 1) {
        for (const QUrl& url : urls) lines << expand({url});
    } else {
        lines << expand(urls);
    }
    lines.removeIf([](const QStringList& line) { return line.isEmpty(); });
    return lines;
}
