#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

// What the local clipboard history database holds for sync, as the sync check-up reports it.
struct ClipboardHistoryLocalSyncDiagnosticsSnapshot {
    QString databaseFileName;  // "unavailable" without a database URL
    QString localDeviceID;
    qint64 totalItemCount = 0;
    qint64 favoriteItemCount = 0;
    qint64 tagCount = 0;
    qint64 pendingOutboxCount = 0;
    qint64 pendingItemUpsertCount = 0;
    qint64 pendingItemDeleteCount = 0;
    qint64 pendingTagUpsertCount = 0;
    qint64 pendingTagDeleteCount = 0;
    qint64 retryingOutboxCount = 0;
    qint64 maxRetryCount = 0;
    std::optional<qint64> oldestPendingAgeSeconds;
    std::optional<QString> latestOutboxError;

    bool operator==(const ClipboardHistoryLocalSyncDiagnosticsSnapshot&) const = default;

    // Identifiers of 13 characters or more as their first 8, "..." and their last 4.
    QString shortLocalDeviceID() const;
};
