// One customer's page over the embedded store: only the signed-in merchant's customer, contracts
// and payments are read, whatever id the page is given; the copy handed to the flows; the call
// link; a failed load and a load replaced by a newer one.
#include "installments/account/CustomerInstallmentsState.h"

#include "common/PreferenceKeys.h"
#include "installments/InstallmentRow.h"
#include "installments/account/CustomerInstallmentsData.h"
#include "installments/receive/ReceiveInstallmentFlow.h"
#include "support/FakeContext.h"
#include "support/StoreFixture.h"

#include <QTest>

using namespace velto;
using namespace velto::installments;

namespace {

// A merchant with one customer of three contracts, and a second merchant with a customer and a
// contract of its own, seeded as the store.
struct Shop
{
    // The store comes first because the merchant and the fake context below are built from it, and
    // members are built in the order they are declared.
    test::StoreFixture store;
    const test::Account merchant = test::signUpMerchant(store.client(), QStringLiteral("7701234567"));
    test::FakeContext fx{store.client(), store.prefs, store.clock};
    // The last two belong to the second merchant and serve as ids that the signed-in merchant must
    // not be able to read.
    QString customer, other, otherContract;
    QStringList contracts; // newest first

    Shop()
    {
        // The state takes its merchant from this preference. Without it a load ends with no
        // customer, which one test uses by removing it again.
        test::must(store.prefs.setText(prefkey::UserID, merchant.id), "store the merchant");
        fx.context.links = &fx.links;
        // The phone is stored with spaces on purpose, so that the call test can show them being
        // dropped.
        customer = store.seed(
            "customers",
            {{"user_id", merchant.id}, {"cust_name", "سارة محمد"}, {"cust_phone", "+964 770 111 2233"}});
        const QString group = store.seed("groups", {{"user_id", merchant.id}, {"group_name", "السوق"}});
        // The rows are created on 1, 2 and 3 June and their ids are put at the front, so
        // contracts[0] is the one made with i = 2. The one with i = 1 stands at index 1 in either
        // order, and it alone has a group.
        for (int i = 0; i < 3; ++i) {
            contracts.prepend(store.seed(
                "installments", {{"user_id", merchant.id},
                                 {"customer_id", customer},
                                 {"group_id", i == 1 ? QVariant(group) : QVariant()},
                                 {"item_type", QStringLiteral("صنف %1").arg(i)},
                                 {"total_with_interest", 900000},
                                 {"monthly_payment", 300000},
                                 {"remaining_amount", 600000},
                                 {"due_date", "2025-07-01"},
                                 {"created_at", QStringLiteral("2025-06-0%1T10:00:00").arg(i + 1)}}));
        }
        store.merchant(QStringLiteral("m2"));
        other = store.seed("customers", {{"user_id", "m2"}, {"cust_name", "زبون آخر"}});
        otherContract = store.seed(
            "installments",
            {{"user_id", "m2"}, {"customer_id", other}, {"item_type", "غريب"}, {"remaining_amount", 100}});
        // Without this payment the check that another merchant's payments stay hidden would pass
        // even if nothing were filtered.
        store.seed("payments", {{"user_id", "m2"},
                                {"customer_id", other},
                                {"installment_id", otherContract},
                                {"amount_paid", 50},
                                {"payment_date", "2025-07-01"}});
    }

    // Adds a payment to one of the merchant's own contracts. When the delegate is left out, the
    // column is stored as null.
    void pay(const QString& contract, double amount, const QString& day, const QVariant& delegate = {})
    {
        store.seed("payments", {{"user_id", merchant.id},
                                {"customer_id", customer},
                                {"installment_id", contract},
                                {"amount_paid", amount},
                                {"payment_date", day},
                                {"delegate_id", delegate}});
    }

    // Runs the first load to its end before returning, so a test can read the result straight
    // away. The state is built on this shop's context, so the shop has to outlive it; the tests
    // declare the shop first for that reason.
    std::unique_ptr<CustomerInstallmentsState> opened(const QString& id)
    {
        auto state = std::make_unique<CustomerInstallmentsState>(fx.context, id);
        test::run(state->loadCustomerInstallments());
        return state;
    }
};

QStringList idsOf(const RowList& rows)
{
    return test::StoreFixture::texts(rows, QStringLiteral("id"));
}

} // namespace

class CustomerInstallmentsStateTest : public QObject
{
    Q_OBJECT
private slots:
    void loadsTheCustomerAndItsContractsNewestFirst()
    {
        Shop shop;
        auto state = shop.opened(shop.customer);
        QCOMPARE(state->loadState(), CustomerInstallmentsState::LoadState::Done);
        QVERIFY(state->customer());
        QCOMPARE(state->customer()->text("cust_name"), QStringLiteral("سارة محمد"));
        // The ids are compared as a list, so this checks the order as well as the content.
        QCOMPARE(idsOf(state->installments()), shop.contracts);
        // Index 1 is the contract that was given a group. The group's name and the customer's name
        // come embedded in the contract's row.
        QCOMPARE(state->installments().at(1).embedded("groups").text("group_name"), QStringLiteral("السوق"));
        QCOMPARE(state->installments().at(0).embedded("customers").text("cust_name"),
                 QStringLiteral("سارة محمد"));
    }

    // One statement at a time for the whole page: a second press while one runs does nothing,
    // and the flag is down again once it has ended.
    void oneStatementAtATime()
    {
        Shop shop;
        auto state = shop.opened(shop.customer);
        // A copy and not a reference, so the row stays valid whatever happens to the state's list
        // while the statement runs.
        const RowMap contract = state->installments().first();
        QList<bool> flips;
        // Starts as true so that a false at the end proves two things: the slot did run, and the
        // second press came back without a notice.
        bool secondAnswered = true;
        // The signal arrives while the first statement is still running, which makes the slot the
        // place for a second press. If that press were not turned away, it would raise the flag
        // again and show up as extra entries in flips.
        connect(state.get(), &CustomerInstallmentsState::statementPrintingChanged, state.get(),
                [&](bool printing) {
                    flips.append(printing);
                    // A press while the statement runs does nothing and tells nothing.
                    if (printing)
                        secondAnswered = test::run(state->printStatement(contract, {})).has_value();
                });
        // A contract without payments: refused with its notice, and the flag is down again.
        const std::optional<Notice> told = test::run(state->printStatement(contract, {}));
        QVERIFY(told.has_value());
        QCOMPARE(told->text(), QStringLiteral("لا توجد دفعات لهذا القسط"));
        QVERIFY(!secondAnswered);
        QVERIFY(!state->isPrintingStatement());
        // One rise and one fall, so the refused press did not touch the flag. The outer
        // parentheses keep the macro from splitting the list at its comma.
        QCOMPARE(flips, (QList<bool>{true, false}));
    }

    void anotherMerchantsCustomerOpensNothing()
    {
        Shop shop;
        auto state = shop.opened(shop.other);
        // A customer of another merchant is not an error: the load ends normally and simply finds
        // nobody.
        QCOMPARE(state->loadState(), CustomerInstallmentsState::LoadState::Done);
        QVERIFY(!state->customer());
        QVERIFY(state->installments().isEmpty());
        // Nor do that merchant's payments show under its contract's id.
        const Result<RowList> payments = test::run(state->loadPayments(shop.otherContract));
        QVERIFY2(payments.ok(), test::why(payments));
        // One payment was seeded for this contract, so the empty list shows that payments are
        // filtered by the signed-in merchant and not by the contract's id alone.
        QVERIFY(payments->isEmpty());
    }

    void withoutAMerchantOnTheDeviceNothingIsRead()
    {
        Shop shop;
        // The merchant is forgotten after the shop has been seeded. The customer and its contracts
        // are still in the store, and only the id to read them for is missing.
        test::must(shop.store.prefs.remove(prefkey::UserID), "forget the merchant");
        auto state = shop.opened(shop.customer);
        QCOMPARE(state->loadState(), CustomerInstallmentsState::LoadState::Done);
        QVERIFY(!state->customer());
        const Result<RowList> payments = test::run(state->loadPayments(shop.contracts.first()));
        QVERIFY(payments.ok() && payments->isEmpty());
    }

    void paymentsInTheOrderPaidDelegatesIncluded()
    {
        Shop shop;
        const QString contract = shop.contracts.first();
        const QString delegate = test::addDelegate(shop.store.client(), shop.merchant.id, "ahmad", true);
        // The later payment is written first, so the order checked below has to come from the
        // payment dates and not from the order of writing.
        shop.pay(contract, 100000, "2025-07-10");
        shop.pay(contract, 50000, "2025-06-10", delegate);
        shop.pay(shop.contracts.last(), 7000, "2025-06-01"); // another contract's
        auto state = shop.opened(shop.customer);
        const Result<RowList> payments = test::run(state->loadPayments(contract));
        QVERIFY2(payments.ok(), test::why(payments));
        QCOMPARE(test::StoreFixture::texts(*payments, "payment_date"),
                 QStringList({"2025-06-10", "2025-07-10"}));
        // 900,000 at 300,000 a month makes 3 months, and 2 payments leave 1. The payments are
        // counted and not summed: together they come to 150,000, less than one monthly payment.
        QCOMPARE(remainingMonths(state->figures(state->installments().first()).totalMonths, payments->size()),
                 1);
    }

    void handOverCopyCarriesThePagesCustomer()
    {
        Shop shop;
        auto state = shop.opened(shop.customer);
        // A reference into the state's own list, good until the next load. It is kept so that the
        // test can check at the end that making the copy left the page's row as it was.
        const RowMap& row = state->installments().at(1);
        const RowMap copy = state->handOverRow(row);
        // In the copy the embedded customer is the full row the page loaded, with id and phone,
        // which the contract's own embedded customer lacks.
        const RowMap customer = copy.embedded("customers");
        QCOMPARE(customer.text("id"), shop.customer);
        QCOMPARE(customer.text("cust_phone"), QStringLiteral("+964 770 111 2233"));
        QCOMPARE(copy.embedded("groups").text("group_name"), QStringLiteral("السوق"));
        QCOMPARE(copy.text("id"), row.text("id"));
        // The page's own row keeps only the name it was loaded with.
        QVERIFY(row.embedded("customers").text("cust_phone").isEmpty());
    }

    void callHandsOnlyTheDigitsToTheMachine()
    {
        Shop shop;
        auto state = shop.opened(shop.customer);
        QVERIFY(state->callCustomer().ok());
        // The spaces of the stored number are gone and the leading plus is kept.
        QCOMPARE(shop.fx.links.opened, QList<QUrl>{QUrl("tel:+9647701112233")});

        shop.fx.links.accept = false;
        // A refusal by the machine and a missing link opener both come back as a failed result, so
        // the caller has one case to handle.
        QVERIFY(!state->callCustomer().ok());
        shop.fx.context.links = nullptr; // a machine that opens no links
        QVERIFY(!state->callCustomer().ok());
    }

    void searchKeepsTheLoadsOrder()
    {
        Shop shop;
        auto state = shop.opened(shop.customer);
        // The indexes are positions in installments(), not ids, so they hold only for the load
        // they were taken from.
        QCOMPARE(state->shownIndexes(), QList<qsizetype>({0, 1, 2}));
        state->setItemQuery(QStringLiteral("صنف 1"));
        QCOMPARE(state->shownIndexes(), QList<qsizetype>({1}));
        // The query is kept in lower case, so itemQuery() does not give back the text exactly as
        // it was typed.
        state->setItemQuery(QStringLiteral("XYZ"));
        QCOMPARE(state->itemQuery(), QStringLiteral("xyz"));
        QVERIFY(state->shownIndexes().isEmpty());
    }

    void savedPaymentStartsAFreshLoad()
    {
        Shop shop;
        auto state = shop.opened(shop.customer);
        const QString paid = shop.contracts.first();
        ReceiveInstallmentFlow& flow = state->receiveFlow();
        // The flow is given the hand-over copy, which carries the full customer. It has to report
        // ready before its fields are filled in and saved.
        QVERIFY(test::run(flow.prepare(state->handOverRow(state->installments().first()))).ready);
        // Written with a thousands separator, as in a text field; the save reads it as 250,000.
        flow.fields().monthlyAmount = QStringLiteral("250,000");
        const PaymentOutcome outcome = test::run(flow.savePayment());
        QCOMPARE(outcome.kind, PaymentOutcome::Kind::Saved);
        QCOMPARE(outcome.receipt.customerName, QStringLiteral("سارة محمد"));
        // The page's load was started, not awaited: it ends after the save.
        QTRY_COMPARE(state->loadState(), CustomerInstallmentsState::LoadState::Done);
        // Paying does not move a contract: it is still first, because the list is ordered by
        // creation.
        QCOMPARE(state->installments().first().text("id"), paid);
        // 600,000 - 250,000 = 350,000, read from the store by the new load.
        QCOMPARE(remainingOf(state->installments().first()), 350000.0);
        const Result<RowList> payments = test::run(state->loadPayments(paid));
        QVERIFY(payments.ok());
        QCOMPARE(payments->size(), 1);
    }

    void failedLoadShowsItsErrorAndNothingEarlier()
    {
        test::FakeContext fx;
        const QString uid = fx.addMerchant(QStringLiteral("+9647701234567"), QStringLiteral("Secret-123"));
        fx.backend.tables["customers"].append(RowMap{{"id", "c1"}, {"user_id", uid}, {"cust_name", "علي"}});
        fx.backend.tables["installments"].append(
            RowMap{{"id", "i1"}, {"user_id", uid}, {"customer_id", "c1"}});
        CustomerInstallmentsState state(fx.context, "c1");
        test::run(state.loadCustomerInstallments());
        // The first load has to bring a contract, otherwise the empty list after the failure would
        // prove nothing.
        QCOMPARE(state.installments().size(), 1);

        // Set only after the first load, since it hits the next read of the contracts.
        fx.backend.failNext.insert("installments:select",
                                   Error::of(QLatin1StringView("boom"), "انقطع الاتصال"));
        test::run(state.loadCustomerInstallments());
        QCOMPARE(state.loadState(), CustomerInstallmentsState::LoadState::Failed);
        QCOMPARE(state.errorText(), QStringLiteral("انقطع الاتصال"));
        // The customer is cleared too, although only the contracts failed, so the page never pairs
        // an error with data from an earlier load.
        QVERIFY(!state.customer());
        QVERIFY(state.installments().isEmpty());
    }

    void onlyTheNewestLoadCounts()
    {
        test::FakeContext fx;
        const QString uid = fx.addMerchant(QStringLiteral("+9647701234567"), QStringLiteral("Secret-123"));
        // With 20 ms for a call, the first load is still under way when the second starts 5 ms
        // later.
        fx.backend.latencyMs = 20;
        fx.backend.tables["customers"].append(RowMap{{"id", "c1"}, {"user_id", uid}, {"cust_name", "علي"}});
        CustomerInstallmentsState state(fx.context, "c1");
        int ends = 0;
        // The signal also comes when a load begins, so only changes that leave the state out of
        // Pending are counted as ends.
        connect(&state, &CustomerInstallmentsState::changed, &state, [&] {
            if (state.loadState() != CustomerInstallmentsState::LoadState::Pending)
                ++ends;
        });
        state.reload();
        QTest::qWait(5);
        // The contract arrives before the second load reads the table.
        fx.backend.tables["installments"].append(
            RowMap{{"id", "i1"}, {"user_id", uid}, {"customer_id", "c1"}});
        state.reload();
        QTRY_COMPARE(state.loadState(), CustomerInstallmentsState::LoadState::Done);
        // Gives the replaced load time to finish as well. If its result were still taken, it would
        // be counted as a second end.
        QTest::qWait(100);
        QCOMPARE(ends, 1);
        QCOMPARE(state.installments().size(), 1);
    }
};

// The state needs no widgets, so the test runs without a graphical application.
QTEST_GUILESS_MAIN(CustomerInstallmentsStateTest)
#include "CustomerInstallmentsStateTest.moc"
