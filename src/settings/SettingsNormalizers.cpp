#include "settings/SettingsNormalizers.h"

#include <QCollator>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>

#include <cmath>

namespace SettingsNormalizers {

QString trimmed(const QString& text)
{
    // QString::trimmed knows only ASCII-range spaces; Unicode white space (no-break space,
    // ideographic space, line separators …) counts here too.
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && text.at(start).isSpace()) ++start;
    while (end > start && text.at(end - 1).isSpace()) --end;
    return text.mid(start, end - start);
}

QString normalizeFileExtension(const QString& text)
{
    QString ext = trimmed(text).toLower();
    qsizetype dots = 0;
    while (dots < ext.size() && ext.at(dots) == u'.') ++dots;
    ext.remove(0, dots);
    if (ext.isEmpty() || ext.contains(u'/') || ext.contains(u':') || ext.contains(u'\\')) return {};
    return ext;
}

QStringList claimFileExtensions(const QStringList& list, QSet<QString>& claimed)
{
    QStringList kept;
    for (const QString& ext : normalizeFileExtensions(list)) {
        if (claimed.contains(ext)) continue;
        claimed.insert(ext);
        kept.append(ext);
    }
    return kept;
}

QStringList normalizeFileExtensions(const QStringList& list)
{
    QStringList result;
    for (const QString& entry : list) {
        const QString ext = normalizeFileExtension(entry);
        if (!ext.isEmpty() && !result.contains(ext)) result.append(ext);
    }
    return result;
}

QStringList parseFileExtensionList(const QString& text)
{
    static const QRegularExpression separators(QStringLiteral("[,; \\n\\t]"));
    QStringList result;
    for (const QString& piece : text.split(separators, Qt::SkipEmptyParts)) result += normalizeFileExtensions({piece});
    return result;
}

QStringList cleanStringList(const QStringList& list)
{
    QStringList result;
    for (const QString& entry : list) {
        const QString value = trimmed(entry);
        if (!value.isEmpty() && !result.contains(value)) result.append(value);
    }
    return result;
}

std::optional<QString> trimmedNonEmpty(const std::optional<QString>& text)
{
    if (!text) return std::nullopt;
    const QString value = trimmed(*text);
    if (value.isEmpty()) return std::nullopt;
    return value;
}

std::optional<double> normalizeIconScale(std::optional<double> scale)
{
    if (!scale || !std::isfinite(*scale)) return std::nullopt;
    double value = *scale;
    if (value <= 0.5) {
        value = 0.5;
    } else {
        value = std::min(value, 2.0);
        value = std::round(value * 100.0) / 100.0;  // std::round rounds halves away from zero
    }
    if (std::abs(value - 1.0) < 0.001) return std::nullopt;
    return value;
}

bool isApplicationBundle(const QUrl& url)
{
    if (!url.isLocalFile()) return false;
    const QString path = url.toLocalFile();
    const QFileInfo info(path);
    if (info.isFile() && path.endsWith(QStringLiteral(".desktop"))) {
        // A desktop entry of type Application is this desktop's application bundle.
        QSettings entry(path, QSettings::IniFormat);
        return entry.value(QStringLiteral("Desktop Entry/Type")).toString() == QStringLiteral("Application");
    }
    if (!info.isDir()) return false;
    QFile plist(QDir(path).filePath(QStringLiteral("Contents/Info.plist")));
    if (!plist.open(QIODevice::ReadOnly)) return false;
    static const QRegularExpression packageType(
        QStringLiteral("<key>\\s*CFBundlePackageType\\s*</key>\\s*<string>\\s*APPL\\s*</string>"));
    return packageType.match(QString::fromUtf8(plist.read(1 << 20))).hasMatch();
}

namespace {
const QCollator& standardCollator()
{
    thread_local QCollator collator = [] {
        QCollator c;
        c.setCaseSensitivity(Qt::CaseInsensitive);
        c.setNumericMode(true);
        return c;
    }();
    return collator;
}
const QCollator& caseInsensitiveCollator()
{
    thread_local QCollator collator = [] {
        QCollator c;
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    return collator;
}
}  // namespace

int localizedStandardCompare(const QString& a, const QString& b)
{
    return standardCollator().compare(a, b);
}

int localizedCaseInsensitiveCompare(const QString& a, const QString& b)
{
    return caseInsensitiveCollator().compare(a, b);
}

}  // namespace SettingsNormalizers
