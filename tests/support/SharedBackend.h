#pragma once

// The tests that hold for both backends run from one source: the same test class once on the
// embedded store and once on a database of the private PostgreSQL cluster. Without a cluster the
// second run is skipped (or fails, when the test script asks for every cluster test).

#include "backend/BackendClient.h"
#include "support/PostgresDatabase.h"
#include "support/StoreFixture.h"

#include <QTest>

#include <memory>

namespace velto::test {

enum class BackendKind
{
    Embedded,
    Postgres
};

class SharedBackend
{
public:
    explicit SharedBackend(BackendKind kind) : m_kind(kind) {}

    BackendKind kind() const { return m_kind; }
    const char* name() const { return m_kind == BackendKind::Embedded ? "embedded" : "postgres"; }
    // Makes the store; false with `why` when this backend cannot run here.
    bool start(QString* why);

    // A client of its own on the store (another device), keeping its session in `prefs`.
    std::unique_ptr<BackendClient> openClient(PreferenceStore& prefs);

    // As the store itself: the rows of a table, and one column of the row with that id as text.
    qint64 count(const QString& table);
    QString valueOf(const QString& table, const QString& column, const QString& id);

    PostgresDatabase* postgres() const { return m_pg.get(); }

private:
    BackendKind m_kind;
    std::unique_ptr<StoreFixture> m_store;
    std::unique_ptr<PostgresDatabase> m_pg;
};

// Starts the backend in initTestCase, skipping the run that cannot be made.
#define VELTO_START_SHARED_BACKEND(backend)                                                                  \
    do {                                                                                                     \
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
