/*
 * Gives query tests two ways into the same engine. The direct way builds a request with from() and
 * passes it to run(), which answers a Result; rows() and seed() sit on top of run() and turn an
 * error into a failed test. The other way puts a BackendClient in front of an engine, bound to one
 * caller, so that requests made through the client interface end in executeQuery() and then in the
 * same execute(). A client given the fixture's engine therefore reads the rows that were seeded
 * directly.
 */
#pragma once

#include "backend/BackendClient.h"
#include "backend/local/store/Database.h"
#include "backend/local/query/QueryEngine.h"
#include "support/Await.h"
#include "support/FakePlatform.h"

#include <QCoro/QCoroTask>
#include <QTest>

#include <memory>

namespace velto::test {

// A fresh store in memory with a query engine over it; rows are seeded as the store itself and
// requests are made as whichever caller a test names.
class QueryFixture
{
public:
    static constexpr auto AppKey = "test-app-key";

    // A failed open ends the whole process, since no test can run without the store. The engine is
    // built only once the database is open.
    QueryFixture()
    {
        const Status opened = db.open(QStringLiteral(":memory:"));
        if (!opened)
            qFatal("store did not open: %s", qPrintable(opened.error().toString()));
        engine = std::make_unique<local::QueryEngine>(
            db, clock, local::QueryEngine::Options{QLatin1String(AppKey), nullptr});
    }

    // With a null client the builder only describes a request; it takes effect when run() gives
    // its query() to the engine.
    static QueryBuilder from(const QString& table) { return QueryBuilder(nullptr, table); }

    Result<RowList> run(const QueryBuilder& q, const local::Caller& caller = local::Caller::system())
    {
        return engine->execute(q.query(), caller);
    }

    // Runs a request that must succeed.
    RowList rows(const QueryBuilder& q, const local::Caller& caller = local::Caller::system())
    {
        auto result = run(q, caller);
        if (!result) {
            // qFail records the failure but does not by itself leave the calling test, which goes
            // on with the empty list returned here.
            QTest::qFail(qPrintable(result.error().toString()), __FILE__, __LINE__);
            return {};
        }
        return *result;
    }

    // Inserts one row as the store and answers its id.
    QString seed(const QString& table, const RowMap& row)
    {
        // The insert asks for its id back, so exactly one row has to come out. A success with any
        // other number of rows fails the test as well, and is reported as "no row".
        auto result = run(from(table).insert(row).select(QStringLiteral("id")));
        if (!result || result->size() != 1) {
            QTest::qFail(
                qPrintable(QStringLiteral("seeding %1: %2")
                               .arg(table, result ? QStringLiteral("no row") : result.error().toString())),
                __FILE__, __LINE__);
            return {};
        }
        return result->first().text(QStringLiteral("id"));
    }

    // A merchant with its profile (links refer to it).
    QString merchant(const QString& id, const QString& phone = {})
    {
        // A phone left out is stored as null, not as empty text. The id answered below is the one
        // passed in, even when seeding has failed.
        seed(QStringLiteral("users_full_profile"),
             RowMap{{"id", id},
                    {"display_name", QStringLiteral("تاجر ") + id},
                    {"phone", phone.isEmpty() ? QVariant() : QVariant(phone)},
                    {"email", id + QStringLiteral("@mail")},
                    {"password_hash", QStringLiteral("digest-of-") + id}});
        return id;
    }

    // Keeps the order of the rows, so comparing two of these lists also compares their order.
    static QStringList texts(const RowList& rows, const QString& key)
    {
        QStringList out;
        for (const RowMap& r : rows)
            out.append(r.text(key));
        return out;
    }

    // Members are destroyed from last to first, so the engine goes before the database and the
    // clock it was built with.
    FakeClock clock;
    local::Database db;
    std::unique_ptr<local::QueryEngine> engine;
};

// A BackendClient over the engine, for what the client adds on top (single, maybeSingle). It
// has no accounts and no functions.
class EngineClient : public BackendClient
{
    // Signing up, signing in and changing a password end in the same error, while signOut()
    // succeeds because there is no session to end.
    class NoAuth : public AuthClient
    {
        static Error none()
        {
            return Error{QStringLiteral("internal"), QStringLiteral("no accounts here"), {}};
        }

    public:
        QCoro::Task<Result<AuthUser>> signUp(const QString&, const QString&) override { co_return none(); }
        QCoro::Task<Result<AuthSession>> signInWithPassword(const QString&, const QString&) override
        {
            co_return none();
        }
        QCoro::Task<Status> signOut() override { co_return Status{}; }
        QCoro::Task<Result<AuthUser>> updatePassword(const QString&) override { co_return none(); }
        std::optional<AuthUser> currentUser() const override { return std::nullopt; }
        std::optional<AuthSession> currentSession() const override { return std::nullopt; }
    };
    class NoFunctions : public FunctionsClient
    {
    public:
        QCoro::Task<Result<FunctionResponse>> invoke(const QString&, const QJsonObject&,
                                                     const QString&) override
        {
            co_return Error{QStringLiteral("internal"), QStringLiteral("no functions here"), {}};
        }
    };

public:
    // The engine is held by reference and has to outlive the client. The caller is fixed here for
    // every query the client runs.
    EngineClient(local::QueryEngine& engine, local::Caller caller)
        : m_engine(engine), m_caller(std::move(caller))
    {}

    QCoro::Task<Result<RowList>> executeQuery(Query query) override
    {
        // Nothing is awaited: the engine runs to its result inside the coroutine body.
        co_return m_engine.execute(query, m_caller);
    }
    QCoro::Task<Result<QVariant>> rpc(const QString&, const QVariantMap&) override
    {
        co_return Error{QStringLiteral("internal"), QStringLiteral("no procedures here"), {}};
    }
    AuthClient& auth() override { return m_auth; }
    FunctionsClient& functions() override { return m_functions; }

private:
    NoAuth m_auth;
    NoFunctions m_functions;
    local::QueryEngine& m_engine;
    local::Caller m_caller;
};

} // namespace velto::test
