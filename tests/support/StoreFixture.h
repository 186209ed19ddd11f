#pragma once

#include <functional>

// The embedded store of a test: on a temporary file or in memory, the query engine over it for
// rows seeded as the store itself, clients on it, and the accounts and rows the tests need.

#include "backend/BackendClient.h"
#include "backend/local/LocalBackendClient.h"
#include "backend/local/query/Caller.h"
#include "backend/local/query/QueryEngine.h"
#include "backend/local/services/Passwords.h"
#include "backend/local/store/Database.h"
#include "support/Await.h"
#include "support/FakePlatform.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>

namespace velto::test {

// The error of a failed result for a test's message (Qt evaluates the message in any case).
template <typename R> const char* why(const R& result)
{
    static QByteArray text;
    text = result.ok() ? QByteArray() : result.error().toString().toUtf8();
    return text.constData();
}

// Setup steps are not what a test checks: a failing one ends the run with its reason.
template <typename T> T must(Result<T> result, const char* what)
{
    if (!result)
        qFatal("%s: %s", what, qPrintable(result.error().toString()));
    return std::move(result).value();
}

inline void must(const Status& status, const char* what)
{
    if (!status)
        qFatal("%s: %s", what, qPrintable(status.error().toString()));
}

struct Account
{
    QString id;
    QString email;
    QString password;
    QString phone; // stored form, "+964…"
};

// The sign-in e-mail of a national number ("7701234567").
inline QString emailFor(const QString& national)
{
    return QStringLiteral("964") + national + QStringLiteral("@velto.app");
}

class StoreFixture
{
    // First, so that the folder outlives every connection to the file in it.
    QTemporaryDir m_dir;

public:
    // On a file any number of clients (and other processes) share the store. In memory only the
    // engine sees it: a client opened there has a store of its own.
    enum Place
    {
        File,
        Memory
    };
    static constexpr auto AppKey = "test-app-key";

    explicit StoreFixture(Place place = Place::File);
    ~StoreFixture();
    StoreFixture(const StoreFixture&) = delete;
    StoreFixture& operator=(const StoreFixture&) = delete;

    QString path() const;
    QString folder() const { return m_dir.path(); }

    // A client of its own on the store with the test's keys.
    std::unique_ptr<local::LocalBackendClient> openClient(PreferenceStore& prefs, const Clock& clock,
                                                          const QString& label = QStringLiteral("local"),
                                                          const QString& anonKey = {});

    // --- as the application meets the store
    // The client the application would open (its keys, `prefs`, `clock`), opened at first use.
    // It hands every one-time code it sends to `codes`.
    local::LocalBackendClient& client();
    // Signs an account up through `client()`, writes its profile row in `profileTable` and signs
    // out again, leaving a clean device. Returns the new user's id, empty on failure.
    QString addAccount(const QString& national, const QString& password, const QString& profileTable,
                       const QString& displayName = {});
    QString addMerchant(const QString& national, const QString& password, const QString& displayName = {})
    {
        return addAccount(national, password, QStringLiteral("users_full_profile"), displayName);
    }
    QString addPortalCustomer(const QString& national, const QString& password)
    {
        return addAccount(national, password, QStringLiteral("Customer_full_profile"));
    }
    // Signs in directly (no screen), so that row security lets the test's queries through.
    bool signIn(const QString& national, const QString& password);

    // --- as the store itself, through the query engine (in memory at once, on a file at the
    // first request)
    static QueryBuilder from(const QString& table) { return QueryBuilder(nullptr, table); }
    Result<RowList> run(const QueryBuilder& q, const local::Caller& caller = local::Caller::system());
    // Runs a request that must succeed.
    RowList rows(const QueryBuilder& q, const local::Caller& caller = local::Caller::system());
    // The store's database, opened at the first use.
    local::Database& database()
    {
        openEngine();
        return db;
    }
    // Inserts one row as the store and answers its id.
    QString seed(const QString& table, const RowMap& row);
    // A merchant with its profile (links refer to it).
    QString merchant(const QString& id, const QString& phone = {});
    static QStringList texts(const RowList& rows, const QString& key);

    FakeClock clock;
    FakePreferenceStore prefs;
    QHash<QString, QString> codes; // by stored phone, the last code sent
    local::Database db;
    std::unique_ptr<local::QueryEngine> engine;

private:
    void openEngine();

    Place m_place;
    std::unique_ptr<local::LocalBackendClient> m_client;
};

// One merchant's shop, "m1": two customers, two groups, four contracts (one without a group,
// one with no remaining amount), their payments.
struct Shop
{
    QString sara, ali;
    QString groupA, groupB;
    QString phone, fridge, tv, oven;
};
Shop seedShop(StoreFixture& f);
// The same shop written through a merchant's client, under its id.
Shop seedShop(BackendClient& client, const QString& uid);

// Records on `client`'s store that its phone (any form) was just proved with a one-time code, as
// the code page of a sign-up does, and answers the proof the check gave, which a sign-up of that
// phone presents.
QString provePhone(BackendClient& client, const QString& phone);
// How a store other than the embedded one records such a proof (of "+9647…") and answers it: its
// test database sets it while it lives, and clears it with an empty function.
void setPhoneProver(std::function<QString(const QString& storedPhone)> prover);

// An auth account signed in on `client` with its row in a profile table.
Account signUpWithProfile(BackendClient& client, const QString& table, const QString& national,
                          const QString& password);

// A merchant: the account, its profile and its settings row.
Account signUpMerchant(BackendClient& client, const QString& national,
                       const QString& password = QStringLiteral("Secret-123"));

// A portal customer: the account and its `Customer_full_profile` row.
inline Account signUpPortalCustomer(BackendClient& client, const QString& national,
                                    const QString& password = QStringLiteral("Secret-123"))
{
    return signUpWithProfile(client, QStringLiteral("Customer_full_profile"), national, password);
}

QString insertReturningId(BackendClient& client, const QString& table, const RowMap& row);

QString addCustomer(BackendClient& client, const QString& uid, const QString& name = QStringLiteral("علي"));

QString addGroup(BackendClient& client, const QString& uid, const QString& name = QStringLiteral("السوق"));

QString addContract(BackendClient& client, const QString& uid, const QString& customerId, double total,
                    const QVariant& groupId = {});

QString addDelegate(BackendClient& client, const QString& uid, const QString& username, bool active);

// The rows of a merchant that another merchant's rows could try to point at: one of each kind.
struct MerchantRows
{
    QString customer, group, contract, delegate, book, page;

    QString of(const QString& kind) const;
};
MerchantRows addMerchantRows(BackendClient& client, const QString& uid);

// One reference column of a merchant table, what else a row of it needs to be written, and the
// error of moving a written row's reference to another merchant's row.
struct CrossReference
{
    const char* table;
    const char* column;
    const char* target; // a kind of MerchantRows
    RowMap extra;
    const char* updateRefusal;
};
// Every reference of a merchant's table to a merchant's row.
const QList<CrossReference>& crossMerchantReferences();

// The parameters of the payment procedure in the order the receive flow sends them.
QVariantMap paymentParams(const QString& uid, const QString& contractId, const QString& customerId,
                          const QVariant& groupId, double amount, double remainingAfter,
                          const QString& paymentDate = QStringLiteral("2025-07-15"),
                          const QString& dueDate = QStringLiteral("2025-08-15"));

inline QVariant scalar(local::Database& db, const QString& sql, const QVariantList& params = {})
{
    return must(db.scalar(sql, params), "read the store");
}

// The contracts of the store whose remaining amount and payments do not add up to the selling
// price, or whose remaining amount is negative, one line each; empty when every one does (and
// there is at least one contract).
QString unbalancedContracts(local::Database& db);

} // namespace velto::test
