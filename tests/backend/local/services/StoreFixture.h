/*
 * Gives a test a store file in a temporary folder and fills it through a client's auth and table
 * calls. The rows build on one another: an account comes first, its id goes into a customer, and
 * both ids go into a contract, which payments then name. Requests are awaited with run and
 * unwrapped with must, so a setup step that fails stops the run at its cause and not at some later
 * check. scalar goes past the table calls and asks the database itself, so a test can check what
 * was stored.
 */
#pragma once

// A store file in a temporary folder, clients on it and the few rows the service tests need.

#include "backend/local/store/Database.h"
#include "backend/local/LocalBackendClient.h"
#include "backend/local/services/Passwords.h"
#include "support/Await.h"
#include "support/FakePlatform.h"

#include <QCoro/QCoroTask>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>

namespace velto::test {

// The error of a failed result for a test's message (Qt evaluates the message in any case).
template <typename R> const char* why(const R& result)
{
    // The buffer is static so that the pointer outlives the call; it holds until the next call
    // with the same result type, which overwrites it. A successful result gives an empty text,
    // since error() is asked only on failure.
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

// The password stays in clear because tests hand it to worker processes, which sign in on their
// own.
struct Account
{
    QString id;
    QString email;
    QString password;
    QString phone; // stored form, "+964…"
};

// The national number 7701234567 becomes 9647701234567 before the @, the digits of the stored
// phone without its plus sign.
inline QString emailFor(const QString& national)
{
    return QStringLiteral("964") + national + QStringLiteral("@velto.app");
}

class StoreFixture
{
public:
    StoreFixture() { QVERIFY2(m_dir.isValid(), "temporary folder"); }

    // The name is fixed, so clients opened through one fixture work on the same store, which is
    // how a test closes it and opens it again.
    QString path() const { return m_dir.filePath(QStringLiteral("velto.db")); }
    QString folder() const { return m_dir.path(); }

    std::unique_ptr<local::LocalBackendClient> openClient(PreferenceStore& prefs, const Clock& clock,
                                                          const QString& label = QStringLiteral("local"),
                                                          const QString& anonKey = {})
    {
        local::LocalBackendClient::Options o;
        o.path = path();
        // readConfigRow sends this same text as its x-app-key header, so the two have to change
        // together.
        o.appKey = QStringLiteral("test-app-key");
        o.anonKey = anonKey;
        o.storageLabel = label;
        auto client = std::make_unique<local::LocalBackendClient>(o, prefs, clock);
        must(client->open(), "open the store");
        return client;
    }

private:
    // Removes the folder and the store in it when the fixture goes, so a test declares its fixture
    // before its clients, which are then destroyed first.
    QTemporaryDir m_dir;
};

// An auth account signed in on `client` with its row in a profile table.
inline Account signUpWithProfile(BackendClient& client, const QString& table, const QString& national,
                                 const QString& password)
{
    Account a{{}, emailFor(national), password, QStringLiteral("+964") + national};
    // The sign-up comes first because the profile row uses the account's id as its own.
    a.id = must(run(client.auth().signUp(a.email, password)), "sign up").id;
    must(run(client.from(table)
                 .insert(RowMap{{"id", a.id},
                                {"email", a.email},
                                {"phone", a.phone},
                                {"display_name", QStringLiteral("الاسم ") + national},
                                {"password_hash", local::Passwords::sha256Hex(password.trimmed())}})
                 .execute()),
         "profile");
    return a;
}

// A merchant: the account, its profile and its settings row.
inline Account signUpMerchant(BackendClient& client, const QString& national,
                              const QString& password = QStringLiteral("Secret-123"))
{
    Account a = signUpWithProfile(client, QStringLiteral("users_full_profile"), national, password);
    must(run(client.from(QStringLiteral("user_settings")).insert(RowMap{{"user_id", a.id}}).execute()),
         "merchant settings");
    return a;
}

// A portal customer: the account and its `Customer_full_profile` row.
inline Account signUpPortalCustomer(BackendClient& client, const QString& national,
                                    const QString& password = QStringLiteral("Secret-123"))
{
    return signUpWithProfile(client, QStringLiteral("Customer_full_profile"), national, password);
}

// Asks for the id in the same request as the insert, so no second query has to find the new row.
// single() expects exactly one row back.
inline QString insertReturningId(BackendClient& client, const QString& table, const RowMap& row)
{
    return must(run(client.from(table).insert(row).select(QStringLiteral("id")).single()), "insert")
        .text(QStringLiteral("id"));
}

inline QString addCustomer(BackendClient& client, const QString& uid,
                           const QString& name = QStringLiteral("علي"))
{
    return insertReturningId(
        client, QStringLiteral("customers"),
        RowMap{{"user_id", uid}, {"cust_name", name}, {"cust_phone", QStringLiteral("+9647701112233")}});
}

inline QString addGroup(BackendClient& client, const QString& uid,
                        const QString& name = QStringLiteral("السوق"))
{
    return insertReturningId(client, QStringLiteral("groups"),
                             RowMap{{"user_id", uid}, {"group_name", name}});
}

// A total of 1000 gives a sale price of 800, a monthly payment of 100 and 1000 remaining. With no
// payment yet, the remaining amount has to equal the total for the balance checks to hold. The
// start date matters too: a payment dated before it is refused.
inline QString addContract(BackendClient& client, const QString& uid, const QString& customerId, double total,
                           const QVariant& groupId = {})
{
    return insertReturningId(client, QStringLiteral("installments"),
                             RowMap{{"customer_id", customerId},
                                    {"group_id", groupId},
                                    {"item_type", QStringLiteral("ثلاجة")},
                                    {"sale_price", total * 0.8},
                                    {"total_with_interest", total},
                                    {"monthly_payment", total / 10},
                                    {"remaining_amount", total},
                                    {"start_date", QStringLiteral("2025-07-01T00:00:00.000")},
                                    {"due_date", QStringLiteral("2025-08-01T00:00:00.000")},
                                    {"installment_type", QStringLiteral("monthly")},
                                    {"user_id", uid}});
}

inline QString addDelegate(BackendClient& client, const QString& uid, const QString& username, bool active)
{
    return insertReturningId(client, QStringLiteral("delegates"),
                             RowMap{{"user_id", uid},
                                    {"username", username},
                                    {"password", local::Passwords::sha256Hex(QStringLiteral("delegate-pw"))},
                                    {"isactive", active}});
}

// The parameters of the payment procedure in the order the receive flow sends them.
inline QVariantMap paymentParams(const QString& uid, const QString& contractId, const QString& customerId,
                                 const QVariant& groupId, double amount, double remainingAfter,
                                 const QString& paymentDate = QStringLiteral("2025-07-15"),
                                 const QString& dueDate = QStringLiteral("2025-08-15"))
{
    // remainingAfter is the caller's own reckoning of what is left once this payment is made, so
    // 1000 less a payment of 7 is sent as 993. The store works out its own figure: the worker
    // process sends 0 here each time and the contract still has to end at the right amount.
    return QVariantMap{{"p_customer_id", customerId},   {"p_installment_id", contractId},
                       {"p_payment_date", paymentDate}, {"p_amount_paid", amount},
                       {"p_notes", QString()},          {"p_user_id", uid},
                       {"p_group_id", groupId},         {"p_remaining_amount", remainingAfter},
                       {"p_due_date", dueDate}};
}

inline QVariant scalar(local::Database& db, const QString& sql, const QVariantList& params = {})
{
    return must(db.scalar(sql, params), "read the store");
}

} // namespace velto::test
