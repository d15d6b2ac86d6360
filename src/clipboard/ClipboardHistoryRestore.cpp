#include "clipboard/ClipboardHistoryRestore.h"

#include "access/PasteboardReading.h"
#include "clipboard/ClipboardHistoryItemValues.h"
#include "clipboard/ClipboardHistoryKeys.h"
#include "clipboard/ClipboardHistoryPayloadCache.h"
#include "files/FolderBookmark.h"
#include "foundation/PropertyList.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace ClipboardHistoryRestore {

namespace {

QString restoreStandardized(const QString& path)
{
    return QDir::cleanPath(QUrl::fromLocalFile(path).toLocalFile());
}

// The files that can be written: a folder bookmark finds a moved folder; a file is taken at its
// stored path while it exists.
QList<QUrl> restoreReachableFiles(const QList<QUrl>& urls, const QStringList& bookmarks)
{
    QList<QUrl> reachable;
    QSet<QString> seen;
    for (qsizetype i = 0; i < urls.size(); ++i) {
        const QString path = restoreStandardized(urls[i].toLocalFile());
        if (seen.contains(path)) continue;
        seen.insert(path);
        const auto bookmark =
            QByteArray::fromBase64Encoding(bookmarks.value(i).toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (bookmark && !bookmark.decoded.isEmpty()) {
            try {
                const QString resolved = FolderBookmark::resolve(bookmark.decoded).path;
                if (QFileInfo::exists(resolved)) {
                    reachable << QUrl::fromLocalFile(restoreStandardized(resolved));
                    continue;
                }
            } catch (const std::exception&) {}
        }
        if (QFileInfo::exists(path)) reachable << QUrl::fromLocalFile(path);
    }
    return reachable;
}

PasteboardItem restoreMarked(PasteboardItem item)
{
    for (const QString& type : transientMarkerTypes()) item.setData(type, QByteArray());
    return item;
}

QByteArray restoreFilenames(const QList<QUrl>& urls)
{
    PropertyList::Array paths;
    for (const QUrl& url : urls) paths.push_back(PropertyList::fromString(url.toLocalFile()));
    return PropertyList::fromArray(std::move(paths)).toXML().value_or(QByteArray());
}

WriteResult restoreWrite(Pasteboard& pasteboard, QList<PasteboardItem> items)
{
    for (PasteboardItem& item : items) item = restoreMarked(item);
    return pasteboard.writeItems(items) ? WriteResult::written : WriteResult::failed;
}

PasteboardItem restoreFileItem(const QUrl& url)
{
    PasteboardItem item;
    item.setString(PasteboardType::fileURL, url.toString(QUrl::FullyEncoded));
    return item;
}

}  // namespace

const QStringList& transientMarkerTypes()
{
    static const QStringList types{"com.apple.pboard.transient", "com.tinyspeck.slack.pasteboard.transient",
                                   "com.typeit4me.tinysnippet", "Pasteboard generator type",
                                   "com.raycast.copied-from-raycast"};
    return types;
}

// The same values as the history's own item values.
QString pasteText(const ClipboardHistoryItem& item)
{
    return ClipboardHistoryItemValues::primaryText(item);
}

std::optional<QString> plainPasteText(const ClipboardHistoryItem& item)
{
    return ClipboardHistoryItemValues::pasteableText(item);
}

WriteResult writeFileURLs(Pasteboard& pasteboard, const QList<QUrl>& urls, const QStringList& bookmarks)
{
    const QList<QUrl> files = restoreReachableFiles(urls, bookmarks);
    if (files.isEmpty()) return WriteResult::nothingToWrite;
    QList<PasteboardItem> items;
    for (const QUrl& url : files) items << restoreFileItem(url);
    items.first().setData(PasteboardReading::legacyFilenamesPasteboardType, restoreFilenames(files));
    return restoreWrite(pasteboard, items);
}

WriteResult writeTextAndFiles(Pasteboard& pasteboard, const QList<QUrl>& urls, const QString& text,
                              const QStringList& bookmarks)
{
    const QList<QUrl> files = restoreReachableFiles(urls, bookmarks);
    const QString trimmed = text.trimmed();
    if (files.isEmpty() && trimmed.isEmpty()) return WriteResult::nothingToWrite;
    QList<PasteboardItem> items;
    if (!trimmed.isEmpty()) {
        PasteboardItem textItem;
        textItem.setString(PasteboardType::string, trimmed);
        items << textItem;
    }
    for (const QUrl& url : files) items << restoreFileItem(url);
    if (!files.isEmpty())
        items.first().setData(PasteboardReading::legacyFilenamesPasteboardType, restoreFilenames(files));
    return restoreWrite(pasteboard, items);
}

WriteResult writePayloads(Pasteboard& pasteboard, const QList<ClipboardHistoryPasteboardItemPayload>& payloads)
{
    QList<PasteboardItem> items;
    for (const auto& payload : payloads) {
        PasteboardItem item;
        for (const auto& representation : payload.representations) {
            const auto bytes = QByteArray::fromBase64Encoding(representation.base64Data.toLatin1(),
                                                              QByteArray::AbortOnBase64DecodingErrors);
            if (bytes) item.setData(representation.typeIdentifier, bytes.decoded);
        }
        if (!item.types.isEmpty()) items << item;
    }
    if (items.isEmpty()) return WriteResult::nothingToWrite;
    return restoreWrite(pasteboard, items);
}

bool restoreClipboardHistoryItem(Pasteboard& pasteboard, const ClipboardHistoryItem& item, bool pasteAsPlainText)
{
    const auto writeText = [&](const QString& text) {
        PasteboardItem textItem;
        textItem.setString(PasteboardType::string, text);
        return restoreWrite(pasteboard, {textItem}) == WriteResult::written;
    };
    QStringList folders;
    for (const QString& path : item.localDirectoryPaths + item.localFilePaths) {
        const QString standardized = restoreStandardized(path);
        const bool listed = item.localDirectoryPaths.contains(path) || QFileInfo(standardized).isDir();
        if (listed && !folders.contains(standardized)) folders << standardized;
    }
    if (!folders.isEmpty()) {
        QList<QUrl> files;
        QStringList bookmarks;
        for (qsizetype i = 0; i < item.localFilePaths.size(); ++i) {
            const QString standardized = restoreStandardized(item.localFilePaths[i]);
            if (folders.contains(standardized)) continue;
            files << QUrl::fromLocalFile(standardized);
            bookmarks << item.localFileBookmarkDataBase64s.value(i);
        }
        if (!files.isEmpty()) {
            const WriteResult result = writeTextAndFiles(pasteboard, files, folders.join(QLatin1Char('\n')), bookmarks);
            if (result != WriteResult::nothingToWrite) return result == WriteResult::written;
        }
        return writeText(folders.join(QLatin1Char('\n')));
    }
    if (!item.localFilePaths.isEmpty()) {
        QList<QUrl> urls;
        for (const QString& path : item.localFilePaths) urls << QUrl::fromLocalFile(path);
        const WriteResult result = writeFileURLs(pasteboard, urls, item.localFileBookmarkDataBase64s);
        if (result != WriteResult::nothingToWrite) return result == WriteResult::written;
    }
    if (pasteAsPlainText)
        if (const auto plain = plainPasteText(item)) return writeText(*plain);
    if (!item.payloads.isEmpty()) {
        const WriteResult result = writePayloads(pasteboard, item.payloads);
        if (result != WriteResult::nothingToWrite) return result == WriteResult::written;
    }
    const auto cached = ClipboardHistoryPayloadCache::readPayloads(item.id, ClipboardHistoryKeySet::derive());
    if (!cached.isEmpty()) {
        const WriteResult result = writePayloads(pasteboard, cached);
        if (result != WriteResult::nothingToWrite) return result == WriteResult::written;
    }
    const QString text = pasteText(item);
    if (text.isEmpty()) return false;
    return writeText(text);
}

}  // namespace ClipboardHistoryRestore
