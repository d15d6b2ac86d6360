#pragma once

#include "clipboard/model/ClipboardHistoryItem.h"
#include "platform/Pasteboard.h"

#include <QUrl>

#include <optional>

// A history record written back to a pasteboard: files that still exist as file URLs, stored data
// item by item, text last. Every write carries the transient marker types in the same write, so
// clipboard tools (and our own capture) do not record the paste-back as a new copy.
namespace ClipboardHistoryRestore {

enum class WriteResult { written, failed, nothingToWrite };

const QStringList& transientMarkerTypes();

// pasteText: the full text, else the remote URLs, else the paths (one a line), else the preview.
QString pasteText(const ClipboardHistoryItem& item);
std::optional<QString> plainPasteText(const ClipboardHistoryItem& item);

bool restoreClipboardHistoryItem(Pasteboard& pasteboard, const ClipboardHistoryItem& item, bool pasteAsPlainText);
WriteResult writeFileURLs(Pasteboard& pasteboard, const QList<QUrl>& urls, const QStringList& bookmarks);
WriteResult writeTextAndFiles(Pasteboard& pasteboard, const QList<QUrl>& urls, const QString& text,
                              const QStringList& bookmarks);
WriteResult writePayloads(Pasteboard& pasteboard, const QList<ClipboardHistoryPasteboardItemPayload>& payloads);

}  // namespace ClipboardHistoryRestore
