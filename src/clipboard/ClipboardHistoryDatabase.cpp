#include "clipboard/ClipboardHistoryDatabase.h"

#include "foundation/SqliteDatabase.h"
#include "foundation/Uuid.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

namespace ClipboardHistoryDatabase {

namespace {

// The image types the pasteboard table knows, and the generic ones above them.
const QSet<QString>& clipboardDatabaseImageTypes()
{
    static const QSet<QString> types{
        QStringLiteral("public.image"),
        QStringLiteral("public.png"),
        QStringLiteral("public.jpeg"),
        QStringLiteral("public.tiff"),
        QStringLiteral("public.heic"),
        QStringLiteral("public.heif"),
        QStringLiteral("org.webmproject.webp"),
        QStringLiteral("com.compuserve.gif"),
        QStringLiteral("com.microsoft.bmp"),
        QStringLiteral("com.microsoft.ico"),
        QStringLiteral("public.svg-image"),
        QStringLiteral("com.apple.icns"),
        QStringLiteral("public.camera-raw-image"),
        QStringLiteral("public.jpeg-2000"),
        QStringLiteral("com.adobe.photoshop-image"),
        QStringLiteral("com.truevision.tga-image"),
        QStringLiteral("com.apple.pict"),
        QStringLiteral("public.avif"),
    };
    return types;
}

}  // namespace

bool typeConformsToImage(const QString& typeIdentifier)
{
    return clipboardDatabaseImageTypes().contains(typeIdentifier.toLower());
}

bool typeConformsToPDF(const QString& typeIdentifier)
{
    return typeIdentifier.compare(QLatin1String("com.adobe.pdf"), Qt::CaseInsensitive) == 0;
}

void prepareConnection(SqliteDatabase& database)
{
    database.execute(QStringLiteral("PRAGMA foreign_keys = ON"));
}

void applyConnectionPragmas(SqliteDatabase& database)
{
    database.execute(QStringLiteral("PRAGMA journal_mode = WAL"));
    database.execute(QStringLiteral("PRAGMA synchronous = NORMAL"));
    database.execute(QStringLiteral("PRAGMA foreign_keys = ON"));
}

void createSchemaV1(SqliteDatabase& database)
{
    static const char* const statements[] = {
        "CREATE TABLE IF NOT EXISTS clipboard_history_items (\n"
        "    id TEXT PRIMARY KEY,\n"
        "    content_hash TEXT NOT NULL UNIQUE,\n"
        "    kind TEXT NOT NULL,\n"
        "    created_at REAL NOT NULL,\n"
        "    updated_at REAL NOT NULL,\n"
        "    is_favorite INTEGER NOT NULL DEFAULT 0,\n"
        "    has_searchable_text INTEGER NOT NULL DEFAULT 0,\n"
        "    has_file_content INTEGER NOT NULL DEFAULT 0,\n"
        "    payload BLOB NOT NULL\n"
        ")",
        // The id completes the history order, so a page is read from the index without sorting.
        "CREATE INDEX IF NOT EXISTS idx_clipboard_history_updated ON clipboard_history_items(updated_at DESC, "
        "created_at DESC, id ASC)",
        "CREATE INDEX IF NOT EXISTS idx_clipboard_history_favorite ON clipboard_history_items(is_favorite, "
        "updated_at DESC)",
        "CREATE INDEX IF NOT EXISTS idx_clipboard_history_text ON clipboard_history_items(has_searchable_text, "
        "updated_at DESC)",
        "CREATE INDEX IF NOT EXISTS idx_clipboard_history_files ON clipboard_history_items(has_file_content, "
        "updated_at DESC)",
        "CREATE TABLE IF NOT EXISTS clipboard_history_tags (\n"
        "    id TEXT PRIMARY KEY,\n"
        "    name TEXT NOT NULL COLLATE NOCASE UNIQUE,\n"
        "    color_index INTEGER NOT NULL,\n"
        "    sort_order INTEGER NOT NULL DEFAULT 0,\n"
        "    created_at REAL NOT NULL,\n"
        "    updated_at REAL NOT NULL\n"
        ")",
        "CREATE TABLE IF NOT EXISTS clipboard_history_item_tags (\n"
        "    item_id TEXT NOT NULL,\n"
        "    tag_id TEXT NOT NULL,\n"
        "    created_at REAL NOT NULL,\n"
        "    PRIMARY KEY (item_id, tag_id),\n"
        "    FOREIGN KEY (item_id) REFERENCES clipboard_history_items(id) ON DELETE CASCADE,\n"
        "    FOREIGN KEY (tag_id) REFERENCES clipboard_history_tags(id) ON DELETE CASCADE\n"
        ")",
        "CREATE INDEX IF NOT EXISTS idx_clipboard_history_item_tags_tag ON clipboard_history_item_tags(tag_id, "
        "created_at DESC)",
        "CREATE INDEX IF NOT EXISTS idx_clipboard_history_item_tags_item ON clipboard_history_item_tags(item_id)",
        "CREATE TABLE IF NOT EXISTS clipboard_history_sync_metadata (\n"
        "    key TEXT PRIMARY KEY,\n"
        "    value TEXT NOT NULL,\n"
        "    updated_at REAL NOT NULL\n"
        ")",
        "CREATE TABLE IF NOT EXISTS clipboard_history_sync_outbox (\n"
        "    entity_type TEXT NOT NULL,\n"
        "    entity_id TEXT NOT NULL,\n"
        "    record_name TEXT NOT NULL,\n"
        "    operation TEXT NOT NULL,\n"
        "    created_at REAL NOT NULL,\n"
        "    updated_at REAL NOT NULL,\n"
        "    retry_count INTEGER NOT NULL DEFAULT 0,\n"
        "    last_error TEXT,\n"
        "    PRIMARY KEY (record_name)\n"
        ")",
        "CREATE INDEX IF NOT EXISTS idx_clipboard_history_sync_outbox_updated ON "
        "clipboard_history_sync_outbox(updated_at ASC)",
        "CREATE TABLE IF NOT EXISTS clipboard_history_sync_tombstones (\n"
        "    entity_type TEXT NOT NULL,\n"
        "    entity_id TEXT NOT NULL,\n"
        "    record_name TEXT NOT NULL,\n"
        "    deleted_at REAL NOT NULL,\n"
        "    origin_device_id TEXT NOT NULL,\n"
        "    PRIMARY KEY (entity_type, entity_id)\n"
        ")",
        "CREATE INDEX IF NOT EXISTS idx_clipboard_history_sync_tombstones_deleted ON "
        "clipboard_history_sync_tombstones(deleted_at ASC)",
    };
    for (const char* statement : statements) database.execute(QString::fromLatin1(statement));
}

void createTombstoneRecordIndex(SqliteDatabase& database)
{
    database.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_clipboard_history_sync_tombstones_record ON "
                                    "clipboard_history_sync_tombstones(record_name)"));
}

void narrowItemIndexes(SqliteDatabase& database)
{
    static const char* const statements[] = {
        "DROP INDEX IF EXISTS idx_clipboard_history_favorite",
        "DROP INDEX IF EXISTS idx_clipboard_history_text",
        "DROP INDEX IF EXISTS idx_clipboard_history_files",
        "DROP INDEX IF EXISTS idx_clipboard_history_updated",
        // The flags ride along in the history order, so the filters and pruning read the index
        // alone; the partial indexes hold only the few favourite and file rows (their flag
        // column makes them cover a count, so the planner prefers them).
        "CREATE INDEX idx_clipboard_history_updated ON clipboard_history_items(updated_at DESC, created_at DESC, "
        "id ASC, is_favorite, has_searchable_text, has_file_content)",
        "CREATE INDEX idx_clipboard_history_favorite_rows ON clipboard_history_items(updated_at DESC, created_at "
        "DESC, id ASC, is_favorite) WHERE is_favorite = 1",
        "CREATE INDEX idx_clipboard_history_file_rows ON clipboard_history_items(updated_at DESC, created_at DESC, "
        "id ASC, has_file_content) WHERE has_file_content = 1",
    };
    for (const char* statement : statements) database.execute(QString::fromLatin1(statement));
}

void makeHistoryIndexAscending(SqliteDatabase& database)
{
    // Every page and filter reads it backwards for the history order; the same columns follow.
    database.execute(QStringLiteral("DROP INDEX IF EXISTS idx_clipboard_history_updated"));
    database.execute(QStringLiteral("CREATE INDEX idx_clipboard_history_updated ON clipboard_history_items(updated_at "
                                    "ASC, created_at ASC, id DESC, is_favorite, has_searchable_text, "
                                    "has_file_content)"));
}

bool isDamage(int resultCode)
{
    const int primary = resultCode & 0xFF;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

std::optional<QString> moveDamagedFileAside(const QString& path, const QDateTime& at)
{
    const QFileInfo info(path);
    const QString stem = info.absolutePath() + QLatin1Char('/') + info.completeBaseName() +
                         QStringLiteral(".damaged-") + at.toUTC().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    QString kept = stem + suffix;
    for (int n = 2; QFileInfo::exists(kept) || QFileInfo::exists(kept + QStringLiteral("-wal")); ++n)
        kept = stem + QLatin1Char('-') + QString::number(n) + suffix;
    const QByteArray from = QFile::encodeName(path), to = QFile::encodeName(kept);
    if (::rename(from.constData(), to.constData()) != 0) return std::nullopt;
    // The log belongs to the kept file: moved with it, or its pages would land in the new history.
    const QByteArray wal = from + "-wal";
    if (::access(wal.constData(), F_OK) == 0 && ::rename(wal.constData(), (to + "-wal").constData()) != 0)
        ::unlink(wal.constData());
    ::unlink((from + "-shm").constData());
    ::unlink((from + "-journal").constData());
    return kept;
}

std::unique_ptr<SqliteDatabase> open(const QString& path)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        throw SqliteError(14, QStringLiteral("Cannot create the folder %1").arg(folder));  // SQLITE_CANTOPEN
    ::chmod(folder.toLocal8Bit().constData(), 0700);
    SqliteDatabase::Options options;
    options.prepare = prepareConnection;
    options.tuneForWriteAheadLog = true;  // WAL, synchronous NORMAL, 32 MB cache
    options.backgroundCheckpointPages = 1000;
    options.fileMode = 0600;
    const bool existed = QFileInfo::exists(path);
    auto database = SqliteDatabase::open(path, options);
    if (existed) {
        // The page check (integrity_check without its index-content pass, which reads every
        // index once per row): overwritten and cut-off pages fail it before a write builds on them.
        SqliteStatement check = database->prepare(QStringLiteral("PRAGMA quick_check(1)"));
        if (check.step() && check.text(0) != QLatin1String("ok"))
            throw SqliteError(SQLITE_CORRUPT, QStringLiteral("The page check failed: ") + check.text(0));
    }
    applyConnectionPragmas(*database);
    SqliteMigrator migrator;
    migrator.registerMigration(schemaMigrationIdentifier, createSchemaV1);
    migrator.registerMigration(tombstoneRecordIndexMigrationIdentifier, createTombstoneRecordIndex);
    migrator.registerMigration(narrowItemIndexesMigrationIdentifier, narrowItemIndexes);
    migrator.registerMigration(ascendingHistoryIndexMigrationIdentifier, makeHistoryIndexAscending);
    migrator.migrate(*database);
    return database;
}

bool hasSearchableText(const ClipboardHistoryItem& item)
{
    const QString text =
        QStringList{item.preview, item.fullText.value_or(QString()), item.remoteURLStrings.join(QLatin1Char(' '))}.join(
            QLatin1Char(' '));
    return !text.trimmed().isEmpty();
}

bool hasFileContent(const ClipboardHistoryItem& item)
{
    if (!item.localFilePaths.isEmpty()) return true;
    if (item.kind == ClipboardHistoryKind::file || item.kind == ClipboardHistoryKind::remoteFile) return true;
    for (const QString& type : item.typeIdentifiers)
        if (typeConformsToImage(type) || typeConformsToPDF(type)) return true;
    return false;
}

std::optional<ClipboardHistoryTag> decodeTagRow(const SqliteStatement& row)
{
    const auto column = [&](const char* name) { return row.columnIndex(name); };
    const int idColumn = column("tag_id");
    const int nameColumn = column("tag_name");
    if (idColumn < 0 || nameColumn < 0 || row.isNull(idColumn) || row.isNull(nameColumn)) return std::nullopt;
    const QString id = row.text(idColumn);
    if (!Uuid::isValid(id)) return std::nullopt;
    ClipboardHistoryTag tag;
    tag.id = id.toUpper();
    tag.name = row.text(nameColumn);
    const auto integerOrZero = [&](const char* name) -> qint64 {
        const int c = column(name);
        return c < 0 || row.isNull(c) ? 0 : row.integer(c);
    };
    const auto realOrZero = [&](const char* name) -> double {
        const int c = column(name);
        return c < 0 || row.isNull(c) ? 0.0 : row.real(c);
    };
    tag.colorIndex = integerOrZero("tag_color_index");
    tag.sortOrder = integerOrZero("tag_sort_order");
    tag.createdAt = realOrZero("tag_created_at");
    tag.updatedAt = realOrZero("tag_updated_at");
    return tag;
}

}  // namespace ClipboardHistoryDatabase
