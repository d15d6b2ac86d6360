#pragma once

#include "clipboard/model/ClipboardHistoryItem.h"
#include "clipboard/model/CombinedPasteRecords.h"

#include <QList>

class ClipboardHistoryStore;

// The history items a quick paste action takes, newest first: a combined action's newest items of
// its source range, a single-item action's one item at its position. A tag action without a tag
// takes nothing.
namespace ClipboardPasteActionCandidates {
QList<ClipboardHistoryItem> candidateItems(const ClipboardHistoryCombinedPasteAction& action,
                                           ClipboardHistoryStore& store);
QList<ClipboardHistoryItem> singleItemCandidates(const ClipboardHistoryCombinedPasteAction& action,
                                                 ClipboardHistoryStore& store);
}  // namespace ClipboardPasteActionCandidates
