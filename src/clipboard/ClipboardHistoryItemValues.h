#pragma once

#include "clipboard/model/ClipboardHistoryItem.h"
#include "input/model/SelectionTextRole.h"
#include "input/model/TextContent.h"

#include <QList>
#include <QUrl>

#include <optional>

// Values the window, quick paste and combined paste read from an item.
namespace ClipboardHistoryItemValues {
QList<QUrl> localFileURLs(const ClipboardHistoryItem& item);
QList<QUrl> remoteURLs(const ClipboardHistoryItem& item);
// The full text, else the remote URLs, else the local paths (one a line), else the preview.
QString primaryText(const ClipboardHistoryItem& item);
// The trimmed primary text; for files, images and PDFs only their own text.
std::optional<QString> pasteableText(const ClipboardHistoryItem& item);
// Pasteable text, or a local file that exists now.
bool hasPasteableContent(const ClipboardHistoryItem& item);
SelectionTextRole selectionTextRole(const ClipboardHistoryItem& item);
// The selection the toolbar acts on when the user runs actions on the item at a screen point.
// Pasting back needs the accessibility trust the process has now.
TextContent makeTextContent(const ClipboardHistoryItem& item, double screenX, double screenY);
}  // namespace ClipboardHistoryItemValues

// Empty when the text is absent or "" and there are no files.
bool isEmptyCombinedPasteResult(const std::optional<QString>& text, const QList<QUrl>& files);
