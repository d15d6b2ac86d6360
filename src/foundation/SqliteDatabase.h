#pragma once

#include "foundation/QuivyxError.h"

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;
class SqliteDatabase;

// An error answered by SQLite: code is the extended result code, description its message.
class SqliteError : public QuivyxError {
public:
    SqliteError(int resultCode, QString message) : QuivyxError(QStringLiteral("SQLite"), resultCode, std::move(message))
    {}
};

// A value bound to or read from a statement. Text and blobs stay apart.
using SqliteValue = std::variant<std::nullptr_t, qint64, double, QString, QByteArray>;

// One prepared statement. Made by SqliteDatabase::prepare; returns itself to the database's cache
// when destroyed, so a hot statement is compiled once per connection.
class SqliteStatement {
public:
    SqliteStatement(SqliteStatement&& other) noexcept;
    SqliteStatement& operator=(SqliteStatement&&) = delete;
    SqliteStatement(const SqliteStatement&) = delete;
    ~SqliteStatement();

    // Parameters count from 1, as in SQLite.
    SqliteStatement& bind(int index, const SqliteValue& value);
    SqliteStatement& bindAll(std::initializer_list<SqliteValue> values);
    SqliteStatement& bindAll(const std::vector<SqliteValue>& values);

    // True when a row is ready; false when the statement is done. Throws SqliteError.
    bool step();
    // Steps to the end; throws SqliteError.
    void run();
    void reset();

    int columnCount() const;
    // -1 when no column has that name (or alias).
    int columnIndex(const char* name) const;
    bool isNull(int column) const;
    // SQLITE_INTEGER, SQLITE_FLOAT, SQLITE_TEXT, SQLITE_BLOB or SQLITE_NULL.
    int columnType(int column) const;
    qint64 integer(int column) const;
    double real(int column) const;
    QString text(int column) const;
    QByteArray blob(int column) const;
    std::optional<QString> optionalText(int column) const;

private:
    friend class SqliteDatabase;
    SqliteStatement(SqliteDatabase* database, sqlite3_stmt* statement, QString sql);

    SqliteDatabase* m_database = nullptr;
    sqlite3_stmt* m_statement = nullptr;
    QString m_sql;
};

// A thin wrapper of one SQLite connection: statements, transactions, migrations and change
// observation. A connection belongs to one thread at a time (its owner's serial queue); it does
// no locking of its own.
class SqliteDatabase {
public:
    struct Options {
        // Run on the new connection before anything else; a throw fails the opening.
        std::function<void(SqliteDatabase&)> prepare;
        // Write-ahead log, synchronous NORMAL and a 32 MB page cache: a killed process loses no
        // committed transaction, and writers never block readers.
        bool tuneForWriteAheadLog = true;
        bool readOnly = false;
        // Mode given to a database file (and its -wal/-shm companions) this connection creates.
        int fileMode = 0600;
        // Above 0 (write-ahead log only): once the log holds this many pages, a connection of its
        // own on its own thread copies them into the database, so a commit never waits for that
        // copy and its fsync. A log that keeps growing past four times this is reset there, which
        // holds writers back for that one checkpoint.
        int backgroundCheckpointPages = 0;
    };

    // Opens (creating when absent) the file at path; throws SqliteError.
    static std::unique_ptr<SqliteDatabase> open(const QString& path, const Options& options);
    static std::unique_ptr<SqliteDatabase> open(const QString& path);
    ~SqliteDatabase();
    SqliteDatabase(const SqliteDatabase&) = delete;
    SqliteDatabase& operator=(const SqliteDatabase&) = delete;

    QString path() const { return m_path; }
    sqlite3* handle() const { return m_db; }

    // Runs one or more statements without results; throws SqliteError.
    void execute(const QString& sql);
    // Runs one statement with arguments; throws SqliteError.
    void execute(const QString& sql, std::initializer_list<SqliteValue> arguments);
    SqliteStatement prepare(const QString& sql);
    // Rows changed by the last finished INSERT, UPDATE or DELETE.
    qint64 changes() const;
    // The first column of the first row, or nullptr when there is no row.
    SqliteValue scalar(const QString& sql, std::initializer_list<SqliteValue> arguments = {});
    bool isInTransaction() const;

    // Runs work in a write transaction (BEGIN IMMEDIATE); commits when it returns, rolls back
    // when it throws and rethrows. Nested calls run inside the outer transaction (a savepoint).
    template <class F>
    auto write(F&& work) -> decltype(work())
    {
        return inTransaction(true, std::forward<F>(work));
    }
    // Runs work in a read transaction (one consistent snapshot).
    template <class F>
    auto read(F&& work) -> decltype(work())
    {
        return inTransaction(false, std::forward<F>(work));
    }

    // Change observation: after each commit (of a transaction or of a single statement), every
    // observer receives the names of the tables whose rows the commit changed, including rows
    // that foreign-key actions removed. A rollback reports nothing.
    using ChangeObserver = std::function<void(const QSet<QString>& tables)>;
    int addChangeObserver(ChangeObserver observer);
    void removeChangeObserver(int token);

    // Returns once the background checkpoints asked for so far have run (at once without them).
    void waitForCheckpoints();

private:
    friend class SqliteStatement;
    class Checkpointer;
    class Transaction {
    public:
        Transaction(SqliteDatabase& database, bool write);
        ~Transaction();
        void commit();

    private:
        SqliteDatabase& m_database;
        QString m_savepoint;
        bool m_done = false;
    };

    // Commits when work returns, rolls back when it throws.
    template <class F>
    auto inTransaction(bool writes, F&& work) -> decltype(work())
    {
        Transaction transaction(*this, writes);
        if constexpr (std::is_void_v<decltype(work())>) {
            work();
            transaction.commit();
        } else {
            auto result = work();
            transaction.commit();
            return result;
        }
    }

    SqliteDatabase() = default;
    [[noreturn]] void fail(int resultCode) const;
    void recycle(const QString& sql, sqlite3_stmt* statement);
    void deliverCommittedChanges();
    static void updateHook(void* context, int operation, const char* database, const char* table, long long rowid);
    static int commitHook(void* context);
    static void rollbackHook(void* context);
    static int walHook(void* context, sqlite3* db, const char* name, int pages);

    sqlite3* m_db = nullptr;
    std::unique_ptr<Checkpointer> m_checkpointer;  // stopped before the connection closes
    QString m_path;
    std::map<QString, sqlite3_stmt*> m_statementCache;
    int m_savepointDepth = 0;
    QSet<QString> m_pendingTables;
    QSet<QString> m_committedTables;
    std::vector<std::pair<int, ChangeObserver>> m_observers;
    int m_nextObserverToken = 1;
};

// Applies named migrations once per database file, in registration order, each in its own write
// transaction together with its entry in the bookkeeping table "quivyx_migrations".
class SqliteMigrator {
public:
    void registerMigration(const QString& identifier, std::function<void(SqliteDatabase&)> body);
    // Throws what a migration throws; migrations before it stay applied.
    void migrate(SqliteDatabase& database) const;
    static QStringList appliedIdentifiers(SqliteDatabase& database);

private:
    std::vector<std::pair<QString, std::function<void(SqliteDatabase&)>>> m_migrations;
};
