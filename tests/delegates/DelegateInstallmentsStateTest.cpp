// The delegate's window over the embedded store: the paged load, the gathered live reload, the
// active check, and payments saved in the delegate's name, refused by the store once the
// delegate is switched off.
#include "delegates/DelegateInstallmentsState.h"

#include "common/PreferenceKeys.h"
#include "installments/InstallmentRow.h"
#include "installments/receive/ReceiveInstallmentFlow.h"
#include "support/DiagCapture.h"
#include "support/MerchantStore.h"

#include <QSignalSpy>
#include <QTest>

using namespace velto;
using namespace velto::delegates;
using installments::PaymentOutcome;

namespace {

// A merchant's shop with one customer, one contract and one delegate signed in on the device.
struct DelegateShop
{
    // Declared first because the initialisers below run in declaration order and use it; contract
    // also needs customer, so the four members must keep this order.
    test::MerchantStore shop;
    QString customer = test::addCustomer(shop.store.client(), shop.merchant.id, QStringLiteral("سارة محمود"));
    QString contract = test::addContract(shop.store.client(), shop.merchant.id, customer, 100000);
    // The delegate starts switched on: the tests that leave it untouched expect no disabled
    // signal. Its id is kept for the preference written below and for filters on the delegates
    // table.
    QString delegate =
        test::addDelegate(shop.store.client(), shop.merchant.id, QStringLiteral("ahmad"), true);

    // The body runs after the members are initialised, so the generated delegate id already exists
    // when it goes into the preferences. Tests create their state object after this, with the
    // signed-in device in place.
    DelegateShop()
    {
        test::must(shop.store.prefs.setText(prefkey::DelegateID, delegate), "store the delegate");
        test::must(shop.store.prefs.setBool(prefkey::isDelegate, true), "delegate mode");
        test::must(shop.store.prefs.setBool(prefkey::isLoggedIn, true), "signed in");
    }
    AppContext& context() { return shop.fx.context; }
    local::Database& db() { return shop.store.client().database(); }
    // Takes a QVariant instead of a bool so that a test can also store null, a third case beside
    // true and false.
    void setActive(const QVariant& active)
    {
        test::must(test::run(shop.store.client()
                                 .from(QStringLiteral("delegates"))
                                 .update(RowMap{{"isactive", active}})
                                 .eq(QStringLiteral("id"), delegate)
                                 .execute()),
                   "switch the delegate");
    }
    // Opens the receive flow on the contract and saves `amount`.
    PaymentOutcome pay(DelegateInstallmentsState& state, const QString& amount)
    {
        // The payment is made on the first shown row, so the caller must have loaded the list. On
        // an empty list value(0) gives an empty row where first() would assert.
        installments::ReceiveInstallmentFlow& flow = state.receiveFlow();
        const RowMap row = state.shownInstallments().value(0);
        // A flow that isn't ready ends here with a default outcome and no save is tried, so the
        // caller's checks on the outcome have to catch it.
        if (!test::run(flow.prepare(row)).ready)
            return {};
        // Set after prepare and as text, the way it would be typed, so an amount such as "25,000"
        // also exercises the flow's own reading of separators.
        flow.fields().monthlyAmount = amount;
        return test::run(flow.savePayment());
    }
};

// Counts loads by their log line for page 0, because a load may write several page lines: 1000
// contracts log pages 0 and 1 but count as one load. The prefix must match the logged wording
// exactly, or the count stays 0.
int pageLoads(const test::DiagCapture& diag)
{
    int loads = 0;
    for (const QString& line : diag.lines)
        loads += line.startsWith(QStringLiteral("📥 [LOAD] صفحة رقم 0 ")) ? 1 : 0;
    return loads;
}

} // namespace

// Each test builds its own DelegateShop, so no rows or preferences pass between tests and their
// order doesn't matter. Tests either call start() and wait on the event loop, or drive single
// steps through test::run, which returns once the step has finished.
class DelegateInstallmentsStateTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void opensWithTheMerchantsContractsAfterItsWait()
    {
        DelegateShop s;
        DelegateInstallmentsState state(s.context());
        QSignalSpy disabled(&state, &DelegateInstallmentsState::disabled);
        state.start();
        QVERIFY(state.isLoading());
        // Halfway through the initial delay the list must still be empty, which shows that start()
        // doesn't load at once.
        QTest::qWait(DelegateInstallmentsState::FirstLoadDelayMs / 2);
        QVERIFY(state.shownInstallments().isEmpty());
        QTRY_VERIFY(!state.isLoading());
        // Checked before first() is called: a failed QCOMPARE leaves the test, while first() on an
        // empty list would assert.
        QCOMPARE(state.shownInstallments().size(), 1);
        const RowMap row = state.shownInstallments().first();
        QCOMPARE(row.text(QStringLiteral("id")), s.contract);
        QCOMPARE(row.embedded(QStringLiteral("customers")).text(QStringLiteral("cust_name")),
                 QStringLiteral("سارة محمود"));
        QVERIFY(state.installmentsChannel());
        // Leaves time for a late signal to arrive; without the wait, a count of 0 could just mean
        // it was read too early.
        QTest::qWait(50);
        QCOMPARE(disabled.count(), 0);
    }

    void exactlyAThousandContractsTakeTwoPages()
    {
        DelegateShop s;
        // Starts at 1 because the shop already holds one contract: 1 + 999 = 1000.
        for (int i = 1; i < 1000; ++i)
            test::addContract(s.shop.store.client(), s.shop.merchant.id, s.customer, 1000 + i);
        test::DiagCapture diag;
        DelegateInstallmentsState state(s.context());
        test::run(state.loadDelegateInstallments());
        QCOMPARE(state.shownInstallments().size(), 1000);
        // A full page can't tell whether more rows follow, so a second page is read and its 0 rows
        // end the load.
        QVERIFY(diag.lines.contains(QStringLiteral("📥 [LOAD] صفحة رقم 0 - عدد السجلات: 1000")));
        QVERIFY(diag.lines.contains(QStringLiteral("📥 [LOAD] صفحة رقم 1 - عدد السجلات: 0")));
    }

    void burstOfChangesGivesOneReload()
    {
        DelegateShop s;
        DelegateInstallmentsState state(s.context());
        state.start();
        QTRY_VERIFY(!state.isLoading());
        QTest::qWait(100); // the channel has joined
        // Capture starts after the first load, so that load's page 0 line isn't counted as a
        // reload.
        test::DiagCapture diag;
        for (int i = 0; i < 3; ++i) {
            test::must(test::run(s.shop.store.client()
                                     .from(QStringLiteral("installments"))
                                     .update(RowMap{{"notes", QStringLiteral("تغيير %1").arg(i)}})
                                     .eq(QStringLiteral("id"), s.contract)
                                     .execute()),
                       "change the contract");
            // Spaces the changes out while staying inside the gathering delay: some 300 ms after
            // the first change, no reload may have begun.
            QTest::qWait(100);
        }
        QCOMPARE(pageLoads(diag), 0);
        QTRY_COMPARE_WITH_TIMEOUT(pageLoads(diag), 1, 2000);
        // Waits a further full delay with a margin, so a second reload caused by the same burst
        // would show up in the count.
        QTest::qWait(DelegateInstallmentsState::ReloadDelayMs + 200);
        QCOMPARE(pageLoads(diag), 1);
        // The last change, i = 2, must be in the list, which proves the reload read the store
        // after the burst and not in the middle of it.
        QCOMPARE(state.shownInstallments().first().text(QStringLiteral("notes")), QStringLiteral("تغيير 2"));
    }

    // Anything but a stored true counts as disabled, including null and a missing row. With no
    // delegate id in the preferences there is nobody to look up, so nothing is flagged.
    void activeCheckFlagsAnyDelegateNotStoredActive_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<bool>("flagged");
        QTest::newRow("active") << "active" << false;
        QTest::newRow("switched off") << "off" << true;
        QTest::newRow("no state") << "null" << true;
        QTest::newRow("deleted") << "deleted" << true;
        QTest::newRow("no delegate stored") << "unstored" << false;
    }
    // Runs once per data row with a fresh shop. The store is put into the wanted condition before
    // the window object exists, so the check sees it from the start.
    void activeCheckFlagsAnyDelegateNotStoredActive()
    {
        QFETCH(QString, state);
        QFETCH(bool, flagged);
        DelegateShop s;
        if (state == QLatin1String("off"))
            s.setActive(false);
        else if (state == QLatin1String("null"))
            s.setActive(QVariant());
        else if (state == QLatin1String("deleted"))
            test::must(test::run(s.shop.store.client()
                                     .from(QStringLiteral("delegates"))
                                     .remove()
                                     .eq(QStringLiteral("id"), s.delegate)
                                     .execute()),
                       "delete the delegate");
        else if (state == QLatin1String("unstored"))
            test::must(s.shop.store.prefs.remove(prefkey::DelegateID), "forget the delegate");
        DelegateInstallmentsState window(s.context());
        QSignalSpy disabled(&window, &DelegateInstallmentsState::disabled);
        test::run(window.checkDelegateActive());
        // The signal count and the flag are compared separately, since listeners rely on the one
        // and later readers on the other.
        QCOMPARE(disabled.count(), flagged ? 1 : 0);
        QCOMPARE(window.delegateDisabled(), flagged);
        // The list loads whatever the check says.
        test::run(window.loadDelegateInstallments());
        QCOMPARE(window.shownInstallments().size(), 1);
    }

    void paymentIsRecordedInTheDelegatesName()
    {
        DelegateShop s;
        DelegateInstallmentsState state(s.context());
        test::run(state.loadDelegateInstallments());
        // 25,000 paid on a contract of 100000 leaves 75000, the figure expected below in the
        // receipt, the store and the reloaded list.
        const PaymentOutcome outcome = s.pay(state, QStringLiteral("25,000"));
        QCOMPARE(int(outcome.kind), int(PaymentOutcome::Kind::Saved));
        QCOMPARE(outcome.receipt.amountPaid, QStringLiteral("25000.0"));
        QCOMPARE(outcome.receipt.remainingAfter, QStringLiteral("75000.0"));
        // Read straight from the database, so the test doesn't depend on what the state or the
        // receipt reports.
        QCOMPARE(test::scalar(s.db(),
                              QStringLiteral("SELECT delegate_id FROM payments WHERE installment_id = ?"),
                              {s.contract})
                     .toString(),
                 s.delegate);
        QCOMPARE(test::scalar(s.db(),
                              QStringLiteral("SELECT remaining_amount FROM installments WHERE id = ?"),
                              {s.contract})
                     .toDouble(),
                 75000.0);
        // The list reloads behind the saved dialog.
        QTRY_COMPARE(installments::remainingOf(state.shownInstallments().value(0)), 75000.0);
        QVERIFY(!state.receiveFlow().isSavingPayment());
    }

    // Switched off while the window is open: the window knows nothing yet, the store refuses.
    void delegateSwitchedOffWhileOpenIsRefusedAtTheNextSave()
    {
        DelegateShop s;
        DelegateInstallmentsState state(s.context());
        QSignalSpy disabled(&state, &DelegateInstallmentsState::disabled);
        // Runs the check and the load one by one instead of calling start(), so the check is known
        // to have passed before the delegate is switched off.
        test::run(state.checkDelegateActive());
        test::run(state.loadDelegateInstallments());
        QCOMPARE(disabled.count(), 0);
        s.setActive(false);

        const PaymentOutcome outcome = s.pay(state, QStringLiteral("10000"));
        QCOMPARE(int(outcome.kind), int(PaymentOutcome::Kind::Notice));
        QCOMPARE(outcome.text, QStringLiteral("فشل تنفيذ العملية."));
        // The test hasn't run the active check again, so it is the refused save that leads to the
        // signal and the flag.
        QCOMPARE(disabled.count(), 1);
        QVERIFY(state.delegateDisabled());
        QVERIFY(!state.receiveFlow().isSavingPayment());
        // No payment row and an unchanged remaining amount show that the refusal left nothing half
        // written.
        QCOMPARE(test::scalar(s.db(), QStringLiteral("SELECT COUNT(*) FROM payments")).toInt(), 0);
        QCOMPARE(test::scalar(s.db(),
                              QStringLiteral("SELECT remaining_amount FROM installments WHERE id = ?"),
                              {s.contract})
                     .toDouble(),
                 100000.0);
    }

    // The kind travels as an int, which QFETCH can read without registering the enum as a
    // metatype. An empty setup means the store is left as it is.
    void saveTellsWhatIsMissingOrRefused_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        QTest::newRow("no delegate stored")
            << "no-delegate"
            << "1000" << int(PaymentOutcome::Kind::Notice) << "لا يمكن تحديد هوية المندوب.";
        QTest::newRow("no merchant stored")
            << "no-user"
            << "1000" << int(PaymentOutcome::Kind::Notice) << "لا يمكن تحديد هوية المستخدم.";
        // One more than the 100000 remaining, so the limit is tested at its edge. This is the one
        // row that expects Refused instead of Notice.
        QTest::newRow("above the remaining") << ""
                                             << "100001" << int(PaymentOutcome::Kind::Refused)
                                             << "لا يمكن استلام مبلغ اكبر من المبلغ المتبقي!";
        // The prepared row still shows 100000 remaining, so the amount fits there, but the store
        // is down to 40000 by the time of the save.
        QTest::newRow("paid elsewhere meanwhile")
            << "paid-elsewhere"
            << "100000" << int(PaymentOutcome::Kind::Notice) << "المبلغ المدفوع يتجاوز المتبقي.";
        QTest::newRow("contract gone") << "contract-gone"
                                       << "1000" << int(PaymentOutcome::Kind::Notice) << "القسط غير موجود.";
    }
    void saveTellsWhatIsMissingOrRefused()
    {
        QFETCH(QString, setup);
        QFETCH(QString, amount);
        QFETCH(int, kind);
        QFETCH(QString, text);
        DelegateShop s;
        DelegateInstallmentsState state(s.context());
        test::run(state.loadDelegateInstallments());
        installments::ReceiveInstallmentFlow& flow = state.receiveFlow();
        // Prepared before the setup step, so the flow holds the contract as it was and the change
        // falls between opening the dialog and saving.
        QVERIFY(test::run(flow.prepare(state.shownInstallments().value(0))).ready);
        flow.fields().monthlyAmount = amount;
        if (setup == QLatin1String("no-delegate"))
            test::must(s.shop.store.prefs.remove(prefkey::DelegateID), "forget the delegate");
        else if (setup == QLatin1String("no-user"))
            test::must(s.shop.store.prefs.remove(prefkey::UserID), "forget the merchant");
        else if (setup == QLatin1String("paid-elsewhere"))
            test::must(test::run(s.shop.store.client()
                                     .from(QStringLiteral("installments"))
                                     .update(RowMap{{"remaining_amount", 40000}})
                                     .eq(QStringLiteral("id"), s.contract)
                                     .execute()),
                       "another payment");
        else if (setup == QLatin1String("contract-gone"))
            test::must(test::run(s.shop.store.client()
                                     .from(QStringLiteral("installments"))
                                     .remove()
                                     .eq(QStringLiteral("id"), s.contract)
                                     .execute()),
                       "delete the contract");
        const PaymentOutcome outcome = test::run(flow.savePayment());
        QCOMPARE(int(outcome.kind), kind);
        QCOMPARE(outcome.text, text);
        // The saving flag must be cleared on failure too, not just after a successful payment.
        QVERIFY(!flow.isSavingPayment());
        QCOMPARE(test::scalar(s.db(), QStringLiteral("SELECT COUNT(*) FROM payments")).toInt(), 0);
    }
};

// Supplies main() with an event loop but no GUI, which the waits and signals need. The moc include
// after it is required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(DelegateInstallmentsStateTest)
#include "DelegateInstallmentsStateTest.moc"
