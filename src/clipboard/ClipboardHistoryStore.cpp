#include "clipboard/ClipboardHistoryStore.h"

#include "clipboard/ClipboardHistoryContentSignature.h"
#include "clipboard/ClipboardHistoryDatabase.h"
#include "clipboard/ClipboardHistoryPayloadCache.h"
#include "clipboard/ClipboardHistoryStoreAccess.h"
#include "diagnostics/LogManager.h"
#include "foundation/Crypto.h"
#include "foundation/AppGroupContainer.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Localization.h"
#include "foundation/Queues.h"
#include "foundation/Uuid.h"
#include "platform/Platform.h"
#include "platform/UserNotifications.h"
#include "settings/PreferencesManager.h"
#include "settings/PreferencesSettings.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cmath>

namespace {

const QString storeLogCategory = QStringLiteral("ClipboardHistoryStore");

void storeLog(const QString& message)
{
    LogManager::logDiagnostic(message, storeLogCategory, std::nullopt, true);
}

// The sealed document keeps whole seconds, the columns the exact time (as the reads take it).
double storeExactDate(double documentDate, double columnDate)
{
    return std::floor(columnDate) == documentDate ? columnDate : documentDate;
}

}  // namespace

// MARK: - Creation

ClipboardHistoryStore::Configuration ClipboardHistoryStore::Configuration::standard()
{
    Configuration configuration;
    const QUrl url = sharedClipboardHistoryDatabaseURL();
    if (url.isLocalFile()) configuration.databasePath = url.toLocalFile();
    configuration.storageLimit = [] {
        return PreferencesManager::shared().value(Settings::clipboardHistoryStorageLimit);
    };
    configuration.autoFavoriteEnabled = [] {
        return PreferencesManager::shared().value(Settings::clipboardHistoryAutoFavoriteFrequentCopies);
    };
    configuration.autoFavoriteThreshold = [] {
        return PreferencesManager::shared().value(Settings::clipboardHistoryAutoFavoriteCopyThreshold);
    };
    return configuration;
}

ClipboardHistoryStore& ClipboardHistoryStore::shared()
{
    static ClipboardHistoryStore* store = new ClipboardHistoryStore(Configuration::standard());
    return *store;
}

ClipboardHistoryStore::ClipboardHistoryStore(Configuration configuration)
    : m_configuration(std::move(configuration)),
      m_queue(std::make_unique<SerialQueue>(QStringLiteral("com.quivyx.clipboard-history.database")))
{
    m_queue->sync([this] { openDatabase(); });
    m_storageLimitObserver = NotificationCenter::defaultCenter().addObserver(
        QStringLiteral("com.Quivyx.clipboardHistoryStorageLimitDidChange"),
        [this](const Notification&) { applyStorageLimit(); });
    if (m_database && m_configuration.buildIndexInBackground) scheduleIndexSlice();
}

ClipboardHistoryStore::~ClipboardHistoryStore()
{
    NotificationCenter::defaultCenter().removeObserver(m_storageLimitObserver);
    m_queue.reset();  // runs what is queued (index slices) first
    m_database.reset();
}

void ClipboardHistoryStore::openDatabase()
{
    if (!m_configuration.databasePath) return;
    bool sweep = true;
    try {
        m_database = ClipboardHistoryDatabase::open(*m_configuration.databasePath);
    } catch (const SqliteError& error) {
        m_database.reset();
        if (!ClipboardHistoryDatabase::isDamage(error.code)) {
            storeLog(QStringLiteral("STORE open failed: %1").arg(QString::fromUtf8(error.what())));
            return;
        }
        if (!replaceDamagedDatabase(QString::fromUtf8(error.what()))) return;
        // The kept file's rows still name their cache files.
        sweep = false;
    } catch (const std::exception& error) {
        storeLog(QStringLiteral("STORE open failed: %1").arg(QString::fromUtf8(error.what())));
        m_database.reset();
        return;
    }
    // A tag renamed, reordered or deleted changes the searchable text of every item it is on.
    m_database->addChangeObserver([this](const QSet<QString>& tables) {
        if (!tables.contains(QStringLiteral("clipboard_history_tags"))) return;
        for (const QString& id : m_searchEntries.removeTagged()) m_staleSearchEntries.insert(id);
    });
    Access access(*m_database);
    try {
        pruneToStorageLimit(access);
        access.runAfterCommit();
    } catch (const std::exception&) {
        // Pruning at opening is best effort; the next capture prunes again (and counts anew).
        m_rowCount.reset();
    }
    if (!sweep) return;
    try {
        sweepOrphanFiles(access);
    } catch (const std::exception&) {}
}

bool ClipboardHistoryStore::replaceDamagedDatabase(const QString& reason)
{
    const QString path = *m_configuration.databasePath;
    storeLog(QStringLiteral("STORE database damaged: %1").arg(reason));
    const auto kept = ClipboardHistoryDatabase::moveDamagedFileAside(path, QDateTime::currentDateTimeUtc());
    if (!kept) {
        storeLog(QStringLiteral("STORE could not move the damaged database aside: %1").arg(qt_error_string(errno)));
        return false;
    }
    storeLog(QStringLiteral("STORE kept the damaged database as %1 and starts a new history").arg(*kept));
    try {
        m_database = ClipboardHistoryDatabase::open(path);
    } catch (const std::exception& error) {
        storeLog(QStringLiteral("STORE open failed: %1").arg(QString::fromUtf8(error.what())));
        m_database.reset();
    }
    m_rowCount.reset();
    // Told once: the damaged file is gone from its place, so no later opening finds it again.
    const QString keptPath = *kept;
    MainQueue::async([keptPath] {
        UserNotifications* notifications = Platform::current().notifications;
        if (!notifications) return;
        UserNotificationRequest request;
        request.identifier = QStringLiteral("cn.corvane.quivyx.clipboardHistoryDamaged");
        request.title = localized("Clipboard History Was Damaged");
        request.body = localizedFormat("The clipboard history file could not be read, so a new history was started. "
                                       "The damaged file was kept as %1.",
                                       {keptPath});
        notifications->add(request);
    });
    return m_database != nullptr;
}

// Cache files whose item row is gone: a crash after a commit and before its file removals, or a
// capture that was never recorded.
void ClipboardHistoryStore::sweepOrphanFiles(Access& access)
{
    QSet<QString> ids;
    SqliteStatement statement = access.db.prepare(QStringLiteral("SELECT id FROM clipboard_history_items"));
    while (statement.step())
        if (!statement.isNull(0)) ids.insert(statement.text(0).toUpper());
    const int removed = ClipboardHistoryPayloadCache::removeOrphans(ids);
    if (removed > 0) storeLog(QStringLiteral("STORE removed %1 orphaned cache files").arg(removed));
}

// MARK: - Running work

bool ClipboardHistoryStore::performWrite(const std::function<bool(Access&)>& work)
{
    return perform<bool>(true, work).value_or(false);
}

void ClipboardHistoryStore::postHistoryDidChange(ClipboardHistoryChangeSource source)
{
    NotificationCenter::defaultCenter().post(clipboardHistoryDidChangeNotification, this,
                                             {{clipboardHistoryChangeSourceKey, toString(source)}});
}

// MARK: - Item writes

void ClipboardHistoryStore::recordCapturedItem(const ClipboardHistoryItem& item,
                                               const std::optional<ClipboardHistorySourceApplication>& source)
{
    const bool stored = performWrite([&](Access& access) {
        // One look-up by the keyed hash and the legacy raw one: the readable row (keyed first) is
        // the copy's own; rows that no longer open are re-recorded from this copy if nothing else
        // matches.
        if (!access.keys()) throw StoreError::databaseError(ClipboardHistoryStoreMessages::encryptionKeyUnavailable);
        const QString keyed = access.keyedHash(item.contentHash);
        std::optional<ClipboardHistoryItem> existing;
        QStringList damagedIDs;
        bool damagedFavorite = false;
        // One probe of the unique index per hash: an IN list with ORDER BY would build a
        // temporary index and a sorter on every capture. Which row wins does not depend on the
        // order (a readable keyed row, else the readable raw one).
        const QStringList hashes =
            keyed == item.contentHash ? QStringList{keyed} : QStringList{keyed, item.contentHash};
        for (const QString& hash : hashes) {
            SqliteStatement rows =
                access.db.prepare(QStringLiteral("SELECT id, payload, updated_at, created_at, is_favorite\n"
                                                 "FROM clipboard_history_items\nWHERE content_hash = ?"));
            rows.bind(1, hash);
            if (!rows.step() || rows.isNull(0) || rows.isNull(1)) continue;
            const QString id = rows.text(0);
            try {
                ClipboardHistoryItem opened = openClipboardHistoryItemPayload(rows.blob(1), id, access.keys());
                if (existing) continue;
                opened.updatedAt = storeExactDate(opened.updatedAt, rows.real(2));
                opened.createdAt = storeExactDate(opened.createdAt, rows.real(3));
                existing = std::move(opened);
            } catch (const std::exception& error) {
                storeLog(
                    QStringLiteral("STORE skipped unreadable item %1: %2").arg(id, QString::fromUtf8(error.what())));
                damagedIDs << id;
                damagedFavorite = damagedFavorite || rows.integer(4) != 0;
            }
        }
        if (existing) existing = attachTags(access, {*existing}).constFirst();
        if (!existing) existing = findEquivalentItem(access, item);
        if (existing) {
            const QString capturedID = item.id;
            access.afterCommit([capturedID] { ClipboardHistoryPayloadCache::removeFiles(capturedID); });
            ClipboardHistoryItem merged = existing->repeatedCopy(access.now, item.operation, source);
            applyAutoFavorite(merged);
            writeItem(access, merged);
            enqueueItemSyncUpsert(access, merged);
        } else {
            ClipboardHistoryItem fresh = moveLargeContentToCache(access, item);
            // A row of the same content that no longer opens is re-recorded from this copy, keeping
            // its tags and favourite mark, rather than blocking every copy of that content.
            fresh.isFavorite = fresh.isFavorite || damagedFavorite;
            for (const QString& damagedID : damagedIDs) {
                storeLog(QStringLiteral("STORE re-recording unreadable item %1").arg(damagedID));
                if (fresh.tags.isEmpty()) fresh.tags = fetchTagsForItem(access, damagedID);
                access.db.execute(QStringLiteral("DELETE FROM clipboard_history_items WHERE id = ?"), {damagedID});
                noteItemRowsChanged(access, -access.db.changes());
                access.afterCommit([this, damagedID] { m_signatureIndex.remove(damagedID); });
            }
            applyAutoFavorite(fresh);
            writeItem(access, fresh, true);
            enqueueItemSyncUpsert(access, fresh);
        }
        pruneToStorageLimit(access);
        return true;
    });
    if (stored) postHistoryDidChange(ClipboardHistoryChangeSource::local);
}

bool ClipboardHistoryStore::deleteItem(const QString& itemID)
{
    const bool deleted = performWrite([&](Access& access) { return deleteItems(access, {itemID.toUpper()}, true); });
    if (deleted) postHistoryDidChange(ClipboardHistoryChangeSource::local);
    return deleted;
}

bool ClipboardHistoryStore::clearHistory(bool includeFavorites)
{
    const bool deleted = performWrite([&](Access& access) {
        if (includeFavorites) {
            const QStringList ids = oldestItemIDs(access, QString(), {}, std::nullopt);
            if (ids.isEmpty()) return false;
            const bool any = deleteItems(access, ids, true);
            access.afterCommit([] { ClipboardHistoryPayloadCache::removeAll(); });
            return any;
        }
        return deleteItems(access, oldestItemIDs(access, QStringLiteral("WHERE is_favorite = 0"), {}, std::nullopt),
                           true);
    });
    if (deleted) postHistoryDidChange(ClipboardHistoryChangeSource::local);
    return deleted;
}

bool ClipboardHistoryStore::toggleFavorite(const QString& itemID)
{
    const bool changed = performWrite([&](Access& access) {
        auto item = fetchItem(access, itemID);
        if (!item) return false;
        item->isFavorite = !item->isFavorite;
        item->updatedAt = access.now;
        writeItem(access, *item);
        enqueueItemSyncUpsert(access, *item);
        return true;
    });
    if (changed) postHistoryDidChange(ClipboardHistoryChangeSource::local);
    return changed;
}

bool ClipboardHistoryStore::incrementCopyCount(const QString& itemID, bool moveToTop)
{
    return performWrite([&](Access& access) {
        auto item = fetchItem(access, itemID);
        if (!item) return false;
        item->copyCount += 1;
        if (moveToTop) item->updatedAt = access.now;
        applyAutoFavorite(*item);
        writeItem(access, *item);
        enqueueItemSyncUpsert(access, *item);
        return true;
    });
}

bool ClipboardHistoryStore::recordPaste(const QString& itemID, bool moveToTop, bool notify)
{
    const bool changed = performWrite([&](Access& access) {
        auto item = fetchItem(access, itemID);
        if (!item) return false;
        item->lastPastedAt = access.now;
        item->pasteCount += 1;
        if (moveToTop) item->updatedAt = access.now;
        writeItem(access, *item);
        enqueueItemSyncUpsert(access, *item);
        return true;
    });
    if (changed && notify) postHistoryDidChange(ClipboardHistoryChangeSource::local);
    return changed;
}

void ClipboardHistoryStore::applyStorageLimit()
{
    if (performWrite([&](Access& access) { return pruneToStorageLimit(access); }))
        postHistoryDidChange(ClipboardHistoryChangeSource::local);
}

void ClipboardHistoryStore::applyAutoFavorite(ClipboardHistoryItem& item) const
{
    if (!m_configuration.autoFavoriteEnabled || !m_configuration.autoFavoriteEnabled()) return;
    const qint64 threshold =
        std::clamp<qint64>(m_configuration.autoFavoriteThreshold ? m_configuration.autoFavoriteThreshold() : 3, 2, 99);
    if (item.copyCount >= threshold) item.isFavorite = true;
}

ClipboardHistoryItem ClipboardHistoryStore::moveLargeContentToCache(Access& access, const ClipboardHistoryItem& item)
{
    ClipboardHistoryItem result = item;
    if (!result.localFilePaths.isEmpty() && !result.payloads.isEmpty()) {
        ClipboardHistoryPayloadCache::writePayloads(result.payloads, result.id, access.keys());
        result = result.withoutPayloads();
    }
    if (result.previewImageDataBase64) {
        ClipboardHistoryPayloadCache::writePreview(
            *result.previewImageDataBase64, result.previewImageTypeIdentifier.value_or(QStringLiteral("public.image")),
            result.id, access.keys());
        result = result.withoutPreviewImageData();
    }
    return result;
}

std::optional<ClipboardHistorySignatureIndex::Entry> ClipboardHistoryStore::indexEntry(Access& access,
                                                                                       const ClipboardHistoryItem& item)
{
    const auto& keys = access.keys();
    if (!keys) return std::nullopt;
    ClipboardHistorySignatureIndex::Entry entry;
    entry.id = item.id.toUpper();
    entry.rawContentHash = item.contentHash;
    entry.updatedAt = item.updatedAt;
    entry.createdAt = item.createdAt;
    if (const auto signature = clipboardHistoryContentSignature(item))
        entry.digest = access.signatureDigest(*signature);
    return entry;
}

void ClipboardHistoryStore::writeItem(Access& access, const ClipboardHistoryItem& item, bool isNewRow)
{
    const ClipboardHistoryItem prepared = moveLargeContentToCache(access, item);
    const QString id = prepared.id.toUpper();
    // A new row has no links yet to keep or to replace.
    const QList<ClipboardHistoryTag> tags =
        prepared.tags.isEmpty() ? (isNewRow ? QList<ClipboardHistoryTag>() : fetchTagsForItem(access, id))
                                : normalizedTagList(prepared.tags);
    const QString keyed = access.keyedHash(prepared.contentHash);
    ClipboardHistoryItem sealedItem = prepared;
    sealedItem.tags.clear();
    const QByteArray payload = sealClipboardHistoryItemPayload(sealedItem, access.keys());
    // The upsert does not say whether it inserted; the key look-up is cheaper than a count.
    const bool rowExisted =
        !isNewRow && !std::holds_alternative<std::nullptr_t>(
                         access.db.scalar(QStringLiteral("SELECT 1 FROM clipboard_history_items WHERE id = ?"), {id}));
    access.db.execute(QStringLiteral("INSERT INTO clipboard_history_items (\n"
                                     "    id, content_hash, kind, created_at, updated_at, is_favorite,\n"
                                     "    has_searchable_text, has_file_content, payload\n"
                                     ")\n"
                                     "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)\n"
                                     "ON CONFLICT(id) DO UPDATE SET\n"
                                     "    content_hash = excluded.content_hash,\n"
                                     "    kind = excluded.kind,\n"
                                     "    created_at = excluded.created_at,\n"
                                     "    updated_at = excluded.updated_at,\n"
                                     "    is_favorite = excluded.is_favorite,\n"
                                     "    has_searchable_text = excluded.has_searchable_text,\n"
                                     "    has_file_content = excluded.has_file_content,\n"
                                     "    payload = excluded.payload"),
                      {id, keyed, toString(prepared.kind), prepared.createdAt, prepared.updatedAt,
                       qint64(prepared.isFavorite), qint64(ClipboardHistoryDatabase::hasSearchableText(prepared)),
                       qint64(ClipboardHistoryDatabase::hasFileContent(prepared)), payload});
    if (!rowExisted) noteItemRowsChanged(access, 1);
    if (!isNewRow) access.db.execute(QStringLiteral("DELETE FROM clipboard_history_item_tags WHERE item_id = ?"), {id});
    for (const ClipboardHistoryTag& tag : tags)
        access.db.execute(QStringLiteral("INSERT OR IGNORE INTO clipboard_history_item_tags (item_id, tag_id, "
                                         "created_at) VALUES (?, ?, ?)"),
                          {id, tag.id.toUpper(), access.now});
    if (auto entry = indexEntry(access, prepared))
        access.afterCommit([this, entry = *entry] { m_signatureIndex.upsert(entry); });
    // Made again when a search needs it: a capture pays no folding or transliteration.
    forgetSearchEntry(access, id);
}

bool ClipboardHistoryStore::deleteItems(Access& access, const QStringList& itemIDs, bool recordDeletion)
{
    bool any = false;
    for (const QString& rawID : itemIDs) {
        const QString id = rawID.toUpper();
        const std::optional<ClipboardHistoryItem> existing = fetchItem(access, id);
        access.db.execute(QStringLiteral("DELETE FROM clipboard_history_items WHERE id = ?"), {id});
        if (access.db.changes() < 1) continue;
        noteItemRowsChanged(access, -1);
        any = true;
        access.afterCommit([this, id] {
            ClipboardHistoryPayloadCache::removeFiles(id);
            m_signatureIndex.remove(id);
            m_searchEntries.remove(id);
            m_staleSearchEntries.remove(id);
        });
        if (recordDeletion && existing) recordItemSyncDeletion(access, *existing);
    }
    return any;
}

bool ClipboardHistoryStore::pruneToStorageLimit(Access& access)
{
    const qint64 total = totalItemRows(access);
    const qint64 limit =
        m_configuration.storageLimit ? m_configuration.storageLimit() : 100;  // kept in 10...50000 by the settings
    const qint64 excess = total - limit;
    if (excess <= 0) return false;
    const QStringList nonFavorites = oldestItemIDs(access, QStringLiteral("WHERE is_favorite = 0"), {}, excess);
    bool deleted = deleteItems(access, nonFavorites, true);
    const qint64 remaining = excess - nonFavorites.size();
    if (remaining > 0) deleted = deleteItems(access, oldestItemIDs(access, QString(), {}, remaining), true) || deleted;
    return deleted;
}

void ClipboardHistoryStore::forgetSearchEntry(Access& access, const QString& itemID)
{
    access.afterCommit([this, itemID] {
        m_searchEntries.remove(itemID);
        m_staleSearchEntries.insert(itemID);
    });
}

qint64 ClipboardHistoryStore::totalItemRows(Access& access)
{
    // Reading the version starts the read transaction, so it sees every commit made before it.
    const SqliteValue version = access.db.scalar(QStringLiteral("PRAGMA data_version"));
    const qint64 current = std::holds_alternative<qint64>(version) ? std::get<qint64>(version) : -1;
    if (!m_rowCount || m_rowCountVersion != current) {
        const SqliteValue counted = access.db.scalar(QStringLiteral("SELECT COUNT(*) FROM clipboard_history_items"));
        // The count includes this operation's uncommitted rows; the cache holds committed ones.
        m_rowCount = (std::holds_alternative<qint64>(counted) ? std::get<qint64>(counted) : 0) - access.rowDelta;
        m_rowCountVersion = current;
    }
    return *m_rowCount + access.rowDelta;
}

void ClipboardHistoryStore::noteItemRowsChanged(Access& access, qint64 delta)
{
    if (delta == 0) return;
    access.rowDelta += delta;
    access.afterCommit([this, delta] {
        if (m_rowCount) *m_rowCount += delta;
    });
}
