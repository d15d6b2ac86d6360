#include "clipboard/ClipboardHistoryDatabase.h"
#include "foundation/SqliteDatabase.h"
#include "foundation/Uuid.h"

#include <QFile>
#include <QHash>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <utility>
#include <vector>

namespace {

QStringList databaseSchemaNames(SqliteDatabase& db, const char* type)
{
    QStringList names;
    auto statement = db.prepare(QStringLiteral("SELECT name FROM sqlite_master WHERE type = ? AND name NOT LIKE "
                                               "'sqlite_%' ORDER BY name"));
    statement.bindAll({QString::fromLatin1(type)});
    while (statement.step()) names << statement.text(0);
    return names;
}

// The steps of SQLite's plan for sql.
QStringList databasePlan(SqliteDatabase& db, const QString& sql)
{
    auto plan = db.prepare(QStringLiteral("EXPLAIN QUERY PLAN ") + sql);
    QStringList steps;
    while (plan.step()) steps << plan.text(3);
    return steps;
}

// A file as an older version left it: only the given migrations applied, then seed executed.
void databaseMakeOlderFile(const QString& path,
                           const std::vector<std::pair<QString, void (*)(SqliteDatabase&)>>& migrations,
                           const QString& seed)
{
    auto db = SqliteDatabase::open(path);
    SqliteMigrator migrator;
    for (const auto& [identifier, body] : migrations) migrator.registerMigration(identifier, body);
    migrator.migrate(*db);
    db->execute(seed);
}

int databaseFileMode(const QString& path)
{
    struct stat st {};
    return ::stat(path.toLocal8Bit().constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

}  // namespace

TEST(ClipboardHistoryDatabase, OpeningCreatesTheSchemaOncePrivately)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("deep/support"));
    const QString path = folder + QStringLiteral("/clipboard_history_grdb.sqlite3");
    {
        auto db = ClipboardHistoryDatabase::open(path);
        EXPECT_EQ(databaseSchemaNames(*db, "table"),
                  (QStringList{"clipboard_history_item_tags", "clipboard_history_items",
                               "clipboard_history_sync_metadata", "clipboard_history_sync_outbox",
                               "clipboard_history_sync_tombstones", "clipboard_history_tags", "quivyx_migrations"}));
        EXPECT_EQ(databaseSchemaNames(*db, "index").size(), 8);
        EXPECT_EQ(std::get<qint64>(db->scalar(QStringLiteral("PRAGMA foreign_keys"))), 1);
        db->execute(QStringLiteral("INSERT INTO clipboard_history_sync_metadata VALUES ('k', 'v', 1)"));
    }
    auto db = ClipboardHistoryDatabase::open(path);
    EXPECT_EQ(SqliteMigrator::appliedIdentifiers(*db),
              (QStringList{QStringLiteral("clipboardHistoryGRDBV1"),
                           QStringLiteral("clipboardHistoryTombstoneRecordNameIndex"),
                           QStringLiteral("clipboardHistoryNarrowItemIndexes"),
                           QStringLiteral("clipboardHistoryAscendingHistoryIndex")}));
    EXPECT_EQ(std::get<qint64>(db->scalar(QStringLiteral("SELECT count(*) FROM clipboard_history_sync_metadata"))), 1);
    EXPECT_EQ(databaseFileMode(folder), 0700);
    EXPECT_EQ(databaseFileMode(path), 0600);
    EXPECT_EQ(databaseFileMode(path + QStringLiteral("-wal")), 0600);
}

TEST(ClipboardHistoryDatabase, ConstraintsAndCascades)
{
    QTemporaryDir dir;
    auto db = ClipboardHistoryDatabase::open(dir.filePath(QStringLiteral("h.sqlite3")));
    const QString insertItem =
        QStringLiteral("INSERT INTO clipboard_history_items (id, content_hash, kind, created_at, updated_at, payload) "
                       "VALUES (?, ?, 'text', 0, 0, x'00')");
    const QString insertTag = QStringLiteral(
        "INSERT INTO clipboard_history_tags (id, name, color_index, created_at, updated_at) VALUES (?, ?, 0, 0, 0)");
    db->execute(insertItem, {QStringLiteral("I1"), QStringLiteral("h1")});
    EXPECT_THROW(db->execute(insertItem, {QStringLiteral("I2"), QStringLiteral("h1")}), SqliteError);
    db->execute(insertTag, {QStringLiteral("T1"), QStringLiteral("work")});
    EXPECT_THROW(db->execute(insertTag, {QStringLiteral("T2"), QStringLiteral("Work")}), SqliteError);
    const QString link = QStringLiteral("INSERT INTO clipboard_history_item_tags VALUES (?, ?, 0)");
    db->execute(link, {QStringLiteral("I1"), QStringLiteral("T1")});
    EXPECT_THROW(db->execute(link, {QStringLiteral("missing"), QStringLiteral("T1")}), SqliteError);
    db->execute(QStringLiteral("DELETE FROM clipboard_history_items WHERE id = 'I1'"));
    EXPECT_EQ(std::get<qint64>(db->scalar(QStringLiteral("SELECT count(*) FROM clipboard_history_item_tags"))), 0);
}

TEST(ClipboardHistoryDatabase, RowFlags)
{
    struct Case {
        const char* name;
        std::function<void(ClipboardHistoryItem&)> shape;
        bool searchable, files;
    };
    const Case cases[] = {
        {"blank preview only", [](ClipboardHistoryItem& i) { i.preview = QStringLiteral(" \n"); }, false, false},
        {"remote URL only", [](ClipboardHistoryItem& i) { i.remoteURLStrings = {QStringLiteral("https://a.b")}; }, true,
         false},
        {"plain text", [](ClipboardHistoryItem& i) { i.fullText = QStringLiteral("x"); }, true, false},
        {"png", [](ClipboardHistoryItem& i) { i.typeIdentifiers = {QStringLiteral("public.png")}; }, false, true},
        {"pdf", [](ClipboardHistoryItem& i) { i.typeIdentifiers = {QStringLiteral("com.adobe.pdf")}; }, false, true},
        {"unknown type", [](ClipboardHistoryItem& i) { i.typeIdentifiers = {QStringLiteral("x.y.z")}; }, false, false},
        {"local path", [](ClipboardHistoryItem& i) { i.localFilePaths = {QStringLiteral("/a")}; }, false, true},
        {"remote file kind", [](ClipboardHistoryItem& i) { i.kind = ClipboardHistoryKind::remoteFile; }, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClipboardHistoryItem item;
        item.kind = ClipboardHistoryKind::text;
        c.shape(item);
        EXPECT_EQ(ClipboardHistoryDatabase::hasSearchableText(item), c.searchable);
        EXPECT_EQ(ClipboardHistoryDatabase::hasFileContent(item), c.files);
    }
}

TEST(ClipboardHistoryDatabase, TagRowsDecodeLeniently)
{
    QTemporaryDir dir;
    auto db = SqliteDatabase::open(dir.filePath(QStringLiteral("t.sqlite3")));
    auto row = [&](const QString& sql) {
        auto statement = db->prepare(sql);
        EXPECT_TRUE(statement.step());
        return ClipboardHistoryDatabase::decodeTagRow(statement);
    };
    const auto tag = row(QStringLiteral("SELECT 'e621e1f8-c36c-495a-93fc-0c247a3e6e5f' AS tag_id, 'Work' AS tag_name, "
                                        "NULL AS tag_color_index, 3 AS tag_sort_order, 1.5 AS tag_created_at, NULL AS "
                                        "tag_updated_at"));
    ASSERT_TRUE(tag);
    EXPECT_EQ(*tag, (ClipboardHistoryTag{QStringLiteral("E621E1F8-C36C-495A-93FC-0C247A3E6E5F"), QStringLiteral("Work"),
                                         0, 3, 1.5, 0}));
    EXPECT_FALSE(row(QStringLiteral("SELECT 'not-a-uuid' AS tag_id, 'Work' AS tag_name")));
    EXPECT_FALSE(row(QStringLiteral("SELECT 'E621E1F8-C36C-495A-93FC-0C247A3E6E5F' AS tag_id, NULL AS tag_name")));
}

// A page of the history is read in index order: no sort of the whole table per page.
TEST(ClipboardHistoryDatabase, PagesAreReadWithoutSortingTheTable)
{
    QTemporaryDir dir;
    auto db = ClipboardHistoryDatabase::open(dir.filePath(QStringLiteral("p.sqlite3")));
    const QStringList steps =
        databasePlan(*db, QStringLiteral("SELECT id, payload, updated_at, created_at\n"
                                         "FROM clipboard_history_items\n\n"
                                         "ORDER BY updated_at DESC, created_at DESC, id ASC LIMIT ? OFFSET ?"));
    EXPECT_FALSE(steps.join(' ').contains(QStringLiteral("TEMP B-TREE"))) << steps.join(" | ").toStdString();
    EXPECT_TRUE(steps.join(' ').contains(QStringLiteral("idx_clipboard_history_updated")));
}

// A file made before the tombstone index gets it on opening, rows untouched; a capture's drop of
// its record's tombstone then searches instead of reading every tombstone.
TEST(ClipboardHistoryDatabase, TombstonesAreFoundByRecordNameThroughAnIndexAddedToOlderFiles)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("old.sqlite3"));
    databaseMakeOlderFile(
        path, {{ClipboardHistoryDatabase::schemaMigrationIdentifier, ClipboardHistoryDatabase::createSchemaV1}},
        QStringLiteral("INSERT INTO clipboard_history_sync_tombstones VALUES ('item', 'I', 'item_a', 1, 'd')"));
    auto db = ClipboardHistoryDatabase::open(path);
    EXPECT_EQ(SqliteMigrator::appliedIdentifiers(*db).size(), 4);
    EXPECT_EQ(std::get<qint64>(db->scalar(QStringLiteral("SELECT count(*) FROM clipboard_history_sync_tombstones"))),
              1);
    const QStringList steps =
        databasePlan(*db, QStringLiteral("DELETE FROM clipboard_history_sync_tombstones WHERE record_name = ?"));
    EXPECT_TRUE(steps.join(' ').contains(QStringLiteral("idx_clipboard_history_sync_tombstones_record")))
        << steps.join(" | ").toStdString();
}

// Every filter's page and count read one index in history order: no table scan, no sort.
TEST(ClipboardHistoryDatabase, FilteredPagesAndCountsReadOneIndex)
{
    QTemporaryDir dir;
    auto db = ClipboardHistoryDatabase::open(dir.filePath(QStringLiteral("f.sqlite3")));
    const struct {
        const char* condition;
        const char* index;
    } cases[] = {
        {"is_favorite = 1", "idx_clipboard_history_favorite_rows"},
        {"has_file_content = 1", "idx_clipboard_history_file_rows"},
        {"has_searchable_text = 1", "idx_clipboard_history_updated"},
        {"is_favorite = 0", "idx_clipboard_history_updated"},
    };
    for (const auto& c : cases) {
        for (const QString& sql :
             {QStringLiteral("SELECT id, payload FROM clipboard_history_items WHERE %1 ORDER BY updated_at DESC, "
                             "created_at DESC, id ASC LIMIT 50 OFFSET 10"),
              QStringLiteral("SELECT COUNT(*) FROM clipboard_history_items WHERE %1")}) {
            const QStringList steps = databasePlan(*db, sql.arg(QString::fromLatin1(c.condition)));
            const std::string shown = steps.join(" | ").toStdString();
            EXPECT_EQ(steps.size(), 1) << shown;
            EXPECT_TRUE(steps.join(' ').contains(QLatin1String(c.index))) << shown;
        }
    }
}

// A file made with the descending history index gets the ascending one on opening, its rows
// untouched. New items then land at the index's end: the descending index took its first pages
// apart again on nearly every insert, about two pages written per capture.
TEST(ClipboardHistoryDatabase, NewItemsAppendToTheHistoryIndexOfOlderFilesToo)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("order.sqlite3"));
    databaseMakeOlderFile(
        path,
        {{ClipboardHistoryDatabase::schemaMigrationIdentifier, ClipboardHistoryDatabase::createSchemaV1},
         {ClipboardHistoryDatabase::narrowItemIndexesMigrationIdentifier, ClipboardHistoryDatabase::narrowItemIndexes}},
        QStringLiteral("INSERT INTO clipboard_history_items (id, content_hash, kind, created_at, "
                       "updated_at, payload) VALUES ('A', 'h', 'text', 1, 1, x'00')"));
    ClipboardHistoryDatabase::open(path).reset();

    SqliteDatabase::Options options;
    options.prepare = [](SqliteDatabase& db) { db.execute(QStringLiteral("PRAGMA wal_autocheckpoint = 0")); };
    auto db = SqliteDatabase::open(path, options);
    EXPECT_EQ(std::get<QString>(db->scalar(QStringLiteral("SELECT id FROM clipboard_history_items"))),
              QStringLiteral("A"));
    EXPECT_EQ(std::get<qint64>(
                  db->scalar(QStringLiteral("SELECT \"desc\" FROM pragma_index_xinfo('idx_clipboard_history_updated') "
                                            "WHERE name = 'updated_at'"))),
              0);
    db->execute(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    constexpr int captures = 3000;
    for (int i = 0; i < captures; ++i) {
        db->write([&] {
            db->execute(QStringLiteral("INSERT INTO clipboard_history_items (id, content_hash, kind, created_at, "
                                       "updated_at, has_searchable_text, payload) VALUES (?, ?, 'text', ?, ?, 1, ?)"),
                        {Uuid::make(), QStringLiteral("hash-%1").arg(i), 10.0 + i, 10.0 + i, QByteArray(300, 'p')});
        });
    }
    // Which index each page of the log belongs to.
    QHash<qint64, QString> owners;
    auto pages = db->prepare(QStringLiteral("SELECT name, pageno FROM dbstat"));
    while (pages.step()) owners.insert(pages.integer(1), pages.text(0));
    QFile log(path + QStringLiteral("-wal"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray frames = log.readAll();
    int historyIndexFrames = 0;
    for (qsizetype offset = 32; offset + 24 + 4096 <= frames.size(); offset += 24 + 4096) {
        const auto* header = reinterpret_cast<const uchar*>(frames.constData() + offset);
        const qint64 page = (qint64(header[0]) << 24) | (header[1] << 16) | (header[2] << 8) | header[3];
        if (owners.value(page) == QLatin1String("idx_clipboard_history_updated")) ++historyIndexFrames;
    }
    EXPECT_LT(double(historyIndexFrames) / captures, 1.5);
    EXPECT_GT(historyIndexFrames, captures - 1);  // every capture did write it
}
