#include "clipboard/ClipboardHistoryItemValues.h"

#include "access/AccessibilityManager.h"
#include "input/model/SelectionFileDetection.h"

#include <QDir>
#include <QFileInfo>

namespace ClipboardHistoryItemValues {

QList<QUrl> localFileURLs(const ClipboardHistoryItem& item)
{
    QList<QUrl> urls;
    for (const QString& path : item.localFilePaths) urls << QUrl::fromLocalFile(path);
    return urls;
}

QList<QUrl> remoteURLs(const ClipboardHistoryItem& item)
{
    QList<QUrl> urls;
    for (const QString& text : item.remoteURLStrings) {
        const QUrl url(text, QUrl::StrictMode);
        if (url.isValid() && !url.isEmpty()) urls << url;
    }
    return urls;
}

QString primaryText(const ClipboardHistoryItem& item)
{
    if (item.fullText && !item.fullText->trimmed().isEmpty()) return *item.fullText;
    if (!item.remoteURLStrings.isEmpty()) return item.remoteURLStrings.join(QLatin1Char('\n'));
    if (!item.localFilePaths.isEmpty()) return item.localFilePaths.join(QLatin1Char('\n'));
    return item.preview;
}

std::optional<QString> pasteableText(const ClipboardHistoryItem& item)
{
    const QString primary = primaryText(item).trimmed();
    if (primary.isEmpty()) return std::nullopt;
    switch (item.kind) {
    case ClipboardHistoryKind::file:
    case ClipboardHistoryKind::remoteFile:
    case ClipboardHistoryKind::image:
    case ClipboardHistoryKind::pdf: {
        const QString own = item.fullText.value_or(QString()).trimmed();
        if (own.isEmpty()) return std::nullopt;
        return own;
    }
    default: return primary;
    }
}

bool hasPasteableContent(const ClipboardHistoryItem& item)
{
    if (const auto text = pasteableText(item); text && !text->isEmpty()) return true;
    for (const QString& path : item.localFilePaths)
        if (QFileInfo::exists(QDir::cleanPath(path))) return true;
    return false;
}

SelectionTextRole selectionTextRole(const ClipboardHistoryItem& item)
{
    const bool hasText = item.fullText && !item.fullText->trimmed().isEmpty();
    switch (item.kind) {
    case ClipboardHistoryKind::text:
    case ClipboardHistoryKind::link:
    case ClipboardHistoryKind::richText: return SelectionTextRole::automatic;
    case ClipboardHistoryKind::file:
    case ClipboardHistoryKind::remoteFile:
    case ClipboardHistoryKind::image:
    case ClipboardHistoryKind::pdf: return SelectionTextRole::fileReference;
    case ClipboardHistoryKind::mixed: return hasText ? SelectionTextRole::actionable : SelectionTextRole::fileReference;
    case ClipboardHistoryKind::unknown: {
        const auto urls = remoteURLs(item);
        const bool remoteFile = std::any_of(urls.begin(), urls.end(), SelectionFileDetection::isRemoteFileURL);
        if (!item.localFilePaths.isEmpty() || remoteFile)
            return hasText ? SelectionTextRole::automatic : SelectionTextRole::fileReference;
        return SelectionTextRole::automatic;
    }
    }
    return SelectionTextRole::automatic;
}

TextContent makeTextContent(const ClipboardHistoryItem& item, double screenX, double screenY)
{
    TextContent content;
    content.text = primaryText(item);
    content.textRole = selectionTextRole(item);
    content.selectedFileURLs = localFileURLs(item);
    for (const QUrl& url : remoteURLs(item))
        if (SelectionFileDetection::isRemoteFileURL(url)) content.selectedRemoteFileURLs << url;
    content.frame = QRectF(screenX, screenY, 1, 1);
    content.bundleID = item.sourceAppBundleID;
    content.source = SelectionSource::clipboard;
    content.screenPosition = QPointF(screenX, screenY);
    content.canCut = false;
    content.canPaste = AccessibilityManager::shared().isTrusted();
    return content;
}

}  // namespace ClipboardHistoryItemValues

bool isEmptyCombinedPasteResult(const std::optional<QString>& text, const QList<QUrl>& files)
{
    return (!text || text->isEmpty()) && files.isEmpty();
}
