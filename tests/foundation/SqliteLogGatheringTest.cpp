#include "foundation/SqliteLogGathering.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

namespace {

// Under the layer: the default file layer, counting the writes that reach a write-ahead log.
sqlite3_vfs logGatheringTestCounting{};
sqlite3_io_methods logGatheringTestLogMethods{};
int (*logGatheringTestRealWrite)(sqlite3_file*, const void*, int, sqlite3_int64) = nullptr;
std::once_flag logGatheringTestMethodsCopied;
std::atomic<int> logGatheringTestLogWrites{0};
std::atomic<long long> logGatheringTestLargestWrite{0};

int logGatheringTestWrite(sqlite3_file* file, const void* data, int amount, sqlite3_int64 offset)
{
    ++logGatheringTestLogWrites;
    if (amount > logGatheringTestLargestWrite) logGatheringTestLargestWrite = amount;
    return logGatheringTestRealWrite(file, data, amount, offset);
}

int logGatheringTestOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags)
{
    sqlite3_vfs* base = sqlite3_vfs_find("unix");
    const int rc = base->xOpen(base, name, file, flags, outFlags);
    if (rc == SQLITE_OK && file->pMethods && (flags & SQLITE_OPEN_WAL)) {
        std::call_once(logGatheringTestMethodsCopied, [file] {
            logGatheringTestLogMethods = *file->pMethods;
            logGatheringTestRealWrite = file->pMethods->xWrite;
            logGatheringTestLogMethods.xWrite = logGatheringTestWrite;
        });
        file->pMethods = &logGatheringTestLogMethods;
    }
    return rc;
}

// "counting": the default layer with counted log writes; "gathered": the layer over it.
void logGatheringTestRegister()
{
    static const bool registered = [] {
        logGatheringTestCounting = *sqlite3_vfs_find("unix");
        logGatheringTestCounting.zName = "quivyx-test-counting";
        logGatheringTestCounting.pNext = nullptr;
        logGatheringTestCounting.xOpen = logGatheringTestOpen;
        return sqlite3_vfs_register(&logGatheringTestCounting, 0) == SQLITE_OK &&
               SqliteLogGathering::registerOver(&logGatheringTestCounting, "quivyx-test-gathered") != nullptr;
    }();
    ASSERT_TRUE(registered);
}

class LogGatheringConnection {
public:
    LogGatheringConnection(const QString& path, const char* vfs)
    {
        EXPECT_EQ(sqlite3_open_v2(path.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, vfs),
                  SQLITE_OK);
        sqlite3_busy_timeout(m_db, 5000);
        run("PRAGMA journal_mode = WAL");
        run("PRAGMA synchronous = NORMAL");
        run("PRAGMA wal_autocheckpoint = 0");
    }
    ~LogGatheringConnection() { sqlite3_close_v2(m_db); }

    void run(const std::string& sql)
    {
        char* error = nullptr;
        const int rc = sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &error);
        EXPECT_EQ(rc, SQLITE_OK) << sql << ": " << (error ? error : "");
        sqlite3_free(error);
    }
    std::string text(const std::string& sql)
    {
        sqlite3_stmt* statement = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(m_db, sql.c_str(), -1, &statement, nullptr), SQLITE_OK);
        std::string value;
        if (sqlite3_step(statement) == SQLITE_ROW)
            value = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        sqlite3_finalize(statement);
        return value;
    }

private:
    sqlite3* m_db = nullptr;
};

const char* const logGatheringTestSchema = "CREATE TABLE t(n INTEGER PRIMARY KEY, body BLOB);"
                                           "CREATE INDEX t_body ON t(substr(body, 1, 8));";

// Rows of 3,000 random bytes: each fills a page of its own.
void logGatheringTestInsert(LogGatheringConnection& connection, int count, int from)
{
    connection.run("WITH RECURSIVE s(v) AS (SELECT " + std::to_string(from) +
                   " UNION ALL SELECT v + 1 FROM s WHERE v < " + std::to_string(from + count - 1) +
                   ") INSERT INTO t(n, body) SELECT v, randomblob(3000) FROM s");
}

// A fresh file with the schema; the writer on the given layer.
struct SqliteLogGatheringTest : ::testing::Test {
    void SetUp() override { logGatheringTestRegister(); }
    QString path() const { return folder.filePath(QStringLiteral("log.sqlite3")); }
    std::unique_ptr<LogGatheringConnection> openWriter(const char* vfs) const
    {
        auto writer = std::make_unique<LogGatheringConnection>(path(), vfs);
        writer->run(logGatheringTestSchema);
        return writer;
    }

    QTemporaryDir folder;
};

}  // namespace

TEST_F(SqliteLogGatheringTest, ACommitReachesTheLogInOneWriteAndIsSeenByOthersAtOnce)
{
    auto writerConnection = openWriter("quivyx-test-gathered");
    LogGatheringConnection& writer = *writerConnection;
    LogGatheringConnection reader(path(), nullptr);

    for (int commit = 0; commit < 5; ++commit) {
        logGatheringTestLogWrites = 0;
        logGatheringTestInsert(writer, 20, commit * 20 + 1);
        // Twenty table pages and the index's: one write, not two per page (and the log's header
        // on its own first, synced, when the log starts over).
        EXPECT_EQ(logGatheringTestLogWrites.load(), commit == 3 ? 2 : 1) << "commit " << commit;
        EXPECT_EQ(reader.text("SELECT count(*) FROM t"), std::to_string((commit + 1) * 20));
        // A checkpoint by the other connection; the log then starts over from its header.
        if (commit == 2) reader.run("PRAGMA wal_checkpoint(TRUNCATE)");
    }
    EXPECT_EQ(reader.text("PRAGMA integrity_check"), "ok");
}

TEST_F(SqliteLogGatheringTest, WithoutTheLayerEachPageTakesTwoWrites)
{
    auto writerConnection = openWriter("quivyx-test-counting");
    LogGatheringConnection& writer = *writerConnection;
    logGatheringTestInsert(writer, 1, 1);
    logGatheringTestLogWrites = 0;
    logGatheringTestInsert(writer, 20, 2);
    EXPECT_GE(logGatheringTestLogWrites.load(), 2 * 21);
}

TEST_F(SqliteLogGatheringTest, ALargeTransactionGoesOutInBoundedBatchesAndARollbackLeavesNothingVisible)
{
    auto writerConnection = openWriter("quivyx-test-gathered");
    LogGatheringConnection& writer = *writerConnection;
    // A small cache spills pages to the log before the commit.
    writer.run("PRAGMA cache_size = 50");
    LogGatheringConnection reader(path(), nullptr);

    logGatheringTestLogWrites = 0;
    logGatheringTestLargestWrite = 0;
    logGatheringTestInsert(writer, 1500, 1);  // about 6 MiB of pages
    EXPECT_GE(logGatheringTestLogWrites.load(), 48);
    // The default layer writes at most 128 KiB less one byte per call.
    EXPECT_LE(logGatheringTestLargestWrite.load(), 0x1ffff);
    EXPECT_EQ(reader.text("SELECT count(*) FROM t"), "1500");

    writer.run("BEGIN");
    logGatheringTestInsert(writer, 500, 2001);  // spills before it is rolled back
    EXPECT_EQ(reader.text("SELECT count(*) FROM t"), "1500");
    writer.run("ROLLBACK");
    EXPECT_EQ(writer.text("SELECT count(*) FROM t"), "1500");
    logGatheringTestInsert(writer, 10, 3001);
    EXPECT_EQ(reader.text("SELECT count(*) FROM t"), "1510");
    EXPECT_EQ(reader.text("PRAGMA integrity_check"), "ok");
}
