// A delegate signs in as itself, on either backend: its session names the delegate and its
// merchant, reads what the delegate's window and receipt show, writes only its own payments
// through its procedure, and ends at once when the delegate is switched off or removed, or logs
// out. The merchant's session of the device ends at the delegate's sign-in.
#include "backend/ErrorCodes.h"
#include "backend/local/services/Passwords.h"
#include "backend/local/store/Schema.h"
#include "backend/remote/RemoteBackendClient.h"
#include "support/SharedBackend.h"

#include <QJsonDocument>
#include <QJsonObject>

using namespace velto;
using namespace velto::test;

namespace {

// Runs Qt tests against one backend of the given kind and one set of rows seeded before the first
// test, which later tests read through the ids kept in the fixture. A test signs a delegate in on
// a device of its own, acts through that client, then compares the client's answer with what the
// store itself holds. That second look matters because a refusal seen by the client does not prove
// that nothing was written. Tables come from the schema and procedures from the lists below, so
// the access tests are data-driven. Tests share the store and add rows to it, so they compare
// counts taken before and after rather than fixed totals.
const QString Password = QStringLiteral("pass1234");

// The tables a delegate's session reads (what its window, its payment, its receipt and a contract's
// details read), each with every row of the merchant's there.
const QStringList ReadTables{QStringLiteral("installments"),
                             QStringLiteral("customers"),
                             QStringLiteral("groups"),
                             QStringLiteral("payments"),
                             QStringLiteral("user_settings"),
                             QStringLiteral("customer_links"),
                             QStringLiteral("WhatsappMesseges_tasded"),
                             QStringLiteral("print_settings"),
                             QStringLiteral("user_print_prefs"),
                             QStringLiteral("delegates")};
// What everyone reads, a delegate too.
const QStringList EveryonesTables{QStringLiteral("app_config"), QStringLiteral("app_updates")};

// The procedures a request may call, besides the delegate's own.
const QStringList OtherProcedures{
    QStringLiteral("save_payment_tx_v2"),          QStringLiteral("restore_payment_tx"),
    QStringLiteral("move_payment_to_trash"),       QStringLiteral("delete_installment_with_archive"),
    QStringLiteral("save_installment_edit"),       QStringLiteral("get_email_by_phone"),
    QStringLiteral("get_customer_email_by_phone"), QStringLiteral("delete_user_account")};

// Joins the two ways a procedure can say no: the call fails, or it succeeds and its map carries no
// true "success". The call's own result is tested first because the reply may be read only when
// there is one. A reply that is not a map, or lacks the flag, counts as refused too.
bool refused(const Result<QVariant>& reply)
{
    return !reply.ok() || !reply->toMap().value(QStringLiteral("success")).toBool();
}

} // namespace

// The seeded ids are set once in initTestCase and must stay valid to the end, so a test that
// removes or switches off a delegate makes one for itself instead of using the shared ones.
class DelegateSessionTest : public QObject
{
    Q_OBJECT

public:
    explicit DelegateSessionTest(BackendKind kind) : m_backend(kind) {}

private:
    // Declared first and therefore destroyed last, after the members below that hold clients
    // opened on it.
    SharedBackend m_backend;
    std::unique_ptr<Shopkeeper> m_merchant;
    std::unique_ptr<Shopkeeper> m_stranger; // another merchant
    QString m_strangersCustomer;
    QString m_customer;
    QString m_group;
    // The merchant's only seeded contract. Every payment built here names it, and the realtime
    // test uses its notes as an end marker.
    QString m_contract;
    QString m_delegate;      // the one signed in
    QString m_otherDelegate; // another of the merchant's
    // A payment taken without a delegate. Its id is handed to the procedures a delegate may not
    // call, and the row must still be there afterwards.
    QString m_merchantPayment;
    QString m_otherDelegatePayment;

    // Chooses the SQL where a test looks straight into the store: the two kinds keep sessions and
    // notices under different table names, and the server's ids need a cast from text to uuid.
    bool embedded() const { return m_backend.kind() == BackendKind::Embedded; }

    // Adds the delegate through the merchant's own client and returns the id of the new row. The
    // row holds the hash of the common password, while delegateDevice signs in with the plain one,
    // so both must come from the same constant.
    QString addDelegate(const QString& username)
    {
        return m_merchant->seed(QStringLiteral("delegates"),
                                RowMap{{QStringLiteral("username"), username},
                                       {QStringLiteral("password"), local::Passwords::sha256Hex(Password)},
                                       {QStringLiteral("isactive"), true}});
    }

    // Builds the arguments of a payment on the seeded contract, dated today with the next date 30
    // days on. Without a delegate the p_delegate_id key is left out rather than sent as null, so
    // the same map serves the merchant's procedure and the delegate's.
    QVariantMap payment(double amount, const QVariant& delegate = {}) const
    {
        QVariantMap p = paymentParams(m_merchant->uid(), m_contract, m_customer, m_group, amount, 0,
                                      QDate::currentDate().toString(Qt::ISODate),
                                      QDate::currentDate().addDays(30).toString(Qt::ISODate));
        if (delegate.isValid())
            p.insert(QStringLiteral("p_delegate_id"), delegate);
        return p;
    }

    // A device of the merchant's on which the delegate `username` signed in.
    struct Device
    {
        // Must stay above the client: members are destroyed in reverse order, so the store the
        // client was opened with outlives it.
        FakePreferenceStore prefs;
        std::unique_ptr<BackendClient> client;
    };
    // Signs in twice on one device, the merchant first and then the delegate from within that
    // session. The device is returned by pointer, so the preferences keep their address while the
    // client lives.
    std::unique_ptr<Device> delegateDevice(const QString& username, Result<AuthSession>* answer = nullptr)
    {
        auto device = std::make_unique<Device>();
        device->client = m_backend.openClient(device->prefs);
        const auto merchant = run(device->client->auth().signInWithPassword(m_merchant->account.email,
                                                                            m_merchant->account.password));
        // QVERIFY leaves a function with a bare return, which one that returns a pointer cannot
        // use, so a broken precondition stops the whole run here.
        if (!merchant.ok())
            qFatal("merchant sign-in: %s", qPrintable(merchant.error().toString()));
        Result<AuthSession> session = run(device->client->auth().signInDelegate(username, Password));
        // A failed delegate sign-in is not fatal here. The caller learns of it through this answer
        // or by checking the client's current session.
        if (answer)
            *answer = session;
        return device;
    }

    // Counts in the store, not in the client, so a session that has ended there is noticed even
    // while a device still believes in it.
    qint64 sessionsOf(const QString& delegate)
    {
        return m_backend
            .scalar(embedded() ? QStringLiteral("SELECT COUNT(*) FROM auth_sessions WHERE delegate_id = $1")
                               : QStringLiteral("SELECT count(*) FROM velto_private.sessions "
                                                "WHERE delegate_id = CAST($1 AS uuid)"),
                    {delegate})
            .toLongLong();
    }

    // A delegate's session carries the merchant's user id as well, so the test for a null
    // delegate_id is what keeps those sessions out of the count.
    qint64 merchantSessions()
    {
        return m_backend
            .scalar(embedded() ? QStringLiteral("SELECT COUNT(*) FROM auth_sessions WHERE user_id = $1 AND "
                                                "delegate_id IS NULL")
                               : QStringLiteral("SELECT count(*) FROM velto_private.sessions "
                                                "WHERE user_id = CAST($1 AS uuid) AND delegate_id IS NULL"),
                    {m_merchant->uid()})
            .toLongLong();
    }

private slots:
    // The order is fixed by what each step needs: the backend before a merchant, the customer and
    // group before the contract that names them, and both delegates before the payments, one of
    // which is the second delegate's.
    void initTestCase()
    {
        VELTO_START_SHARED_BACKEND(m_backend);
        m_merchant = m_backend.newMerchant();
        m_customer = m_merchant->seed(QStringLiteral("customers"), RowMap{{"cust_name", "سارة"}});
        m_group = m_merchant->seed(QStringLiteral("groups"), RowMap{{"group_name", "السوق"}});
        m_contract = m_merchant->seed(QStringLiteral("installments"), RowMap{{"customer_id", m_customer},
                                                                             {"group_id", m_group},
                                                                             {"item_type", "tv"},
                                                                             {"total_with_interest", 900000},
                                                                             {"remaining_amount", 900000},
                                                                             {"start_date", "2025-01-01"}});
        m_stranger = m_backend.newMerchant();
        m_strangersCustomer = m_stranger->seed(QStringLiteral("customers"), RowMap{{"cust_name", "غريب"}});
        m_delegate = addDelegate(QStringLiteral("ali"));
        m_otherDelegate = addDelegate(QStringLiteral("omar"));
        // Rows of the merchant's in tables a delegate reads and in tables it must not read.
        for (const auto& [table, row] : QList<std::pair<QString, RowMap>>{
                 {QStringLiteral("print_settings"), RowMap{{"store_name", "متجر"}}},
                 {QStringLiteral("user_print_prefs"), RowMap{}},
                 {QStringLiteral("customer_links"),
                  RowMap{{"customer_table_id", m_customer}, {"phone", "1"}}},
                 {QStringLiteral("WhatsappMesseges"), RowMap{{"messege", "m"}}},
                 {QStringLiteral("WhatsappMesseges_tasded"), RowMap{{"messege", "m"}}},
                 {QStringLiteral("debt_books"), RowMap{{"name", "b"}}}}) {
            // The listed row is const, so a copy receives the owner's id. The result of the insert
            // is dropped; for the tables a delegate reads, everyTableAndVerb later insists that at
            // least one row is there.
            RowMap owned = row;
            owned.insert(QStringLiteral("user_id"), m_merchant->uid());
            (void)attempt(m_merchant->from(table).insert(owned));
        }
        // Makes 1000 in the merchant's name and 2000 in the other delegate's. An invalid QVariant
        // stands for "no delegate" and decides both the procedure called and the member that keeps
        // the id.
        for (const auto& [amount, delegate] :
             QList<std::pair<double, QVariant>>{{1000, QVariant()}, {2000, m_otherDelegate}}) {
            const QString name = delegate.isValid() ? QStringLiteral("save_payment_delegate")
                                                    : QStringLiteral("save_payment_tx_v2");
            // Both calls use the merchant's client, so the other delegate's payment exists without
            // that delegate ever signing in.
            const auto reply = run(m_merchant->client->rpc(name, payment(amount, delegate)));
            QVERIFY2(!refused(reply), qPrintable(reply.ok() ? QString() : reply.error().toString()));
            const QString id = reply->toMap().value(QStringLiteral("payment_id")).toString();
            (delegate.isValid() ? m_otherDelegatePayment : m_merchantPayment) = id;
            // Moves the backend's clock on so that a payment taken later does not fall on the same
            // moment as this one.
            m_backend.advanceClock(10'000);
        }
    }

    // The sign-in: the delegate's own session, the merchant's of the device ended; a wrong password,
    // a switched-off delegate or another merchant's session answer nothing.
    void theSignInAnswersTheDelegatesOwnSession()
    {
        // Taken before the helper runs, because the helper changes the count twice: with n
        // sessions here, the merchant's sign-in makes n + 1 and the delegate's sign-in must bring
        // it back to n.
        const qint64 before = merchantSessions();
        // Starts as an error, so the check below passes only if the helper has really put a
        // successful answer in its place.
        Result<AuthSession> session = Error::of(errc::Internal, QString());
        auto device = delegateDevice(QStringLiteral("ali"), &session);
        QVERIFY2(session.ok(), qPrintable(session.ok() ? QString() : session.error().toString()));
        QCOMPARE(session->delegateId, m_delegate);
        // The user of a delegate's session is still the merchant; only delegateId tells the two
        // kinds apart. The rows a delegate reads are owned by this id.
        QCOMPARE(session->user.id, m_merchant->uid());
        QCOMPARE(device->client->auth().currentSession()->delegateId, m_delegate);
        QCOMPARE(merchantSessions(), before); // the device's merchant session ended
        // Not an exact count: other tests sign the same delegate in on their own devices and never
        // sign it out, so further sessions may exist, depending on which tests ran before.
        QVERIFY(sessionsOf(m_delegate) >= 1);

        Result<AuthSession> wrong = Error::of(errc::Internal, QString());
        FakePreferenceStore prefs;
        // Opened by hand because the helper always sends the right password. The merchant is
        // signed in first, so the refusal that follows is about the delegate's password and not
        // about a missing merchant session.
        auto fresh = m_backend.openClient(prefs);
        QVERIFY(run(fresh->auth().signInWithPassword(m_merchant->account.email, m_merchant->account.password))
                    .ok());
        // One character longer than the real password, so a comparison that looked only at the
        // beginning would be found out.
        wrong = run(fresh->auth().signInDelegate(QStringLiteral("ali"), QStringLiteral("pass12345")));
        QCOMPARE(wrong.ok() ? QString() : wrong.error().code, QStringLiteral("invalid_credentials"));
        // A delegate's session opens no other delegate's.
        const auto again = run(device->client->auth().signInDelegate(QStringLiteral("omar"), Password));
        // The name and password sent are right for that delegate, so what is refused is the
        // session that asks.
        QVERIFY(!again.ok());
    }

    // Every table and verb with a delegate's token: reads of the window's tables only, no writes.
    void everyTableAndVerb_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("verb");
        // Walks the schema itself, so a table added there gets its four rows without a change
        // here, and is expected to be closed to delegates until it is put in one of the lists
        // above. Internal tables are passed over.
        for (const local::TableDef& t : local::Schema::instance().tables()) {
            if (t.internal)
                continue;
            for (const char* verb : {"select", "insert", "update", "delete"})
                QTest::addRow("%s %s", qPrintable(t.name), verb) << t.name << QString::fromLatin1(verb);
        }
    }
    void everyTableAndVerb()
    {
        QFETCH(QString, table);
        QFETCH(QString, verb);
        auto device = delegateDevice(QStringLiteral("ali"));
        QVERIFY(device->client->auth().currentSession());
        BackendClient& client = *device->client;
        const local::TableDef* def = local::Schema::instance().table(table);
        // The table name came from the same schema, so the definition is found. The lookup of the
        // column is used only as a yes or no.
        const bool owned = bool(def->column(QStringLiteral("user_id")));
        // Writes are aimed at the merchant's rows. Where a table has no user_id, its id is
        // compared with the merchant's instead, which is how the merchant's row in
        // users_full_profile is found.
        const QString key = owned ? QStringLiteral("user_id") : QStringLiteral("id");
        const qint64 before = m_backend.count(table);
        if (verb == QLatin1String("select")) {
            const Result<RowList> rows = attempt(client.from(table).select(QStringLiteral("*")));
            // The merchant has at least two delegates by now, so a single row with this id shows
            // that the others are held back.
            if (table == QLatin1String("delegates")) {
                QVERIFY2(rows.ok(), qPrintable(rows.ok() ? QString() : rows.error().toString()));
                QCOMPARE(rows->size(), 1);
                QCOMPARE(rows->first().text(QStringLiteral("id")), m_delegate);
            } else if (ReadTables.contains(table)) {
                QVERIFY2(rows.ok(), qPrintable(rows.ok() ? QString() : rows.error().toString()));
                // Ownership alone would not reveal missing rows, and the count alone would not
                // reveal foreign ones. Together they show that the delegate reads exactly the
                // merchant's rows.
                for (const RowMap& row : *rows)
                    QCOMPARE(row.text(QStringLiteral("user_id")), m_merchant->uid());
                QCOMPARE(qint64(rows->size()),
                         m_backend.count(table, QStringLiteral("user_id"), m_merchant->uid()));
                // With no rows at all the two checks above would pass without having tested
                // anything.
                QVERIFY2(!rows->isEmpty(), qPrintable(table));
            } else if (!EveryonesTables.contains(table)) {
                // An error and an empty list are both accepted as closed. The tables everyone
                // reads skip this branch, and nothing is asserted about their content.
                QVERIFY2(!rows.ok() || rows->isEmpty(),
                         qPrintable(rows.ok() ? QString::number(rows->size()) : QString()));
            }
            return;
        }
        Result<RowList> written = Error::of(errc::Internal, QString());
        // Each write asks for the rows it touched, because a write that matches nothing can come
        // back as a success with an empty list, and the list is what tells the two apart.
        if (verb == QLatin1String("insert"))
            written = attempt(
                client.from(table).insert(RowMap{{key, m_merchant->uid()}}).select(QStringLiteral("*")));
        else if (verb == QLatin1String("update"))
            written = attempt(client.from(table)
                                  .update(RowMap{{"created_at", "2025-01-01T00:00:00Z"}})
                                  .eq(key, m_merchant->uid())
                                  .select(QStringLiteral("*")));
        else
            written =
                attempt(client.from(table).remove().eq(key, m_merchant->uid()).select(QStringLiteral("*")));
        QVERIFY2(!written.ok() || written->isEmpty(), qPrintable(table));
        // The returned rows expose an update, which leaves the count as it was; the count exposes
        // an insert or delete whose rows were not handed back.
        QCOMPARE(m_backend.count(table), before);
    }

    // Every procedure but its own is refused to a delegate's token, and its own pays in its own
    // name only.
    void onlyItsOwnProcedureInItsOwnName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("delegate"); // "own", "other" or "" (not a delegate's payment)
        QTest::addColumn<bool>("pays");
        QTest::newRow("its own payment") << "save_payment_delegate"
                                         << "own" << true;
        QTest::newRow("another delegate's payment") << "save_payment_delegate"
                                                    << "other" << false;
        // Every procedure in the list becomes a row with an empty delegate and no payment
        // expected, so adding a name there is enough to have it tested.
        for (const QString& name : OtherProcedures)
            QTest::newRow(qPrintable(name)) << name << QString() << false;
    }
    void onlyItsOwnProcedureInItsOwnName()
    {
        QFETCH(QString, name);
        QFETCH(QString, delegate);
        QFETCH(bool, pays);
        auto device = delegateDevice(QStringLiteral("ali"));
        // Sets this payment apart in time from those of earlier rows, which have the same amount
        // and contract.
        m_backend.advanceClock(10'000);
        QVariantMap params = payment(10, delegate == QLatin1String("own")     ? QVariant(m_delegate)
                                         : delegate == QLatin1String("other") ? QVariant(m_otherDelegate)
                                                                              : QVariant());
        if (name != QLatin1String("save_payment_delegate")) {
            // What each of the others takes; the ones it does not take are left out below.
            static const QHash<QString, QStringList> taken = {
                {QStringLiteral("restore_payment_tx"), {"p_payment_id", "p_user_id"}},
                {QStringLiteral("move_payment_to_trash"), {"p_payment_id", "p_user_id"}},
                {QStringLiteral("delete_installment_with_archive"), {"p_installment_id", "p_user_id"}},
                {QStringLiteral("save_installment_edit"), {"p_installment_id", "p_user_id", "p_changes"}},
                {QStringLiteral("get_email_by_phone"), {"p_raw"}},
                {QStringLiteral("get_customer_email_by_phone"), {"p_raw"}},
                {QStringLiteral("delete_user_account"), {"p_user_id", "p_reason"}}};
            // The extra arguments point at the merchant's real rows, so the checks at the end are
            // about the very rows the procedures were asked to change.
            params.insert(QStringLiteral("p_payment_id"), m_merchantPayment);
            params.insert(QStringLiteral("p_raw"), m_merchant->account.phone);
            params.insert(QStringLiteral("p_reason"), QStringLiteral("x"));
            params.insert(QStringLiteral("p_changes"),
                          QVariantMap{{QStringLiteral("item_type"), QStringLiteral("x")}});
            // Keeps only the keys the procedure is listed with: restore_payment_tx, for one, is
            // left with p_payment_id and p_user_id. keys() returns a separate list, so removing
            // entries from the map does not disturb the loop over it.
            if (taken.contains(name))
                for (const QString& key : params.keys())
                    if (!taken.value(name).contains(key))
                        params.remove(key);
        }
        const qint64 payments = m_backend.count(QStringLiteral("payments"));
        const Result<QVariant> reply = run(device->client->rpc(name, params));
        // The negation binds before the comparison, so one check covers both directions: a payment
        // that should go through must succeed, and everything else must be refused.
        QVERIFY2(!refused(reply) == pays,
                 qPrintable(reply.ok() ? QString::fromUtf8(QJsonDocument::fromVariant(*reply).toJson())
                                       : reply.error().toString()));
        // Looks at the store whatever the reply said: one more payment for the delegate's own, and
        // an unchanged count for each refused call.
        QCOMPARE(m_backend.count(QStringLiteral("payments")), payments + (pays ? 1 : 0));
        // Read from the stored row, because the reply would not show in whose name the payment was
        // entered.
        if (pays)
            QCOMPARE(m_backend.valueOf(QStringLiteral("payments"), QStringLiteral("delegate_id"),
                                       reply->toMap().value(QStringLiteral("payment_id")).toString()),
                     m_delegate);
        // Nothing of the merchant's went.
        QCOMPARE(m_backend.count(QStringLiteral("installments"), QStringLiteral("id"), m_contract), 1);
        // Still in the payments table, although its id was sent to the procedure that moves
        // payments to the trash.
        QCOMPARE(m_backend.count(QStringLiteral("payments"), QStringLiteral("id"), m_merchantPayment), 1);
        QVERIFY(
            !m_backend.valueOf(QStringLiteral("users_full_profile"), QStringLiteral("id"), m_merchant->uid())
                 .isEmpty());
    }

    // Switched off or removed, the delegate's sessions end at once, and its next request is
    // refused as unauthorized; its logout ends its session in the store.
    void itsSessionsEnd_data()
    {
        // The first two ways are the merchant's doing, from another device; the third is the
        // delegate's own.
        QTest::addColumn<QString>("how");
        QTest::newRow("switched off") << "off";
        QTest::newRow("removed") << "removed";
        QTest::newRow("logged out") << "logout";
    }
    void itsSessionsEnd()
    {
        QFETCH(QString, how);
        // A delegate of its own for each row, such as "d_off", because the shared one must stay
        // active for the other tests.
        const QString username = QStringLiteral("d_") + how;
        const QString delegate = addDelegate(username);
        auto device = delegateDevice(username);
        QVERIFY(device->client->auth().currentSession());
        // Shows that this very read works before the session ends, so its refusal later can only
        // come from the ending.
        QVERIFY(
            attempt(device->client->from(QStringLiteral("installments")).select(QStringLiteral("id"))).ok());
        // Exactly one, since this delegate was just made and has signed in on a single device.
        QCOMPARE(sessionsOf(delegate), 1);
        if (how == QLatin1String("off"))
            QVERIFY(attempt(m_merchant->from(QStringLiteral("delegates"))
                                .update(RowMap{{"isactive", false}})
                                .eq(QStringLiteral("id"), delegate))
                        .ok());
        else if (how == QLatin1String("removed"))
            QVERIFY(
                attempt(
                    m_merchant->from(QStringLiteral("delegates")).remove().eq(QStringLiteral("id"), delegate))
                    .ok());
        else
            QVERIFY(run(device->client->auth().signOut()).ok());
        // Checked before the delegate's device sends anything more, so the sessions must have
        // ended with the merchant's change itself and not at the next request.
        QCOMPARE(sessionsOf(delegate), 0);
        // After a logout the device has given up its session itself. What follows concerns a
        // device that still holds one the store has already ended.
        if (how == QLatin1String("logout"))
            return;
        const Result<RowList> next =
            attempt(device->client->from(QStringLiteral("installments")).select(QStringLiteral("id")));
        QVERIFY(!next.ok());
        QCOMPARE(next.error().code, QString(errc::Unauthorized));
        // The unauthorized answer must also make the client drop its session, or the device would
        // go on showing a delegate as signed in.
        QVERIFY(!device->client->auth().currentSession());
    }

    // A delegate's device hears the changes of the rows it reads, and nothing of a table it does
    // not read, of another delegate's row or of another merchant's rows.
    void itsRealtimeHearsWhatItReads_data()
    {
        // The text is either a table's name or a label for one row of a table; the test turns the
        // labels into a table and a row id.
        QTest::addColumn<QString>("what");
        QTest::addColumn<bool>("heard");
        QTest::newRow("its merchant's contract") << "installments" << true;
        QTest::newRow("its merchant's payment") << "payments" << true;
        QTest::newRow("its own row") << "own delegate" << true;
        QTest::newRow("another delegate's row") << "other delegate" << false;
        QTest::newRow("a debt book") << "debt_books" << false;
        QTest::newRow("the message templates") << "WhatsappMesseges" << false;
        QTest::newRow("another merchant's customer") << "stranger's customer" << false;
        QTest::newRow("public news, told to every device") << "news" << false;
    }
    void itsRealtimeHearsWhatItReads()
    {
        QFETCH(QString, what);
        QFETCH(bool, heard);
        auto device = delegateDevice(QStringLiteral("ali"));
        QVERIFY(device->client->auth().currentSession());
        QCOMPARE(device->client->auth().currentSession()->delegateId, m_delegate);
        const QString table = what == QLatin1String("own delegate") || what == QLatin1String("other delegate")
                                  ? QStringLiteral("delegates")
                              : what == QLatin1String("stranger's customer") ? QStringLiteral("customers")
                                                                             : what;
        // Both listeners below add to this one list, so the change under test and the marker after
        // it are looked up in the same place.
        QList<ChangePayload> seen;
        QObject owner;
        const auto keep = [&seen](const ChangePayload& c) { seen.append(c); };
        RealtimeChannel& channel = device->client->channel(QStringLiteral("public:watch"), &owner);
        channel.onPostgresChanges(ChangeEvent::All, QStringLiteral("public"), table, QString(), keep);
        // What it surely hears, after the change under test: once it is here, so would that be.
        channel.onPostgresChanges(ChangeEvent::Update, QStringLiteral("public"),
                                  QStringLiteral("installments"), QStringLiteral("id=eq.") + m_contract,
                                  keep);
        channel.subscribe();
        // Only the remote client has a connection to wait for; with the embedded one the cast
        // gives null and the wait is skipped. A change written before the client listens could be
        // missed and would look like one rightly withheld.
        if (auto* shared = qobject_cast<remote::RemoteBackendClient*>(device->client.get()))
            QTRY_VERIFY_WITH_TIMEOUT(shared->realtimeListening(), 5000);
        QTest::qWait(300);

        // Stays empty for the news, whose change arrives without a row, and is then left out of
        // the match below.
        QString id;
        Result<RowList> written = RowList{};
        if (what == QLatin1String("payments")) {
            m_backend.advanceClock(10'000);
            const auto reply =
                run(m_merchant->client->rpc(QStringLiteral("save_payment_tx_v2"), payment(77)));
            QVERIFY2(!refused(reply), qPrintable(reply.ok() ? QString() : reply.error().toString()));
            id = reply->toMap().value(QStringLiteral("payment_id")).toString();
        } else if (what == QLatin1String("news")) {
            // Written by the operator; every device hears of it, without its row.
            QVERIFY(!m_backend
                         .scalar(QStringLiteral(
                                     "INSERT INTO news (title, is_public) VALUES ($1, true) RETURNING id"),
                                 {QStringLiteral("خبر")})
                         .isEmpty());
        } else {
            // The change is made by the owner of the row, so whether it is heard depends on the
            // listening delegate and not on a refused write.
            const Shopkeeper& writer =
                what == QLatin1String("stranger's customer") ? *m_stranger : *m_merchant;
            // Picks a text column to change in each table; the last case is left for the message
            // templates.
            const QString column = table == QLatin1String("installments") ? QStringLiteral("notes")
                                   : table == QLatin1String("delegates")  ? QStringLiteral("username")
                                   : table == QLatin1String("customers")  ? QStringLiteral("cust_name")
                                   : table == QLatin1String("debt_books") ? QStringLiteral("name")
                                                                          : QStringLiteral("messege");
            QueryBuilder request = writer.from(table);
            // Its own row keeps its user name, which it signs in with.
            const QString value = what == QLatin1String("own delegate")
                                      ? QStringLiteral("ali")
                                      : QStringLiteral("تغير ") + QString::number(++m_changes);
            // The counter makes each text a new one. The delegate's own row is written with the
            // name it already has, and that update is expected to be heard all the same.
            request.update(RowMap{{column, value}});
            if (what == QLatin1String("own delegate"))
                request.eq(QStringLiteral("id"), m_delegate);
            else if (what == QLatin1String("other delegate"))
                request.eq(QStringLiteral("id"), m_otherDelegate);
            else if (what == QLatin1String("stranger's customer"))
                request.eq(QStringLiteral("id"), m_strangersCustomer);
            else
                request.eq(QStringLiteral("user_id"), m_merchant->uid());
            written = attempt(request.select(QStringLiteral("id")));
            // Exactly one row must change, because its id is what the list of heard changes is
            // searched for.
            QVERIFY2(written.ok() && written->size() == 1, qPrintable(what));
            id = written->first().text(QStringLiteral("id"));
        }
        // A silent listener cannot be told from a slow one by waiting alone. This note is
        // therefore written after the change under test, and its arrival is the sign that the list
        // can be judged.
        const QString mark = QStringLiteral("علامة ") + QString::number(++m_changes);
        QVERIFY(fetch(m_merchant->from(QStringLiteral("installments"))
                          .update(RowMap{{"notes", mark}})
                          .eq(QStringLiteral("id"), m_contract)
                          .select(QStringLiteral("id")))
                    .size() == 1);
        const auto marked = [&seen, &mark] {
            return std::any_of(seen.cbegin(), seen.cend(),
                               [&mark](const ChangePayload& c) { return c.newRow.text("notes") == mark; });
        };
        QTRY_VERIFY_WITH_TIMEOUT(marked(), 5000);
        // Matches by table and row id. A deletion has its id in the old row, other changes in the
        // new one; with an empty id the table alone decides.
        const bool got = std::any_of(seen.cbegin(), seen.cend(), [&](const ChangePayload& c) {
            return c.table == table &&
                   (id.isEmpty() || (c.type == ChangeEvent::Delete ? c.oldRow : c.newRow).text("id") == id);
        });
        QCOMPARE(got, heard);
        // What it hears is the row as it may read it: no secret column.
        for (const ChangePayload& c : std::as_const(seen))
            QVERIFY(c.newRow.value(QStringLiteral("password")).isNull());
    }

    // After its payment the delegate's window tells the merchant's approved portal customer, as the
    // merchant's own flow does: the delegate's session may, to that customer only, and calls no
    // other function.
    void itsPaymentNoticeReachesItsMerchantsCustomerOnly_data()
    {
        QTest::addColumn<QString>("to");
        QTest::addColumn<int>("status"); // the function's answer, or 0 for a refused request
        QTest::newRow("its merchant's approved customer") << "ours" << 200;
        QTest::newRow("another merchant's approved customer") << "theirs" << 403;
        QTest::newRow("a one-time code") << "otp" << 0;
    }
    void itsPaymentNoticeReachesItsMerchantsCustomerOnly()
    {
        QFETCH(QString, to);
        QFETCH(int, status);
        // Done in the first data row only and kept for the later ones: the phone numbers are
        // fixed, so a second pass would sign the same customers up again.
        if (m_portal.isEmpty()) {
            // A portal customer of each merchant's, each with its link approved.
            int n = 0;
            // The order matters: the merchant's customer goes to index 0 and the stranger's to
            // index 1, which is how the target is chosen below.
            for (Shopkeeper* merchant : {m_merchant.get(), m_stranger.get()}) {
                const QString national = QStringLiteral("750222000") + QString::number(++n);
                auto device = std::make_unique<Device>();
                device->client = m_backend.openClient(device->prefs);
                const Account customer = signUpPortalCustomer(*device->client, national);
                const QString row =
                    merchant->seed(QStringLiteral("customers"), RowMap{{"cust_name", "زبون"}});
                // The merchant makes the link with the customer's number, written here with a
                // leading zero, and the customer then activates it from its own device. Exactly
                // one row must change, or the link was not approved.
                insertReturningId(*merchant->client, QStringLiteral("customer_links"),
                                  RowMap{{"customer_table_id", row},
                                         {"user_id", merchant->uid()},
                                         {"phone", QStringLiteral("0") + national}});
                QCOMPARE(fetch(device->client->from(QStringLiteral("customer_links"))
                                   .update(RowMap{{"is_active", true}})
                                   .eq(QStringLiteral("customer_table_id"), row)
                                   .select(QStringLiteral("id")))
                             .size(),
                         1);
                m_portal.append(customer.id);
                // Moved into the fixture so that the customers' clients stay open after this block
                // ends.
                m_portalDevices.push_back(std::move(device));
            }
        }
        // Counts the notices the store has recorded for one customer, so a message that was sent
        // can be told from one that was only answered.
        const auto notices = [this](const QString& target) {
            return m_backend
                .scalar(embedded()
                            ? QStringLiteral("SELECT COUNT(*) FROM function_notices WHERE target_id = $1")
                            : QStringLiteral("SELECT count(*) FROM velto_private.function_notices "
                                             "WHERE target_id = CAST($1 AS uuid)"),
                        {target})
                .toLongLong();
        };
        auto device = delegateDevice(QStringLiteral("ali"));
        QVERIFY(device->client->auth().currentSession());
        QJsonObject body;
        QString name = QStringLiteral("send_notification");
        QString subPath;
        // The one-time code has no target of its own; the merchant's customer is used so that the
        // count at the end has something to compare.
        const QString target = to == QLatin1String("theirs") ? m_portal.at(1) : m_portal.at(0);
        if (to == QLatin1String("otp")) {
            name = QStringLiteral("otp");
            subPath = QStringLiteral("/otp/send");
            body.insert(QStringLiteral("phone"), QStringLiteral("07502220009"));
        } else {
            body.insert(QStringLiteral("user_id"), target);
            body.insert(QStringLiteral("title"), QStringLiteral("تم الدفع بنجاح 💸"));
            body.insert(QStringLiteral("message"), QStringLiteral("لقد تم دفع مبلغ : 10 د.ع"));
        }
        const qint64 before = notices(target);
        const Result<FunctionResponse> sent = run(device->client->functions().invoke(name, body, subPath));
        // Two kinds of refusal are kept apart. The one-time code must fail as a request with a
        // permission error, while the other merchant's customer gives a successful request whose
        // answer has status 403.
        if (status == 0) {
            QVERIFY(!sent.ok());
            QCOMPARE(sent.error().code, QString(errc::PermissionDenied));
        } else {
            QVERIFY2(sent.ok(), qPrintable(sent.ok() ? QString() : sent.error().toString()));
            QCOMPARE(sent->status, status);
        }
        // Only the 200 may leave a notice: one more for the merchant's customer, none after a 403
        // or a refused request.
        QCOMPARE(notices(target), before + (status == 200 ? 1 : 0));
    }

private:
    // Raised before each use and never reset, so no two texts written by the realtime rows are
    // alike and a marker from an earlier row cannot be taken for the current one.
    int m_changes = 0;
    QStringList m_portal; // the portal customers: the merchant's, the stranger's
    std::vector<std::unique_ptr<Device>> m_portalDevices;
};

// The moc output has to be included after the class, since a Q_OBJECT class defined in a .cpp file
// needs its generated code in the same translation unit.
VELTO_SHARED_BACKEND_MAIN(DelegateSessionTest)
#include "DelegateSessionTest.moc"
