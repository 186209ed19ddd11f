#pragma once

#include "app/account/AccountIdentity.h"
#include "backend/BackendClient.h"
#include "common/AppContext.h"
#include "platform/Biometrics.h"
#include "platform/ImagePicker.h"
#include "platform/PushNotifications.h"
#include "support/FakePlatform.h"

#include <QHash>
#include <QList>

#include <functional>

namespace velto::test {

// Accounts in memory, answering like the data backend's auth service. A password change also
// sets the caller's profile digest, as the backend does in one operation.
class AccountFakeAuth : public AuthClient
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
    std::function<void(const QString& userId, const QString& password)> onPasswordChanged;
    void startSession(const QString& id, const QString& email);
    int signUps = 0;
    int signOuts = 0;
    bool failSignOut = false;
};

// Scripted edge functions: the test decides each answer.
class AccountFakeFunctions : public FunctionsClient
{
public:
    QCoro::Task<Result<FunctionResponse>> invoke(const QString& name, const QJsonObject& body,
                                                 const QString& subPath) override;
    std::function<Result<FunctionResponse>(const QString& subPath, const QJsonObject& body)> answer;
    QList<std::pair<QString, QJsonObject>> calls; // (sub-path, body)
};

// Tables in memory with the filters, column lists, order and limits the account screens use,
// scripted failures, procedures, and a record of every query.
class AccountFakeBackend : public BackendClient
{
    Q_OBJECT
public:
    AccountFakeBackend();

    QCoro::Task<Result<RowList>> executeQuery(Query query) override;
    QCoro::Task<Result<QVariant>> rpc(const QString& name, const QVariantMap& params = {}) override;
    AuthClient& auth() override { return m_auth; }
    FunctionsClient& functions() override { return m_functions; }

    QHash<QString, RowList> tables;
    QList<Query> queries;
    // "table:kind" ("users_full_profile:insert") → the error the next such query fails with.
    QHash<QString, Error> failNext;
    QHash<QString, std::function<Result<QVariant>(const QVariantMap&)>> procedures;
    QList<std::pair<QString, QVariantMap>> rpcCalls;

    AccountFakeAuth m_auth;
    AccountFakeFunctions m_functions;

    QList<Query> queriesOn(const QString& table, std::optional<QueryKind> kind = {}) const;
    RowMap* findRow(const QString& table, const QString& column, const QVariant& value);
};

class FakePush : public PushNotifications
{
public:
    QCoro::Task<Status> login(QString externalUserId) override;
    QCoro::Task<Status> logout() override;
    QStringList logins;
    int logouts = 0;
    bool fail = false;
};

class FakeImagePicker : public ImagePicker
{
public:
    QCoro::Task<Result<std::optional<PickedImage>>> pickFromGallery(ImagePickOptions options = {}) override;
    std::optional<QByteArray> next; // nothing: the user cancels
    QList<ImagePickOptions> asked;
};

class FakeBiometrics : public Biometrics
{
public:
    QCoro::Task<bool> isDeviceSupported() override;
    QCoro::Task<bool> canCheckBiometrics() override;
    QCoro::Task<QList<BiometricKind>> availableBiometrics() override;
    QCoro::Task<Result<bool>> authenticate(const QString& reason, BiometricCheckOptions options) override;
    bool supported = true;
    bool canCheck = true;
    Result<bool> answer = true;
    QStringList reasons;
};

// One context of fakes per test.
struct AccountFixture
{
    AccountFixture();
    AccountFakeBackend backend;
    FakePreferenceStore prefs;
    FakeClock clock;
    FakePush push;
    FakeImagePicker picker;
    FakeBiometrics biometrics;
    AppContext context;

    // A merchant with profile and settings rows, signed in, identity stored.
    QString addMerchant(const QString& phone, const QString& password, bool signedIn = true);
};

// Every notice a state object emits, in order.
template <typename State> std::shared_ptr<QStringList> noticesOf(State* state)
{
    auto texts = std::make_shared<QStringList>();
    QObject::connect(state, &State::notice, state, [texts](const app::Notice& n) { texts->append(n.text); });
    return texts;
}

// Runs a task to its end on a nested event loop. Unlike QCoro::waitFor it takes results that
// have no default value (Result<T>).
template <typename T> T run(QCoro::Task<T>&& task)
{
    std::optional<T> out;
    QCoro::waitFor([](QCoro::Task<T> t, std::optional<T>& into) -> QCoro::Task<void> {
        into.emplace(co_await std::move(t));
    }(std::move(task), out));
    return std::move(*out);
}

inline void run(QCoro::Task<void>&& task)
{
    QCoro::waitFor(std::move(task));
}

} // namespace velto::test
