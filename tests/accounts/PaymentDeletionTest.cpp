// Deleting a payment of the log: into the bin (the store archives and deletes at once, only for a
// paid-off contract) or with its amount given back; one way at a time, every reply told.
#include "accounts/PaymentDeletion.h"

#include "accounts/PaymentsLogState.h"
#include "support/FakeContext.h"
#include "support/MerchantStore.h"
#include "support/StoreFixture.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace velto;
using namespace velto::accounts;

namespace {

// Used by the tests that register a merchant on a bare FakeContext; those built on Shop take
// theirs from MerchantStore.
const QString kPassword = QStringLiteral("Secret-123");

// A merchant with one customer, and helpers that add contracts and payments and read the tables
// back. Each test that needs a Shop builds its own, so the counts in one do not depend on another.
struct Shop : test::MerchantStore
{
    QString uid = merchant.id;
    QString ali;

    Shop()
    {
        // The fixed day is also the payment_date that payment() writes.
        store.clock.set(QDateTime(QDate(2025, 7, 15), QTime(10, 0)));
        ali = test::addCustomer(store.client(), uid, QStringLiteral("علي حسن"));
    }
    // Only the remaining amount varies, and the total stays 1000: contract(0) is paid off and
    // contract(500) still owes half. Returns the new row's id.
    QString contract(double remaining)
    {
        return test::insertReturningId(store.client(), QStringLiteral("installments"),
                                       RowMap{{"customer_id", ali},
                                              {"item_type", QStringLiteral("ثلاجة")},
                                              {"sale_price", 800},
                                              {"total_with_interest", 1000},
                                              {"monthly_payment", 100},
                                              {"remaining_amount", remaining},
                                              {"start_date", QStringLiteral("2025-06-01")},
                                              {"due_date", QStringLiteral("2025-08-01")},
                                              {"installment_type", QStringLiteral("monthly")},
                                              {"user_id", uid}});
    }
    // Adding the row leaves the contract's remaining amount alone: a contract(500) with a payment
    // of 250 still reads 500 below. The returned row carries just the two ids, so whatever else a
    // deletion needs, such as the amount, has to come from the store.
    RowMap payment(const QString& onContract, double amount = 250)
    {
        const QString id = test::insertReturningId(store.client(), QStringLiteral("payments"),
                                                   RowMap{{"installment_id", onContract},
                                                          {"customer_id", ali},
                                                          {"amount_paid", amount},
                                                          {"payment_date", QStringLiteral("2025-07-15")},
                                                          {"notes", QStringLiteral("نقدا")},
                                                          {"user_id", uid}});
        return RowMap{{"id", id}, {"installment_id", onContract}};
    }
    // Rows of a table with this id, as the store holds them.
    qsizetype count(const QString& table, const QString& id)
    {
        return store
            .rows(test::StoreFixture::from(table).select(QStringLiteral("id")).eq(QStringLiteral("id"), id))
            .size();
    }
    // Besides the id this matches the kind of deletion, the customer's name and the item. The row
    // given to PaymentDeletion has none of these, so a count of 1 shows that the archived copy was
    // filled in from the other tables.
    qsizetype archived(const QString& id)
    {
        return store
            .rows(test::StoreFixture::from(QStringLiteral("payments_delete"))
                      .select(QStringLiteral("id"))
                      .eq(QStringLiteral("id"), id)
                      .eq(QStringLiteral("type"), QStringLiteral("حذف الدفعة"))
                      .eq(QStringLiteral("customer_name"), QStringLiteral("علي حسن"))
                      .eq(QStringLiteral("item_type"), QStringLiteral("ثلاجة")))
            .size();
    }
    double remainingOf(const QString& contractId)
    {
        const RowList rows = store.rows(test::StoreFixture::from(QStringLiteral("installments"))
                                            .select(QStringLiteral("remaining_amount"))
                                            .eq(QStringLiteral("id"), contractId));
        // A missing contract gives -1, which cannot be mistaken for the 0 of one that is paid off.
        return rows.isEmpty() ? -1 : rows.first().value(QStringLiteral("remaining_amount")).toDouble();
    }
};

} // namespace

// The tests work at two levels: those with a Shop run the store's own procedures and check the
// rows left behind, while those with a bare FakeContext script the procedure's reply and check
// what PaymentDeletion makes of it.
class PaymentDeletionTest : public QObject
{
    Q_OBJECT
private slots:
    // A contract that still owes keeps its payment out of the bin: the dialog closes with the
    // refusal and nothing is written. Paid off, the payment moves: archived and gone at once.
    void binOnlyForPaidOffContracts()
    {
        Shop shop;
        PaymentsLogState log(shop.fx.context);
        const QString owing = shop.contract(500);
        PaymentDeletion refused(shop.fx.context, &log, shop.payment(owing));
        QStringList told;
        connect(&refused, &PaymentDeletion::notice, this, [&told](const Notice& n) { told << n.text(); });
        // The spy and the notice connection must be in place before the tasks run, or signals sent
        // during them would be missed.
        QSignalSpy closed(&refused, &PaymentDeletion::closeRequested);
        test::run(refused.readRemaining());
        QCOMPARE(refused.remaining(), 500.0);
        test::run(refused.movePaymentToTrash());
        QCOMPARE(told, QStringList{PaymentDeletion::owesText()});
        QCOMPARE(closed.size(), 1);
        // The busy flag has to drop after a refusal as well, or the deletion would go on looking
        // as if it were running.
        QVERIFY(!refused.deleting());
        const QString id = refused.payment().text(QStringLiteral("id"));
        // One row in payments and none in payments_delete: the refusal left neither a deletion nor
        // a stray archive copy.
        QCOMPARE(shop.count(QStringLiteral("payments"), id), 1);
        QCOMPARE(shop.count(QStringLiteral("payments_delete"), id), 0);

        const QString paid = shop.contract(0);
        PaymentDeletion moved(shop.fx.context, &log, shop.payment(paid));
        connect(&moved, &PaymentDeletion::notice, this, [&told](const Notice& n) { told << n.text(); });
        test::run(moved.readRemaining());
        test::run(moved.movePaymentToTrash());
        // The list is shared by both deletions and already holds the refusal, so only its last
        // entry belongs to this one.
        QCOMPARE(told.last(), QStringLiteral("تم نقل الدفعة إلى سلة المهملات"));
        const QString movedId = moved.payment().text(QStringLiteral("id"));
        QCOMPARE(shop.count(QStringLiteral("payments"), movedId), 0);
        QCOMPARE(shop.archived(movedId), 1);
    }

    // The store decides, whatever the screen read: a contract paid into again after the dialog
    // opened still keeps its payment, and another merchant's payment looks missing.
    void storeRefusesWhatTheScreenMissed()
    {
        Shop shop;
        const QString paid = shop.contract(0);
        // The log state may be null: the move to the bin is run without one here.
        PaymentDeletion deletion(shop.fx.context, nullptr, shop.payment(paid));
        QStringList told;
        connect(&deletion, &PaymentDeletion::notice, this, [&told](const Notice& n) { told << n.text(); });
        test::run(deletion.readRemaining());
        // The update comes after readRemaining on purpose. The deletion still believes 0 is owed
        // while the store holds 100, so the refusal that follows can only come from the store;
        // updated earlier, the contract would already be refused on the amount read.
        const RowMap owes{{"remaining_amount", 100}};
        shop.store.rows(test::StoreFixture::from(QStringLiteral("installments"))
                            .update(owes)
                            .eq(QStringLiteral("id"), paid));
        test::run(deletion.movePaymentToTrash());
        QCOMPARE(told, QStringList{PaymentDeletion::owesText()});
        const QString id = deletion.payment().text(QStringLiteral("id"));
        QCOMPARE(shop.count(QStringLiteral("payments"), id), 1);

        // The procedure is called directly to pass a user id that PaymentDeletion would not send.
        // The refusal arrives as an "error" entry in the reply's value, and it names the owner
        // even though the contract also owes 100 at this point.
        auto reply = test::run(shop.store.client().rpc(
            QStringLiteral("move_payment_to_trash"),
            QVariantMap{{"p_payment_id", id}, {"p_user_id", QStringLiteral("someone-else")}}));
        QCOMPARE(reply.value().toMap().value("error").toString(), QStringLiteral("user_id_mismatch"));
    }

    // A payment whose contract row is gone counts as owing nothing: the bin way goes on.
    void goneContractOwesNothing()
    {
        test::FakeContext fx;
        fx.addMerchant(QStringLiteral("+9647701234567"), kPassword);
        // The scripted reply stands in for the store's procedure, so this test covers only how the
        // deletion goes on from a contract id that matches no row.
        fx.backend.procedures[QStringLiteral("move_payment_to_trash")] = [](const QVariantMap&) {
            return Result<QVariant>(QVariantMap{{"success", true}});
        };
        PaymentDeletion deletion(fx.context, nullptr, RowMap{{"id", "p1"}, {"installment_id", "gone"}});
        QStringList told;
        connect(&deletion, &PaymentDeletion::notice, this, [&told](const Notice& n) { told << n.text(); });
        test::run(deletion.readRemaining());
        QCOMPARE(deletion.remaining(), 0.0);
        test::run(deletion.movePaymentToTrash());
        QCOMPARE(told, QStringList{QStringLiteral("تم نقل الدفعة إلى سلة المهملات")});
        // Reading the remaining amount is not a procedure call, so the move alone is counted.
        QCOMPARE(fx.backend.rpcCalls.size(), 1);
    }

    // Every reply of the refund, and whether the dialog closes.
    void refundReplies_data()
    {
        // The first and second columns set up the backend, the third and fourth are what must come
        // of it. Only success closes the dialog; after the other replies it stays open.
        QTest::addColumn<QVariant>("reply");
        QTest::addColumn<bool>("fails");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("closes");
        QTest::newRow("success") << QVariant(QVariantMap{{"success", true}}) << false
                                 << QStringLiteral("✅ تم حذف الدفعة واسترجاع المبلغ") << true;
        QTest::newRow("missing") << QVariant(QVariantMap{{"error", "payment_not_found"}}) << false
                                 << QStringLiteral("⚠️ الدفعة غير موجودة") << false;
        QTest::newRow("not yours") << QVariant(QVariantMap{{"error", "user_id_mismatch"}}) << false
                                   << QStringLiteral(
                                          "⚠️ لا تملك صلاحية حذف هذه الدفعة")
                                   << false;
        QTest::newRow("other") << QVariant(QVariantMap{{"error", "boom"}}) << false
                               << QStringLiteral("❌ فشل العملية") << false;
        // A call that succeeds with an empty value is told like an unknown error, whereas a call
        // that itself fails, in the next row, has its own text.
        QTest::newRow("no reply") << QVariant() << false << QStringLiteral("❌ فشل العملية") << false;
        QTest::newRow("call failed") << QVariant() << true << QStringLiteral("حدث خطأ أثناء العملية")
                                     << false;
    }
    void refundReplies()
    {
        QFETCH(QVariant, reply);
        QFETCH(bool, fails);
        QFETCH(QString, text);
        QFETCH(bool, closes);
        test::FakeContext fx;
        fx.addMerchant(QStringLiteral("+9647701234567"), kPassword);
        // The reply and the flag are captured by value, as the backend keeps the function and
        // calls it later, once the refund runs.
        fx.backend.procedures[QStringLiteral("restore_payment_tx")] = [reply, fails](const QVariantMap&) {
            if (fails)
                return Result<QVariant>(Error::of(QLatin1String("network"), QStringLiteral("offline")));
            return Result<QVariant>(reply);
        };
        PaymentsLogState log(fx.context);
        PaymentDeletion deletion(fx.context, &log, RowMap{{"id", "p1"}, {"installment_id", "c1"}});
        QStringList told;
        connect(&deletion, &PaymentDeletion::notice, this, [&told](const Notice& n) { told << n.text(); });
        QSignalSpy closed(&deletion, &PaymentDeletion::closeRequested);
        test::run(deletion.deletePaymentWithRefund());
        QCOMPARE(told, QStringList{text});
        // Comparing the test for exactly one signal with the flag lets one line serve the rows
        // that close and those that do not.
        QCOMPARE(closed.size() == 1, closes);
        // The refund must free its lock after every reply, success included: a flag left set in
        // the shared log would keep other dialogs from refunding.
        QVERIFY(!log.refundRunning());
        QVERIFY(deletion.canRefund());
        const auto& [name, params] = fx.backend.rpcCalls.first();
        QCOMPARE(params.value("p_payment_id").toString(), QStringLiteral("p1"));
    }

    // The two ways shut each other out: while one runs the other does nothing; a refund of one
    // dialog also keeps another dialog's refund from starting.
    void oneWayAtATime()
    {
        test::FakeContext fx;
        fx.addMerchant(QStringLiteral("+9647701234567"), kPassword);
        const auto succeed = [](const QVariantMap&) {
            return Result<QVariant>(QVariantMap{{"success", true}});
        };
        fx.backend.procedures[QStringLiteral("restore_payment_tx")] = succeed;
        fx.backend.procedures[QStringLiteral("move_payment_to_trash")] = succeed;
        PaymentsLogState log(fx.context);
        const RowMap row{{"id", "p1"}, {"installment_id", "c1"}};
        PaymentDeletion deletion(fx.context, &log, row);
        // A QCoro task starts at once and runs to its first suspension, so the refund is already
        // marked as running when the call returns. It is kept in a variable so that it can be
        // finished further down, after the rival attempts.
        QCoro::Task<> refund = deletion.deletePaymentWithRefund();
        QVERIFY(deletion.restoring());
        QVERIFY(!deletion.canMoveToTrash());
        QVERIFY(log.refundRunning());
        PaymentDeletion other(fx.context, &log, row);
        // This dialog has started nothing itself; it learns of the running refund through the log
        // state that both were given.
        QVERIFY(!other.canRefund());
        // Both attempts run to their end while the first refund is still suspended. Finishing that
        // refund before them would free the lock, and they would then be allowed to start.
        test::run(deletion.movePaymentToTrash());
        test::run(other.deletePaymentWithRefund());
        test::run(std::move(refund));
        // Three ways were tried and one call reached the backend, so the two rivals gave up before
        // calling anything.
        QCOMPARE(fx.backend.rpcCalls.size(), 1);
        QCOMPARE(fx.backend.rpcCalls.first().first, QStringLiteral("restore_payment_tx"));
        QVERIFY(!log.refundRunning());

        // And the other way round: while the bin way runs, no refund starts.
        PaymentDeletion binFirst(fx.context, &log, row);
        QCoro::Task<> bin = binFirst.movePaymentToTrash();
        QVERIFY(binFirst.deleting());
        QVERIFY(!binFirst.canRefund());
        test::run(binFirst.deletePaymentWithRefund());
        test::run(std::move(bin));
        // The count runs on from the first half: one refund there and one move here, with nothing
        // from the refund tried in between.
        QCOMPARE(fx.backend.rpcCalls.size(), 2);
        QCOMPARE(fx.backend.rpcCalls.last().first, QStringLiteral("move_payment_to_trash"));
    }

    // Refunded through the store: the payment is gone and its amount is owed again.
    void refundGivesTheAmountBack()
    {
        Shop shop;
        const QString paid = shop.contract(0);
        const RowMap row = shop.payment(paid);
        // No log state is given, so the refund too works without one.
        PaymentDeletion deletion(shop.fx.context, nullptr, row);
        test::run(deletion.deletePaymentWithRefund());
        const QString id = row.text(QStringLiteral("id"));
        // Unlike the move to the bin, a refund leaves no archived copy.
        QCOMPARE(shop.count(QStringLiteral("payments_delete"), id), 0);
        QCOMPARE(shop.count(QStringLiteral("payments"), id), 0);
        // The contract started at 0 and payment() writes 250 by default, so 0 + 250 is owed again.
        QCOMPARE(shop.remainingOf(paid), 250.0);
    }
};

// The guiless main creates a QCoreApplication, so tests added here cannot use widgets; those need
// QTEST_MAIN.
QTEST_GUILESS_MAIN(PaymentDeletionTest)
#include "PaymentDeletionTest.moc"
