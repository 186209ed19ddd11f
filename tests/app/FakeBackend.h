#pragma once

#include "backend/BackendClient.h"

#include <QHash>
#include <QList>

#include <functional>

namespace velto::test {

// Accounts kept in memory, with the sign-in answers of the data backend's auth service.
class FakeAuth : public AuthClient
{
public:
    QCoro::Task<Result<AuthUser>> signUp(const QString& email, const QString& password) override;
    QCoro::Task<Result<AuthSession>> signInWithPassword(const QString& email,
                                                        const QString& password) override;
    QCoro::Task<Status> signOut() override;
    QCoro::Task<Result<AuthUser>> updatePassword(const QString& newPassword) override;
    std::optional<AuthUser> currentUser() const override;
    std::optional<AuthSession> currentSession() const override;

    struct Account
    {
        QString id;
        QString password;
    };
    QHash<QString, Account> accounts; // by e-mail
    std::optional<AuthSession> session;
    int signOutCount = 0;
    QStringList signInEmails;
    QStringList signInPasswords;
};

class NoFunctions : public FunctionsClient
{
public:
    QCoro::Task<Result<FunctionResponse>> invoke(const QString&, const QJsonObject&, const QString&) override;
};

// A small stand-in for the data backend where a test needs to see or script what a screen asks:
// tables of rows with eq filters and column lists, inserts, scripted procedures and failures.
class FakeBackend : public BackendClient
{
    Q_OBJECT
public:
    QCoro::Task<Result<RowList>> executeQuery(Query query) override;
    QCoro::Task<Result<QVariant>> rpc(const QString& name, const QVariantMap& params = {}) override;
    AuthClient& auth() override { return m_auth; }
    FunctionsClient& functions() override { return m_functions; }

    QHash<QString, RowList> tables;
    QList<Query> queries;
    // Answers a query instead of the tables when set and it returns a value.
    std::function<std::optional<Result<RowList>>(const Query&)> intercept;

    QHash<QString, std::function<Result<QVariant>(const QVariantMap&)>> procedures;
    QList<std::pair<QString, QVariantMap>> rpcCalls;

    FakeAuth m_auth;
    // Each query and procedure waits this long on the event loop before it answers.
    int latencyMs = 0;

    // The queries made on one table.
    QList<Query> queriesOn(const QString& table, std::optional<QueryKind> kind = {}) const;

private:
    QCoro::Task<void> wait() const;
    NoFunctions m_functions;
};

} // namespace velto::test
