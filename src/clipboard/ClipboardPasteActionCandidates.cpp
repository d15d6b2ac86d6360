#include "clipboard/ClipboardPasteActionCandidates.h"

#include "clipboard/ClipboardHistoryStore.h"
#include "clipboard/model/ClipboardPasteActionModel.h"

namespace ClipboardPasteActionCandidates {

namespace {

std::optional<ClipboardHistoryQuery> candidateQuery(const ClipboardHistoryCombinedPasteAction& action)
{
    using Source = ClipboardPasteActionSourceFilter;
    ClipboardHistoryQuery query;
    switch (action.sourceFilter) {
    case Source::all: break;
    case Source::text: query.filter = ClipboardHistoryQueryFilter::text; break;
    case Source::files: query.filter = ClipboardHistoryQueryFilter::files; break;
    case Source::favorites: query.filter = ClipboardHistoryQueryFilter::favorites; break;
    case Source::tag:
        if (!action.sourceTagID) return std::nullopt;
        query.tagFilter = ClipboardHistoryTagQueryFilter::tag(*action.sourceTagID);
        break;
    }
    return query;
}

}  // namespace

QList<ClipboardHistoryItem> singleItemCandidates(const ClipboardHistoryCombinedPasteAction& action,
                                                 ClipboardHistoryStore& store)
{
    auto query = candidateQuery(action);
    if (!query) return {};
    query->limit = 1;
    using Position = ClipboardPasteActionItemPosition;
    switch (action.itemPosition) {
    case Position::custom: query->offset = customItemNumber(action) - 1; break;
    case Position::last: {
        const qint64 total = store.fetchPage(*query).totalCount;
        if (total < 1) return {};
        query->offset = total - 1;
        break;
    }
    default: query->offset = qint64(action.itemPosition); break;
    }
    return store.fetchPage(*query).items;
}

QList<ClipboardHistoryItem> candidateItems(const ClipboardHistoryCombinedPasteAction& action,
                                           ClipboardHistoryStore& store)
{
    if (action.kind == ClipboardPasteActionKind::singleItem) return singleItemCandidates(action, store);
    auto query = candidateQuery(action);
    if (!query) return {};
    query->limit = pasteItemCount(action);
    return store.fetchPage(*query).items;
}

}  // namespace ClipboardPasteActionCandidates
