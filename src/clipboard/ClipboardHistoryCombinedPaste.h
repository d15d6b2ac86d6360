#pragma once

#include "clipboard/model/ClipboardHistoryItem.h"
#include "clipboard/model/CombinedPasteRecords.h"

#include <QList>
#include <QStringList>
#include <QUrl>

#include <optional>

// How several history items (newest first) become one paste: a text, a file list, or a text in
// which files are written as names or paths. Pure functions, apart from asking whether files exist.
namespace ClipboardHistoryCombinedPaste {
QStringList collectPasteableTexts(const QList<ClipboardHistoryItem>& items);
QList<QUrl> collectExistingFileURLs(const QList<ClipboardHistoryItem>& items);
QStringList combinedPasteFileEntries(const ClipboardHistoryItem& item, ClipboardHistoryMixedCombinedPasteFileMode mode);
QStringList combinedPasteItemSegments(const ClipboardHistoryItem& item,
                                      ClipboardHistoryMixedCombinedPasteFileMode mode);
QStringList combinedPasteTextSegments(const QList<ClipboardHistoryItem>& items,
                                      ClipboardHistoryMixedCombinedPasteFileMode mode);
QString joinCombinedPasteSegments(const QStringList& segments, ClipboardHistoryCombinedPasteFormat format);
QList<ClipboardHistoryItem> orderedCombinedPasteItems(const QList<ClipboardHistoryItem>& items, qint64 count,
                                                      ClipboardHistoryCombinedPasteOrder order);
QList<QUrl> combinedPasteFileURLs(const QList<ClipboardHistoryItem>& items, qint64 count,
                                  ClipboardHistoryCombinedPasteOrder order);
std::optional<QString> combinedPasteText(const QList<ClipboardHistoryItem>& items, qint64 count,
                                         ClipboardHistoryCombinedPasteOrder order,
                                         ClipboardHistoryCombinedPasteFormat format);
bool canOfferCombinedPaste(const QList<ClipboardHistoryItem>& selection, const ClipboardHistoryItem& clicked);
}  // namespace ClipboardHistoryCombinedPaste
