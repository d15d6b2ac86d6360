#include "app/DesktopEntry.h"

#include "foundation/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {
bool desktopEntryWriteIfChanged(const QString& path, const QByteArray& content)
{
    QFile existing(path);
    if (existing.open(QIODevice::ReadOnly) && existing.readAll() == content) return true;
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) return false;
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size() && file.commit();
}
}  // namespace

QString DesktopEntry::dataFolder()
{
    if (const QString home = qEnvironmentVariable("QUIVYX_HOME"); !home.isEmpty()) return home;
    return QuivyxPaths::xdgBaseFolder("XDG_DATA_HOME", ".local/share");
}

QString DesktopEntry::execArgument(const QString& path)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    bool needsQuotes = false;
    for (QChar c : path)
        if (reserved.contains(c)) needsQuotes = true;
    // Inside quotes ", `, $ and \ are escaped with a backslash; the entry format then doubles
    // every backslash once more.
    QString argument = path;
    if (needsQuotes) {
        QString escaped;
        for (QChar c : path) {
            if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
                escaped += QLatin1Char('\\');
            escaped += c;
        }
        argument = QLatin1Char('"') + escaped + QLatin1Char('"');
    }
    argument.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    // A field code's percent sign in a path is written twice.
    argument.replace(QLatin1Char('%'), QStringLiteral("%%"));
    return argument;
}

QString DesktopEntry::entryText(const QString& executablePath)
{
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Quivyx\n"
                          "Comment=Actions for the text you select\n"
                          "Exec=%1 %F\n"
                          "Icon=cn.corvane.quivyx\n"
                          "Terminal=false\n"
                          "Categories=Utility;\n"
                          "MimeType=%2;\n"
                          "StartupWMClass=cn.corvane.quivyx\n")
        .arg(execArgument(executablePath), pluginMimeType);
}

QString DesktopEntry::mimePackageText()
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
                          "  <mime-type type=\"%1\">\n"
                          "    <comment>Quivyx plug-in</comment>\n"
                          "    <glob pattern=\"*.quivyxx\" case-sensitive=\"false\"/>\n"
                          "    <glob pattern=\"*.quivyxxs\" case-sensitive=\"false\"/>\n"
                          "  </mime-type>\n"
                          "</mime-info>\n")
        .arg(pluginMimeType);
}

bool DesktopEntry::install(const QString& executablePath, const QString& dataFolder)
{
    const bool entry = desktopEntryWriteIfChanged(dataFolder + QStringLiteral("/applications/") + fileName,
                                                  entryText(executablePath).toUtf8());
    const bool mime = desktopEntryWriteIfChanged(dataFolder + QStringLiteral("/mime/packages/quivyx.xml"),
                                                 mimePackageText().toUtf8());
    return entry && mime;
}
