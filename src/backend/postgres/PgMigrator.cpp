/*
 * Lists the numbered SQL files of a folder and runs those the database has not recorded, each in
 * one transaction with the row that records it. The whole folder is validated before connecting;
 * then the version table is prepared and compared with the folder, and only after that does a file
 * run. One blocking connection carries all of it, and the first error ends the run with the
 * earlier files still committed.
 */
#include "backend/postgres/PgMigrator.h"

#include "backend/ErrorCodes.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include <libpq-fe.h>
#include <memory>

namespace velto::pg {

namespace {

using Connection = std::unique_ptr<PGconn, decltype(&PQfinish)>;
using Reply = std::unique_ptr<PGresult, decltype(&PQclear)>;

// The SQLSTATE becomes the error's code when the server gave one, such as 42P01 for an undefined
// table. Without it, as when the connection drops, the code is errc::Internal. A null result takes
// its text from the connection instead.
Error failure(const QString& what, PGconn* conn, const PGresult* result = nullptr)
{
    const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    const QString why =
        QString::fromUtf8(result ? PQresultErrorMessage(result) : PQerrorMessage(conn)).trimmed();
    return Error{state ? QString::fromLatin1(state) : QString(errc::Internal), what, why};
}

// Runs `sql` (one or more statements, no parameters); an error names `what`.
Status run(PGconn* conn, const QString& sql, const QString& what)
{
    // PQexec sends the whole text at once, stops at the first statement that fails and hands back
    // the last result, so one status check covers them all.
    Reply r(PQexec(conn, sql.toUtf8().constData()), PQclear);
    const ExecStatusType st = PQresultStatus(r.get());
    // Both statuses count because a text may end in a SELECT, as the one that takes the lock does.
    // A text with no statement in it gives PGRES_EMPTY_QUERY and is therefore an error.
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK)
        return failure(what, conn, r.get());
    return {};
}

} // namespace

Result<QList<Migration>> PgMigrator::migrationsIn(const QString& folder)
{
    const QDir dir(folder);
    if (!dir.exists())
        return Error::of(errc::Internal, QStringLiteral("no migrations folder at %1").arg(folder));
    // 0007_add-index.sql matches and captures 0007; 7_add.sql and 0007_add index.sql do not, and
    // one such name refuses the whole folder.
    static const QRegularExpression named(QStringLiteral("^(\\d{4})_[A-Za-z0-9_\\-]+\\.sql$"));
    QList<Migration> out;
    QSet<int> seen;
    for (const QFileInfo& f : dir.entryInfoList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name)) {
        const auto m = named.match(f.fileName());
        if (!m.hasMatch())
            return Error::of(errc::Internal,
                             QStringLiteral("%1 is not named NNNN_name.sql").arg(f.fileName()));
        const int version = m.captured(1).toInt();
        // 0003_a.sql and 0003_b.sql both give 3. The number is the version table's primary key, so
        // the second file could never be recorded.
        if (seen.contains(version))
            return Error::of(errc::Internal,
                             QStringLiteral("migration number %1 is used twice").arg(version));
        seen.insert(version);
        out.append(Migration{version, f.completeBaseName(), f.absoluteFilePath()});
    }
    // The numbers are unique by now, so the order is fully determined.
    std::sort(out.begin(), out.end(),
              [](const Migration& a, const Migration& b) { return a.version < b.version; });
    return out;
}

Result<QList<int>> PgMigrator::apply(const QString& conninfo, const QString& folder)
{
    auto migrations = migrationsIn(folder);
    if (!migrations)
        return migrations.error();
    Connection conn(PQconnectdb(conninfo.toUtf8().constData()), PQfinish);
    if (PQstatus(conn.get()) != CONNECTION_OK)
        return Error{QString(errc::Network), QStringLiteral("could not connect"),
                     QString::fromUtf8(PQerrorMessage(conn.get())).trimmed()};
    // The same text scripts/pg-migrate.sh sends first.
    const QString bootstrap = QStringLiteral("SET client_min_messages = warning;\n"
                                             "CREATE SCHEMA IF NOT EXISTS velto_private;\n"
                                             "CREATE TABLE IF NOT EXISTS velto_private.schema_version (\n"
                                             "  version integer PRIMARY KEY,\n"
                                             "  name text NOT NULL,\n"
                                             "  applied_at timestamptz NOT NULL DEFAULT now()\n"
                                             ");");
    if (auto st = run(conn.get(), bootstrap, QStringLiteral("prepare the version table")); !st)
        return st.error();
    Reply known(PQexec(conn.get(), "SELECT version FROM velto_private.schema_version"), PQclear);
    if (PQresultStatus(known.get()) != PGRES_TUPLES_OK)
        return failure(QStringLiteral("read the version table"), conn.get(), known.get());
    QSet<int> ours;
    for (const Migration& m : std::as_const(*migrations))
        ours.insert(m.version);
    // Each recorded version is looked up, not just the highest: with files 1, 2, 3 and 5, a
    // database holding 1, 2 and 4 is refused because of the 4.
    for (int i = 0; i < PQntuples(known.get()); ++i)
        if (const int v = QByteArray(PQgetvalue(known.get(), i, 0)).toInt(); !ours.contains(v))
            return Error::of(
                errc::Internal,
                QStringLiteral("the database has migration %1, which this program does not know: "
                               "it is newer")
                    .arg(v));

    // Stays empty when nothing was missing, which is a success. After an error the caller gets
    // only the error, though the versions gathered here stay committed.
    QList<int> done;
    for (const Migration& m : std::as_const(*migrations)) {
        // Opened before BEGIN, so an unreadable file returns with no transaction open. Files
        // already recorded are opened too and must be readable.
        QFile file(m.path);
        if (!file.open(QIODevice::ReadOnly))
            return Error::of(errc::Internal, QStringLiteral("cannot read %1").arg(m.path));
        const QString what = QStringLiteral("migration %1").arg(m.name);
        // The lock makes a second migrator wait; once it holds the lock, a version the first one
        // applied meanwhile is there and is skipped.
        if (auto st = run(conn.get(), QStringLiteral("BEGIN; SELECT pg_advisory_xact_lock(7466108)"), what);
            !st)
            return st.error();
        // The values array points into these two byte arrays, so they have to live until the
        // INSERT has been sent.
        const QByteArray version = QByteArray::number(m.version);
        const QByteArray name = m.name.toUtf8();
        const char* values[] = {version.constData(), name.constData()};
        // This is a statement of its own after the lock, so at the default isolation level it sees
        // rows committed during the wait. The count of 1 sends only the version; the INSERT sends
        // both values.
        Reply present(PQexecParams(conn.get(),
                                   "SELECT 1 FROM velto_private.schema_version WHERE version = $1", 1,
                                   nullptr, values, nullptr, nullptr, 0),
                      PQclear);
        // Starts as success, and each later step runs only while it still is one, so every failure
        // ends in the single rollback below.
        Status st;
        if (PQresultStatus(present.get()) != PGRES_TUPLES_OK)
            st = failure(what, conn.get(), present.get());
        else if (PQntuples(present.get()) > 0) {
            (void)run(conn.get(), QStringLiteral("ROLLBACK"), what);
            continue;
        }
        // The file runs inside the open transaction and must not contain a COMMIT of its own, or
        // its changes would outlast a failed INSERT and the lock would be released early.
        if (st)
            st = run(conn.get(), QString::fromUtf8(file.readAll()), what);
        if (st) {
            Reply r(PQexecParams(conn.get(),
                                 "INSERT INTO velto_private.schema_version (version, name) VALUES ($1, $2)",
                                 2, nullptr, values, nullptr, nullptr, 0),
                    PQclear);
            if (PQresultStatus(r.get()) != PGRES_COMMAND_OK)
                st = failure(what, conn.get(), r.get());
        }
        if (st)
            st = run(conn.get(), QStringLiteral("COMMIT"), what);
        // The rollback's own outcome is dropped so that the caller sees the error that caused it.
        if (!st) {
            (void)run(conn.get(), QStringLiteral("ROLLBACK"), what);
            return st.error();
        }
        done.append(m.version);
    }
    return done;
}

} // namespace velto::pg
