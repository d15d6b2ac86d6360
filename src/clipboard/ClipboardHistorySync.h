#pragma once

#include <QString>

#include <optional>

enum class ClipboardHistorySyncEntityType { item, tag };
enum class ClipboardHistorySyncOperation { upsert, delete_ };
QString toString(ClipboardHistorySyncEntityType type);
QString toString(ClipboardHistorySyncOperation operation);

// One outbox entry as the cloud sync receives it.
struct ClipboardHistorySyncPendingChange {
    ClipboardHistorySyncEntityType entityType = ClipboardHistorySyncEntityType::item;
    QString entityID;
    QString recordName;
    ClipboardHistorySyncOperation operation = ClipboardHistorySyncOperation::upsert;
    double updatedAt = 0;
    qint64 retryCount = 0;
    bool operator==(const ClipboardHistorySyncPendingChange&) const = default;
};
