#pragma once

#include "clipboard/ClipboardHistoryKeys.h"
#include "clipboard/model/ClipboardHistoryItem.h"
#include "platform/Pasteboard.h"

#include <QList>
#include <QStringList>

#include <optional>

// One pasteboard change (the items of one snapshot) made a history record. The raw data and the
// preview image go to the payload cache under the new id; the record carries neither.
namespace ClipboardHistoryCapture {

struct Settings {
    std::optional<QStringList> ignoredTypes;  // none: the registered default list
    bool pasteAsPlainText = true;
    static Settings current();  // from the settings store
};

// Per representation and per copy: what is kept as data. An image beyond them is kept as a PNG file.
constexpr qsizetype maxRepresentationBytes = 2 * 1024 * 1024;
constexpr qsizetype maxCopyBytes = 8 * 1024 * 1024;

const QStringList& defaultIgnoredTypes();
const QStringList& imageTypes();
const QStringList& pdfTypes();

// Whether any type of the items is ignored (exactly, or by conformance). An empty list ignores nothing.
bool containsIgnoredType(const QList<PasteboardItem>& items, const Settings& settings);

// None when the content is ignored (concealed content never gets here) or holds nothing to keep.
std::optional<ClipboardHistoryItem> makeClipboardHistoryItem(
    const QList<PasteboardItem>& items, const std::optional<ClipboardHistorySourceApplication>& source,
    ClipboardHistoryOperation operation, const Settings& settings, const std::optional<ClipboardHistoryKeySet>& keys);

ClipboardHistoryKind classifyClipboardHistoryKind(const std::optional<QString>& text, const QList<QUrl>& fileURLs,
                                                  const QList<QUrl>& webURLs, const QStringList& typeIdentifiers);
QString makeClipboardHistoryPreviewText(ClipboardHistoryKind kind, const std::optional<QString>& text,
                                        const QList<QUrl>& fileURLs, const QList<QUrl>& webURLs);
// 64-bit FNV-1a of the UTF-8 bytes, as 16 lower-case hex digits.
QString fnv1aHex(const QByteArray& bytes);

}  // namespace ClipboardHistoryCapture
