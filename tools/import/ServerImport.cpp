/*
 * Copies a local store's accounts and rows into a migrated PostgreSQL database, with the whole
 * import in one transaction. The connection and its role and schema are checked first; then the
 * accounts go over, then the tables in foreign-key order, and last the approved customer links,
 * which need their rows in place. A thin wrapper over libpq turns each failed statement into an
 * Error, and that Error travels up through the row loops until the transaction is rolled back. Id
 * clashes do not stop a loop at once: they are counted to the end of the accounts or of the table,
 * so the refusal can give the total.
 */
#include "ServerImport.h"

#include "backend/ErrorCodes.h"
#include "backend/local/store/Database.h"
#include "backend/local/store/Schema.h"
#include "backend/postgres/PgMigrator.h"

#include <QLocale>
#include <QSet>

#include <libpq-fe.h>
#include <memory>
#include <optional>
#include <vector>

namespace velto::import {

namespace {

using local::ColumnDef;
using local::ColumnType;
using local::sqlIdentifier;
using local::TableDef;
using Reply = std::unique_ptr<PGresult, decltype(&PQclear)>;
using Value = std::optional<QByteArray>; // NULL when empty
using Values = QList<Value>;

// What the operator of the shared server publishes for every shop, not a shop's own rows: the
// store's configuration row (it names the store itself), its update notices and its news. The
// server has its own; a shop's file never adds to them.
const QStringList OperatorTables = {QStringLiteral("app_config"), QStringLiteral("app_updates"),
                                    QStringLiteral("news"), QStringLiteral("newsCustomer")};

// A stored value in PostgreSQL's text form for its column.
Value serverText(const ColumnDef& column, const QVariant& raw)
{
    if (raw.isNull())
        return std::nullopt;
    // Tested before the stored type, because a boolean may arrive as an integer: 0 becomes "false"
    // and any other number "true", where the switch below would send the digits.
    if (column.type == ColumnType::Boolean)
        return raw.toLongLong() != 0 ? QByteArrayLiteral("true") : QByteArrayLiteral("false");
    switch (raw.metaType().id()) {
    case QMetaType::Double:
        // The shortest text that reads back as the same number (0.1, never 0.1000000000000000055).
        return QString::number(raw.toDouble(), 'g', QLocale::FloatingPointShortest).toUtf8();
    case QMetaType::LongLong:
        return QByteArray::number(raw.toLongLong());
    case QMetaType::QByteArray:
        return raw.toByteArray();
    default:
        return raw.toString().toUtf8();
    }
}

// One connection to the server and the transaction the import runs in.
class Server
{
public:
    explicit Server(PGconn* conn) : m_conn(conn) {}

    // Runs one statement per call, since PQexecParams takes no more than one command in its
    // string. Parameters travel apart from the SQL as text, and `what` replaces the SQL as the
    // error's message when it is given.
    Result<Reply> run(const QString& sql, const Values& params = {}, const QString& what = {})
    {
        return answer(
            what.isEmpty() ? sql : what,
            [&](const char* const* values, int n) {
                return PQexecParams(m_conn, sql.toUtf8().constData(), n, nullptr, values, nullptr, nullptr,
                                    0);
            },
            params);
    }
    // The parameter types are left null, so the server infers them from where each placeholder
    // stands, and text values can then be bound to columns of any type. The name stays taken until
    // the connection closes, so each prepared statement needs its own.
    Status prepare(const QByteArray& name, const QString& sql, int count, const QString& what)
    {
        Reply r(PQprepare(m_conn, name.constData(), sql.toUtf8().constData(), count, nullptr), PQclear);
        if (PQresultStatus(r.get()) != PGRES_COMMAND_OK)
            return failure(what, r.get());
        return {};
    }
    Result<Reply> runPrepared(const QByteArray& name, const Values& params, const QString& what)
    {
        return answer(
            what,
            [&](const char* const* values, int n) {
                return PQexecPrepared(m_conn, name.constData(), n, values, nullptr, nullptr, 0);
            },
            params);
    }
    // An SQL NULL gives a null QString and an empty value an empty one. Booleans come back in text
    // form as "t" or "f", which is what checkServer compares with.
    QString text(const Reply& r, int row, int column) const
    {
        return PQgetisnull(r.get(), row, column) ? QString()
                                                 : QString::fromUtf8(PQgetvalue(r.get(), row, column));
    }

private:
    // Shared end of run and runPrepared: builds the pointer array libpq expects, calls `exec` and
    // sorts the outcome. The pointers borrow from `params`, which therefore has to live until
    // `exec` returns.
    template <typename Exec> Result<Reply> answer(const QString& what, Exec exec, const Values& params)
    {
        std::vector<const char*> values;
        values.reserve(size_t(params.size()));
        // A null pointer is how libpq is told NULL, while an empty byte array still gives a
        // pointer to a terminating zero, so an empty string stays an empty string. No lengths are
        // passed, because text parameters are read up to that zero.
        for (const Value& v : params)
            values.push_back(v ? v->constData() : nullptr);
        Reply r(exec(values.data(), int(values.size())), PQclear);
        const ExecStatusType st = PQresultStatus(r.get());
        // Both are successes: a command without rows, such as BEGIN or UPDATE, ends in the first,
        // and a SELECT in the second, even with no rows found. A null result counts as a fatal
        // error here.
        if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK)
            return failure(what, r.get());
        return r;
    }
    // The code is the server's SQLSTATE when there is one, for example 23505 for a unique
    // violation. A failure on the client's side, such as a lost connection, carries none and gets
    // errc::Internal; with no result at all, the reason is read from the connection.
    Error failure(const QString& what, const PGresult* r) const
    {
        const char* state = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
        const QString why = QString::fromUtf8(r ? PQresultErrorMessage(r) : PQerrorMessage(m_conn)).trimmed();
        return Error{state ? QString::fromLatin1(state) : QString(errc::Internal), what, why};
    }

    PGconn* m_conn;
};

Error refused(const QString& message)
{
    return Error::of(errc::Internal, message);
}

// The database has every migration this program carries, and the connection passes row security.
Status checkServer(Server& server)
{
    auto role = server.run(QStringLiteral("SELECT rolsuper OR rolbypassrls FROM pg_catalog.pg_roles "
                                          "WHERE rolname = current_user"));
    if (!role)
        return role.error();
    if (server.text(*role, 0, 0) != QLatin1String("t"))
        return refused(
            QStringLiteral("the import connects as the cluster's superuser (a role that passes row "
                           "security); this connection's role does not"));
    // to_regclass gives NULL for a missing table instead of raising an error, so a database that
    // was never migrated is refused below with a clear message and not with a failed query.
    auto table = server.run(QStringLiteral("SELECT to_regclass('velto_private.schema_version') IS NOT NULL"));
    if (!table)
        return table.error();
    auto known = pg::PgMigrator::migrationsIn(QLatin1String(pg::BuiltInMigrations));
    if (!known)
        return known.error();
    QSet<int> applied;
    if (server.text(*table, 0, 0) == QLatin1String("t")) {
        auto versions = server.run(QStringLiteral("SELECT version FROM velto_private.schema_version"));
        if (!versions)
            return versions.error();
        for (int i = 0; i < PQntuples(versions->get()); ++i)
            applied.insert(server.text(*versions, i, 0).toInt());
    }
    // Compares in one direction: with versions 1, 2 and 3 carried here and 1 and 2 applied, the
    // refusal names migration 3. Versions that only the server has are not looked at. An empty
    // `applied` names the first migration.
    for (const pg::Migration& m : std::as_const(*known))
        if (!applied.contains(m.version))
            return refused(
                QStringLiteral("the database is not migrated (it lacks %1): run velto-migrate on it first")
                    .arg(m.name));
    return {};
}

// The tables that go over, every table before the tables that refer to it.
QList<const TableDef*> carriedTables()
{
    QList<const TableDef*> pending;
    for (const TableDef& t : local::Schema::instance().tables())
        if (!t.internal && !OperatorTables.contains(t.name))
            pending.append(&t);
    // Only references between carried tables count for the order. One to an internal or an
    // operator table is not in this set and so never holds a table back.
    QSet<QString> names;
    for (const TableDef* t : std::as_const(pending))
        names.insert(t->name);
    QList<const TableDef*> order;
    QSet<QString> placed;
    // Each pass moves the first table whose references are all placed. With a child listed before
    // its parent, the first pass skips the child and takes the parent, and the second takes the
    // child. A reference to the table itself is ignored, as it could never be placed before
    // itself. When nothing is ready, as in a cycle, `next` stays 0 and the first pending table
    // goes, so the loop always ends.
    while (!pending.isEmpty()) {
        qsizetype next = 0;
        for (qsizetype i = 0; i < pending.size(); ++i) {
            bool ready = true;
            for (const local::ForeignKeyDef& fk : pending.at(i)->foreignKeys)
                if (fk.refTable != pending.at(i)->name && names.contains(fk.refTable) &&
                    !placed.contains(fk.refTable))
                    ready = false;
            if (ready) {
                next = i;
                break;
            }
        }
        placed.insert(pending.at(next)->name);
        order.append(pending.takeAt(next));
    }
    return order;
}

// A table's rows as the store holds them, in the order they were written.
template <typename Each> Status eachRow(local::Database& store, const QString& sql, Each each)
{
    auto stmt = store.prepare(sql);
    if (!stmt)
        return stmt.error();
    while (stmt->next())
        if (auto st = each(*stmt); !st)
            return st;
    // next() returns false both at the end of the rows and on a failed read, so the error has to
    // be asked for here; otherwise a broken read would pass for a complete table.
    if (stmt->error())
        return *stmt->error();
    return {};
}

Error alreadyThere(const QString& table, qint64 clashes, qint64 rows, const QString& first)
{
    return refused(
        QStringLiteral("%1: %2 of its %3 rows have ids the server holds already (the first: %4), so "
                       "nothing was carried; --overwrite gives those rows the store's values")
            .arg(table)
            .arg(clashes)
            .arg(rows)
            .arg(first));
}

// Keeps null and empty apart: a null string is sent as NULL, an empty one as an empty text.
Value bytes(const QString& text)
{
    if (text.isNull())
        return std::nullopt;
    return text.toUtf8();
}

// The store's accounts, each with its id, login, secret and password gate; their sign-in pace stays.
Result<qint64> carryAccounts(local::Database& store, Server& server, const ImportOptions& options)
{
    qint64 rows = 0;
    qint64 clashes = 0;
    QString first;
    const Status st = eachRow(
        store,
        QStringLiteral(
            "SELECT id, email, encrypted_password, created_at, password_gate FROM auth_users ORDER BY rowid"),
        [&](local::Statement& row) -> Status {
            ++rows;
            const QString id = row.text(0);
            const QString email = row.text(1);
            const Values account{bytes(id), bytes(email), bytes(row.text(2)), bytes(row.text(3)),
                                 row.isNull(4) ? Value() : bytes(row.text(4))};
            const QString what = QStringLiteral("accounts: %1").arg(email);
            // Looks for the id and the login together, so up to two different accounts can come
            // back: one that holds the id and another that holds the login. Each row found is
            // judged by itself in the loop below.
            auto held = server.run(QStringLiteral("SELECT id::text, email FROM velto_private.users "
                                                  "WHERE id = $1::uuid OR lower(email) = lower(btrim($2))"),
                                   {account.at(0), account.at(1)}, what);
            if (!held)
                return held.error();
            bool sameId = false;
            for (int i = 0; i < PQntuples(held->get()); ++i) {
                // The server prints a uuid in lower case, so the comparison ignores case. A row
                // with another id can only have matched through its login, which makes it a
                // different account.
                if (server.text(*held, i, 0).compare(id, Qt::CaseInsensitive) != 0)
                    return refused(
                        QStringLiteral("accounts: the server has another account with the login %1, so "
                                       "nothing was carried")
                            .arg(email));
                // The same id under another login is another shop's account: a file never takes
                // it over, --overwrite or not.
                if (server.text(*held, i, 1).compare(email.trimmed(), Qt::CaseInsensitive) != 0)
                    return refused(QStringLiteral("accounts: the server has the account %1 under another "
                                                  "login, so nothing was carried")
                                       .arg(id));
                sameId = true;
            }
            // The account is counted and left unwritten while the loop goes on. Accounts written
            // before or after it are undone by the rollback that follows the refusal.
            if (sameId && !options.overwrite) {
                if (clashes++ == 0)
                    first = id;
                return {};
            }
            // An account already there is updated in place, a new one goes through
            // velto.import_account. The update derives the phone from the login: 9647 and nine
            // more digits before the @ give the same digits behind a plus sign. For any other
            // login substring gives NULL, and joining "+" to NULL makes the phone NULL.
            const QString write =
                sameId ? QStringLiteral(
                             "UPDATE velto_private.users SET email = lower(btrim($2)), encrypted_password = "
                             "$3, created_at = $4::timestamptz, phone = '+' || substring(lower(btrim($2)) "
                             "FROM '^(9647[0-9]{9})@'), password_gate = $5 WHERE id = $1::uuid")
                       : QStringLiteral("SELECT velto.import_account($1::uuid, $2, $3, $4::timestamptz)");
            // The insert uses only $1 to $4, and PostgreSQL rejects a call whose parameter count
            // differs from the statement's, so the gate is dropped here and written by its own
            // update once the account exists.
            Values params = account;
            if (!sameId)
                params.removeLast();
            if (auto done = server.run(write, params, what); !done)
                return done.error();
            if (!sameId)
                if (auto gate = server.run(
                        QStringLiteral(
                            "UPDATE velto_private.users SET password_gate = $2 WHERE id = $1::uuid"),
                        {account.at(0), account.at(4)}, what);
                    !gate)
                    return gate.error();
            return {};
        });
    if (!st)
        return st.error();
    if (clashes > 0)
        return alreadyThere(QStringLiteral("accounts"), clashes, rows, first);
    return rows;
}

QStringList quoted(const QStringList& names)
{
    QStringList out;
    for (const QString& n : names)
        out.append(sqlIdentifier(n));
    return out;
}

// The insert of one table's rows: an id the server holds already is left as it is (and counted),
// or, with `overwrite`, takes the store's values where the row is the same merchant's: a row of
// another merchant is left as it is and counted, so the import is refused.
QString insertSql(const TableDef& t, bool overwrite)
{
    const QStringList columns = t.columnNames();
    // The conflict target is the primary key, or the first unique key where there is none, so a
    // carried table must have one or the other.
    const QStringList key = t.primaryKey.isEmpty() ? t.uniqueKeys.first() : QStringList{t.primaryKey};
    QStringList placeholders;
    QStringList updates;
    // Placeholder $1 stands for the first name in columnNames(), $2 for the second and so on;
    // carryTable selects and binds in that same order. Key columns are left out of the updates, as
    // they are equal in both rows by definition of the conflict.
    for (qsizetype i = 0; i < columns.size(); ++i) {
        placeholders.append(QLatin1Char('$') + QString::number(i + 1));
        if (!key.contains(columns.at(i)))
            updates.append(QStringLiteral("%1 = EXCLUDED.%1").arg(sqlIdentifier(columns.at(i))));
    }
    // A table made up of key columns alone has nothing to update, so it gets DO NOTHING even with
    // `overwrite`, and a row already there is counted as a clash.
    QString onConflict = overwrite && !updates.isEmpty()
                             ? QStringLiteral("DO UPDATE SET ") + updates.join(QStringLiteral(", "))
                             : QStringLiteral("DO NOTHING");
    // IS NOT DISTINCT FROM treats two NULL owners as the same, where a plain = would give NULL and
    // skip the row. For columns id, user_id and name the statement ends in ON CONFLICT (id) DO
    // UPDATE SET with user_id and name, followed by this condition. Tables without a user_id
    // column get no condition.
    if (overwrite && !updates.isEmpty() && columns.contains(QStringLiteral("user_id")))
        onConflict += QStringLiteral(" WHERE public.%1.user_id IS NOT DISTINCT FROM EXCLUDED.user_id")
                          .arg(sqlIdentifier(t.name));
    return QStringLiteral("INSERT INTO public.%1 (%2) VALUES (%3) ON CONFLICT (%4) %5")
        .arg(sqlIdentifier(t.name), quoted(columns).join(QStringLiteral(", ")),
             placeholders.join(QStringLiteral(", ")), quoted(key).join(QStringLiteral(", ")), onConflict);
}

// Every column the store keeps of the table is one of the server's.
Status checkColumns(Server& server, const TableDef& t)
{
    auto columns = server.run(QStringLiteral("SELECT column_name::text FROM information_schema.columns "
                                             "WHERE table_schema = 'public' AND table_name = $1"),
                              {t.name.toUtf8()}, t.name);
    if (!columns)
        return columns.error();
    QSet<QString> present;
    for (int i = 0; i < PQntuples(columns->get()); ++i)
        present.insert(server.text(*columns, i, 0));
    // Server columns that the store lacks are allowed. A table missing from the server has no
    // columns at all, so it is refused at its first one.
    for (const QString& c : t.columnNames())
        if (!present.contains(c))
            return refused(
                QStringLiteral("%1: the server's table has no column %2: bring the database up to date "
                               "with velto-migrate first")
                    .arg(t.name, c));
    return {};
}

// Checks the columns, prepares one insert for the table and runs it for each stored row. The
// result is the number of rows read, which on success is also the number written, since a single
// row left out turns into a refusal.
Result<qint64> carryTable(local::Database& store, Server& server, const TableDef& t,
                          const ImportOptions& options, int serial)
{
    if (auto st = checkColumns(server, t); !st)
        return st.error();
    // `serial` keeps the names apart within the connection: the first table uses velto_import_1,
    // the next velto_import_2.
    const QByteArray statement = "velto_import_" + QByteArray::number(serial);
    const int count = int(t.columns.size());
    if (auto st = server.prepare(statement, insertSql(t, options.overwrite), count, t.name); !st)
        return st.error();
    // A table without an id column gives -1; its rows then go over the same way, but error
    // messages carry an empty id.
    const int idAt = t.columnIndex(QStringLiteral("id"));
    qint64 rows = 0;
    qint64 clashes = 0;
    QString first;
    const Status st =
        eachRow(store,
                QStringLiteral("SELECT %1 FROM %2 ORDER BY rowid")
                    .arg(quoted(t.columnNames()).join(QStringLiteral(", ")), sqlIdentifier(t.name)),
                [&](local::Statement& row) -> Status {
                    ++rows;
                    Values values;
                    for (int i = 0; i < count; ++i)
                        values.append(serverText(t.columns.at(i), row.raw(i)));
                    const QString id = idAt >= 0 ? row.text(idAt) : QString();
                    auto done = server.runPrepared(statement, values,
                                                   QStringLiteral("%1: the row %2").arg(t.name, id));
                    if (!done)
                        return done.error();
                    // The server reports "1" for a row inserted or overwritten and "0" for one the
                    // conflict clause left alone. The counter only moves on the latter, and
                    // `first` is set when it moves from 0.
                    if (QByteArray(PQcmdTuples(done->get())) != "1" && clashes++ == 0)
                        first = id;
                    return {};
                });
    if (!st)
        return st.error();
    if (clashes > 0)
        return alreadyThere(t.name, clashes, rows, first);
    return rows;
}

// A link the portal customer approved in the store stays approved: the server's rule that a link
// starts pending is for a merchant's new link, not for one carried over. A link the server binds to
// a portal account the store did not know waits for that customer.
Status keepApprovedLinks(local::Database& store, Server& server)
{
    return eachRow(
        store,
        QStringLiteral(
            "SELECT id, customer_profile_id FROM customer_links WHERE is_active = 1 ORDER BY rowid"),
        [&](local::Statement& row) -> Status {
            // An update that matches no row is still a success: if the server's link has a
            // customer profile other than the store's, it keeps the state the server gave it. Two
            // NULL profiles count as equal.
            auto done = server.run(
                QStringLiteral("UPDATE public.customer_links SET is_active = true WHERE id = $1::uuid "
                               "AND customer_profile_id IS NOT DISTINCT FROM $2::uuid"),
                {bytes(row.text(0)), row.isNull(1) ? Value() : bytes(row.text(1))},
                QStringLiteral("customer_links: the row %1").arg(row.text(0)));
            return done ? Status() : Status(done.error());
        });
}

// The order matters: accounts come before the rows that may name them as owner, and approved links
// come after the tables because they update rows just inserted. The first error ends the walk, and
// the caller undoes what was written.
Result<QList<CarriedTable>> carryAll(local::Database& store, Server& server, const ImportOptions& options)
{
    QList<CarriedTable> carried;
    auto accounts = carryAccounts(store, server, options);
    if (!accounts)
        return accounts.error();
    carried.append(CarriedTable{QStringLiteral("accounts"), *accounts});
    int serial = 0;
    for (const TableDef* t : carriedTables()) {
        auto rows = carryTable(store, server, *t, options, ++serial);
        if (!rows)
            return rows.error();
        carried.append(CarriedTable{t->name, *rows});
    }
    if (auto st = keepApprovedLinks(store, server); !st)
        return st.error();
    return carried;
}

} // namespace

// libpq parses the string, so both the keyword form and the URI form are understood. A string it
// cannot parse gives a null list and therefore false, which says nothing about the string being
// valid.
bool namesPassword(const QString& conninfo)
{
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(conninfo.toUtf8().constData(), &error);
    PQfreemem(error);
    bool named = false;
    // The parser lists every option it knows, with a null value for those the string leaves out,
    // so finding the keyword is not enough: "host=db" lists a password option too. An empty value
    // counts as no password.
    for (PQconninfoOption* o = options; o && o->keyword; ++o)
        if (qstrcmp(o->keyword, "password") == 0 && o->val && *o->val)
            named = true;
    PQconninfoFree(options);
    return named;
}

Result<QList<CarriedTable>> importStore(local::Database& store, const QString& conninfo,
                                        const ImportOptions& options)
{
    // PQconnectdb hands back a connection object even when connecting fails, and the error text is
    // read from it. The owner closes it on every return, and closing also discards a transaction
    // that is still open.
    std::unique_ptr<PGconn, decltype(&PQfinish)> conn(PQconnectdb(conninfo.toUtf8().constData()), PQfinish);
    if (PQstatus(conn.get()) != CONNECTION_OK)
        return Error{QString(errc::Network), QStringLiteral("could not connect"),
                     QString::fromUtf8(PQerrorMessage(conn.get())).trimmed()};
    Server server(conn.get());
    // These checks only read and run before BEGIN, so a refusal here leaves nothing to undo.
    if (auto st = checkServer(server); !st)
        return st.error();
    // Two calls because each takes one command, and in this order because SET LOCAL only has
    // effect inside a transaction. It hides notices below warning level until the transaction
    // ends.
    for (const QString& step :
         {QStringLiteral("BEGIN"), QStringLiteral("SET LOCAL client_min_messages = warning")})
        if (auto begun = server.run(step); !begun)
            return begun.error();
    auto carried = carryAll(store, server, options);
    // The counts are returned only once the commit has succeeded; a failed commit gives its own
    // error instead of the list.
    if (carried)
        if (auto committed = server.run(QStringLiteral("COMMIT"), {}, QStringLiteral("commit")); !committed)
            return committed.error();
    // The rollback's own outcome is dropped so that the caller gets the error that stopped the
    // import.
    if (!carried)
        (void)server.run(QStringLiteral("ROLLBACK"));
    return carried;
}

} // namespace velto::import
