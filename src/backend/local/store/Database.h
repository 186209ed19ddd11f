#pragma once

#include "core/Result.h"

#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

struct sqlite3;
struct sqlite3_stmt;

namespace velto::local {

class StatementCache;

// A prepared statement. Values are bound by position (1-based) or by name (":name"); no value
// ever becomes SQL text.
class Statement
{
public:
    Statement() = default;
    Statement(sqlite3* db, sqlite3_stmt* stmt) : m_db(db), m_stmt(stmt) {}
    // A statement of the store's cache: it goes back there, reset, when done with.
    Statement(sqlite3* db, sqlite3_stmt* stmt, std::weak_ptr<StatementCache> home, QString sql)
        : m_db(db), m_stmt(stmt), m_home(std::move(home)), m_sql(std::move(sql))
    {}
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement();

    bool isValid() const { return m_stmt != nullptr; }

    // QVariant → SQLite: null, bool (0/1), integers, doubles, QByteArray (blob), else text.
    void bind(int index, const QVariant& value);
    void bind(const char* name, const QVariant& value);
    void bindAll(const QVariantList& values); // positions 1..n

    // Advances; true while a row is available. An error ends the steps and is kept in error().
    bool next();
    // Runs a statement that returns no rows to its end.
    Status run();
    void reset();

    int columnCount() const;
    QString columnName(int i) const;
    bool isNull(int i) const;
    qint64 int64(int i) const;
    double real(int i) const;
    QString text(int i) const;
    QByteArray blob(int i) const;
    // The stored value as SQLite holds it: null, qint64, double, QString or QByteArray.
    QVariant raw(int i) const;

    const std::optional<Error>& error() const { return m_error; }
    sqlite3_stmt* handle() const { return m_stmt; }

private:
    void release();

    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_stmt = nullptr;
    std::optional<Error> m_error;
    std::weak_ptr<StatementCache> m_home;
    QString m_sql;
};

// The embedded store's file: one SQLite connection in WAL mode with foreign keys on and full
// durability. Several processes may open the same file; writes take the file's write lock at
// the start of their transaction, so read-modify-write sequences never interleave.
class Database
{
public:
    Database() = default;
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;
    // Takes the other's connection (an open store may be opened on one thread and used on
    // another, never on two at once); an open connection of this one is closed first.
    Database(Database&& other) noexcept;
    Database& operator=(Database&& other) noexcept;

    // Opens (creating if absent) and migrates the schema. A file that is not an SQLite
    // database is refused with a clear error and left untouched. ":memory:" is accepted.
    // `vfs` names an SQLite file layer registered beforehand (a test's simulated disk); empty,
    // the system's own. The store reaches it through a layer that gathers the log's writes
    // (LogWriteGathering.h).
    Status open(const QString& path, const QByteArray& vfs = {});
    void close();
    bool isOpen() const { return m_db != nullptr; }
    const QString& path() const { return m_path; }

    // Statements are compiled once per text and kept while the store is open: compiling (the
    // triggers of a write included) costs more than running most of them.
    Result<Statement> prepare(const QString& sql);
    // Runs one or more statements without parameters (schema text).
    Status exec(const QString& sql);
    // Runs `sql` with positional parameters and returns nothing.
    Status run(const QString& sql, const QVariantList& params = {});
    // First column of the first row, or a null QVariant when there is no row.
    Result<QVariant> scalar(const QString& sql, const QVariantList& params = {});

    // Runs `body` in one write transaction (BEGIN IMMEDIATE). A failed body, or an error at
    // commit, rolls everything back. Nested calls join the outer transaction through a
    // savepoint, so a failing inner step undoes only itself when the outer one handles it.
    Status transaction(const std::function<Status()>& body);
    bool inTransaction() const { return m_depth > 0; }

    qint64 lastInsertRowId() const;
    int changes() const;
    // Changes when another connection (another process too) has committed to the file.
    qint64 dataVersion();

    // The last SQLite error as an Error with the data backend's codes where one applies
    // (unique → 23505, foreign key → 23503, not null → 23502, check → 23514).
    Error lastError(const QString& context = {}) const;

    sqlite3* handle() const { return m_db; }

    // Called after each outermost commit (this connection's writes only).
    void setCommitHook(std::function<void()> hook) { m_afterCommit = std::move(hook); }

private:
    Status migrate();
    // One statement of the transaction's own (BEGIN, COMMIT, savepoints), compiled once.
    Status runStep(const QString& sql);

    sqlite3* m_db = nullptr;
    std::shared_ptr<StatementCache> m_cache;
    QString m_path;
    int m_depth = 0;
    std::function<void()> m_afterCommit;
};

// Translates an SQLite result code and message into the data backend's error form.
Error sqliteError(sqlite3* db, int rc, const QString& context = {});
// A name or a text of the store's own, written into SQL text it runs (trigger and schema
// statements), quoted as SQL quotes them; values from outside are bound, never spliced.
QString sqlIdentifier(const QString& name);
QString sqlLiteral(const QString& text);

// What every service of the store answers before the store file is open.
Error storeNotOpen();

} // namespace velto::local
