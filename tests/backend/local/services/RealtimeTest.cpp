/*
 * Drives the realtime feed of a store through real clients: a test writes rows on one connection
 * and compares what subscribed channels were handed with what was written. init() gives each test
 * a fresh store with a signed-up merchant and one customer. listen() subscribes a channel whose
 * handler appends to a list of Seen, and the QTRY_ macros then run the event loop until the
 * expected count is reached. Where a test must show that nothing more arrives, settle() waits
 * before the count is checked again. Subscribing comes before the write under test, as the counts
 * start from that point.
 */
#include "support/StoreFixture.h"

#include <QProcess>

using namespace velto;
using namespace velto::test;

namespace {

// One delivered change, copied out of the payload so that a test can compare it after the handler
// has returned. A delete leaves newRow empty, and an update fills oldRow with just some of the
// columns.
struct Seen
{
    ChangeEvent type;
    QString table;
    RowMap newRow;
    RowMap oldRow;
};

} // namespace

// Committed changes reach the subscribed channels whose table and filter match and whose
// signed-in caller may see the row: this connection's, another connection's, another process's.
class RealtimeTest : public QObject
{
    Q_OBJECT

    RealtimeChannel& listen(local::LocalBackendClient& client, QObject* owner, const QString& table,
                            const QString& filter, QList<Seen>& seen)
    {
        // The channel name is built from the table alone, so two calls for one table on the same
        // client use the same name even when their filters differ;
        // onlyMatchingRowsOfTheCallerArrive depends on both handlers being served. An empty filter
        // lets through any row of the table that the caller may see.
        return client.channel(QStringLiteral("public:") + table, owner)
            .onPostgresChanges(ChangeEvent::All, QStringLiteral("public"), table, filter,
                               [&seen](const ChangePayload& c) {
                                   // The list is held by reference, so it has to be alive whenever
                                   // the event loop can deliver a change to this channel.
                                   seen.append({c.type, c.table, c.newRow, c.oldRow});
                               })
            .subscribe();
    }

    // Waits until the feed has had the chance to see everything committed so far.
    static void settle() { QTest::qWait(2 * 250); }

private slots:
    // Qt Test runs this before each test function. Signing up leaves m_a signed in as the
    // merchant, which the tests rely on; m_b stays null until a test opens it.
    void init()
    {
        m_store = std::make_unique<StoreFixture>();
        m_a = m_store->openClient(m_prefsA, m_clock);
        m_merchant = signUpMerchant(*m_a, QStringLiteral("7701234567"));
        m_customer = addCustomer(*m_a, m_merchant.id);
    }
    void cleanup()
    {
        // The clients go before the store they were opened from, and the preferences are emptied
        // last, once no client uses them. Without that a stored sign-in would carry over into the
        // next test. The clock is not reset.
        m_b.reset();
        m_a.reset();
        m_store.reset();
        m_prefsA = {};
        m_prefsB = {};
    }

    // Follows one contract through its life, which fixes the positions checked below: contracts
    // receives insert, update and delete at 0, 1 and 2, payments receives insert and delete at 0
    // and 1.
    void writesOfEveryKindArriveAfterTheirCommit()
    {
        QObject owner;
        QList<Seen> contracts, payments;
        // Both tables have a user_id, so one filter serves both channels. A delete has no new row,
        // so it can match this filter only if its old row carries user_id.
        const QString filter = QStringLiteral("user_id=eq.") + m_merchant.id;
        listen(*m_a, &owner, QStringLiteral("installments"), filter, contracts);
        listen(*m_a, &owner, QStringLiteral("payments"), filter, payments);

        const QString id = addContract(*m_a, m_merchant.id, m_customer, 1000);
        // Delivered on the event loop, never inside the writer's call.
        QCOMPARE(contracts.size(), 0);
        QTRY_COMPARE(contracts.size(), 1);
        QCOMPARE(contracts.at(0).type, ChangeEvent::Insert);
        QCOMPARE(contracts.at(0).table, QStringLiteral("installments"));
        QCOMPARE(contracts.at(0).newRow.text(QStringLiteral("id")), id);
        QCOMPARE(contracts.at(0).newRow.value(QStringLiteral("remaining_amount")).toLongLong(), 1000);
        QCOMPARE(contracts.at(0).newRow.text(QStringLiteral("start_date")), QStringLiteral("2025-07-01"));

        // A procedure's writes are changes like any other.
        auto reply = run(m_a->rpc(QStringLiteral("save_payment_tx_v2"),
                                  paymentParams(m_merchant.id, id, m_customer, {}, 250, 750)));
        // One call writes two tables: a payment of 250 is inserted and the contract's
        // remaining_amount drops from 1000 to 750, so each list grows by one. The two are waited
        // for separately, as no order between the channels is assumed.
        QCOMPARE(reply->toMap().value(QStringLiteral("success")).toBool(), true);
        QTRY_COMPARE(payments.size(), 1);
        QTRY_COMPARE(contracts.size(), 2);
        QCOMPARE(payments.at(0).type, ChangeEvent::Insert);
        QCOMPARE(payments.at(0).newRow.value(QStringLiteral("amount_paid")).toLongLong(), 250);
        QCOMPARE(contracts.at(1).type, ChangeEvent::Update);
        QCOMPARE(contracts.at(1).oldRow.value(QStringLiteral("remaining_amount")).toLongLong(), 1000);
        QCOMPARE(contracts.at(1).newRow.value(QStringLiteral("remaining_amount")).toLongLong(), 750);

        // A delete carries the old row with its merchant.
        must(run(m_a->from(QStringLiteral("payments"))
                     .remove()
                     .eq(QStringLiteral("installment_id"), id)
                     .execute()),
             "payments");
        // The payment refers to the contract by installment_id, so it was removed first. Its
        // removal adds no update to the contract's list: the third entry is the contract's own
        // delete.
        must(run(m_a->from(QStringLiteral("installments")).remove().eq(QStringLiteral("id"), id).execute()),
             "contract");
        QTRY_COMPARE(contracts.size(), 3);
        QCOMPARE(contracts.at(2).type, ChangeEvent::Delete);
        QCOMPARE(contracts.at(2).oldRow.text(QStringLiteral("id")), id);
        QCOMPARE(contracts.at(2).oldRow.text(QStringLiteral("user_id")), m_merchant.id);
        QVERIFY(contracts.at(2).newRow.isEmpty());
        QTRY_COMPARE(payments.size(), 2);
        QCOMPARE(payments.at(1).type, ChangeEvent::Delete);
    }

    // An update's new row is the row but for a picture it left alone; its old row is the key, the
    // owner and the old values of what it changed, every kind of value as it was.
    void anUpdateCarriesWhatItChanged()
    {
        QObject owner;
        QList<Seen> contracts;
        listen(*m_a, &owner, QStringLiteral("installments"), QStringLiteral("user_id=eq.") + m_merchant.id,
               contracts);
        const QString id = addContract(*m_a, m_merchant.id, m_customer, 1000);
        // Characters that a row kept as text must escape or encode to come back unchanged: Arabic
        // letters, quotes, a backslash, a newline and a tab.
        const QString note = QStringLiteral("ملاحظة \"مقتبسة\" \\ وسطر\nثانٍ\t");
        must(run(m_a->from(QStringLiteral("installments"))
                     .update(RowMap{{"sponsor_name", QStringLiteral("كفيل")},
                                    {"image_base64", QStringLiteral("aW1hZ2U=")}})
                     .eq(QStringLiteral("id"), id)
                     .execute()),
             "first update");
        // The row holds a picture by now and this update does not name it, which is the case where
        // the picture is left out. The three columns cover a text, a fraction and a value cleared
        // to null.
        must(run(m_a->from(QStringLiteral("installments"))
                     .update(RowMap{{"notes", note}, {"sale_price", 1250.5}, {"sponsor_name", QVariant()}})
                     .eq(QStringLiteral("id"), id)
                     .execute()),
             "second update");
        // One insert and two updates, at positions 0, 1 and 2.
        QTRY_COMPARE(contracts.size(), 3);

        const Seen& pictured = contracts.at(1);
        QCOMPARE(pictured.newRow.text(QStringLiteral("image_base64")), QStringLiteral("aW1hZ2U="));
        // Sorts a copy of the keys, so the comparisons do not depend on the order in which a row
        // lists its columns.
        const auto sorted = [](QStringList keys) {
            keys.sort();
            return keys;
        };
        QCOMPARE(sorted(pictured.oldRow.keys()),
                 (QStringList{"id", "image_base64", "sponsor_name", "user_id"}));
        // The contract had neither value before the first update. The key comparison above has
        // already shown that both columns are present, so null here means a recorded null and not
        // a missing column.
        QVERIFY(pictured.oldRow.value(QStringLiteral("sponsor_name")).isNull());
        QVERIFY(pictured.oldRow.value(QStringLiteral("image_base64")).isNull());

        const Seen& plain = contracts.at(2);
        // contains() tells a column that was left out from one that is null: image_base64 must be
        // absent, while sponsor_name, just cleared, must be present and null. A receiver that
        // merges the new row into its own copy needs that difference.
        QVERIFY(!plain.newRow.contains(QStringLiteral("image_base64")));
        QCOMPARE(plain.newRow.text(QStringLiteral("notes")), note);
        QCOMPARE(plain.newRow.value(QStringLiteral("sale_price")).toDouble(), 1250.5);
        QVERIFY(plain.newRow.contains(QStringLiteral("sponsor_name")));
        QVERIFY(plain.newRow.value(QStringLiteral("sponsor_name")).isNull());
        QCOMPARE(plain.newRow.text(QStringLiteral("start_date")), QStringLiteral("2025-07-01"));
        QCOMPARE(sorted(plain.oldRow.keys()),
                 (QStringList{"id", "notes", "sale_price", "sponsor_name", "user_id"}));
        QCOMPARE(plain.oldRow.text(QStringLiteral("id")), id);
        QCOMPARE(plain.oldRow.text(QStringLiteral("user_id")), m_merchant.id);
        QCOMPARE(plain.oldRow.text(QStringLiteral("sponsor_name")), QStringLiteral("كفيل"));
        // 800 is the price the contract got when addContract made it; the first update did not
        // touch it, so it is still the old value when the second one sets 1250.5.
        QCOMPARE(plain.oldRow.value(QStringLiteral("sale_price")).toDouble(), 800.0);
    }

    void onlyMatchingRowsOfTheCallerArrive()
    {
        // Merchant B on a second connection of the same file.
        m_b = m_store->openClient(m_prefsB, m_clock);
        const Account other = signUpMerchant(*m_b, QStringLiteral("7809876543"));
        const QString otherCustomer = addCustomer(*m_b, other.id);
        const QString secondCustomer = addCustomer(*m_a, m_merchant.id, QStringLiteral("حسن"));

        QObject owner;
        QList<Seen> all, oneCustomer;
        // No filter here, so what keeps the other merchant's contract out is who is signed in on
        // m_a.
        listen(*m_a, &owner, QStringLiteral("installments"), {}, all);
        listen(*m_a, &owner, QStringLiteral("installments"), QStringLiteral("customer_id=eq.") + m_customer,
               oneCustomer);

        addContract(*m_b, other.id, otherCustomer, 500);       // another merchant's row
        addContract(*m_a, m_merchant.id, secondCustomer, 700); // own row, other customer
        addContract(*m_a, m_merchant.id, m_customer, 900);     // own row, the filtered customer
        // Of the three contracts this list gets 700 and 900, and the filtered one gets 900 alone.
        QTRY_COMPARE(all.size(), 2);
        // QTRY_COMPARE stops as soon as the count is 2, when an unwanted third change could still
        // be on its way. The wait of 500 ms gives it time to show up before the count is taken
        // again.
        settle();
        QCOMPARE(all.size(), 2);
        for (const Seen& s : std::as_const(all))
            QCOMPARE(s.newRow.text(QStringLiteral("user_id")), m_merchant.id);
        QCOMPARE(oneCustomer.size(), 1);
        QCOMPARE(oneCustomer.at(0).newRow.value(QStringLiteral("total_with_interest")).toLongLong(), 900);
    }

    void anotherConnectionsCommitsArrive()
    {
        // The same merchant signed in on a second client (another window on this machine).
        m_b = m_store->openClient(m_prefsB, m_clock);
        // m_prefsB holds no sign-in yet, so this client has to sign in with the password; it does
        // not pick up the session kept in m_prefsA.
        must(run(m_b->auth().signInWithPassword(m_merchant.email, m_merchant.password)), "sign in");
        QObject owner;
        QList<Seen> seen;
        listen(*m_a, &owner, QStringLiteral("customers"), {}, seen);
        addCustomer(*m_b, m_merchant.id, QStringLiteral("من نافذة أخرى"));
        QTRY_COMPARE(seen.size(), 1);
        QCOMPARE(seen.at(0).newRow.text(QStringLiteral("cust_name")), QStringLiteral("من نافذة أخرى"));
    }

    void anotherProcessesCommitsArrive()
    {
        QObject owner;
        QList<Seen> seen;
        listen(*m_a, &owner, QStringLiteral("customers"), QStringLiteral("user_id=eq.") + m_merchant.id,
               seen);
        QProcess child;
        // The worker program is given the store's path and the merchant's credentials, so it opens
        // the same file and signs in by itself. Nothing but the file links it to this process.
        child.start(QStringLiteral(VELTO_STORE_WORKER),
                    {QStringLiteral("customer"), m_store->path(), m_merchant.email, m_merchant.password,
                     QStringLiteral("من عملية أخرى")});
        // This blocks without running the test's event loop, so the change is delivered during the
        // QTRY_COMPARE below. A worker that cannot start, or needs more than 30 seconds, fails
        // here.
        QVERIFY(child.waitForFinished(30000));
        const QByteArray out = child.readAllStandardOutput();
        // On success the worker prints "saved " and the new row's id. Any other output becomes the
        // failure message.
        QVERIFY2(out.startsWith("saved "), out.constData());
        QTRY_COMPARE(seen.size(), 1);
        QCOMPARE(seen.at(0).type, ChangeEvent::Insert);
        // mid(6) skips the six characters of "saved ", and trimmed() drops the line end after the
        // id.
        QCOMPARE(seen.at(0).newRow.text(QStringLiteral("id")), QString::fromUtf8(out.mid(6)).trimmed());
        QCOMPARE(seen.at(0).newRow.text(QStringLiteral("cust_name")), QStringLiteral("من عملية أخرى"));
    }

    void secretsAreNotInTheChanges()
    {
        QObject owner;
        QList<Seen> seen;
        listen(*m_a, &owner, QStringLiteral("delegates"), {}, seen);
        addDelegate(*m_a, m_merchant.id, QStringLiteral("collector"), true);
        QTRY_COMPARE(seen.size(), 1);
        // Finding the username shows that the row was really delivered, so the missing password is
        // not just the result of an empty row.
        QVERIFY(seen.at(0).newRow.contains(QStringLiteral("username")));
        QVERIFY(!seen.at(0).newRow.contains(QStringLiteral("password")));
        // Reads the log table itself, past any filtering done at delivery. In SQL, joining text to
        // NULL gives NULL, and group_concat skips NULLs; without COALESCE a change that lacks one
        // of its two rows would drop out of the check.
        const QString logged =
            scalar(m_a->database(), QStringLiteral("SELECT group_concat(COALESCE(new_row, '') || "
                                                   "COALESCE(old_row, '')) FROM realtime_changes"))
                .toString();
        QVERIFY(!logged.contains(QStringLiteral("password")));
    }

    // A portal customer linked to the merchant sees the merchant's profile changes with only
    // what a query would show it (id, name, phone), never the rest of the profile; and of the
    // merchant's contracts only what the portal shows.
    void hiddenColumnsStayHiddenInChanges()
    {
        m_b = m_store->openClient(m_prefsB, m_clock);
        const Account portal = signUpPortalCustomer(*m_b, QStringLiteral("7501110001"));
        // The merchant creates the link, but the approval below is the portal customer's own write
        // on its own connection. The link's phone is written with a leading zero, 07501110001,
        // where the sign-up took 7501110001.
        const QString link = insertReturningId(*m_a, QStringLiteral("customer_links"),
                                               RowMap{{"user_id", m_merchant.id},
                                                      {"customer_table_id", m_customer},
                                                      {"phone", QStringLiteral("07501110001")},
                                                      {"is_active", true}});
        must(run(m_b->from(QStringLiteral("customer_links"))
                     .update(RowMap{{"is_active", true}})
                     .eq(QStringLiteral("id"), link)
                     .execute()),
             "approve");
        QObject owner;
        QList<Seen> seen, contracts;
        // Subscribed after the sign-ups and the approval, so the single change expected on each
        // list is the one written from here on.
        listen(*m_b, &owner, QStringLiteral("users_full_profile"), {}, seen);
        listen(*m_b, &owner, QStringLiteral("installments"), {}, contracts);
        addContract(*m_a, m_merchant.id, m_customer, 100000);
        QTRY_COMPARE(contracts.size(), 1);
        QVERIFY(contracts.at(0).newRow.contains(QStringLiteral("monthly_payment")));
        // Asks for a null value and not for a missing key, since what counts is that the amount
        // does not reach the portal.
        QVERIFY(contracts.at(0).newRow.value(QStringLiteral("sale_price")).isNull());
        QVERIFY(contracts.at(0).newRow.value(QStringLiteral("total_with_interest")).isNull());
        // Changes one column the portal may see and one it may not. The change must still arrive,
        // with display_name filled in and city blank although city is part of what changed.
        must(run(m_a->from(QStringLiteral("users_full_profile"))
                     .update(
                         RowMap{{"city", QStringLiteral("بغداد")}, {"display_name", QStringLiteral("متجر")}})
                     .eq(QStringLiteral("id"), m_merchant.id)
                     .execute()),
             "profile update");
        QTRY_COMPARE(seen.size(), 1);
        const RowMap& row = seen.at(0).newRow;
        QCOMPARE(row.text(QStringLiteral("display_name")), QStringLiteral("متجر"));
        QCOMPARE(row.text(QStringLiteral("phone")), m_merchant.phone);
        QVERIFY(row.value(QStringLiteral("city")).isNull());
        QVERIFY(row.value(QStringLiteral("email")).isNull());
        QVERIFY(seen.at(0).oldRow.value(QStringLiteral("email")).isNull());
        Q_UNUSED(portal);
    }

    // Each portal client is handed only the changes of rows its own approved links open: not
    // another customer's, not those of a link still waiting, and no longer once the link is gone.
    void portalClientsReceiveOnlyWhatTheirLinksOpen()
    {
        m_b = m_store->openClient(m_prefsB, m_clock);
        // Declared before the client that uses it, so it is destroyed after that client. Separate
        // preferences let three accounts stay signed in side by side.
        FakePreferenceStore prefsC;
        auto c = m_store->openClient(prefsC, m_clock);
        signUpPortalCustomer(*m_b, QStringLiteral("7501110001"));
        signUpPortalCustomer(*c, QStringLiteral("7501110002"));
        const QString other = addCustomer(*m_a, m_merchant.id, QStringLiteral("زينب"));
        // The merchant now has three customers, one for each case: m_customer gets an approved
        // link, other gets one that stays waiting, and stranger gets none.
        const QString stranger = addCustomer(*m_a, m_merchant.id, QStringLiteral("حسن"));
        const QString linkP = insertReturningId(
            *m_a, QStringLiteral("customer_links"),
            RowMap{{"user_id", m_merchant.id}, {"customer_table_id", m_customer}, {"phone", "07501110001"}});
        insertReturningId(
            *m_a, QStringLiteral("customer_links"),
            RowMap{{"user_id", m_merchant.id}, {"customer_table_id", other}, {"phone", "07501110002"}});
        // P approves its link; Q leaves its own waiting.
        QCOMPARE(must(run(m_b->from(QStringLiteral("customer_links"))
                              .update(RowMap{{"is_active", true}})
                              .eq(QStringLiteral("id"), linkP)
                              .select(QStringLiteral("id"))
                              .execute()),
                      "approve")
                     .size(),
                 1);
        // Maps a customer's id to its contract's id, so that pay() needs only the customer.
        QHash<QString, QString> contracts;
        for (const QString& row : {m_customer, other, stranger})
            contracts.insert(row, addContract(*m_a, m_merchant.id, row, 100000));
        QObject owner;
        QList<Seen> merchant, p, q;
        listen(*m_a, &owner, QStringLiteral("payments"), {}, merchant);
        listen(*m_b, &owner, QStringLiteral("payments"), {}, p);
        listen(*c, &owner, QStringLiteral("payments"), {}, q);
        // Inserts straight into payments without the payment procedure, so one call makes one
        // change on that table.
        const auto pay = [&](const QString& row) {
            insertReturningId(*m_a, QStringLiteral("payments"),
                              RowMap{{"user_id", m_merchant.id},
                                     {"installment_id", contracts.value(row)},
                                     {"customer_id", row},
                                     {"amount_paid", 1000}});
        };
        for (const QString& row : {m_customer, other, stranger})
            pay(row);
        // The merchant's list is the control: three entries show that all three payments went
        // through the feed, so what p and q lack was withheld from them. The wait that follows
        // leaves time for a late extra.
        QTRY_COMPARE(merchant.size(), 3);
        QTRY_COMPARE(p.size(), 1);
        settle();
        QCOMPARE(p.size(), 1);
        QCOMPARE(p.first().newRow.text(QStringLiteral("customer_id")), m_customer);
        QCOMPARE(q.size(), 0);

        // The merchant unlinks P: its rows stop reaching P.
        must(run(m_a->from(QStringLiteral("customer_links"))
                     .remove()
                     .eq(QStringLiteral("id"), linkP)
                     .execute()),
             "unlink");
        pay(m_customer);
        // The fourth entry proves the new payment was delivered to somebody. p staying at 1 is
        // then the effect of the removed link.
        QTRY_COMPARE(merchant.size(), 4);
        settle();
        QCOMPARE(p.size(), 1);
        QCOMPARE(q.size(), 0);
    }

    void channelGoesWithItsOwner()
    {
        QList<Seen> seen;
        // On the heap, so that the test can end the owner's life while the client lives on.
        auto* owner = new QObject;
        listen(*m_a, owner, QStringLiteral("customers"), {}, seen);
        QVERIFY(m_a->realtimeActive());
        addCustomer(*m_a, m_merchant.id);
        delete owner; // before the change was delivered
        // Checked at once, without running the event loop: deleting the owner must take the
        // channel away immediately, and with the last channel gone the client stops being active.
        QCOMPARE(m_a->channels().size(), 0);
        QVERIFY(!m_a->realtimeActive());
        addCustomer(*m_a, m_merchant.id);
        settle();
        QCOMPARE(seen.size(), 0);

        // A handler may remove its own channel.
        QObject second;
        QList<Seen> once;
        // The handler captures this pointer by reference and reads it at delivery. Delivery
        // happens on the event loop, so the assignment below has finished by then; a handler
        // called from within subscribe() would still find null.
        RealtimeChannel* ch = nullptr;
        ch = &m_a->channel(QStringLiteral("once"), &second)
                  .onPostgresChanges(ChangeEvent::Insert, QStringLiteral("public"),
                                     QStringLiteral("customers"), {},
                                     [&](const ChangePayload& c) {
                                         once.append({c.type, c.table, c.newRow, c.oldRow});
                                         m_a->removeChannel(ch);
                                     })
                  .subscribe();
        // Both customers are committed before the event loop runs, so the second change can
        // already be waiting when the handler removes its channel for the first. It must not be
        // handed over any more.
        addCustomer(*m_a, m_merchant.id);
        addCustomer(*m_a, m_merchant.id);
        QTRY_COMPARE(once.size(), 1);
        settle();
        QCOMPARE(once.size(), 1);
        // Waited for, not checked at once, which allows a removal asked for inside the handler to
        // finish on a later turn of the event loop.
        QTRY_COMPARE(m_a->channels().size(), 0);
    }

    void signedOutClientReceivesNoMerchantRows()
    {
        // New preferences hold no sign-in, so the client opened with them has no user.
        FakePreferenceStore prefs;
        auto anonymous = m_store->openClient(prefs, m_clock);
        QObject owner;
        QList<Seen> seen, own;
        listen(*anonymous, &owner, QStringLiteral("customers"), {}, seen);
        // The control: once the merchant has its row the commit has passed through the feed, so an
        // empty list for the other client means the row was withheld.
        listen(*m_a, &owner, QStringLiteral("customers"), {}, own);
        addCustomer(*m_a, m_merchant.id);
        QTRY_COMPARE(own.size(), 1);
        settle();
        QCOMPARE(seen.size(), 0);
    }

private:
    // Members are destroyed in reverse order, which takes the clients first, then the store, then
    // the preferences and the clock they were opened with. cleanup() keeps clients before store
    // before preferences too, so keep this order when adding members.
    FakeClock m_clock;
    FakePreferenceStore m_prefsA, m_prefsB;
    std::unique_ptr<StoreFixture> m_store;
    std::unique_ptr<local::LocalBackendClient> m_a, m_b;
    Account m_merchant;
    QString m_customer;
};

// Runs the tests under a QCoreApplication, which supplies the event loop that delivery needs
// without requiring a display.
QTEST_GUILESS_MAIN(RealtimeTest)
#include "RealtimeTest.moc"
