// Receiving payments on the embedded store as the installments window does: a contract paid off
// in several payments with the store's rows agreeing at each step, the one-payment-a-day rule per
// contract, a contract whose group changed after the list was loaded, and the push to a portal
// customer who approved the link.
#include "installments/receive/ReceiveInstallmentFlow.h"
#include "support/FakeContext.h"
#include "support/StoreFixture.h"

#include <QTest>

using namespace velto;
using namespace velto::installments;
using namespace velto::test;

namespace {

// One merchant signed in on the store, its customer and the flow of its installments window.
struct Till
{
    StoreFixture store;
    FakePreferenceStore prefs;
    FakeClock clock;
    std::unique_ptr<local::LocalBackendClient> client = store.openClient(prefs, clock);
    Account merchant = signUpMerchant(*client, QStringLiteral("7701234567"));
    QString customer = addCustomer(*client, merchant.id, QStringLiteral("سارة"));
    FakeContext fx{*client, prefs, clock};
    ReceiveInstallmentFlow flow{fx.context, ReceiveHost::InstallmentsWindow};

    Till() { must(prefs.setText(QStringLiteral("UserID"), merchant.id), "identity"); }

    // The contract as the window loads it.
    RowMap contract(const QString& id)
    {
        return must(run(client->from(QStringLiteral("installments"))
                            .select(QStringLiteral(
                                "*, customers(cust_name), groups:fk_installments_group(group_name)"))
                            .eq(QStringLiteral("id"), id)
                            .single()),
                    "contract");
    }
    void rule(const QString& column, bool on)
    {
        must(run(client->from(QStringLiteral("user_settings"))
                     .update(RowMap{{column, on}})
                     .eq(QStringLiteral("user_id"), merchant.id)
                     .execute()),
             "rule");
    }
    // Opens the sheet on the contract as it is stored now and confirms `amount`.
    PaymentOutcome receive(const QString& id, const QString& amount,
                           const QString& paymentDate = QStringLiteral("2025-07-15"))
    {
        clock.advanceMs(60'000);
        if (!run(flow.prepare(contract(id))).ready)
            qFatal("the sheet did not open");
        flow.fields().monthlyAmount = amount;
        flow.fields().paymentDate = paymentDate;
        return run(flow.savePayment());
    }
    double paid(const QString& id)
    {
        return scalar(client->database(),
                      QStringLiteral(
                          "SELECT COALESCE(SUM(amount_paid), 0) FROM payments WHERE installment_id = ?"),
                      {id})
            .toDouble();
    }
};

} // namespace

class ReceiveFlowStoreTest : public QObject
{
    Q_OBJECT
private slots:
    void paidOffInSeveralPayments()
    {
        Till s;
        const QString id = addContract(*s.client, s.merchant.id, s.customer, 100000);
        int reloads = 0;
        s.flow.setReload([&reloads]() -> QCoro::Task<> {
            ++reloads;
            co_return;
        });
        const QStringList amounts{QStringLiteral("25,000"), QStringLiteral("30,000.5"),
                                  QStringLiteral("44,999.5")};
        for (const QString& amount : amounts) {
            const PaymentOutcome out = s.receive(id, amount);
            QCOMPARE(out.kind, PaymentOutcome::Kind::Saved);
            const RowMap stored = s.contract(id);
            QCOMPARE(stored.value(QStringLiteral("remaining_amount")).toDouble(), 100000 - s.paid(id));
            QCOMPARE(out.receipt.remainingAfter.toDouble(), 100000 - s.paid(id));
            QCOMPARE(stored.text(QStringLiteral("due_date")), QStringLiteral("2025-08-14"));
        }
        QCOMPARE(s.paid(id), 100000.0);
        QCOMPARE(reloads, 3);

        // Paid off: one dinar more is refused before the store is asked, and nothing changes.
        const qsizetype payments =
            scalar(s.client->database(), QStringLiteral("SELECT COUNT(*) FROM payments")).toLongLong();
        const PaymentOutcome over = s.receive(id, QStringLiteral("1"));
        QCOMPARE(over.kind, PaymentOutcome::Kind::Refused);
        QCOMPARE(scalar(s.client->database(), QStringLiteral("SELECT COUNT(*) FROM payments")).toLongLong(),
                 payments);
        QCOMPARE(s.contract(id).value(QStringLiteral("remaining_amount")).toDouble(), 0.0);
    }

    // The rule counts the payments of one contract: the customer's other contract can be paid.
    void onePaymentPerDayPerContract()
    {
        Till s;
        s.rule(QStringLiteral("limit_one_payment_per_day"), true);
        const QString first = addContract(*s.client, s.merchant.id, s.customer, 10000);
        const QString second = addContract(*s.client, s.merchant.id, s.customer, 10000);
        QCOMPARE(s.receive(first, QStringLiteral("1000")).kind, PaymentOutcome::Kind::Saved);
        const PaymentOutcome again = s.receive(first, QStringLiteral("500"));
        QCOMPARE(again.kind, PaymentOutcome::Kind::Refused);
        QCOMPARE(again.text,
                 QStringLiteral("لا يمكن استلام دفعة لنفس العميل مرتين في اليوم .. يمكنك تغير هذه "
                                "الخاصية من الاعدادت"));
        QCOMPARE(s.receive(second, QStringLiteral("500")).kind, PaymentOutcome::Kind::Saved);
        QCOMPARE(s.receive(first, QStringLiteral("500"), QStringLiteral("2025-07-16")).kind,
                 PaymentOutcome::Kind::Saved);
        QCOMPARE(s.paid(first), 1500.0);
        QCOMPARE(s.paid(second), 500.0);
    }

    // The same payment confirmed twice within seconds is the store's "duplicate".
    void sameOfferTwiceIsADuplicate()
    {
        Till s;
        const QString id = addContract(*s.client, s.merchant.id, s.customer, 10000);
        QCOMPARE(s.receive(id, QStringLiteral("1000")).kind, PaymentOutcome::Kind::Saved);
        const PaymentOutcome twice = run(s.flow.savePayment());
        QCOMPARE(twice.kind, PaymentOutcome::Kind::Notice);
        QCOMPARE(twice.text,
                 QStringLiteral(
                     "⚠️ تم رفض العملية: تم تسجيل نفس الدفعة مسبقًا."));
        QCOMPARE(s.paid(id), 1000.0);
    }

    // The list was loaded before the contract moved to another group: the payment is saved
    // under the group the contract holds now.
    void groupChangedAfterLoading()
    {
        Till s;
        const QString before = addGroup(*s.client, s.merchant.id, QStringLiteral("السوق"));
        const QString after = addGroup(*s.client, s.merchant.id, QStringLiteral("الحي"));
        const QString id = addContract(*s.client, s.merchant.id, s.customer, 10000, before);
        QVERIFY(run(s.flow.prepare(s.contract(id))).ready);
        must(run(s.client->from(QStringLiteral("installments"))
                     .update(RowMap{{"group_id", after}})
                     .eq(QStringLiteral("id"), id)
                     .execute()),
             "edit");
        s.flow.fields().monthlyAmount = QStringLiteral("1000");
        QCOMPARE(run(s.flow.savePayment()).kind, PaymentOutcome::Kind::Saved);
        QCOMPARE(scalar(s.client->database(),
                        QStringLiteral("SELECT group_id FROM payments WHERE installment_id = ?"), {id})
                     .toString(),
                 after);
    }

    // A delegate took a payment while the sheet was open: the store keeps both, and the receipt
    // tells the remaining the store worked out, not the one the sheet showed.
    void paymentTakenElsewhereMeanwhile()
    {
        Till s;
        const QString id = addContract(*s.client, s.merchant.id, s.customer, 10000);
        QVERIFY(run(s.flow.prepare(s.contract(id))).ready);
        QCOMPARE(s.flow.fields().remainingAmount, QStringLiteral("10,000"));
        QVariantMap elsewhere = paymentParams(s.merchant.id, id, s.customer, {}, 3000, 7000);
        elsewhere.insert(QStringLiteral("p_delegate_id"),
                         addDelegate(*s.client, s.merchant.id, QStringLiteral("rami"), true));
        QCOMPARE(must(run(s.client->rpc(QStringLiteral("save_payment_delegate"), elsewhere)), "delegate")
                     .toMap()
                     .value(QStringLiteral("success"))
                     .toBool(),
                 true);
        s.clock.advanceMs(60'000);
        s.flow.fields().monthlyAmount = QStringLiteral("2,000");
        const PaymentOutcome out = run(s.flow.savePayment());
        QCOMPARE(out.kind, PaymentOutcome::Kind::Saved);
        QCOMPARE(out.receipt.remainingAfter, QStringLiteral("5000.0"));
        QCOMPARE(s.contract(id).value(QStringLiteral("remaining_amount")).toDouble(), 5000.0);
        QCOMPARE(s.paid(id), 5000.0);
    }

    void pushOnlyToAnApprovedLink_data()
    {
        QTest::addColumn<bool>("approved");
        QTest::newRow("approved") << true;
        QTest::newRow("waiting for approval") << false;
    }
    void pushOnlyToAnApprovedLink()
    {
        QFETCH(bool, approved);
        Till s;
        FakePreferenceStore portalPrefs;
        auto portal = s.store.openClient(portalPrefs, s.clock);
        const Account account = signUpPortalCustomer(*portal, QStringLiteral("7501110001"));
        insertReturningId(*s.client, QStringLiteral("customer_links"),
                          RowMap{{"user_id", s.merchant.id},
                                 {"customer_table_id", s.customer},
                                 {"phone", QStringLiteral("07501110001")},
                                 {"is_active", QVariant(approved)}});
        // A link to a customer who signed up starts pending: the customer approves it.
        if (approved)
            must(run(portal->from(QStringLiteral("customer_links"))
                         .update(RowMap{{"is_active", true}})
                         .eq(QStringLiteral("customer_table_id"), s.customer)
                         .execute()),
                 "approve the link");
        const QString id = addContract(*s.client, s.merchant.id, s.customer, 10000);
        QCOMPARE(s.receive(id, QStringLiteral("2,500")).kind, PaymentOutcome::Kind::Saved);

        const int notices =
            scalar(s.client->database(), QStringLiteral("SELECT COUNT(*) FROM function_notices")).toInt();
        QCOMPARE(notices, approved ? 1 : 0);
        if (approved) {
            QCOMPARE(scalar(s.client->database(), QStringLiteral("SELECT target_id FROM function_notices"))
                         .toString(),
                     account.id);
            QCOMPARE(scalar(s.client->database(), QStringLiteral("SELECT message FROM function_notices"))
                         .toString(),
                     paymentPushMessage(s.contract(id), 2500, 7500));
        }
    }
};

QTEST_GUILESS_MAIN(ReceiveFlowStoreTest)
#include "ReceiveFlowStoreTest.moc"
