#include "foundation/SqliteDatabase.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <sys/stat.h>

struct SqliteFixture : ::testing::Test {
    QTemporaryDir dir;
    QString path() const { return dir.filePath(QStringLiteral("test.sqlite3")); }
    std::unique_ptr<SqliteDatabase> openWithTable()
    {
        auto db = SqliteDatabase::open(path());
        db->execute(QStringLiteral("CREATE TABLE IF NOT EXISTS t (k TEXT PRIMARY KEY, v)"));
        return db;
    }
};

namespace {

int sqliteTestMode(const QString& path)
{
    struct stat st {};
    if (::stat(path.toLocal8Bit().constData(), &st) != 0) return -1;
    return int(st.st_mode & 0777);
}

}  // namespace

TEST_F(SqliteFixture, ConnectionIsTunedAndFilesArePrivate)
{
    auto db = openWithTable();
    EXPECT_EQ(std::get<QString>(db->scalar(QStringLiteral("PRAGMA journal_mode"))), QStringLiteral("wal"));
    EXPECT_EQ(std::get<qint64>(db->scalar(QStringLiteral("PRAGMA synchronous"))), 1);  // NORMAL
    EXPECT_EQ(std::get<qint64>(db->scalar(QStringLiteral("PRAGMA cache_size"))), -32768);
    db->execute(QStringLiteral("INSERT INTO t VALUES ('a', 1)"));
    for (const char* suffix : {"", "-wal", "-shm"}) {
        SCOPED_TRACE(suffix);
        EXPECT_EQ(sqliteTestMode(path() + QLatin1String(suffix)), 0600);
    }
}

TEST_F(SqliteFixture, ValuesRoundTripWithTheirStorageClass)
{
    auto db = openWithTable();
    const std::vector<std::pair<QString, SqliteValue>> cases{
        {QStringLiteral("null"), nullptr},
        {QStringLiteral("int"), qint64(-9007199254740993)},
        {QStringLiteral("real"), 1.25},
        {QStringLiteral("text"), QStringLiteral("héllo \u4e16")},
        {QStringLiteral("blob"), QByteArray("\x00\x01\xff", 3)},
        {QStringLiteral("emptyBlob"), QByteArray()},
    };
    for (const auto& [key, value] : cases) db->execute(QStringLiteral("INSERT INTO t VALUES (?, ?)"), {key, value});
    for (const auto& [key, value] : cases) {
        SCOPED_TRACE(key.toStdString());
        EXPECT_EQ(db->scalar(QStringLiteral("SELECT v FROM t WHERE k = ?"), {key}), value);
    }
    EXPECT_EQ(std::get<QString>(db->scalar(QStringLiteral("SELECT typeof(v) FROM t WHERE k = 'emptyBlob'"))),
              QStringLiteral("blob"));
}

TEST_F(SqliteFixture, ErrorsCarryTheExtendedCodeAndMessage)
{
    auto db = openWithTable();
    db->execute(QStringLiteral("INSERT INTO t VALUES ('a', 1)"));
    try {
        db->execute(QStringLiteral("INSERT INTO t VALUES ('a', 2)"));
        FAIL() << "duplicate key accepted";
    } catch (const SqliteError& error) {
        EXPECT_EQ(error.code, 1555);  // SQLITE_CONSTRAINT_PRIMARYKEY
        EXPECT_TRUE(error.description.contains(QStringLiteral("UNIQUE constraint failed: t.k")));
    }
    EXPECT_THROW(db->prepare(QStringLiteral("SELECT nope FROM t")), SqliteError);
    // The failed statement is usable again from the cache.
    db->execute(QStringLiteral("INSERT INTO t VALUES (?, ?)"), {QStringLiteral("b"), qint64(2)});
    EXPECT_EQ(std::get<qint64>(db->scalar(QStringLiteral("SELECT count(*) FROM t"))), 2);
}

TEST_F(SqliteFixture, WriteRollsBackOnThrowAndNestedWritesUseSavepoints)
{
    auto db = openWithTable();
    EXPECT_THROW(db->write([&] {
        db->execute(QStringLiteral("INSERT INTO t VALUES ('a', 1)"));
        throw std::runtime_error("stop");
    }),
                 std::runtime_error);
    EXPECT_EQ(std::get<qint64>(db->scalar(QStringLiteral("SELECT count(*) FROM t"))), 0);
    EXPECT_FALSE(db->isInTransaction());

    db->write([&] {
        db->execute(QStringLiteral("INSERT INTO t VALUES ('outer', 1)"));
        EXPECT_THROW(db->write([&] {
            db->execute(QStringLiteral("INSERT INTO t VALUES ('inner', 1)"));
            throw std::runtime_error("inner");
        }),
                     std::runtime_error);
        db->write([&] { db->execute(QStringLiteral("INSERT INTO t VALUES ('kept', 1)")); });
    });
    QStringList keys;
    auto statement = db->prepare(QStringLiteral("SELECT k FROM t ORDER BY k"));
    while (statement.step()) keys << statement.text(0);
    EXPECT_EQ(keys, (QStringList{QStringLiteral("kept"), QStringLiteral("outer")}));
}

TEST_F(SqliteFixture, ObserversHearCommittedTablesOnly)
{
    auto db = openWithTable();
    db->execute(QStringLiteral("CREATE TABLE child (k TEXT REFERENCES t(k) ON DELETE CASCADE)"));
    db->execute(QStringLiteral("PRAGMA foreign_keys = ON"));
    std::vector<QSet<QString>> heard;
    const int token = db->addChangeObserver([&](const QSet<QString>& tables) { heard.push_back(tables); });

    db->write([&] {
        db->execute(QStringLiteral("INSERT INTO t VALUES ('a', 1)"));
        db->execute(QStringLiteral("INSERT INTO child VALUES ('a')"));
        EXPECT_TRUE(heard.empty());  // nothing before the commit
    });
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0], (QSet<QString>{QStringLiteral("t"), QStringLiteral("child")}));

    EXPECT_ANY_THROW(db->write([&] {
        db->execute(QStringLiteral("INSERT INTO t VALUES ('b', 1)"));
        throw 1;
    }));
    EXPECT_EQ(heard.size(), 1u);

    // A single statement commits by itself; the cascade is reported too.
    db->execute(QStringLiteral("DELETE FROM t WHERE k = 'a'"));
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[1], (QSet<QString>{QStringLiteral("t"), QStringLiteral("child")}));

    db->removeChangeObserver(token);
    db->execute(QStringLiteral("INSERT INTO t VALUES ('c', 1)"));
    EXPECT_EQ(heard.size(), 2u);
}

TEST_F(SqliteFixture, MigrationsRunOncePerFileInOrder)
{
    QStringList ran;
    SqliteMigrator migrator;
    migrator.registerMigration(QStringLiteral("v1"), [&](SqliteDatabase& db) {
        ran << QStringLiteral("v1");
        db.execute(QStringLiteral("CREATE TABLE a (x)"));
    });
    migrator.registerMigration(QStringLiteral("v2"), [&](SqliteDatabase& db) {
        ran << QStringLiteral("v2");
        db.execute(QStringLiteral("CREATE TABLE b (x)"));
    });
    {
        auto db = SqliteDatabase::open(path());
        migrator.migrate(*db);
        migrator.migrate(*db);
    }
    auto db = SqliteDatabase::open(path());
    migrator.migrate(*db);
    EXPECT_EQ(ran, (QStringList{QStringLiteral("v1"), QStringLiteral("v2")}));
    EXPECT_EQ(SqliteMigrator::appliedIdentifiers(*db), (QStringList{QStringLiteral("v1"), QStringLiteral("v2")}));
}

TEST_F(SqliteFixture, FailedMigrationLeavesNoTraceAndIsRetried)
{
    auto db = SqliteDatabase::open(path());
    bool fail = true;
    SqliteMigrator migrator;
    migrator.registerMigration(QStringLiteral("v1"), [&](SqliteDatabase& d) {
        d.execute(QStringLiteral("CREATE TABLE a (x)"));
        if (fail) d.execute(QStringLiteral("CREATE TABLE a (x)"));  // already exists
    });
    EXPECT_THROW(migrator.migrate(*db), SqliteError);
    EXPECT_TRUE(SqliteMigrator::appliedIdentifiers(*db).isEmpty());
    EXPECT_EQ(std::get<qint64>(db->scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = 'a'"))), 0);
    fail = false;
    migrator.migrate(*db);
    EXPECT_EQ(SqliteMigrator::appliedIdentifiers(*db), QStringList{QStringLiteral("v1")});
}

TEST_F(SqliteFixture, AWriterBehindAnotherConnectionsWriteWaitsForItInsteadOfFailing)
{
    auto db = SqliteDatabase::open(path());
    db->execute(QStringLiteral("CREATE TABLE t (k INTEGER PRIMARY KEY)"));
    std::atomic<bool> holding{false};
    std::thread other([&] {
        auto second = SqliteDatabase::open(path());
        second->write([&] {
            second->execute(QStringLiteral("INSERT INTO t VALUES (1)"), {});
            holding = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(40));
        });
    });
    while (!holding) std::this_thread::yield();
    EXPECT_NO_THROW(db->write([&] { db->execute(QStringLiteral("INSERT INTO t VALUES (2)"), {}); }));
    other.join();
    EXPECT_EQ(std::get<qint64>(db->scalar(QStringLiteral("SELECT COUNT(*) FROM t"))), 2);
}

TEST_F(SqliteFixture, UnopenableFileThrows)
{
    EXPECT_THROW(SqliteDatabase::open(dir.filePath(QStringLiteral("missing/folder/x.sqlite3"))), SqliteError);
}

TEST_F(SqliteFixture, BackgroundCheckpointsKeepTheLogBounded)
{
    // 400 commits of about two fresh 4 KiB pages each: 800 pages in the log when nothing copies
    // them back. The background connection must keep it near its threshold.
    for (const int pages : {0, 16}) {
        SCOPED_TRACE(pages);
        QFile::remove(path());
        QFile::remove(path() + QStringLiteral("-wal"));
        QFile::remove(path() + QStringLiteral("-shm"));
        SqliteDatabase::Options options;
        options.backgroundCheckpointPages = pages;
        auto db = SqliteDatabase::open(path(), options);
        if (pages == 0) db->execute(QStringLiteral("PRAGMA wal_autocheckpoint = 0"));
        db->execute(QStringLiteral("CREATE TABLE t (k INTEGER PRIMARY KEY, v BLOB)"));
        for (int i = 0; i < 400; ++i) {
            db->write([&] {
                db->execute(QStringLiteral("INSERT INTO t VALUES (?, ?)"), {qint64(i), QByteArray(5000, 'x')});
            });
            db->waitForCheckpoints();
        }
        const qint64 logPages = QFileInfo(path() + QStringLiteral("-wal")).size() / 4096;
        if (pages == 0)
            EXPECT_GT(logPages, 800);
        else
            EXPECT_LT(logPages, 8 * pages);
        EXPECT_EQ(std::get<qint64>(db->scalar(QStringLiteral("SELECT COUNT(*) FROM t"))), 400);
        db.reset();
        EXPECT_EQ(std::get<qint64>(SqliteDatabase::open(path())->scalar(QStringLiteral("SELECT COUNT(*) FROM t"))),
                  400);
    }
}
