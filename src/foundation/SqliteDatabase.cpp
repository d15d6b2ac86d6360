#include "foundation/SqliteDatabase.h"

#include "foundation/SqliteLogGathering.h"
#include "foundation/SqlitePageCache.h"

#include <sqlite3.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString sqliteDatabaseMessage(sqlite3* db, int resultCode)
{
    if (db) return QString::fromUtf8(sqlite3_errmsg(db));
    return QString::fromUtf8(sqlite3_errstr(resultCode));
}

// SQLite gives the -wal and -shm files the mode of the database file, so creating that file
// with the wanted mode first covers all three.
void sqliteCreateWithMode(const QString& path, int mode)
{
    const QByteArray native = path.toLocal8Bit();
    const int fd = ::open(native.constData(), O_RDWR | O_CREAT | O_CLOEXEC, mode);
    if (fd < 0) return;  // SQLite reports the real error when it opens
    ::fchmod(fd, mode);
    ::close(fd);
}

// SQLite's own wait sleeps 1, 2, 5, 10 ms and on, while the other connection of our process (the
// background checkpoint) mostly holds a lock for far less: a writer behind it slept many times
// longer than needed. Waits in steps from 50 us instead, about 5 s in all.
int sqliteShortStepBusyWait(void*, int attempts)
{
    constexpr int longestStepMicroseconds = 2000;
    constexpr int shortSteps = 6;  // 50 us doubling: 3.15 ms in all
    constexpr int attemptLimit = shortSteps + (5000000 - 3150) / longestStepMicroseconds;
    if (attempts >= attemptLimit) return 0;
    const int micros = attempts < shortSteps ? 50 << attempts : longestStepMicroseconds;
    std::this_thread::sleep_for(std::chrono::microseconds(micros));
    return 1;
}

void sqliteWaitWhenBusy(sqlite3* db)
{
    sqlite3_busy_handler(db, sqliteShortStepBusyWait, nullptr);
}

}  // namespace

// MARK: - Background checkpoints

// Its own connection on its own thread; the writer's log hook asks it for a checkpoint.
class SqliteDatabase::Checkpointer {
public:
    Checkpointer(QString path, int pages) : m_path(std::move(path)), m_pages(pages)
    {
        m_thread = std::thread([this] { run(); });
    }
    ~Checkpointer()
    {
        {
            std::lock_guard guard(m_lock);
            m_stopping = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }

    void request(int logPages)
    {
        {
            std::lock_guard guard(m_lock);
            m_requestedPages = std::max(m_requestedPages, logPages);
            ++m_requested;
        }
        m_wake.notify_all();
    }
    void waitUntilIdle()
    {
        std::unique_lock guard(m_lock);
        m_idle.wait(guard, [this] { return m_done == m_requested || m_stopping; });
    }
    int pages() const { return m_pages; }

    // The writer's log hook after each commit. A checkpoint per commit would copy the same hot
    // pages and sync both files every time: ask again only once the log has grown by a quarter
    // of the threshold since the last request (or was started over).
    void noteLogPages(int logPages)
    {
        if (logPages < m_lastRequestedPages) m_lastRequestedPages = 0;
        if (logPages < m_pages) return;
        if (m_lastRequestedPages > 0 && logPages - m_lastRequestedPages < std::max(1, m_pages / 4)) return;
        m_lastRequestedPages = logPages;
        request(logPages);
    }

private:
    void run()
    {
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(m_path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                            SqliteLogGathering::vfsName()) != SQLITE_OK) {
            sqlite3_close_v2(db);
            db = nullptr;
        } else {
            sqliteWaitWhenBusy(db);
        }
        std::unique_lock guard(m_lock);
        for (;;) {
            m_wake.wait(guard, [this] { return m_stopping || m_done != m_requested; });
            if (m_stopping) break;
            const quint64 serving = m_requested;
            const int logPages = std::exchange(m_requestedPages, 0);
            guard.unlock();
            // A passive checkpoint never blocks the writer; under a steady stream of commits it
            // never catches up, so the log only grows, and a restart then starts it over. A
            // restart holds the writer back while it copies and syncs both files: a passive pass
            // first leaves it only what was committed meanwhile, and it waits until the log is
            // sixteen times the threshold (about 64 MiB with 1,000 pages), so a long burst
            // stops for its syncs rarely.
            if (db) {
                // A connection finds the log only once it has read the database.
                sqlite3_exec(db, "SELECT 1 FROM sqlite_master LIMIT 1", nullptr, nullptr, nullptr);
                sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
                if (logPages >= 16 * m_pages)
                    sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_RESTART, nullptr, nullptr);
            }
            guard.lock();
            m_done = serving;
            m_idle.notify_all();
        }
        m_done = m_requested;
        m_idle.notify_all();
        guard.unlock();
        if (db) sqlite3_close_v2(db);
    }

    const QString m_path;
    const int m_pages;
    std::mutex m_lock;
    std::condition_variable m_wake, m_idle;
    quint64 m_requested = 0, m_done = 0;
    int m_requestedPages = 0;
    int m_lastRequestedPages = 0;  // the writer's thread only
    bool m_stopping = false;
    std::thread m_thread;
};

int SqliteDatabase::walHook(void* context, sqlite3*, const char*, int pages)
{
    auto* self = static_cast<SqliteDatabase*>(context);
    if (self->m_checkpointer) self->m_checkpointer->noteLogPages(pages);
    return SQLITE_OK;
}

void SqliteDatabase::waitForCheckpoints()
{
    if (m_checkpointer) m_checkpointer->waitUntilIdle();
}

// MARK: - Statement

SqliteStatement::SqliteStatement(SqliteDatabase* database, sqlite3_stmt* statement, QString sql)
    : m_database(database), m_statement(statement), m_sql(std::move(sql))
{}

SqliteStatement::SqliteStatement(SqliteStatement&& other) noexcept
    : m_database(other.m_database), m_statement(other.m_statement), m_sql(std::move(other.m_sql))
{
    other.m_statement = nullptr;
}

SqliteStatement::~SqliteStatement()
{
    if (m_statement) m_database->recycle(m_sql, m_statement);
}

SqliteStatement& SqliteStatement::bind(int index, const SqliteValue& value)
{
    int rc = SQLITE_OK;
    if (std::holds_alternative<std::nullptr_t>(value)) {
        rc = sqlite3_bind_null(m_statement, index);
    } else if (const auto* i = std::get_if<qint64>(&value)) {
        rc = sqlite3_bind_int64(m_statement, index, *i);
    } else if (const auto* d = std::get_if<double>(&value)) {
        rc = sqlite3_bind_double(m_statement, index, *d);
    } else if (const auto* s = std::get_if<QString>(&value)) {
        const QByteArray utf8 = s->toUtf8();
        rc = sqlite3_bind_text64(m_statement, index, utf8.constData(), sqlite3_uint64(utf8.size()), SQLITE_TRANSIENT,
                                 SQLITE_UTF8);
    } else if (const auto* b = std::get_if<QByteArray>(&value)) {
        // A zero-length blob is still a blob, never NULL.
        rc = sqlite3_bind_blob64(m_statement, index, b->isEmpty() ? "" : b->constData(), sqlite3_uint64(b->size()),
                                 SQLITE_TRANSIENT);
    }
    if (rc != SQLITE_OK) m_database->fail(rc);
    return *this;
}

SqliteStatement& SqliteStatement::bindAll(std::initializer_list<SqliteValue> values)
{
    int index = 1;
    for (const SqliteValue& value : values) bind(index++, value);
    return *this;
}

SqliteStatement& SqliteStatement::bindAll(const std::vector<SqliteValue>& values)
{
    int index = 1;
    for (const SqliteValue& value : values) bind(index++, value);
    return *this;
}

bool SqliteStatement::step()
{
    const int rc = sqlite3_step(m_statement);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) {
        m_database->deliverCommittedChanges();
        return false;
    }
    const int extended = sqlite3_extended_errcode(m_database->m_db);
    const QString message = sqliteDatabaseMessage(m_database->m_db, rc);
    sqlite3_reset(m_statement);
    m_database->deliverCommittedChanges();
    throw SqliteError(extended, message);
}

void SqliteStatement::run()
{
    while (step()) {}
}

void SqliteStatement::reset()
{
    sqlite3_reset(m_statement);
}

int SqliteStatement::columnCount() const
{
    return sqlite3_column_count(m_statement);
}

int SqliteStatement::columnIndex(const char* name) const
{
    const int count = sqlite3_column_count(m_statement);
    for (int i = 0; i < count; ++i)
        if (qstrcmp(sqlite3_column_name(m_statement, i), name) == 0) return i;
    return -1;
}

bool SqliteStatement::isNull(int column) const
{
    return sqlite3_column_type(m_statement, column) == SQLITE_NULL;
}

int SqliteStatement::columnType(int column) const
{
    return sqlite3_column_type(m_statement, column);
}

qint64 SqliteStatement::integer(int column) const
{
    return sqlite3_column_int64(m_statement, column);
}

double SqliteStatement::real(int column) const
{
    return sqlite3_column_double(m_statement, column);
}

QString SqliteStatement::text(int column) const
{
    const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(m_statement, column));
    return QString::fromUtf8(data, sqlite3_column_bytes(m_statement, column));
}

QByteArray SqliteStatement::blob(int column) const
{
    const void* data = sqlite3_column_blob(m_statement, column);
    return QByteArray(static_cast<const char*>(data), sqlite3_column_bytes(m_statement, column));
}

std::optional<QString> SqliteStatement::optionalText(int column) const
{
    if (isNull(column)) return std::nullopt;
    return text(column);
}

// MARK: - Database

std::unique_ptr<SqliteDatabase> SqliteDatabase::open(const QString& path)
{
    return open(path, Options{});
}

std::unique_ptr<SqliteDatabase> SqliteDatabase::open(const QString& path, const Options& options)
{
    // Before SQLite sets itself up, which the first connection does.
    static const bool pageCacheLayered = SqlitePageCache::install();
    (void)pageCacheLayered;
    if (!options.readOnly) sqliteCreateWithMode(path, options.fileMode);
    std::unique_ptr<SqliteDatabase> database(new SqliteDatabase);
    database->m_path = path;
    const int flags =
        (options.readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE) | SQLITE_OPEN_NOMUTEX;
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &database->m_db, flags, SqliteLogGathering::vfsName());
    if (rc != SQLITE_OK) {
        const QString message = sqliteDatabaseMessage(database->m_db, rc);
        throw SqliteError(rc, message);
    }
    sqlite3_extended_result_codes(database->m_db, 1);
    // A second connection (another process, a crash test) waits instead of failing at once.
    sqliteWaitWhenBusy(database->m_db);
    sqlite3_update_hook(database->m_db, &SqliteDatabase::updateHook, database.get());
    sqlite3_commit_hook(database->m_db, &SqliteDatabase::commitHook, database.get());
    sqlite3_rollback_hook(database->m_db, &SqliteDatabase::rollbackHook, database.get());
    if (options.prepare) options.prepare(*database);
    if (options.tuneForWriteAheadLog && !options.readOnly) {
        database->execute(QStringLiteral("PRAGMA journal_mode = WAL"));
        database->execute(QStringLiteral("PRAGMA synchronous = NORMAL"));
        database->execute(QStringLiteral("PRAGMA cache_size = -32768"));  // KiB: 32 MB
        if (options.backgroundCheckpointPages > 0) {
            // The hook replaces the automatic checkpoint that would run inside the commit.
            database->m_checkpointer = std::make_unique<Checkpointer>(path, options.backgroundCheckpointPages);
            sqlite3_wal_hook(database->m_db, &SqliteDatabase::walHook, database.get());
        }
    }
    return database;
}

SqliteDatabase::~SqliteDatabase()
{
    m_checkpointer.reset();
    for (auto& [sql, statement] : m_statementCache) sqlite3_finalize(statement);
    m_statementCache.clear();
    if (m_db) sqlite3_close_v2(m_db);
}

void SqliteDatabase::fail(int resultCode) const
{
    throw SqliteError(m_db ? sqlite3_extended_errcode(m_db) : resultCode, sqliteDatabaseMessage(m_db, resultCode));
}

void SqliteDatabase::execute(const QString& sql)
{
    char* error = nullptr;
    const int rc = sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
        const QString message = error ? QString::fromUtf8(error) : sqliteDatabaseMessage(m_db, rc);
        sqlite3_free(error);
        const int extended = sqlite3_extended_errcode(m_db);
        deliverCommittedChanges();
        throw SqliteError(extended, message);
    }
    deliverCommittedChanges();
}

void SqliteDatabase::execute(const QString& sql, std::initializer_list<SqliteValue> arguments)
{
    SqliteStatement statement = prepare(sql);
    statement.bindAll(arguments);
    statement.run();
}

SqliteStatement SqliteDatabase::prepare(const QString& sql)
{
    if (auto it = m_statementCache.find(sql); it != m_statementCache.end()) {
        sqlite3_stmt* statement = it->second;
        m_statementCache.erase(it);
        return SqliteStatement(this, statement, sql);
    }
    sqlite3_stmt* statement = nullptr;
    const QByteArray utf8 = sql.toUtf8();
    const int rc =
        sqlite3_prepare_v3(m_db, utf8.constData(), int(utf8.size()), SQLITE_PREPARE_PERSISTENT, &statement, nullptr);
    if (rc != SQLITE_OK) fail(rc);
    return SqliteStatement(this, statement, sql);
}

void SqliteDatabase::recycle(const QString& sql, sqlite3_stmt* statement)
{
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    // A statement in use twice at once (nested reads) keeps one copy in the cache.
    if (!m_statementCache.emplace(sql, statement).second) sqlite3_finalize(statement);
}

qint64 SqliteDatabase::changes() const
{
    return sqlite3_changes64(m_db);
}

SqliteValue SqliteDatabase::scalar(const QString& sql, std::initializer_list<SqliteValue> arguments)
{
    SqliteStatement statement = prepare(sql);
    statement.bindAll(arguments);
    if (!statement.step()) return nullptr;
    switch (statement.columnType(0)) {
    case SQLITE_INTEGER: return statement.integer(0);
    case SQLITE_FLOAT: return statement.real(0);
    case SQLITE_TEXT: return statement.text(0);
    case SQLITE_BLOB: return statement.blob(0);
    default: return nullptr;
    }
}

bool SqliteDatabase::isInTransaction() const
{
    return !sqlite3_get_autocommit(m_db);
}

int SqliteDatabase::addChangeObserver(ChangeObserver observer)
{
    const int token = m_nextObserverToken++;
    m_observers.emplace_back(token, std::move(observer));
    return token;
}

void SqliteDatabase::removeChangeObserver(int token)
{
    std::erase_if(m_observers, [token](const auto& entry) { return entry.first == token; });
}

void SqliteDatabase::updateHook(void* context, int, const char*, const char* table, long long)
{
    static_cast<SqliteDatabase*>(context)->m_pendingTables.insert(QString::fromUtf8(table));
}

int SqliteDatabase::commitHook(void* context)
{
    auto* self = static_cast<SqliteDatabase*>(context);
    self->m_committedTables.unite(self->m_pendingTables);
    self->m_pendingTables.clear();
    return 0;
}

void SqliteDatabase::rollbackHook(void* context)
{
    static_cast<SqliteDatabase*>(context)->m_pendingTables.clear();
}

void SqliteDatabase::deliverCommittedChanges()
{
    if (m_committedTables.isEmpty()) return;
    const QSet<QString> tables = std::exchange(m_committedTables, {});
    const auto observers = m_observers;  // an observer may remove itself
    for (const auto& [token, observer] : observers) observer(tables);
}

SqliteDatabase::Transaction::Transaction(SqliteDatabase& database, bool write) : m_database(database)
{
    if (m_database.m_savepointDepth > 0 || m_database.isInTransaction()) {
        m_savepoint = QStringLiteral("quivyx_sp%1").arg(m_database.m_savepointDepth);
        m_database.execute(QStringLiteral("SAVEPOINT ") + m_savepoint);
    } else {
        // Prepared once per connection: every write begins and commits one.
        m_database.execute(write ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN DEFERRED"), {});
    }
    ++m_database.m_savepointDepth;
}

void SqliteDatabase::Transaction::commit()
{
    m_done = true;
    --m_database.m_savepointDepth;
    if (m_savepoint.isEmpty()) {
        try {
            m_database.execute(QStringLiteral("COMMIT"), {});
        } catch (...) {
            // A failed COMMIT (disk full, busy) leaves the transaction open: end it.
            if (m_database.isInTransaction()) sqlite3_exec(m_database.m_db, "ROLLBACK", nullptr, nullptr, nullptr);
            m_database.m_pendingTables.clear();
            throw;
        }
    } else {
        m_database.execute(QStringLiteral("RELEASE ") + m_savepoint);
    }
}

SqliteDatabase::Transaction::~Transaction()
{
    if (m_done) return;
    --m_database.m_savepointDepth;
    if (m_savepoint.isEmpty()) {
        if (m_database.isInTransaction()) sqlite3_exec(m_database.m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        m_database.m_pendingTables.clear();
    } else {
        const QByteArray sp = m_savepoint.toUtf8();
        sqlite3_exec(m_database.m_db, ("ROLLBACK TO " + sp + "; RELEASE " + sp).constData(), nullptr, nullptr, nullptr);
    }
}

// MARK: - Migrations

void SqliteMigrator::registerMigration(const QString& identifier, std::function<void(SqliteDatabase&)> body)
{
    m_migrations.emplace_back(identifier, std::move(body));
}

void SqliteMigrator::migrate(SqliteDatabase& database) const
{
    database.execute(
        QStringLiteral("CREATE TABLE IF NOT EXISTS quivyx_migrations (identifier TEXT NOT NULL PRIMARY KEY)"));
    const QStringList applied = appliedIdentifiers(database);
    // Not a structured binding: clang 14 cannot capture one in the lambda.
    for (const auto& migration : m_migrations) {
        const auto& identifier = migration.first;
        if (applied.contains(identifier)) continue;
        database.write([&] {
            migration.second(database);
            database.execute(QStringLiteral("INSERT INTO quivyx_migrations (identifier) VALUES (?)"), {identifier});
        });
    }
}

QStringList SqliteMigrator::appliedIdentifiers(SqliteDatabase& database)
{
    QStringList identifiers;
    if (!std::holds_alternative<qint64>(database.scalar(
            QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'quivyx_migrations'"))))
        return identifiers;
    SqliteStatement statement = database.prepare(QStringLiteral("SELECT identifier FROM quivyx_migrations"));
    while (statement.step()) identifiers.append(statement.text(0));
    return identifiers;
}
