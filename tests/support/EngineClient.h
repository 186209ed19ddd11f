/*
 * Hands each query to a QueryEngine in the same process, always under the caller given at
 * construction, so the base client's helpers run against real engine results. Whatever needs
 * accounts, functions or procedures answers with an "internal" error instead of crashing, which
 * lets a test see that it reached for something absent.
 */
#pragma once

#include "backend/BackendClient.h"
#include "backend/local/query/Caller.h"
#include "backend/local/query/QueryEngine.h"

#include <QCoro/QCoroTask>

namespace velto::test {

// A BackendClient over the engine, for what the client adds on top (single, maybeSingle). It
// has no accounts and no functions.
class EngineClient : public BackendClient
{
    // Every call that would yield a user or session fails, while signOut succeeds because there is
    // nothing to end.
    class NoAuth : public AuthClient
    {
        static Error none()
        {
            return Error{QStringLiteral("internal"), QStringLiteral("no accounts here"), {}};
        }

    public:
        QCoro::Task<Result<AuthUser>> signUp(const QString&, const QString&, const QString&) override
        {
            co_return none();
        }
        QCoro::Task<Result<AuthSession>> signInWithPassword(const QString&, const QString&) override
        {
            co_return none();
        }
        QCoro::Task<Result<AuthSession>> signInDelegate(const QString&, const QString&) override
        {
            co_return none();
        }
        QCoro::Task<Status> signOut() override { co_return Status{}; }
        QCoro::Task<Result<AuthUser>> updatePassword(const QString&, const QString&) override
        {
            co_return none();
        }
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
    // The engine is kept by reference and must outlive this client. The caller is moved in and
    // owned.
    EngineClient(local::QueryEngine& engine, local::Caller caller)
        : m_engine(engine), m_caller(std::move(caller))
    {}

    QCoro::Task<Result<RowList>> executeQuery(Query query) override
    {
        // The engine is called directly, with nothing awaited, so the result is ready as soon as
        // the task runs. The query is taken by value, so the coroutine owns it.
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
