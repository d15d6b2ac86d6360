#include "clipboard/ClipboardHistoryContentSignature.h"

#include <QDir>

namespace {

QString signatureUnifiedLines(QString text)
{
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text.trimmed();
}

}  // namespace

std::optional<QString> clipboardHistoryContentSignature(const ClipboardHistoryItem& item)
{
    if (item.fullText) {
        const QString text = signatureUnifiedLines(*item.fullText);
        if (!text.isEmpty()) return QStringLiteral("text:") + text;
    }
    QStringList urls;
    for (const QString& url : item.remoteURLStrings)
        if (!url.trimmed().isEmpty()) urls << url.trimmed();
    if (!urls.isEmpty()) return QStringLiteral("remoteURLs:") + urls.join(QLatin1Char('\n'));
    QStringList paths;
    for (const QString& path : item.localFilePaths) {
        const QString standardized = path.trimmed().isEmpty() ? QString() : QDir::cleanPath(path);
        if (!standardized.isEmpty()) paths << standardized;
    }
    if (!paths.isEmpty()) return QStringLiteral("localFiles:") + paths.join(QLatin1Char('\n'));
    const QString preview = signatureUnifiedLines(item.preview);
    if (!preview.isEmpty()) return QStringLiteral("preview:") + preview;
    return std::nullopt;
}
