#include "foundation/SqliteDatabase.h"
#include "foundation/SqlitePageCache.h"

#include <QCryptographicHash>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>

namespace {

// The lock-byte page's number with 4 KiB pages: no file of these tests comes near it.
constexpr unsigned pageCacheTestLockBytePage = 0x40000000u / 4096 + 1;

// Under the layer, the default cache, recording the page numbers that reach it.
sqlite3_pcache_methods2 pageCacheTestDefault{};
sqlite3_pcache_methods2 pageCacheTestLayered{};
std::atomic<int> pageCacheTestKeysAtLockByte{0};
std::atomic<int> pageCacheTestParkedMoves{0};

void pageCacheTestNote(unsigned key)
{
    if (key >= pageCacheTestLockBytePage) ++pageCacheTestKeysAtLockByte;
}

sqlite3_pcache_page* pageCacheTestFetch(sqlite3_pcache* cache, unsigned key, int createFlag)
{
    pageCacheTestNote(key);
    return pageCacheTestDefault.xFetch(cache, key, createFlag);
}

void pageCacheTestRekey(sqlite3_pcache* cache, sqlite3_pcache_page* page, unsigned oldKey, unsigned newKey)
{
    pageCacheTestNote(newKey);
    if (oldKey == 0 || newKey == 0) ++pageCacheTestParkedMoves;
    pageCacheTestDefault.xRekey(cache, page, oldKey, newKey);
}

// Before main, so before SQLite is set up: every connection of this process uses the layer.
const bool pageCacheTestInstalled = [] {
    if (sqlite3_config(SQLITE_CONFIG_GETPCACHE2, &pageCacheTestDefault) != SQLITE_OK) return false;
    sqlite3_pcache_methods2 recording = pageCacheTestDefault;
    recording.xFetch = pageCacheTestFetch;
    recording.xRekey = pageCacheTestRekey;
    if (!SqlitePageCache::installOver(recording)) return false;
    return sqlite3_config(SQLITE_CONFIG_GETPCACHE2, &pageCacheTestLayered) == SQLITE_OK;
}();

}  // namespace

TEST(SqlitePageCache, RebalancingRandomKeysNeverReachesTheLockBytePage)
{
    ASSERT_TRUE(pageCacheTestInstalled);
    EXPECT_FALSE(SqlitePageCache::install());  // once per process
    QTemporaryDir dir;
    auto db = SqliteDatabase::open(dir.filePath(QStringLiteral("random.sqlite3")));
    db->execute(QStringLiteral("CREATE TABLE t (k TEXT PRIMARY KEY, v BLOB)"));
    const int keysBefore = pageCacheTestKeysAtLockByte;
    const int movesBefore = pageCacheTestParkedMoves;
    // Keys in random order split pages in the middle of the index, and the rebalancing then
    // swaps page numbers through the parking place.
    constexpr int rows = 4000;
    for (int batch = 0; batch < rows / 50; ++batch) {
        db->write([&] {
            for (int i = batch * 50; i < (batch + 1) * 50; ++i) {
                const QByteArray key =
                    QCryptographicHash::hash(QByteArray::number(i), QCryptographicHash::Sha256).toHex();
                db->execute(QStringLiteral("INSERT INTO t VALUES (?, ?)"),
                            {QString::fromLatin1(key), QByteArray(60, char('a' + i % 26))});
            }
        });
    }
    EXPECT_GT(pageCacheTestParkedMoves - movesBefore, 0);
    EXPECT_EQ(pageCacheTestKeysAtLockByte - keysBefore, 0);
    EXPECT_EQ(std::get<QString>(db->scalar(QStringLiteral("PRAGMA integrity_check"))), QStringLiteral("ok"));
    EXPECT_EQ(std::get<qint64>(db->scalar(QStringLiteral("SELECT COUNT(*) FROM t"))), rows);
    const QByteArray probe = QCryptographicHash::hash(QByteArray::number(1234), QCryptographicHash::Sha256).toHex();
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT v FROM t WHERE k = ?"), {QString::fromLatin1(probe)}),
              SqliteValue(QByteArray(60, char('a' + 1234 % 26))));
}

TEST(SqlitePageCache, PageParkedAtTheLockByteNumberIsFoundAndTruncatedAsThatNumber)
{
    ASSERT_TRUE(pageCacheTestInstalled);
    ASSERT_EQ(sqlite3_initialize(), SQLITE_OK);
    sqlite3_pcache* cache = pageCacheTestLayered.xCreate(4096, 64, 1);
    ASSERT_NE(cache, nullptr);
    pageCacheTestLayered.xCachesize(cache, 100);
    const int keysBefore = pageCacheTestKeysAtLockByte;

    sqlite3_pcache_page* kept = pageCacheTestLayered.xFetch(cache, 7, 2);
    sqlite3_pcache_page* moved = pageCacheTestLayered.xFetch(cache, 9, 2);
    ASSERT_TRUE(kept && moved);
    static_cast<char*>(moved->pBuf)[0] = 'm';
    pageCacheTestLayered.xRekey(cache, moved, 9, pageCacheTestLockBytePage);
    EXPECT_EQ(pageCacheTestLayered.xFetch(cache, pageCacheTestLockBytePage, 0), moved);
    EXPECT_EQ(pageCacheTestLayered.xFetch(cache, 9, 0), nullptr);
    EXPECT_EQ(pageCacheTestLayered.xPagecount(cache), 2);
    pageCacheTestLayered.xUnpin(cache, kept, 0);
    pageCacheTestLayered.xUnpin(cache, moved, 0);

    // A truncation to a file of 7 pages drops the parked page along with those past the end.
    pageCacheTestLayered.xTruncate(cache, 8);
    EXPECT_EQ(pageCacheTestLayered.xFetch(cache, pageCacheTestLockBytePage, 0), nullptr);
    EXPECT_EQ(pageCacheTestLayered.xFetch(cache, 7, 0), kept);
    EXPECT_EQ(pageCacheTestLayered.xPagecount(cache), 1);
    EXPECT_EQ(pageCacheTestKeysAtLockByte - keysBefore, 0);
    pageCacheTestLayered.xDestroy(cache);
}
