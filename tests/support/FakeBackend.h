#pragma once

#include "backend/BackendClient.h"

#include <QHash>
#include <QList>

#include <functional>

namespace velto::test {

// Accounts in memory, answering like the data backend's auth service.
class FakeAuth : public AuthClient
{
public:
    QCoro::Task<Result<AuthUser>> signUp(const QString& email, const QString& password,
                                         const QString& phoneProof) override;
    QCoro::Task<Result<AuthSession>> signInWithPassword(const QString& email,
                                                        const QString& password) override;
    QCoro::Task<Result<AuthSession>> signInDelegate(const QString& username,
                                                    const QString& password) override;
    QCoro::Task<Status> signOut() override;
    QCoro::Task<Result<AuthUser>> updatePassword(const QString& currentPassword,
                                                 const QString& newPassword) override;
    std::optional<AuthUser> currentUser() const override;
    std::optional<AuthSession> currentSession() const override;

    // The tables whose "delegates" a delegate's sign-in looks in (FakeBackend's).
    const QHash<QString, RowList>* tables = nullptr;
    QStringList delegateSignIns; // the user names tried

    struct Account
    {
        QString id;
        QString password;
    };
    QHash<QString, Account> accounts; // by e-mail
    std::optional<AuthSession> session;
    // Called after a password change, for a fixture that keeps a profile digest in step.
    std::function<void(const QString& userId, const QString& password)> onPasswordChanged;
    void startSession(const QString& id, const QString& email);
    int signUps = 0;
    QStringList signUpProofs; // the phone proof each sign-up presented
    int signOuts = 0;
    QStringList signInEmails;
    QStringList signInPasswords;
    // The sign-out clears the session and then reports a failure while set.
    bool failSignOut = false;
    // Every sign-in is refused with this error while set (an account that waits, a server limit).
    std::optional<Error> signInRefusal;
};

// Scripted edge functions: the test decides each answer (without one, a 200 `{"valid":true}`).
class FakeFunctions : public FunctionsClient
{
public:
    QCoro::Task<Result<FunctionResponse>> invoke(const QString& name, const QJsonObject& body,
                                                 const QString& subPath) override;
    std::function<Result<FunctionResponse>(const QString& subPath, const QJsonObject& body)> answer;
    QList<std::pair<QString, QJsonObject>> calls; // (sub-path, body)
};

// A stand-in for the data backend where a test needs to see or script what a screen asks:
// tables in memory with the eq/neq/is filters, column lists, order and limits the screens use,
// inserts, updates and deletes, scripted procedures and failures, and a record of every request.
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
    // "table:kind" ("users_full_profile:insert") → the error the next such query fails with.
    QHash<QString, Error> failNext;

    QHash<QString, std::function<Result<QVariant>(const QVariantMap&)>> procedures;
    QList<std::pair<QString, QVariantMap>> rpcCalls;

    FakeAuth m_auth;
    FakeFunctions m_functions;

    FakeBackend() { m_auth.tables = &tables; }
    // Each query and procedure waits this long on the event loop before it answers.
    int latencyMs = 0;

    // The queries made on one table.
    QList<Query> queriesOn(const QString& table, std::optional<QueryKind> kind = {}) const;
    RowMap* findRow(const QString& table, const QString& column, const QVariant& value);

private:
    QCoro::Task<void> wait() const;
};

// A session as the auth service hands it out, for tests that start signed in.
AuthSession fakeSession(const QString& id, const QString& email);

} // namespace velto::test
