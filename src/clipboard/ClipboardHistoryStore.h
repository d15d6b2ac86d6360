#pragma once

#include "clipboard/ClipboardHistoryKeys.h"
#include "clipboard/ClipboardHistoryQuery.h"
#include "clipboard/ClipboardHistorySearch.h"
#include "clipboard/ClipboardHistorySearchTable.h"
#include "clipboard/ClipboardHistorySignatureIndex.h"
#include "clipboard/ClipboardHistoryStoreError.h"
#include "clipboard/ClipboardHistorySync.h"
#include "clipboard/model/ClipboardHistoryItem.h"
#include "clipboard/model/ClipboardHistoryLocalSyncDiagnosticsSnapshot.h"
#include "clipboard/model/ClipboardHistorySyncBackfillResult.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class SqliteDatabase;
class SqliteStatement;
class SerialQueue;

// The one owner of the clipboard history database. Every operation runs on the store's serial
// database queue and blocks its caller until done; public operations never throw: a failure
// returns false, none, zero or an empty result and posts nothing.
class ClipboardHistoryStore {
public:
    using StoreError = ClipboardHistoryStoreError;

    struct Configuration {
        std::optional<QString> databasePath;  // none: the store has no database
        std::function<qint64()> storageLimit;
        std::function<bool()> autoFavoriteEnabled;
        std::function<qint64()> autoFavoriteThreshold;
        // The content-signature index is filled in slices on the database queue.
        bool buildIndexInBackground = true;
        // The shared container's database and the user's settings.
        static Configuration standard();
    };

    static ClipboardHistoryStore& shared();
    explicit ClipboardHistoryStore(Configuration configuration);
    ~ClipboardHistoryStore();
    ClipboardHistoryStore(const ClipboardHistoryStore&) = delete;
    ClipboardHistoryStore& operator=(const ClipboardHistoryStore&) = delete;

    bool hasDatabase() const { return m_database != nullptr; }
    std::optional<QString> databasePath() const { return m_configuration.databasePath; }

    // MARK: Item writes
    void recordCapturedItem(const ClipboardHistoryItem& item,
                            const std::optional<ClipboardHistorySourceApplication>& source = std::nullopt);
    bool deleteItem(const QString& itemID);
    bool clearHistory(bool includeFavorites);
    bool toggleFavorite(const QString& itemID);
    bool incrementCopyCount(const QString& itemID, bool moveToTop);
    void applyStorageLimit();
    bool recordPaste(const QString& itemID, bool moveToTop, bool notify);
    void postHistoryDidChange(ClipboardHistoryChangeSource source);

    // MARK: Tags
    std::optional<ClipboardHistoryTag> createTag(const QString& name);
    bool renameTag(const QString& tagID, const QString& name);
    void reorderTags(const QStringList& tagIDs);
    bool deleteTag(const QString& tagID);
    bool setTag(const QString& tagID, const QString& itemID, bool assigned);
    bool removeAllTags(const QString& itemID);
    QList<ClipboardHistoryTagSummary> tagSummaries(ClipboardHistoryQueryFilter filter);
    QList<ClipboardHistoryTag> allTags();

    // MARK: Changes from other devices (the caller posts the remote change notification)
    bool applyRemoteItem(const ClipboardHistoryItem& remote, const QString& recordName);
    bool applyRemoteTag(const ClipboardHistoryTag& remote, const QString& recordName);
    bool applyRemoteDeletion(const QString& recordName);
    static ClipboardHistoryItem mergeEquivalentItem(const ClipboardHistoryItem& local,
                                                    const ClipboardHistoryItem& remote, double now);

    // MARK: Reads
    ClipboardHistoryPage fetchPage(const ClipboardHistoryQuery& query);
    // The same page without blocking the caller (the window's searches): search keys that a cold
    // cache lacks are made in slices on the database queue, between other operations; completion
    // runs on the main queue.
    void fetchPageAsync(const ClipboardHistoryQuery& query, std::function<void(ClipboardHistoryPage)> completion);
    qint64 countItems(const ClipboardHistoryQuery& query);
    std::optional<ClipboardHistoryItem> itemAtIndex(qint64 index);
    std::optional<ClipboardHistoryItem> item(const QString& itemID);
    // The item with its payloads and preview bytes filled from the payload cache.
    std::optional<ClipboardHistoryItem> itemWithCachedContent(const QString& itemID);
    ClipboardHistoryStorageUsage storageUsage(qint64 limit);
    qint64 countDeletableItems(const ClipboardHistoryQuery& query);
    bool deleteItemsMatching(const ClipboardHistoryQuery& query);
    bool deleteFavoritesMatching(const ClipboardHistoryQuery& query);

    // MARK: Sync bookkeeping
    QList<ClipboardHistorySyncPendingChange> pendingSyncChanges(qint64 limit);
    void acknowledgeSyncChange(const QString& recordName);
    void recordSyncFailure(const QString& recordName, const QString& errorDescription);
    QString localDeviceID();
    std::optional<ClipboardHistoryTag> tagForSyncUpload(const QString& tagID);
    // Queues every item and tag once per database (the marker "initialCloudSyncBackfillCompleted.v1").
    ClipboardHistorySyncBackfillResult runInitialSyncBackfillIfNeeded();
    ClipboardHistorySyncBackfillResult runSyncBackfill();
    void resetInitialSyncBackfill();
    // Never fails: without a database, "unknown-device", zero counts and the error's text.
    ClipboardHistoryLocalSyncDiagnosticsSnapshot localSyncDiagnosticsSnapshot();

    // The stored item that a capture of item would merge into by its content signature.
    std::optional<QString> equivalentItemID(const ClipboardHistoryItem& item);

    // MARK: Indexes
    // Runs on the queue until the content-signature index holds every row.
    void completeIndexes();
    bool isSignatureIndexComplete();

    // MARK: Inside a database access (the caller holds the queue)
    class Access;
    QList<ClipboardHistoryItem> fetchItems(Access& access, const QString& whereClause, const QList<QString>& arguments,
                                           std::optional<std::pair<qint64, qint64>> limitAndOffset);
    std::optional<ClipboardHistoryItem> fetchItem(Access& access, const QString& itemID);
    QList<ClipboardHistoryTag> fetchTagsForItem(Access& access, const QString& itemID);
    QList<ClipboardHistoryItem> attachTags(Access& access, QList<ClipboardHistoryItem> items);
    std::optional<ClipboardHistoryItem> fetchItemByContentHash(Access& access, const QString& rawHash);
    std::optional<ClipboardHistoryItem> findEquivalentItem(Access& access, const ClipboardHistoryItem& item);
    // isNewRow: the id has no row yet (a fresh capture), so it has no tag links to read or drop.
    void writeItem(Access& access, const ClipboardHistoryItem& item, bool isNewRow = false);
    bool deleteItems(Access& access, const QStringList& itemIDs, bool recordDeletion);
    bool pruneToStorageLimit(Access& access);
    QStringList oldestItemIDs(Access& access, const QString& whereClause, const QList<QString>& arguments,
                              std::optional<qint64> limit);
    qint64 countRows(Access& access, const QString& whereClause, const QList<QString>& arguments);
    void applyAutoFavorite(ClipboardHistoryItem& item) const;
    ClipboardHistoryItem moveLargeContentToCache(Access& access, const ClipboardHistoryItem& item);
    void enqueueItemSyncUpsert(Access& access, const ClipboardHistoryItem& item);
    void recordItemSyncDeletion(Access& access, const ClipboardHistoryItem& item);
    void enqueueTagSyncUpsert(Access& access, const QString& tagID);
    void recordTagSyncDeletion(Access& access, const QString& tagID);
    QString loadOrCreateLocalDeviceID(Access& access);
    std::optional<ClipboardHistoryTag> fetchTag(Access& access, const QString& tagID);
    std::optional<ClipboardHistoryTag> fetchTagByName(Access& access, const QString& name);
    QList<ClipboardHistoryTag> fetchAllTags(Access& access);
    void insertTag(Access& access, const ClipboardHistoryTag& tag);
    void updateTag(Access& access, const ClipboardHistoryTag& tag);
    std::optional<QString> itemIDForRecordName(Access& access, const QString& recordName);
    void clearRecordName(Access& access, const QString& recordName);
    // Drops the item's links and returns the tags it may link to: these tags, inserted when this
    // database lacks them; a tag whose name another local tag holds is skipped.
    QList<ClipboardHistoryTag> replaceItemTagsExactly(Access& access, const QString& itemID,
                                                      const QList<ClipboardHistoryTag>& tags);
    std::optional<QString> syncMetadataValue(Access& access, const QString& key);
    void setSyncMetadataValue(Access& access, const QString& value, const QString& key);

    // The WHERE clause of a query's filter and tag filter, with its arguments.
    static std::pair<QString, QList<QString>> whereClause(const ClipboardHistoryQuery& query);

private:
    // Runs work on the database queue inside one access; false (and nothing) without a database
    // or when work throws. After a commit the deferred file removals and index changes run.
    template <class R>
    std::optional<R> perform(bool transaction, const std::function<R(Access&)>& work);
    bool performWrite(const std::function<bool(Access&)>& work);
    void openDatabase();
    // A damaged file (its own fault, not a busy or unreadable one) is moved aside, a new history
    // starts and the user is told once, naming the kept file. False when no new history opened.
    bool replaceDamagedDatabase(const QString& reason);
    void scheduleIndexSlice();
    void continueFetchPage(const ClipboardHistoryQuery& query, std::function<void(ClipboardHistoryPage)> completion);
    bool runIndexSlice(Access& access, int rows);
    void sweepOrphanFiles(Access& access);
    ClipboardHistorySyncBackfillResult backfill(Access& access, bool useMarker);
    // How many rows of the query's filter and tag filter pass its search, and the ids of those at
    // [offset, offset + limit) newest first: a search copies no more ids than its page shows.
    ClipboardHistorySearchTable::Matches searchMatches(Access& access, const ClipboardHistoryQuery& query,
                                                       const ClipboardHistoryParsedSearch& search, qint64 offset,
                                                       qint64 limit);
    QList<ClipboardHistoryItem> fetchItemsByID(Access& access, const QStringList& ids);
    void forgetSearchEntry(Access& access, const QString& itemID);
    qint64 totalItemRows(Access& access);
    void noteItemRowsChanged(Access& access, qint64 delta);
    void refreshSearchEntries(Access& access);
    std::optional<ClipboardHistorySignatureIndex::Entry> indexEntry(Access& access, const ClipboardHistoryItem& item);
    void outboxUpsert(Access& access, const QString& entityType, const QString& entityID, const QString& recordName,
                      const QString& operation);
    void writeTombstone(Access& access, const QString& entityType, const QString& entityID, const QString& recordName);

    Configuration m_configuration;
    std::unique_ptr<SerialQueue> m_queue;
    std::unique_ptr<SqliteDatabase> m_database;
    ClipboardHistorySignatureIndex m_signatureIndex;  // touched only on the queue
    // Per item, what a search matches, in history order; in memory only, never on disk. Touched
    // only on the queue.
    ClipboardHistorySearchTable m_searchEntries;
    // Rows whose entry must be made again (written, or a tag of theirs changed).
    QSet<QString> m_staleSearchEntries;
    quint64 m_storageLimitObserver = 0;
    // The committed item row count, so that a capture's pruning check counts no rows; counted
    // again when another connection has written (the file's data version moved). On the queue.
    std::optional<qint64> m_rowCount;
    qint64 m_rowCountVersion = 0;
};
