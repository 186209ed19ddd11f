/*
 * Owns one SQLite connection: opens it, brings its schema up to date, runs statements and
 * transactions on it, and turns SQLite's failures into Error values. prepare() takes a compiled
 * statement from the cache or compiles one, and the Statement gives it back when it is destroyed
 * or assigned over. transaction() counts its nesting in m_depth: the outermost call begins and
 * commits, inner ones use savepoints. The commit hook runs once the outermost commit has
 * succeeded, which is how a change feed can learn of local writes.
 */
#include "backend/local/store/Database.h"

#include "backend/ErrorCodes.h"
#include "backend/local/store/LogWriteGathering.h"
#include "backend/local/store/Migrations.h"
#include "backend/local/store/PageCache.h"
#include "core/VariantTypes.h"

#include <QFile>
#include <QHash>
#include <QThread>

#include <sqlite3.h>

namespace velto::local {

// The compiled statements of one open connection that no one is using, by their text. A statement
// in use is out of the cache, so two users never share one; a second copy of a text coming back
// while one waits is finalized. Closing the connection finalizes what waits here.
class StatementCache
{
public:
    StatementCache() = default;
    StatementCache(const StatementCache&) = delete;
    StatementCache& operator=(const StatementCache&) = delete;
    ~StatementCache()
    {
        for (sqlite3_stmt* stmt : std::as_const(m_idle))
            sqlite3_finalize(stmt);
    }

    // Gives null for a text that is not waiting, which prepare() takes as the sign to compile it.
    sqlite3_stmt* take(const QString& sql) { return m_idle.take(sql); }

    void give(const QString& sql, sqlite3_stmt* stmt)
    {
        // The reset ends the statement's hold on its read of the file, and clearing the bindings
        // keeps one user's values from reaching the next. The reset repeats the last step's error
        // code, which next() has already recorded.
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
        // A full cache does not evict: with 512 waiting, the statement coming back is finalized
        // and the waiting ones stay.
        if (m_idle.size() >= MaxIdle || m_idle.contains(sql)) {
            sqlite3_finalize(stmt);
            return;
        }
        m_idle.insert(sql, stmt);
    }

private:
    // Far more than the store's distinct statements; a bound against texts that never repeat.
    static constexpr qsizetype MaxIdle = 512;
    QHash<QString, sqlite3_stmt*> m_idle;
};

// --- Statement ---

Statement::Statement(Statement&& other) noexcept
    : m_db(other.m_db), m_stmt(std::exchange(other.m_stmt, nullptr)), m_error(std::move(other.m_error)),
      m_home(std::move(other.m_home)), m_sql(std::move(other.m_sql))
{}

Statement& Statement::operator=(Statement&& other) noexcept
{
    if (this != &other) {
        // Must come before the members are overwritten, since release() files the old statement
        // under the old m_sql in the old m_home.
        release();
        m_db = other.m_db;
        m_stmt = std::exchange(other.m_stmt, nullptr);
        m_error = std::move(other.m_error);
        m_home = std::move(other.m_home);
        m_sql = std::move(other.m_sql);
    }
    return *this;
}

Statement::~Statement()
{
    release();
}

void Statement::release()
{
    sqlite3_stmt* stmt = std::exchange(m_stmt, nullptr);
    if (!stmt)
        return;
    // The lock fails once the store has closed and dropped its cache; the statement then finalizes
    // itself. close() uses sqlite3_close_v2, which keeps the connection's memory until its last
    // statement is gone, so this late call is still valid.
    if (const std::shared_ptr<StatementCache> home = m_home.lock())
        home->give(m_sql, stmt);
    else
        sqlite3_finalize(stmt);
}

void Statement::bind(int index, const QVariant& value)
{
    if (!value.isValid() || value.isNull()) {
        sqlite3_bind_null(m_stmt, index);
        return;
    }
    if (isIntegral(value)) {
        sqlite3_bind_int64(m_stmt, index, value.toLongLong());
        return;
    }
    switch (value.metaType().id()) {
    case QMetaType::Bool:
        sqlite3_bind_int64(m_stmt, index, value.toBool() ? 1 : 0);
        return;
    case QMetaType::Double:
    case QMetaType::Float:
        sqlite3_bind_double(m_stmt, index, value.toDouble());
        return;
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        // SQLITE_TRANSIENT makes SQLite copy the bytes at once, needed because the local array is
        // gone before the statement runs. An empty array still has a non-null constData(), so it
        // is stored as an empty blob and not as NULL.
        sqlite3_bind_blob64(m_stmt, index, bytes.constData(), sqlite3_uint64(bytes.size()), SQLITE_TRANSIENT);
        return;
    }
    // Other types are stored as their toString() text; one that QVariant cannot convert to a
    // string becomes empty text.
    default: {
        const QByteArray utf8 = value.toString().toUtf8();
        sqlite3_bind_text64(m_stmt, index, utf8.constData(), sqlite3_uint64(utf8.size()), SQLITE_TRANSIENT,
                            SQLITE_UTF8);
        return;
    }
    }
}

void Statement::bind(const char* name, const QVariant& value)
{
    // A name the SQL does not contain gives index 0 and is passed over without an error.
    const int index = sqlite3_bind_parameter_index(m_stmt, name);
    if (index > 0)
        bind(index, value);
}

void Statement::bindAll(const QVariantList& values)
{
    for (int i = 0; i < values.size(); ++i)
        bind(i + 1, values.at(i));
}

bool Statement::next()
{
    // Text holding only a comment compiles to no statement; it then has no rows and no error, so
    // run() succeeds on it.
    if (!m_stmt)
        return false;
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    // False means either the end of the rows or a failure; error() tells the two apart.
    if (rc != SQLITE_DONE)
        m_error = sqliteError(m_db, rc);
    return false;
}

Status Statement::run()
{
    while (next()) {
    }
    if (m_error)
        return *m_error;
    return {};
}

void Statement::reset()
{
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
    m_error.reset();
}

int Statement::columnCount() const
{
    return sqlite3_column_count(m_stmt);
}
QString Statement::columnName(int i) const
{
    return QString::fromUtf8(sqlite3_column_name(m_stmt, i));
}
bool Statement::isNull(int i) const
{
    return sqlite3_column_type(m_stmt, i) == SQLITE_NULL;
}
qint64 Statement::int64(int i) const
{
    return sqlite3_column_int64(m_stmt, i);
}
double Statement::real(int i) const
{
    return sqlite3_column_double(m_stmt, i);
}

QString Statement::text(int i) const
{
    // The text is fetched before its byte count because the fetch may convert the value to UTF-8,
    // and the count must describe the converted form. Passing the count keeps zero characters
    // inside the text.
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, i));
    return p ? QString::fromUtf8(p, sqlite3_column_bytes(m_stmt, i)) : QString();
}

QByteArray Statement::blob(int i) const
{
    // SQLite gives a null pointer for an empty blob as well as for NULL, so both come back as an
    // empty array; isNull() separates them.
    const void* p = sqlite3_column_blob(m_stmt, i);
    return p ? QByteArray(static_cast<const char*>(p), sqlite3_column_bytes(m_stmt, i)) : QByteArray();
}

QVariant Statement::raw(int i) const
{
    // Goes by the type of the value in this row, not the column's declared type, so one column can
    // yield different types from row to row.
    switch (sqlite3_column_type(m_stmt, i)) {
    case SQLITE_INTEGER:
        return qint64(sqlite3_column_int64(m_stmt, i));
    case SQLITE_FLOAT:
        return sqlite3_column_double(m_stmt, i);
    case SQLITE_TEXT:
        return text(i);
    case SQLITE_BLOB:
        return blob(i);
    default:
        return {};
    }
}

// --- errors ---

Error sqliteError(sqlite3* db, int rc, const QString& context)
{
    // With a connection, its own last error decides and rc is unused, so this has to be called
    // before another SQLite call on the connection replaces that error. Without one, rc supplies
    // both code and text.
    const int extended = db ? sqlite3_extended_errcode(db) : rc;
    QString message = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
    QString code = QString(errc::Internal);
    switch (extended) {
    case SQLITE_CONSTRAINT_UNIQUE:
    case SQLITE_CONSTRAINT_PRIMARYKEY:
        code = QString(errc::UniqueViolation);
        message = QStringLiteral("duplicate key value violates unique constraint: ") + message;
        break;
    case SQLITE_CONSTRAINT_FOREIGNKEY:
        code = QString(errc::ForeignKeyViolation);
        message = QStringLiteral("violates foreign key constraint: ") + message;
        break;
    case SQLITE_CONSTRAINT_NOTNULL:
        code = QString(errc::NotNullViolation);
        message = QStringLiteral("null value violates not-null constraint: ") + message;
        break;
    case SQLITE_CONSTRAINT_CHECK:
        code = QString(errc::CheckViolation);
        break;
    case SQLITE_CONSTRAINT_TRIGGER:
        // A rule's trigger names its error as PostgreSQL would: "23505: duplicate key …".
        code = QString(errc::CheckViolation);
        // "23505: duplicate key" has its colon at index 5 and a space at 6, so it splits into the
        // code "23505" and the message "duplicate key". Text without that shape stays a check
        // violation with its message whole.
        if (message.size() > 7 && message.at(5) == QLatin1Char(':') && message.at(6) == QLatin1Char(' ')) {
            code = message.left(5);
            message = message.mid(7);
        }
        break;
    default:
        break;
    }
    if (!context.isEmpty())
        message = context + QStringLiteral(": ") + message;
    return Error{code, message, {}}; // the code as SQLite or a rule named it
}

QString sqlIdentifier(const QString& name)
{
    // Inner quotes are doubled: a"b becomes "a""b".
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QLatin1String("\"\"")) +
           QLatin1Char('"');
}

QString sqlLiteral(const QString& text)
{
    // Inner apostrophes are doubled: it's becomes 'it''s'.
    return QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QLatin1String("''")) +
           QLatin1Char('\'');
}

Error storeNotOpen()
{
    return Error::of(errc::Network, QStringLiteral("the data store is not open"));
}

// --- Database ---

Database::~Database()
{
    close();
}

namespace {

// A non-empty file must start with SQLite's header; anything else is not ours to touch.
Status checkIsDatabaseFile(const QString& path)
{
    QFile f(path);
    // A missing or empty file passes, since SQLite makes a new database of it.
    if (!f.exists() || f.size() == 0)
        return {};
    if (!f.open(QIODevice::ReadOnly))
        return Status::failure(QString(errc::Internal), QStringLiteral("لا يمكن فتح ملف البيانات: ") + path);
    const QByteArray header = f.read(16);
    // The length is given because the header's sixteenth byte is a zero, at which a plain
    // conversion from the literal would stop. A file shorter than 16 bytes reads short and fails
    // the comparison.
    if (header != QByteArray("SQLite format 3\0", 16))
        return Status::failure(QString(errc::Internal),
                               QStringLiteral("ملف البيانات ليس قاعدة بيانات صالحة، ولم يُغيَّر: ") + path);
    return {};
}

} // namespace

Database::Database(Database&& other) noexcept
{
    *this = std::move(other);
}

Database& Database::operator=(Database&& other) noexcept
{
    if (this != &other) {
        // Closes this connection before taking the other's. The source is left with no connection
        // and depth 0, so its destructor has nothing to close. Statements prepared on the source
        // stay usable, as they refer to the connection and the cache, not to the Database object.
        close();
        m_db = std::exchange(other.m_db, nullptr);
        m_cache = std::move(other.m_cache);
        m_path = std::move(other.m_path);
        m_depth = std::exchange(other.m_depth, 0);
        m_afterCommit = std::move(other.m_afterCommit);
    }
    return *this;
}

Status Database::open(const QString& path, const QByteArray& vfs)
{
    close();
    if (path != QLatin1String(":memory:")) {
        if (auto st = checkIsDatabaseFile(path); !st)
            return st;
    }
    // Before SQLite's first use in this program, which the next lines may be.
    static const bool configured = [] {
        // The store reads no memory statistics, and keeping them takes a process-wide lock
        // around every allocation SQLite makes: some hundred for each payment.
        sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
        return installPageCache();
    }();
    Q_UNUSED(configured);
    sqlite3* db = nullptr;
    const QByteArray p = path.toUtf8();
    // The log's writes gathered over the named layer; a layer that is not registered is left for
    // SQLite to refuse.
    QByteArray layer = logWriteGatheringVfs(vfs);
    if (layer.isEmpty())
        layer = vfs;
    const int rc =
        sqlite3_open_v2(p.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        layer.isEmpty() ? nullptr : layer.constData());
    if (rc != SQLITE_OK) {
        // SQLite usually hands back a connection even when opening fails, and the error text lives
        // in it, so the error is read before the close.
        Error e = sqliteError(db, rc, QStringLiteral("open ") + path);
        sqlite3_close(db);
        return e;
    }
    m_db = db;
    m_path = path;
    m_cache = std::make_shared<StatementCache>();
    sqlite3_extended_result_codes(m_db, 1);
    sqlite3_busy_timeout(m_db, 10000);
    // A payment touches a contract, its key and the indexes of the payments, each at a place of
    // its own: SQLite's default cache (2 MB) holds too few of a large store's pages, and every
    // page it forgot is read from the file again.
    Status st = exec(QStringLiteral(
        "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; PRAGMA foreign_keys=ON; PRAGMA cache_size=-32768;"));
    if (!st) {
        // A failure from here on closes the connection, so a failed open() leaves isOpen() false.
        close();
        return st;
    }
    // Comes before migrate(), so that the SQL of the migrations can already call these functions.
    st = registerSqlFunctions(*this);
    if (!st) {
        close();
        return st;
    }
    st = migrate();
    if (!st) {
        close();
        return st;
    }
    return {};
}

void Database::close()
{
    // Dropping the cache first finalizes the idle statements and makes statements still in use
    // finalize themselves later instead of returning here.
    m_cache.reset();
    if (m_db) {
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
    m_depth = 0;
}

Result<Statement> Database::prepare(const QString& sql)
{
    if (m_cache) {
        if (sqlite3_stmt* idle = m_cache->take(sql))
            return Statement(m_db, idle, m_cache, sql);
    }
    sqlite3_stmt* stmt = nullptr;
    const QByteArray utf8 = sql.toUtf8();
    // Compiles the first statement of the text and ignores what follows it; text with several
    // statements goes through exec(). The persistent flag tells SQLite that the statement will be
    // kept for long.
    const int rc = sqlite3_prepare_v3(m_db, utf8.constData(), int(utf8.size()), SQLITE_PREPARE_PERSISTENT,
                                      &stmt, nullptr);
    if (rc != SQLITE_OK)
        return sqliteError(m_db, rc, QStringLiteral("prepare"));
    if (!stmt) // only a comment or white space: nothing to run, nothing to keep
        return Statement(m_db, stmt);
    return Statement(m_db, stmt, m_cache, sql);
}

Status Database::runStep(const QString& sql)
{
    auto stmt = prepare(sql);
    if (!stmt)
        return stmt.error();
    return stmt->run();
}

Status Database::exec(const QString& sql)
{
    char* err = nullptr;
    // Stops at the first failing statement. Those before it keep their effect unless a surrounding
    // transaction() rolls them back.
    const int rc = sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        Error e = sqliteError(m_db, rc);
        sqlite3_free(err);
        return e;
    }
    return {};
}

Status Database::run(const QString& sql, const QVariantList& params)
{
    auto stmt = prepare(sql);
    if (!stmt)
        return stmt.error();
    stmt->bindAll(params);
    return stmt->run();
}

Result<QVariant> Database::scalar(const QString& sql, const QVariantList& params)
{
    auto stmt = prepare(sql);
    if (!stmt)
        return stmt.error();
    stmt->bindAll(params);
    if (stmt->next())
        return stmt->raw(0);
    // Separates a failed step from an empty result. A NULL in the first column and no row at all
    // both come back as a null QVariant.
    if (stmt->error())
        return *stmt->error();
    return QVariant();
}

Status Database::transaction(const std::function<Status()>& body)
{
    // The depth names the savepoint, so nested levels differ: a call inside the outermost body
    // uses sp1, a call inside that one sp2.
    if (m_depth > 0) {
        const QString sp = QStringLiteral("sp%1").arg(m_depth);
        if (auto st = runStep(QStringLiteral("SAVEPOINT ") + sp); !st)
            return st;
        ++m_depth;
        Status st = body();
        --m_depth;
        // ROLLBACK TO undoes the changes but leaves the savepoint in place, so RELEASE is needed
        // to remove it.
        if (!st) {
            (void)exec(QStringLiteral("ROLLBACK TO ") + sp + QStringLiteral("; RELEASE ") + sp);
            return st;
        }
        // Releasing only merges the changes into the outer transaction; an outer failure still
        // undoes them, and the commit hook does not run here.
        return runStep(QStringLiteral("RELEASE ") + sp);
    }

    // BEGIN IMMEDIATE takes the write lock up front; the busy timeout waits for other
    // writers, and a few retries cover the rare case where the wait itself runs out.
    Status begun;
    for (int attempt = 0; attempt < 5; ++attempt) {
        begun = runStep(QStringLiteral("BEGIN IMMEDIATE"));
        // Errors other than a lock end the loop at once. With the busy timeout, five tries can
        // hold the caller for some 50 seconds.
        if (begun || (sqlite3_errcode(m_db) != SQLITE_BUSY && sqlite3_errcode(m_db) != SQLITE_LOCKED))
            break;
        QThread::msleep(20);
    }
    if (!begun)
        return begun;
    // Set before the body runs, so that a transaction() call inside it takes the savepoint branch
    // instead of a second BEGIN, which SQLite refuses.
    m_depth = 1;
    Status st = body();
    if (st)
        st = runStep(QStringLiteral("COMMIT"));
    // Back to 0 before the hook is called, so a hook that writes starts a transaction of its own.
    m_depth = 0;
    if (!st) {
        // After some errors, such as a full disk, SQLite has already rolled back and is in
        // autocommit mode again, where ROLLBACK would be an error. After a failed body or a busy
        // COMMIT the transaction is still open and must be ended here.
        if (!sqlite3_get_autocommit(m_db))
            (void)exec(QStringLiteral("ROLLBACK"));
        return st;
    }
    if (m_afterCommit)
        m_afterCommit();
    return {};
}

qint64 Database::lastInsertRowId() const
{
    return sqlite3_last_insert_rowid(m_db);
}
int Database::changes() const
{
    return sqlite3_changes(m_db);
}

qint64 Database::dataVersion()
{
    // SQLite leaves this number unchanged for commits made through this same connection.
    auto v = scalar(QStringLiteral("PRAGMA data_version"));
    return v ? v->toLongLong() : -1;
}

Error Database::lastError(const QString& context) const
{
    return sqliteError(m_db, sqlite3_errcode(m_db), context);
}

Status Database::migrate()
{
    auto current = scalar(QStringLiteral("PRAGMA user_version"));
    if (!current)
        return current.error();
    const int from = current->toInt();
    for (const Migration& m : migrations()) {
        // A new file has user_version 0 and runs the whole list; one at 3 skips 1 to 3 and starts
        // at 4. The list has to ascend, because the last migration applied leaves its own number
        // in the file.
        if (m.version <= from)
            continue;
        // The migration and its version number commit together. If 5 fails after 4 succeeded, the
        // file stays at 4 and the next open() tries 5 again.
        Status st = transaction([&]() -> Status {
            if (auto s = m.apply(*this); !s)
                return Error{s.error().code,
                             QStringLiteral("migration %1 (%2): %3")
                                 .arg(m.version)
                                 .arg(QString::fromLatin1(m.name), s.error().message),
                             {}};
            return exec(QStringLiteral("PRAGMA user_version = %1").arg(m.version));
        });
        if (!st)
            return st;
    }
    return {};
}

} // namespace velto::local
