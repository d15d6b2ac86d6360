#include "clipboard/ClipboardHistoryStore.h"
#include "clipboard/ClipboardHistoryStoreAccess.h"
#include "foundation/Uuid.h"

QString toString(ClipboardHistorySyncEntityType type)
{
    return type == ClipboardHistorySyncEntityType::tag ? QStringLiteral("tag") : QStringLiteral("item");
}

QString toString(ClipboardHistorySyncOperation operation)
{
    return operation == ClipboardHistorySyncOperation::delete_ ? QStringLiteral("delete") : QStringLiteral("upsert");
}

// MARK: - Metadata

std::optional<QString> ClipboardHistoryStore::syncMetadataValue(Access& access, const QString& key)
{
    SqliteStatement statement =
        access.db.prepare(QStringLiteral("SELECT value\nFROM clipboard_history_sync_metadata\nWHERE key = ?\nLIMIT 1"));
    statement.bindAll({key});
    if (!statement.step() || statement.isNull(0)) return std::nullopt;
    return statement.text(0);
}

void ClipboardHistoryStore::setSyncMetadataValue(Access& access, const QString& value, const QString& key)
{
    access.db.execute(QStringLiteral("INSERT OR REPLACE INTO clipboard_history_sync_metadata (\n"
                                     "    key, value, updated_at\n)\nVALUES (?, ?, ?)"),
                      {key, value, access.now});
}

QString ClipboardHistoryStore::loadOrCreateLocalDeviceID(Access& access)
{
    const QString key = QStringLiteral("localDeviceID");
    if (const auto stored = syncMetadataValue(access, key); stored && !stored->isEmpty()) return *stored;
    const QString created = Uuid::make();
    setSyncMetadataValue(access, created, key);
    return created;
}

// MARK: - Outbox and tombstones

void ClipboardHistoryStore::outboxUpsert(Access& access, const QString& entityType, const QString& entityID,
                                         const QString& recordName, const QString& operation)
{
    const double now = double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
    access.db.execute(QStringLiteral("INSERT INTO clipboard_history_sync_outbox (\n"
                                     "    entity_type, entity_id, record_name, operation, created_at, updated_at, "
                                     "retry_count, last_error\n)\n"
                                     "VALUES (?, ?, ?, ?, ?, ?, 0, NULL)\n"
                                     "ON CONFLICT(record_name) DO UPDATE SET\n"
                                     "    entity_type = excluded.entity_type,\n"
                                     "    entity_id = excluded.entity_id,\n"
                                     "    operation = excluded.operation,\n"
                                     "    updated_at = excluded.updated_at,\n"
                                     "    retry_count = 0,\n"
                                     "    last_error = NULL"),
                      {entityType, entityID.toUpper(), recordName, operation, now, now});
}

void ClipboardHistoryStore::writeTombstone(Access& access, const QString& entityType, const QString& entityID,
                                           const QString& recordName)
{
    const double deletedAt = double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
    const QString device = loadOrCreateLocalDeviceID(access);
    access.db.execute(QStringLiteral("INSERT OR REPLACE INTO clipboard_history_sync_tombstones (\n"
                                     "    entity_type, entity_id, record_name, deleted_at, origin_device_id\n)\n"
                                     "VALUES (?, ?, ?, ?, ?)"),
                      {entityType, entityID.toUpper(), recordName, deletedAt, device});
}

void ClipboardHistoryStore::enqueueItemSyncUpsert(Access& access, const ClipboardHistoryItem& item)
{
    const QString recordName = clipboardHistoryItemRecordName(item, access.keys());
    access.db.execute(QStringLiteral("DELETE FROM clipboard_history_sync_tombstones WHERE record_name = ?"),
                      {recordName});
    outboxUpsert(access, QStringLiteral("item"), item.id, recordName, QStringLiteral("upsert"));
}

void ClipboardHistoryStore::recordItemSyncDeletion(Access& access, const ClipboardHistoryItem& item)
{
    const QString recordName = clipboardHistoryItemRecordName(item, access.keys());
    writeTombstone(access, QStringLiteral("item"), item.id, recordName);
    outboxUpsert(access, QStringLiteral("item"), item.id, recordName, QStringLiteral("delete"));
}

void ClipboardHistoryStore::enqueueTagSyncUpsert(Access& access, const QString& tagID)
{
    const QString recordName = QStringLiteral("tag_") + tagID.toLower();
    access.db.execute(QStringLiteral("DELETE FROM clipboard_history_sync_tombstones WHERE record_name = ?"),
                      {recordName});
    outboxUpsert(access, QStringLiteral("tag"), tagID, recordName, QStringLiteral("upsert"));
}

void ClipboardHistoryStore::recordTagSyncDeletion(Access& access, const QString& tagID)
{
    const QString recordName = QStringLiteral("tag_") + tagID.toLower();
    writeTombstone(access, QStringLiteral("tag"), tagID, recordName);
    outboxUpsert(access, QStringLiteral("tag"), tagID, recordName, QStringLiteral("delete"));
}

// MARK: - Public sync operations

QList<ClipboardHistorySyncPendingChange> ClipboardHistoryStore::pendingSyncChanges(qint64 limit)
{
    return perform<QList<ClipboardHistorySyncPendingChange>>(
               false,
               [&](Access& access) {
                   SqliteStatement statement = access.db.prepare(
                       QStringLiteral("SELECT entity_type, entity_id, record_name, operation, updated_at, retry_count\n"
                                      "FROM clipboard_history_sync_outbox\nORDER BY updated_at ASC\nLIMIT ?"));
                   statement.bindAll({limit});
                   QList<ClipboardHistorySyncPendingChange> changes;
                   while (statement.step()) {
                       ClipboardHistorySyncPendingChange change;
                       const QString type = statement.text(0);
                       const QString operation = statement.text(3);
                       if (type == QLatin1String("item"))
                           change.entityType = ClipboardHistorySyncEntityType::item;
                       else if (type == QLatin1String("tag"))
                           change.entityType = ClipboardHistorySyncEntityType::tag;
                       else
                           continue;
                       if (operation == QLatin1String("upsert"))
                           change.operation = ClipboardHistorySyncOperation::upsert;
                       else if (operation == QLatin1String("delete"))
                           change.operation = ClipboardHistorySyncOperation::delete_;
                       else
                           continue;
                       if (statement.isNull(1) || !Uuid::isValid(statement.text(1)) || statement.isNull(2)) continue;
                       change.entityID = statement.text(1).toUpper();
                       change.recordName = statement.text(2);
                       change.updatedAt = statement.isNull(4) ? 0 : statement.real(4);
                       change.retryCount = statement.isNull(5) ? 0 : statement.integer(5);
                       changes.append(change);
                   }
                   return changes;
               })
        .value_or(QList<ClipboardHistorySyncPendingChange>{});
}

void ClipboardHistoryStore::acknowledgeSyncChange(const QString& recordName)
{
    performWrite([&](Access& access) {
        access.db.execute(QStringLiteral("DELETE FROM clipboard_history_sync_outbox WHERE record_name = ?"),
                          {recordName});
        return true;
    });
}

void ClipboardHistoryStore::recordSyncFailure(const QString& recordName, const QString& errorDescription)
{
    performWrite([&](Access& access) {
        access.db.execute(QStringLiteral("UPDATE clipboard_history_sync_outbox\n"
                                         "SET retry_count = retry_count + 1,\n"
                                         "    last_error = ?,\n"
                                         "    updated_at = ?\n"
                                         "WHERE record_name = ?"),
                          {errorDescription, access.now, recordName});
        return true;
    });
}

QString ClipboardHistoryStore::localDeviceID()
{
    return perform<QString>(true, [&](Access& access) { return loadOrCreateLocalDeviceID(access); })
        .value_or(QString());
}
