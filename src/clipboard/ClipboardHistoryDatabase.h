#pragma once

#include "clipboard/model/ClipboardHistoryItem.h"

#include <QDateTime>
#include <QString>

#include <memory>
#include <optional>

class SqliteDatabase;
class SqliteStatement;

// The clipboard history's database file: connection set-up, the schema migrations, and how
// items and tags map onto rows.
namespace ClipboardHistoryDatabase {

inline const QString schemaMigrationIdentifier = QStringLiteral("clipboardHistoryGRDBV1");

// Opens the file at path (its folder created 0700, the files 0600), checks an existing file's
// pages, sets the connection up and migrates it. Throws SqliteError or ClipboardHistoryStoreError;
// a file that fails the page check throws SQLITE_CORRUPT.
std::unique_ptr<SqliteDatabase> open(const QString& path);
// Whether a result code says the file itself is damaged (SQLITE_CORRUPT, SQLITE_NOTADB and their
// extended codes). Busy, locked, I/O and permission errors are not damage.
bool isDamage(int resultCode);
// Moves a damaged file and its write-ahead log aside under a new name beside it ("….damaged-
// <time>.sqlite3", "-2" … when taken) and drops its shared-memory index. Returns the kept file's
// path, or none when it could not be moved (then nothing is touched).
std::optional<QString> moveDamagedFileAside(const QString& path, const QDateTime& at);
void prepareConnection(SqliteDatabase& database);
void applyConnectionPragmas(SqliteDatabase& database);
void createSchemaV1(SqliteDatabase& database);
// An index only (the rows are unchanged): every capture drops the tombstone of its record name,
// which otherwise reads the whole tombstone table.
inline const QString tombstoneRecordIndexMigrationIdentifier =
    QStringLiteral("clipboardHistoryTombstoneRecordNameIndex");
void createTombstoneRecordIndex(SqliteDatabase& database);
// Indexes only (the rows are unchanged): a capture updates three item indexes instead of six.
// The flag indexes become columns of the history order, and partial indexes for favourites and
// files, which a text capture does not touch.
inline const QString narrowItemIndexesMigrationIdentifier = QStringLiteral("clipboardHistoryNarrowItemIndexes");
void narrowItemIndexes(SqliteDatabase& database);
// The history-order index in ascending order (read backwards for the newest first): a new item
// then lands at the index's end, where a full page is split once, instead of at its start, where
// every insert rebalanced the first pages again.
inline const QString ascendingHistoryIndexMigrationIdentifier = QStringLiteral("clipboardHistoryAscendingHistoryIndex");
void makeHistoryIndexAscending(SqliteDatabase& database);

// The row flags: text for the text filter, and content for the files filter.
bool hasSearchableText(const ClipboardHistoryItem& item);
bool hasFileContent(const ClipboardHistoryItem& item);

// A tag read under the aliases tag_id, tag_name, ... ; none when id or name is unusable.
std::optional<ClipboardHistoryTag> decodeTagRow(const SqliteStatement& row);

// Whether a uniform type identifier names an image type or PDF.
bool typeConformsToImage(const QString& typeIdentifier);
bool typeConformsToPDF(const QString& typeIdentifier);

}  // namespace ClipboardHistoryDatabase
