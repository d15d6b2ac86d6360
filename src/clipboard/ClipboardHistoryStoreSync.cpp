#include "clipboard/ClipboardHistoryStore.h"
#include "clipboard/ClipboardHistoryStoreAccess.h"
#include "foundation/Uuid.h"

#include <QTextBoundaryFinder>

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
    const QString recordName = access.recordName(item);
    access.db.execute(QStringLiteral("DELETE FROM clipboard_history_sync_tombstones WHERE record_name = ?"),
                      {recordName});
    outboxUpsert(access, QStringLiteral("item"), item.id, recordName, QStringLiteral("upsert"));
}

void ClipboardHistoryStore::recordItemSyncDeletion(Access& access, const ClipboardHistoryItem& item)
{
    const QString recordName = access.recordName(item);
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

std::optional<ClipboardHistoryTag> ClipboardHistoryStore::tagForSyncUpload(const QString& tagID)
{
    return perform<std::optional<ClipboardHistoryTag>>(false, [&](Access& access) { return fetchTag(access, tagID); })
        .value_or(std::nullopt);
}

namespace {

const QString storeSyncBackfillMarker = QStringLiteral("initialCloudSyncBackfillCompleted.v1");

qint64 storeSyncOutboxCount(SqliteDatabase& db)
{
    const SqliteValue value = db.scalar(QStringLiteral("SELECT COUNT(*) FROM clipboard_history_sync_outbox"));
    return std::holds_alternative<qint64>(value) ? std::get<qint64>(value) : 0;
}

}  // namespace

ClipboardHistorySyncBackfillResult ClipboardHistoryStore::backfill(Access& access, bool useMarker)
{
    ClipboardHistorySyncBackfillResult result;
    if (useMarker && syncMetadataValue(access, storeSyncBackfillMarker) == QStringLiteral("1")) {
        result.pendingOutboxCount = storeSyncOutboxCount(access.db);
        return result;
    }
    for (const ClipboardHistoryItem& item : fetchItems(access, QString(), {}, std::nullopt)) {
        enqueueItemSyncUpsert(access, item);
        ++result.itemUpsertCount;
    }
    for (const ClipboardHistoryTag& tag : fetchAllTags(access)) {
        enqueueTagSyncUpsert(access, tag.id);
        ++result.tagUpsertCount;
    }
    if (useMarker) setSyncMetadataValue(access, QStringLiteral("1"), storeSyncBackfillMarker);
    result.didEnqueue = result.itemUpsertCount > 0 || result.tagUpsertCount > 0;
    result.pendingOutboxCount = storeSyncOutboxCount(access.db);
    return result;
}

ClipboardHistorySyncBackfillResult ClipboardHistoryStore::runInitialSyncBackfillIfNeeded()
{
    return perform<ClipboardHistorySyncBackfillResult>(true, [&](Access& access) { return backfill(access, true); })
        .value_or(ClipboardHistorySyncBackfillResult{});
}

ClipboardHistorySyncBackfillResult ClipboardHistoryStore::runSyncBackfill()
{
    return perform<ClipboardHistorySyncBackfillResult>(true, [&](Access& access) { return backfill(access, false); })
        .value_or(ClipboardHistorySyncBackfillResult{});
}

void ClipboardHistoryStore::resetInitialSyncBackfill()
{
    performWrite([&](Access& access) {
        access.db.execute(QStringLiteral("DELETE FROM clipboard_history_sync_metadata WHERE key = ?"),
                          {storeSyncBackfillMarker});
        return true;
    });
}

ClipboardHistoryLocalSyncDiagnosticsSnapshot ClipboardHistoryStore::localSyncDiagnosticsSnapshot()
{
    ClipboardHistoryLocalSyncDiagnosticsSnapshot fallback;
    fallback.databaseFileName = m_configuration.databasePath
                                    ? m_configuration.databasePath->section(QLatin1Char('/'), -1)
                                    : QStringLiteral("unavailable");
    fallback.localDeviceID = QStringLiteral("unknown-device");
    if (!m_database) {
        fallback.latestOutboxError = StoreError::unavailable().description;
        return fallback;
    }
    std::optional<ClipboardHistoryLocalSyncDiagnosticsSnapshot> snapshot;
    QString failure;
    m_queue->sync([&] {
        Access access(*m_database);
        try {
            ClipboardHistoryLocalSyncDiagnosticsSnapshot s = fallback;
            s.totalItemCount = countRows(access, QString(), {});
            s.favoriteItemCount = countRows(access, QStringLiteral("WHERE is_favorite = 1"), {});
            const SqliteValue tags = access.db.scalar(QStringLiteral("SELECT COUNT(*) FROM clipboard_history_tags"));
            s.tagCount = std::holds_alternative<qint64>(tags) ? std::get<qint64>(tags) : 0;
            SqliteStatement rows =
                access.db.prepare(QStringLiteral("SELECT entity_type, operation, updated_at, retry_count\n"
                                                 "FROM clipboard_history_sync_outbox\nORDER BY updated_at ASC"));
            std::optional<double> oldest;
            while (rows.step()) {
                const QString type = rows.isNull(0) ? QString() : rows.text(0);
                const QString operation = rows.isNull(1) ? QString() : rows.text(1);
                const double updated = rows.isNull(2) ? 0 : rows.real(2);
                const qint64 retries = rows.isNull(3) ? 0 : rows.integer(3);
                ++s.pendingOutboxCount;
                if (!oldest || updated < *oldest) oldest = updated;
                if (retries >= 1) {
                    ++s.retryingOutboxCount;
                    s.maxRetryCount = std::max(s.maxRetryCount, retries);
                }
                const bool upsert = operation == QLatin1String("upsert");
                const bool remove = operation == QLatin1String("delete");
                if (type == QLatin1String("item") && upsert) ++s.pendingItemUpsertCount;
                if (type == QLatin1String("item") && remove) ++s.pendingItemDeleteCount;
                if (type == QLatin1String("tag") && upsert) ++s.pendingTagUpsertCount;
                if (type == QLatin1String("tag") && remove) ++s.pendingTagDeleteCount;
            }
            rows.reset();
            SqliteStatement error = access.db.prepare(
                QStringLiteral("SELECT last_error\nFROM clipboard_history_sync_outbox\n"
                               "WHERE last_error IS NOT NULL AND last_error != ''\nORDER BY updated_at DESC\nLIMIT 1"));
            if (error.step() && !error.isNull(0)) {
                QString text = error.text(0);
                text.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
                QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
                qsizetype cut = text.size();
                for (int characters = 0; characters < 240; ++characters)
                    if (finder.toNextBoundary() < 0) break;
                if (finder.position() > 0 && finder.position() < text.size()) cut = finder.position();
                s.latestOutboxError = text.left(cut);
            }
            error.reset();
            s.localDeviceID = loadOrCreateLocalDeviceID(access);
            if (oldest) s.oldestPendingAgeSeconds = std::max<qint64>(0, qint64(access.now - *oldest));
            snapshot = s;
        } catch (const std::exception& e) {
            failure = QString::fromUtf8(e.what());
        }
    });
    if (snapshot) return *snapshot;
    fallback.latestOutboxError = failure;
    return fallback;
}
