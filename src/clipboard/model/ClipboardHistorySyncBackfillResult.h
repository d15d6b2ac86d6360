#pragma once

#include <QtGlobal>

// The outcome of the clipboard history store's repair backfill of sync records.
struct ClipboardHistorySyncBackfillResult {
    bool didEnqueue = false;  // at least one item or tag upsert was queued
    qint64 itemUpsertCount = 0;
    qint64 tagUpsertCount = 0;
    qint64 pendingOutboxCount = 0;  // outbox rows after the backfill

    bool operator==(const ClipboardHistorySyncBackfillResult&) const = default;
};
