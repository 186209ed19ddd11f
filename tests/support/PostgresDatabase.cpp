/*
 * Gives a test a migrated PostgreSQL database of its own and drops it when the object goes.
 * create() makes the database through the cluster's connection string, applies the migrations,
 * then adjusts the settings and registers provePhone() for the sign-ups. The helpers open a libpq
 * connection per call and close it again, so session state such as SET or an open transaction does
 * not carry over from one call to the next.
 */
#include "support/PostgresDatabase.h"

#include "backend/postgres/PgMigrator.h"
#include "support/StoreFixture.h"

#include <QCoreApplication>
#include <QDir>

#include <atomic>
#include <libpq-fe.h>
#include <vector>

namespace velto::test {

namespace {

// Several statements in one string run as a single transaction unless they contain transaction
// commands of their own, and stop at the first error. `why` may be null and is written only on
// failure.
bool runOn(const QString& conninfo, const QString& sql, QString* why)
{
    PGconn* conn = PQconnectdb(conninfo.toUtf8().constData());
    bool ok = PQstatus(conn) == CONNECTION_OK;
    if (ok) {
        PGresult* r = PQexec(conn, sql.toUtf8().constData());
        // Statements without rows report the first status, queries the second, even when they find
        // no row.
        ok = PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK;
        // The text belongs to the result, so it is copied before PQclear frees it.
        if (!ok && why)
            *why = QString::fromUtf8(PQresultErrorMessage(r)).trimmed();
        PQclear(r);
    } else if (why) {
        *why = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
    }
    // libpq needs this after a failed connection too, to free the connection object.
    PQfinish(conn);
    return ok;
}

} // namespace

bool PostgresDatabase::required()
{
    return qEnvironmentVariable("VELTO_PG_REQUIRED") == QLatin1String("1");
}

std::unique_ptr<PostgresDatabase> PostgresDatabase::create(QString* why)
{
    const QString server = qEnvironmentVariable("VELTO_PG_TEST_DSN");
    if (server.isEmpty()) {
        if (why)
            *why = QStringLiteral("no PostgreSQL test cluster (VELTO_PG_TEST_DSN is not set)");
        return nullptr;
    }
    // The process id separates test programs running at once, the counter the databases within
    // one. An application "tst-orders" with pid 4242 gets velto_tst_orders_4242_1 first. The name
    // goes into SQL unquoted, hence lower case and underscores, and the cut at 20 characters helps
    // it fit PostgreSQL's 63-byte limit.
    static std::atomic<int> count{0};
    const QString name = QStringLiteral("velto_%1_%2_%3")
                             .arg(QCoreApplication::applicationName().left(20).toLower().replace(
                                 QLatin1Char('-'), QLatin1Char('_')))
                             .arg(QCoreApplication::applicationPid())
                             .arg(++count);
    if (!runOn(server, QStringLiteral("CREATE DATABASE %1").arg(name), why))
        return nullptr;
    // Owned from here on, so a failed migration below also drops the database on return.
    std::unique_ptr<PostgresDatabase> db(new PostgresDatabase(server, name));
    auto applied = pg::PgMigrator::apply(db->adminConninfo());
    if (!applied) {
        if (why)
            *why = applied.error().message + QStringLiteral(": ") + applied.error().details;
        return nullptr;
    }
    // Sign-ups hash with bcrypt: the cheapest cost keeps the tests quick.
    db->admin(QStringLiteral("UPDATE velto_private.settings SET value = '4' WHERE key = 'bcrypt_cost'"));
    // A sign-up needs a fresh proof of its phone.
    setPhoneProver([raw = db.get()](const QString& phone) { return raw->provePhone(phone); });
    // Handing over the pointer does not move the object, so the raw pointer in the prover stays
    // valid.
    return db;
}

// Only the digest of the 32 random bytes is stored; the proof itself is returned as 64 hex digits.
// The query uses `p` twice, yet PostgreSQL evaluates it once, so the digest and the answer agree.
// The INSERT runs although the final SELECT does not read it.
QString PostgresDatabase::provePhone(const QString& storedPhone) const
{
    // Dated as sent an hour ago, so that the code's own limits stay clear; verified now.
    const QString proof = value(
        QStringLiteral("WITH p AS (SELECT encode(extensions.gen_random_bytes(32), 'hex') AS proof), "
                       "c AS (INSERT INTO velto_private.otp_codes(phone, salt, code_digest, created_at, "
                       "expires_at, consumed, verified_at, proof_digest) SELECT $1, '', '', now() - interval "
                       "'1 hour', now() - interval '1 hour', true, now(), velto_private.sha256_hex(p.proof) "
                       "FROM p) SELECT proof FROM p"),
        {storedPhone});
    if (proof.isEmpty())
        qFatal("provePhone: the test database did not record the proof");
    return proof;
}

PostgresDatabase::~PostgresDatabase()
{
    // Cleared first, because the prover points to this object. FORCE then ends sessions still open
    // on the database, which would otherwise make the drop fail.
    setPhoneProver({});
    runOn(m_server, QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_name), nullptr);
}

QString PostgresDatabase::serverConninfo() const
{
    // When a keyword is repeated libpq takes the last value, so these additions override the DSN's
    // own user and dbname. This needs a DSN in keyword=value form, not a URI.
    return m_server + QStringLiteral(" user=velto_server dbname=") + m_name;
}

QString PostgresDatabase::adminConninfo() const
{
    return m_server + QStringLiteral(" dbname=") + m_name;
}

QString PostgresDatabase::value(const QString& sql, const QStringList& params) const
{
    PGconn* conn = PQconnectdb(adminConninfo().toUtf8().constData());
    QString out;
    if (PQstatus(conn) == CONNECTION_OK) {
        // Owns the UTF-8 bytes that `values` points into, so it has to live until PQexecParams
        // returns.
        QList<QByteArray> texts;
        std::vector<const char*> values;
        for (const QString& p : params)
            texts.append(p.toUtf8());
        for (const QByteArray& t : texts)
            values.push_back(t.constData());
        PGresult* r = PQexecParams(conn, sql.toUtf8().constData(), int(values.size()), nullptr, values.data(),
                                   nullptr, nullptr, 0);
        // No row, an SQL NULL and a failure all give a null string; only a failed query is logged.
        if (PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) > 0 && !PQgetisnull(r, 0, 0))
            out = QString::fromUtf8(PQgetvalue(r, 0, 0));
        else if (PQresultStatus(r) != PGRES_TUPLES_OK)
            qWarning("admin query failed: %s", PQresultErrorMessage(r));
        PQclear(r);
    }
    PQfinish(conn);
    return out;
}

bool PostgresDatabase::admin(const QString& sql, QString* why) const
{
    return runOn(adminConninfo(), sql, why);
}

} // namespace velto::test
