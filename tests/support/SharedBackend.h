#pragma once

// The tests that hold for both backends run from one source: the same test class once on the
// embedded store and once on the shared server, a velto-server of the test's own over a database of
// the private PostgreSQL cluster, reached as a device reaches it. Without a cluster the second run
// is skipped (or fails, when the test script asks for every cluster test).

#include "backend/BackendClient.h"
#include "support/PostgresDatabase.h"
#include "support/ServerProcess.h"
#include "support/StoreFixture.h"

#include <QTest>

#include <memory>

namespace velto::test {

enum class BackendKind
{
    Embedded,
    Postgres // the shared server over PostgreSQL
};

// A merchant signed in on a client of its own: what a test writes there is all it sees, so one
// database serves a whole table of cases.
struct Shopkeeper
{
    FakePreferenceStore prefs;
    std::unique_ptr<BackendClient> client;
    Account account;

    QString uid() const { return account.id; }
    QueryBuilder from(const QString& table) const { return client->from(table); }
    // Inserts one row of the merchant's and answers its id.
    QString seed(const QString& table, RowMap row) const
    {
        row.insert(QStringLiteral("user_id"), uid());
        return insertReturningId(*client, table, row);
    }
};

// Runs a request; `fetch` runs one that must succeed (an error fails the test, with no rows).
inline Result<RowList> attempt(const QueryBuilder& q)
{
    return run(q.execute());
}
inline RowList fetch(const QueryBuilder& q)
{
    auto rows = attempt(q);
    if (!rows) {
        QTest::qFail(qPrintable(rows.error().toString()), __FILE__, __LINE__);
        return {};
    }
    return std::move(rows).value();
}

class SharedBackend
{
public:
    explicit SharedBackend(BackendKind kind) : m_kind(kind) {}

    BackendKind kind() const { return m_kind; }
    const char* name() const { return m_kind == BackendKind::Embedded ? "embedded" : "server"; }
    // Makes the store; false with `why` when this backend cannot run here.
    bool start(QString* why);

    // A client of its own on the store (another device), keeping its session in `prefs`.
    std::unique_ptr<BackendClient> openClient(PreferenceStore& prefs);
    // A new merchant, with a phone no other one of this process has.
    std::unique_ptr<Shopkeeper> newMerchant();

    // As the store itself: the rows of a table (those whose `key` column is `value`, when one is
    // named), and one column as text of the row whose `key` column (the id by default) is `value`.
    qint64 count(const QString& table, const QString& key = {}, const QString& value = {});
    QString valueOf(const QString& table, const QString& column, const QString& value,
                    const QString& key = QStringLiteral("id"));

    // The first value, as text, of a query in the SQL both stores read (`$1 …` bound, CAST rather
    // than `::`), run as the store itself; null for no row or a null.
    QString scalar(const QString& sql, const QStringList& params = {});

    // Writes as the store itself, past its checks and triggers, what a store from before a rule
    // may hold; in the SQL both stores read, `$1 …` bound. False with `why` on an error.
    bool plant(const QString& sql, const QVariantList& params, QString* why);
    // Makes `event` ("DELETE", "UPDATE OF item_type") on `table` fail inside the store, as a rule
    // gone wrong would, until dropFailingTrigger; false with `why` on an error.
    bool addFailingTrigger(const QString& name, const QString& table, const QString& event, QString* why);
    bool dropFailingTrigger(const QString& name, const QString& table, QString* why);

    // The embedded store's clock, which its clients read; none on the server, whose clock is its own.
    FakeClock* clock() const { return m_store ? &m_store->clock : nullptr; }
    // Moves the embedded store's clock on; the server's runs by itself.
    void advanceClock(qint64 ms)
    {
        if (m_store)
            m_store->clock.advanceMs(ms);
    }

    PostgresDatabase* postgres() const { return m_pg.get(); }
    ServerProcess* server() const { return m_server.get(); }

private:
    BackendKind m_kind;
    std::unique_ptr<StoreFixture> m_store;
    std::unique_ptr<PostgresDatabase> m_pg;
    std::unique_ptr<ServerProcess> m_server;
};

// Starts the backend in initTestCase (naming it in the log), skipping the run that cannot be made.
#define VELTO_START_SHARED_BACKEND(backend)                                                                  \
    do {                                                                                                     \
        qInfo("backend: %s", (backend).name());                                                              \
        QString why_;                                                                                        \
        if (!(backend).start(&why_)) {                                                                       \
            if ((backend).kind() == ::velto::test::BackendKind::Postgres &&                                  \
                !::velto::test::PostgresDatabase::required())                                                \
                QSKIP(qPrintable(why_));                                                                     \
            QFAIL(qPrintable(why_));                                                                         \
        }                                                                                                    \
    } while (false)

// A main that runs the test class once per backend; its constructor takes the SharedBackend kind.
#define VELTO_SHARED_BACKEND_MAIN(TestClass)                                                                 \
    int main(int argc, char** argv)                                                                          \
    {                                                                                                        \
        QCoreApplication app(argc, argv);                                                                    \
        int failed = 0;                                                                                      \
        for (const auto kind :                                                                               \
             {::velto::test::BackendKind::Embedded, ::velto::test::BackendKind::Postgres}) {                 \
            TestClass test(kind);                                                                            \
            failed += QTest::qExec(&test, argc, argv);                                                       \
        }                                                                                                    \
        return failed;                                                                                       \
    }

} // namespace velto::test
