/*
 * Checks that the delete_user_account call takes one merchant out of a store that another merchant
 * and a portal customer share. populate fills a merchant's tables through the client, rowsOf
 * counts what carries that merchant's id, and the main test compares the counts before and after.
 * Refused calls are made first, while there is still something to lose. Each client has its own
 * preference store, and so its own session, while all of them work on one database.
 */
#include "support/StoreFixture.h"

using namespace velto;
using namespace velto::test;

// `delete_user_account` removes one merchant's every row and the account itself, in one step,
// and nothing of anybody else.
class AccountDeletionTest : public QObject
{
    Q_OBJECT

    struct Merchant
    {
        Account account;
        QString customer, contract, payment;
    };

    // A merchant with a row in most of the tables that carry its `user_id`.
    Merchant populate(local::LocalBackendClient& client, const QString& national, const Account& portal)
    {
        Merchant m;
        m.account = signUpMerchant(client, national);
        const QString uid = m.account.id;
        // Order matters here: the contract takes the ids of the group and the customer, and the
        // payment needs all of those and the delegate's.
        const QString group = addGroup(client, uid);
        m.customer = addCustomer(client, uid);
        m.contract = addContract(client, uid, m.customer, 5000, group);
        const QString delegate = addDelegate(client, uid, QStringLiteral("collector"), true);
        QVariantMap params = paymentParams(uid, m.contract, m.customer, group, 1000, 4000);
        params.insert(QStringLiteral("p_delegate_id"), delegate);
        m.payment = run(client.rpc(QStringLiteral("save_payment_delegate"), params))
                        ->toMap()
                        .value(QStringLiteral("payment_id"))
                        .toString();
        // A reply without a payment_id reads as an empty string. It is made a failure here, so
        // that a missing payment is not found out only later by a row count.
        must(m.payment.isEmpty() ? Status::failure(QStringLiteral("x"), QStringLiteral("no payment"))
                                 : Status(),
             "payment");
        const QString book = insertReturningId(client, QStringLiteral("debt_books"),
                                               RowMap{{"user_id", uid}, {"name", QStringLiteral("دفتر")}});
        const QString page =
            insertReturningId(client, QStringLiteral("debt_pages"),
                              RowMap{{"user_id", uid}, {"book_id", book}, {"client_id", m.customer}});
        insertReturningId(
            client, QStringLiteral("debt_entries"),
            RowMap{{"user_id", uid}, {"page_id", page}, {"client_id", m.customer}, {"amount", 300}});
        // Both merchants link to the same portal phone, so the deletion has to tell the links
        // apart by user_id and not by phone.
        insertReturningId(client, QStringLiteral("customer_links"),
                          RowMap{{"user_id", uid},
                                 {"customer_table_id", m.customer},
                                 {"phone", portal.phone},
                                 {"is_active", true}});
        insertReturningId(client, QStringLiteral("WhatsappMesseges"),
                          RowMap{{"user_id", uid}, {"messege", QStringLiteral("x")}});
        insertReturningId(client, QStringLiteral("print_settings"),
                          RowMap{{"user_id", uid}, {"store_name", QStringLiteral("s")}});
        return m;
    }

    // Adds up the profile, which is found by its own id, and the rows of twelve tables that hold
    // the id in user_id. A new table with a user_id column has to be added to this list, and
    // filled in populate, to be covered by the test.
    qint64 rowsOf(local::Database& db, const QString& uid)
    {
        qint64 n = scalar(db, QStringLiteral("SELECT COUNT(*) FROM users_full_profile WHERE id = ?"), {uid})
                       .toLongLong();
        // A table name cannot be bound to a placeholder, so it goes into the text in quotes; the
        // id is bound.
        for (const auto* table :
             {"user_settings", "groups", "customers", "installments", "payments", "delegates", "debt_books",
              "debt_pages", "debt_entries", "customer_links", "WhatsappMesseges", "print_settings"})
            n +=
                scalar(
                    db,
                    QStringLiteral("SELECT COUNT(*) FROM \"%1\" WHERE user_id = ?").arg(QLatin1String(table)),
                    {uid})
                    .toLongLong();
        return n;
    }

private slots:
    void removesTheMerchantAndNothingElse()
    {
        StoreFixture store;
        FakeClock clock;
        FakePreferenceStore prefsA, prefsB, prefsC;
        auto portalClient = store.openClient(prefsC, clock);
        const Account portal = signUpPortalCustomer(*portalClient, QStringLiteral("7501112222"));
        auto a = store.openClient(prefsA, clock);
        auto b = store.openClient(prefsB, clock);
        const Merchant ma = populate(*a, QStringLiteral("7701234567"), portal);
        const Merchant mb = populate(*b, QStringLiteral("7809876543"), portal);
        auto& db = a->database();
        // The profile and one row in each of the twelve tables make 13, so the zero expected later
        // has something to fall from.
        QVERIFY(rowsOf(db, ma.account.id) >= 13);
        const qint64 othersBefore = rowsOf(db, mb.account.id);

        // Somebody else's id, or nobody signed in: nothing happens.
        auto foreign = run(a->rpc(QStringLiteral("delete_user_account"),
                                  {{"p_user_id", mb.account.id}, {"p_reason", QVariant()}}));
        QCOMPARE(foreign->toMap().value(QStringLiteral("success")).toBool(), false);
        // An empty preference store holds no session, so this client asks as nobody.
        FakePreferenceStore none;
        auto anonymous = store.openClient(none, clock);
        auto unsigned_ = run(anonymous->rpc(QStringLiteral("delete_user_account"),
                                            {{"p_user_id", ma.account.id}, {"p_reason", QVariant()}}));
        QCOMPARE(unsigned_->toMap().value(QStringLiteral("success")).toBool(), false);
        QCOMPARE(rowsOf(db, mb.account.id), othersBefore);

        auto reply = run(
            a->rpc(QStringLiteral("delete_user_account"),
                   {{"p_user_id", ma.account.id}, {"p_reason", QStringLiteral("  لم أعد بحاجة للتطبيق ")}}));
        QVERIFY2(reply.ok(), why(reply));
        QCOMPARE(reply->toMap().value(QStringLiteral("success")).toBool(), true);

        QCOMPARE(rowsOf(db, ma.account.id), 0);
        // rowsOf does not look at the sign-in tables, so the account and its sessions are checked
        // on their own.
        QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM auth_users WHERE id = ?"), {ma.account.id})
                     .toInt(),
                 0);
        QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM auth_sessions WHERE user_id = ?"),
                        {ma.account.id})
                     .toInt(),
                 0);
        // The record of the deletion outlasts the account, and its reason is stored without the
        // blanks around it.
        QCOMPARE(scalar(db, QStringLiteral("SELECT reason FROM account_deletions WHERE user_id = ?"),
                        {ma.account.id})
                     .toString(),
                 QStringLiteral("لم أعد بحاجة للتطبيق"));
        // The device is signed out and the account cannot sign in again.
        QVERIFY(!a->auth().currentUser());
        QVERIFY(!prefsA.contains(QStringLiteral("sb-local-auth-token")));
        // The password is the right one; the sign-in fails because the account is gone.
        QVERIFY(!run(a->auth().signInWithPassword(ma.account.email, ma.account.password)).ok());

        // The other merchant and the portal customer keep everything.
        QCOMPARE(rowsOf(db, mb.account.id), othersBefore);
        QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM \"Customer_full_profile\" WHERE id = ?"),
                        {portal.id})
                     .toInt(),
                 1);
        QVERIFY(b->auth().currentUser());
    }

    void blankReasonIsRecordedAsNone()
    {
        StoreFixture store;
        FakeClock clock;
        FakePreferenceStore prefs;
        auto client = store.openClient(prefs, clock);
        const Account m = signUpMerchant(*client, QStringLiteral("7701234567"));
        auto reply = run(client->rpc(QStringLiteral("delete_user_account"),
                                     {{"p_user_id", m.id}, {"p_reason", QStringLiteral("   ")}}));
        QCOMPARE(reply->toMap().value(QStringLiteral("success")).toBool(), true);
        // Three blanks leave nothing once trimmed, and that is stored as NULL: an empty string is
        // not null to QVariant and would fail here.
        QVERIFY(scalar(client->database(), QStringLiteral("SELECT reason FROM account_deletions")).isNull());
    }
};

QTEST_GUILESS_MAIN(AccountDeletionTest)
#include "AccountDeletionTest.moc"
