#include "ClipboardStoreFixture.h"

#include "clipboard/ClipboardHistoryContentSignature.h"
#include "clipboard/ClipboardHistoryPayloadCache.h"

#include <QFile>
#include <QRandomGenerator>

#include <sys/stat.h>

namespace {

int storeTestMode(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

}  // namespace

TEST_F(ClipboardStoreFixture, CopyingTheSameTextTwiceKeepsOneMergedItem)
{
    auto& s = open();
    const auto first = textItem(QStringLiteral("hello"), 1000);
    s.recordCapturedItem(first);
    auto second = textItem(QStringLiteral("hello"), 2000);
    second.operation = ClipboardHistoryOperation::cut;
    s.recordCapturedItem(second,
                         ClipboardHistorySourceApplication{QStringLiteral("org.editor"), QStringLiteral("Editor")});

    const auto items = all();
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].id, first.id);
    EXPECT_EQ(items[0].copyCount, 2);
    EXPECT_EQ(items[0].operation, ClipboardHistoryOperation::cut);
    EXPECT_EQ(items[0].sourceAppName, QStringLiteral("Editor"));
    EXPECT_EQ(items[0].createdAt, 1000.0);
    EXPECT_GT(items[0].updatedAt, 1e9);  // now
    EXPECT_EQ(items[0].payloads, first.payloads);
    EXPECT_EQ(posted, (QStringList{"local", "local"}));
    // The row holds the keyed hash, the document the raw one.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM clipboard_history_items WHERE content_hash LIKE "
                                   "'tenmorqe.snapfile.dgst.r9x:%' AND length(content_hash) = 91")),
              1);
    EXPECT_EQ(items[0].contentHash, QStringLiteral("text-hash:hello"));
}

TEST_F(ClipboardStoreFixture, SameTextWithOtherTypesMergesByContentSignature)
{
    auto& s = open();
    s.recordCapturedItem(textItem(QStringLiteral("same"), 1000, QStringLiteral("hash-a")));
    s.recordCapturedItem(textItem(QStringLiteral("other"), 1500));
    auto rich = textItem(QStringLiteral("same"), 2000, QStringLiteral("hash-b"));
    rich.kind = ClipboardHistoryKind::richText;
    s.recordCapturedItem(rich);
    EXPECT_EQ(previews(), (QStringList{"same", "other"}));
    EXPECT_EQ(all()[0].copyCount, 2);
}

TEST_F(ClipboardStoreFixture, ARowWithTheRawHashIsFoundAndRewrittenKeyed)
{
    auto& s = open();
    const auto item = textItem(QStringLiteral("legacy"), 1000);
    s.recordCapturedItem(item);
    {
        auto db = side();
        db->execute(QStringLiteral("UPDATE clipboard_history_items SET content_hash = ?"), {item.contentHash});
    }
    s.recordCapturedItem(textItem(QStringLiteral("legacy"), 2000));
    ASSERT_EQ(all().size(), 1);
    EXPECT_EQ(all()[0].copyCount, 2);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM clipboard_history_items WHERE content_hash LIKE 'tenmorqe%'")),
              1);
}

TEST_F(ClipboardStoreFixture, AutoFavoriteThresholds)
{
    struct Case {
        bool enabled;
        qint64 threshold;
        int copies;
        bool favorite;
    };
    const Case cases[] = {{true, 3, 2, false},    {true, 3, 3, true},    {true, 1, 2, true},  {true, 0, 1, false},
                          {true, 500, 98, false}, {true, 500, 99, true}, {false, 2, 5, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.threshold << " " << c.copies);
        QFile::remove(databasePath());
        auto& s = open();
        autoFavorite = c.enabled;
        threshold = c.threshold;
        for (int i = 0; i < c.copies; ++i) s.recordCapturedItem(textItem(QStringLiteral("x"), 1000 + i));
        EXPECT_EQ(all().at(0).isFavorite, c.favorite);
        store.reset();
        QFile::remove(databasePath() + QStringLiteral("-wal"));
        QFile::remove(databasePath() + QStringLiteral("-shm"));
    }
}

TEST_F(ClipboardStoreFixture, PruningRemovesOldestNonFavoritesFirstAndQueuesDeletions)
{
    limit = 10;
    auto& s = open();
    for (int i = 0; i < 3; ++i) {
        const auto favorite = textItem(QStringLiteral("fav%1").arg(i), 100 + i);
        s.recordCapturedItem(favorite);
        ASSERT_TRUE(s.toggleFavorite(favorite.id));
    }
    for (int i = 0; i < 9; ++i) s.recordCapturedItem(textItem(QStringLiteral("n%1").arg(i), 200 + i));
    // 12 > 10 already pruned two; one more capture prunes a third.
    s.recordCapturedItem(textItem(QStringLiteral("new"), 300));
    QStringList kept = previews();
    EXPECT_EQ(kept.size(), 10);
    for (const char* gone : {"n0", "n1", "n2"}) EXPECT_FALSE(kept.contains(QLatin1String(gone))) << gone;
    for (const char* fav : {"fav0", "fav1", "fav2"}) EXPECT_TRUE(kept.contains(QLatin1String(fav))) << fav;
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM clipboard_history_sync_tombstones")), 3);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM clipboard_history_sync_outbox WHERE operation = 'delete'")),
              3);
}

TEST_F(ClipboardStoreFixture, PruningTakesOldestFavoritesOnlyWhenNothingElseIsLeft)
{
    limit = 10;
    auto& s = open();
    for (int i = 0; i < 12; ++i) {
        limit = 50;
        const auto favorite = textItem(QStringLiteral("fav%1").arg(i), 100 + i);
        s.recordCapturedItem(favorite);
        ASSERT_TRUE(s.toggleFavorite(favorite.id));
    }
    limit = 10;
    s.recordCapturedItem(textItem(QStringLiteral("new"), 9999999999.0));
    const QStringList kept = previews();
    EXPECT_EQ(kept.size(), 10);
    EXPECT_FALSE(kept.contains(QStringLiteral("new")));
    EXPECT_FALSE(kept.contains(QStringLiteral("fav0")));
    EXPECT_FALSE(kept.contains(QStringLiteral("fav1")));
}

// The store keeps its row count between captures; rows another connection removed or added
// still count exactly when the next capture prunes.
TEST_F(ClipboardStoreFixture, PruningCountsRowsThatAnotherConnectionRemovedOrAdded)
{
    limit = 3;
    auto& s = open();
    const auto a = textItem(QStringLiteral("a"), 100);
    s.recordCapturedItem(a);
    s.recordCapturedItem(textItem(QStringLiteral("b"), 101));
    s.recordCapturedItem(textItem(QStringLiteral("c"), 102));
    side()->execute(QStringLiteral("DELETE FROM clipboard_history_items WHERE id = ?"), {a.id.toUpper()});
    s.recordCapturedItem(textItem(QStringLiteral("d"), 103));
    EXPECT_EQ(previews(), (QStringList{"d", "c", "b"}));

    // Two rows copied in beside the store (they do not open: their sealed ids differ), so the
    // next capture must prune three.
    for (const char* n : {"1", "2"})
        side()->execute(QStringLiteral("INSERT INTO clipboard_history_items (id, content_hash, kind, created_at, "
                                       "updated_at, payload) SELECT ?, ?, kind, 1, 1, payload "
                                       "FROM clipboard_history_items LIMIT 1"),
                        {QStringLiteral("E621E1F8-C36C-495A-93FC-0C247A3E6E5") + n, QStringLiteral("copy") + n});
    s.recordCapturedItem(textItem(QStringLiteral("e"), 104));
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM clipboard_history_items")), 3);
    EXPECT_EQ(previews(), (QStringList{"e", "d", "c"}));
}

TEST_F(ClipboardStoreFixture, DeletingAndStoreWithoutDatabase)
{
    auto& s = open();
    EXPECT_FALSE(s.deleteItem(Uuid::make()));
    EXPECT_TRUE(posted.isEmpty());
    auto item = textItem(QStringLiteral("with preview"), 1000);
    item.previewImageDataBase64 = QStringLiteral("iVBORw0KGgo=");
    item.previewImageTypeIdentifier = QStringLiteral("public.png");
    s.recordCapturedItem(item);
    const QString preview = ClipboardHistoryPayloadCache::previewFilePath(item.id);
    EXPECT_TRUE(QFile::exists(preview));
    EXPECT_EQ(storeTestMode(preview), 0600);
    EXPECT_EQ(storeTestMode(QFileInfo(preview).absolutePath()), 0700);
    EXPECT_FALSE(all()[0].previewImageDataBase64);  // held outside the record
    EXPECT_EQ(s.itemWithCachedContent(item.id)->previewImageDataBase64, QStringLiteral("iVBORw0KGgo="));
    EXPECT_TRUE(s.deleteItem(item.id));
    EXPECT_FALSE(QFile::exists(preview));
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM clipboard_history_sync_outbox WHERE operation = 'delete'")),
              1);

    ClipboardHistoryStore::Configuration none;
    ClipboardHistoryStore without(none);
    posted.clear();
    without.recordCapturedItem(textItem(QStringLiteral("x"), 1));
    EXPECT_FALSE(without.deleteItem(item.id));
    EXPECT_FALSE(without.clearHistory(true));
    EXPECT_EQ(without.fetchPage({}), ClipboardHistoryPage{});
    EXPECT_EQ(without.countItems({}), 0);
    EXPECT_TRUE(posted.isEmpty());
}

TEST_F(ClipboardStoreFixture, TwoCopiesWithinOneSecondKeepTheirOrderWhenRewritten)
{
    auto& s = open();
    s.recordCapturedItem(textItem(QStringLiteral("older"), 1000.2));
    s.recordCapturedItem(textItem(QStringLiteral("newer"), 1000.7));
    // Rewrites the row from its whole-second document without moving it.
    ASSERT_TRUE(s.incrementCopyCount(all()[0].id, false));
    EXPECT_EQ(previews(), (QStringList{"newer", "older"}));
    EXPECT_EQ(all()[0].updatedAt, 1000.7);
}

TEST_F(ClipboardStoreFixture, AnUnreadableRowIsSkippedButStillDeletableAndCaptureGoesOn)
{
    limit = 10;
    auto& s = open();
    for (int i = 0; i < 3; ++i) s.recordCapturedItem(textItem(QStringLiteral("t%1").arg(i), 100 + i));
    const QString damagedID = all().last().id;  // t0
    {
        auto db = side();
        db->execute(QStringLiteral("UPDATE clipboard_history_items SET payload = zeroblob(40) WHERE id = ?"),
                    {damagedID});
    }
    EXPECT_EQ(previews(), (QStringList{"t2", "t1"}));
    EXPECT_EQ(s.countItems({}), 3);  // counted, never deleted unasked
    s.recordCapturedItem(textItem(QStringLiteral("t3"), 200));
    EXPECT_EQ(previews(), (QStringList{"t3", "t2", "t1"}));
    // The same content copied again re-records the damaged row.
    s.recordCapturedItem(textItem(QStringLiteral("t0"), 300));
    EXPECT_EQ(previews(), (QStringList{"t0", "t3", "t2", "t1"}));
    EXPECT_EQ(s.countItems({}), 4);

    {
        auto db = side();
        db->execute(QStringLiteral("UPDATE clipboard_history_items SET payload = zeroblob(40) WHERE id = ?"),
                    {all().last().id});  // t1
    }
    const QString t1 = [&] {
        auto db = side();
        return std::get<QString>(db->scalar(QStringLiteral("SELECT id FROM clipboard_history_items ORDER BY "
                                                           "updated_at ASC LIMIT 1")));
    }();
    EXPECT_TRUE(s.deleteItem(t1));
    EXPECT_EQ(s.countItems({}), 3);

    // Without the key nothing can be read or recorded.
    installed.keychain.setFailure(KeychainStatus::interactionNotAllowed);
    EXPECT_TRUE(s.fetchPage({}).items.isEmpty());
    s.recordCapturedItem(textItem(QStringLiteral("t9"), 400));
    installed.keychain.setFailure(KeychainStatus::success);
    EXPECT_EQ(s.countItems({}), 3);
}

TEST_F(ClipboardStoreFixture, CacheFilesGoOnlyAfterTheCommitAndOrphansAreSweptAtStart)
{
    limit = 10;
    auto& s = open();
    auto oldest = textItem(QStringLiteral("oldest"), 100);
    oldest.previewImageDataBase64 = QStringLiteral("AAAA");
    s.recordCapturedItem(oldest);
    for (int i = 0; i < 9; ++i) s.recordCapturedItem(textItem(QStringLiteral("n%1").arg(i), 200 + i));
    const QString preview = ClipboardHistoryPayloadCache::previewFilePath(oldest.id);
    ASSERT_TRUE(QFile::exists(preview));
    {
        // The sync bookkeeping fails after the prune deleted the row: the whole recording rolls back.
        auto db = side();
        db->execute(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON clipboard_history_sync_tombstones "
                                   "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    }
    s.recordCapturedItem(textItem(QStringLiteral("eleventh"), 300));
    EXPECT_EQ(s.countItems({}), 10);
    EXPECT_TRUE(QFile::exists(preview));  // its row is still there, so is its file

    // An orphan from an earlier crash is swept when the store opens; files of stored items stay.
    const QString orphan = ClipboardHistoryPayloadCache::payloadFilePath(Uuid::make());
    QFile file(orphan);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    open();
    EXPECT_FALSE(QFile::exists(orphan));
    EXPECT_TRUE(QFile::exists(preview));
}

TEST_F(ClipboardStoreFixture, OutboxKeepsOneEntryPerRecordWithTheLatestOperation)
{
    auto& s = open();
    const auto item = textItem(QStringLiteral("synced"), 100);
    s.recordCapturedItem(item);
    auto pending = s.pendingSyncChanges(10);
    ASSERT_EQ(pending.size(), 1);
    const QString recordName = pending[0].recordName;
    EXPECT_EQ(recordName.size(), 69);
    s.recordSyncFailure(recordName, QStringLiteral("offline"));
    s.recordSyncFailure(recordName, QStringLiteral("offline"));
    EXPECT_EQ(s.pendingSyncChanges(10)[0].retryCount, 2);
    EXPECT_TRUE(s.deleteItem(item.id));
    pending = s.pendingSyncChanges(10);
    ASSERT_EQ(pending.size(), 1);
    EXPECT_EQ(pending[0].operation, ClipboardHistorySyncOperation::delete_);
    EXPECT_EQ(pending[0].retryCount, 0);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM clipboard_history_sync_tombstones")), 1);

    // The same content again: a new id, the same record name, the tombstone gone.
    const auto again = textItem(QStringLiteral("synced"), 200);
    s.recordCapturedItem(again);
    pending = s.pendingSyncChanges(10);
    ASSERT_EQ(pending.size(), 1);
    EXPECT_EQ(pending[0].recordName, recordName);
    EXPECT_EQ(pending[0].entityID, again.id);
    EXPECT_EQ(pending[0].operation, ClipboardHistorySyncOperation::upsert);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM clipboard_history_sync_tombstones")), 0);
    s.acknowledgeSyncChange(recordName);
    EXPECT_TRUE(s.pendingSyncChanges(10).isEmpty());
    // The device's identity is made once and kept in the sync metadata.
    const QString deviceID = s.localDeviceID();
    EXPECT_TRUE(Uuid::isValid(deviceID));
    auto db = side();
    EXPECT_EQ(std::get<QString>(db->scalar(
                  QStringLiteral("SELECT value FROM clipboard_history_sync_metadata WHERE key = 'localDeviceID'"))),
              deviceID);
}

// The in-memory signature index answers exactly as reading the whole history newest first does,
// while writes and deletes go on and whether it was built in the background or on demand.
TEST_F(ClipboardStoreFixture, EquivalentItemSearchEqualsTheFullScanOnRandomHistories)
{
    QRandomGenerator random(24);
    const QStringList words{"alpha", "beta", "gamma", "delta", "  alpha\r\n", "alpha\n"};
    {
        open();  // creates the schema
        store.reset();
        auto db = side();
        const auto keys = ClipboardHistoryKeySet::fromMaterial(clipboardTestMaterial());
        for (int i = 0; i < 300; ++i) {
            // Equal signatures under different hashes, equal times, and some rows that do not open.
            auto item = textItem(words[random.bounded(words.size())], 1000 + random.bounded(40),
                                 QStringLiteral("h%1").arg(random.bounded(30)));
            if (random.bounded(4) == 0) item.fullText.reset();
            const QByteArray payload =
                random.bounded(15) == 0 ? QByteArray(40, 'x') : sealClipboardHistoryItemPayload(item, keys);
            db->execute(QStringLiteral("INSERT INTO clipboard_history_items (id, content_hash, kind, created_at, "
                                       "updated_at, payload) VALUES (?, ?, 'text', ?, ?, ?)"),
                        {item.id, QStringLiteral("row%1").arg(i), item.createdAt, item.updatedAt, payload});
        }
    }
    const auto fullScan = [&](const ClipboardHistoryItem& probe) -> std::optional<QString> {
        const auto signature = clipboardHistoryContentSignature(probe);
        if (!signature) return std::nullopt;
        for (const auto& stored : all())
            if (stored.id != probe.id && stored.contentHash != probe.contentHash &&
                clipboardHistoryContentSignature(stored) == signature)
                return stored.id;
        return std::nullopt;
    };
    for (const bool background : {false, true}) {
        SCOPED_TRACE(background);
        limit = 50000;
        auto& s = open(background);
        for (int round = 0; round < 60; ++round) {
            auto probe = textItem(words[random.bounded(words.size())], 2000 + round,
                                  QStringLiteral("h%1").arg(random.bounded(30)));
            if (random.bounded(5) == 0) probe.fullText.reset();
            EXPECT_EQ(s.equivalentItemID(probe), fullScan(probe));
            if (round % 3 == 0) s.recordCapturedItem(probe);
            if (round % 7 == 0) s.deleteItem(all().at(random.bounded(int(all().size()))).id);
        }
        EXPECT_TRUE(s.isSignatureIndexComplete());
    }
}

TEST_F(ClipboardStoreFixture, PasteRecordsBackfillsAndDiagnostics)
{
    auto& s = open();
    const auto item = textItem(QStringLiteral("pasted"), 100);
    s.recordCapturedItem(item);
    posted.clear();
    EXPECT_FALSE(s.recordPaste(Uuid::make(), false, true));
    EXPECT_TRUE(posted.isEmpty());
    EXPECT_TRUE(s.recordPaste(item.id, false, true));
    const auto pasted = *s.item(item.id);
    EXPECT_EQ(pasted.pasteCount, 1);
    EXPECT_TRUE(pasted.lastPastedAt);
    EXPECT_EQ(pasted.updatedAt, 100.0);
    EXPECT_EQ(posted, QStringList{QStringLiteral("local")});

    s.createTag(QStringLiteral("a"));
    s.createTag(QStringLiteral("b"));
    const auto first = s.runInitialSyncBackfillIfNeeded();
    EXPECT_EQ(first, (ClipboardHistorySyncBackfillResult{true, 1, 2, 3}));
    EXPECT_EQ(s.runInitialSyncBackfillIfNeeded(), (ClipboardHistorySyncBackfillResult{false, 0, 0, 3}));
    s.resetInitialSyncBackfill();
    EXPECT_EQ(s.runInitialSyncBackfillIfNeeded().itemUpsertCount, 1);
    EXPECT_EQ(s.runSyncBackfill(), (ClipboardHistorySyncBackfillResult{true, 1, 2, 3}));

    const QString recordName = s.pendingSyncChanges(1)[0].recordName;
    s.recordSyncFailure(recordName, QStringLiteral("line one\r\nline two"));
    const auto diagnostics = s.localSyncDiagnosticsSnapshot();
    EXPECT_EQ(diagnostics.databaseFileName, QStringLiteral("history.sqlite3"));
    EXPECT_EQ(diagnostics.localDeviceID, s.localDeviceID());
    EXPECT_EQ(diagnostics.totalItemCount, 1);
    EXPECT_EQ(diagnostics.tagCount, 2);
    EXPECT_EQ(diagnostics.pendingOutboxCount, 3);
    EXPECT_EQ(diagnostics.pendingItemUpsertCount, 1);
    EXPECT_EQ(diagnostics.pendingTagUpsertCount, 2);
    EXPECT_EQ(diagnostics.retryingOutboxCount, 1);
    EXPECT_EQ(diagnostics.maxRetryCount, 1);
    EXPECT_EQ(diagnostics.latestOutboxError, QStringLiteral("line one  line two"));
    EXPECT_TRUE(diagnostics.oldestPendingAgeSeconds);

    ClipboardHistoryStore::Configuration none;
    ClipboardHistoryStore without(none);
    const auto fallback = without.localSyncDiagnosticsSnapshot();
    EXPECT_EQ(fallback.localDeviceID, QStringLiteral("unknown-device"));
    EXPECT_EQ(fallback.databaseFileName, QStringLiteral("unavailable"));
    EXPECT_EQ(fallback.totalItemCount, 0);
    EXPECT_FALSE(fallback.oldestPendingAgeSeconds);
}

// A file made with the former item indexes (one per flag) is upgraded on opening: its rows are
// untouched and every filter lists the same items through the new indexes.
TEST_F(ClipboardStoreFixture, AFileWithTheFormerItemIndexesIsUpgradedWithItsItemsIntact)
{
    auto& s = open();
    const auto plain = textItem(QStringLiteral("plain"), 1000);
    const auto starred = textItem(QStringLiteral("starred"), 2000);
    auto file = textItem(QStringLiteral("report.pdf"), 3000);
    file.kind = ClipboardHistoryKind::file;
    file.typeIdentifiers = {QStringLiteral("com.adobe.pdf")};
    auto picture = textItem(QString(), 4000, QStringLiteral("picture-hash"));
    picture.kind = ClipboardHistoryKind::image;
    picture.fullText.reset();
    picture.typeIdentifiers = {QStringLiteral("public.png")};
    for (const auto& item : {plain, starred, file, picture}) s.recordCapturedItem(item);
    ASSERT_TRUE(s.toggleFavorite(starred.id));
    store.reset();
    {
        // Back to the former layout, as an older version left it.
        auto db = side();
        for (const char* name : {"idx_clipboard_history_favorite_rows", "idx_clipboard_history_file_rows",
                                 "idx_clipboard_history_updated"})
            db->execute(QStringLiteral("DROP INDEX %1").arg(QLatin1String(name)));
        ClipboardHistoryDatabase::createSchemaV1(*db);
        db->execute(QStringLiteral("DELETE FROM quivyx_migrations WHERE identifier = ?"),
                    {ClipboardHistoryDatabase::narrowItemIndexesMigrationIdentifier});
    }
    const QString indexes = QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name IN "
                                           "('idx_clipboard_history_favorite', 'idx_clipboard_history_text', "
                                           "'idx_clipboard_history_files')");
    ASSERT_EQ(count(indexes), 3);

    open();
    EXPECT_EQ(count(indexes), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name IN "
                                   "('idx_clipboard_history_favorite_rows', 'idx_clipboard_history_file_rows')")),
              2);
    const struct {
        ClipboardHistoryQueryFilter filter;
        QStringList ids;
    } cases[] = {
        {ClipboardHistoryQueryFilter::all, {starred.id, picture.id, file.id, plain.id}},
        {ClipboardHistoryQueryFilter::text, {starred.id, file.id, plain.id}},
        {ClipboardHistoryQueryFilter::files, {picture.id, file.id}},
        {ClipboardHistoryQueryFilter::favorites, {starred.id}},
    };
    for (const auto& c : cases) {
        ClipboardHistoryQuery query;
        query.filter = c.filter;
        query.limit = 10;
        const auto page = store->fetchPage(query);
        QStringList ids;
        for (const auto& item : page.items) ids << item.id;
        EXPECT_EQ(ids, c.ids) << int(c.filter);
        EXPECT_EQ(page.totalCount, c.ids.size()) << int(c.filter);
    }
    EXPECT_EQ(store->item(plain.id)->payloads, plain.payloads);
}
