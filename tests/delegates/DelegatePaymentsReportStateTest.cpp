// The merchant's report of the payments per delegate over the embedded store: today's payments
// without a delegate first, a delegate's over a range whose both ends count, and the summary.
#include "delegates/DelegatePaymentsReportState.h"

#include "common/PreferenceKeys.h"
#include "support/MerchantStore.h"

#include <QTest>

using namespace velto;
using namespace velto::delegates;

namespace {

// Members initialise in declaration order, and the order carries weight: the contract needs the
// customer's id, and both, like the two delegates, need the client and merchant id of `shop`. The
// constructor body runs last, when `contract` already holds the id it filters on.
struct ReportShop
{
    test::MerchantStore shop;
    QString customer = test::addCustomer(shop.store.client(), shop.merchant.id, QStringLiteral("سارة"));
    QString contract = test::addContract(shop.store.client(), shop.merchant.id, customer, 1'000'000);
    QString ahmad = test::addDelegate(shop.store.client(), shop.merchant.id, QStringLiteral("ahmad"), true);
    // Switched off once it has collected (see `switchOff`).
    QString off = test::addDelegate(shop.store.client(), shop.merchant.id, QStringLiteral("sami"), true);

    // The ranges below lie in the spring: the contract starts at the new year, since the store
    // takes no payment dated before its contract's start.
    ReportShop()
    {
        test::must(test::run(shop.store.client()
                                 .from(QStringLiteral("installments"))
                                 .update(RowMap{{"start_date", QStringLiteral("2025-01-01")}})
                                 .eq(QStringLiteral("id"), contract)
                                 .execute()),
                   "start the contract at the new year");
    }

    // The filter on `off` leaves ahmad active. Call it after the payments that delegate is to
    // collect.
    void switchOff()
    {
        test::must(test::run(shop.store.client()
                                 .from(QStringLiteral("delegates"))
                                 .update(RowMap{{"isactive", false}})
                                 .eq(QStringLiteral("id"), off)
                                 .execute()),
                   "switch the delegate off");
    }

    // A payment through the store's procedures, by a delegate or by the merchant.
    void pay(const QString& day, double amount, const QString& delegate = {})
    {
        QVariantMap params = test::paymentParams(shop.merchant.id, contract, customer, QVariant(), amount, 0,
                                                 day, QStringLiteral("2030-01-01"));
        // Both procedures share one set of parameters. A delegate's payment adds only its id and
        // goes to the other procedure.
        QString procedure = QStringLiteral("save_payment_tx_v2");
        if (!delegate.isEmpty()) {
            procedure = QStringLiteral("save_payment_delegate");
            params.insert(QStringLiteral("p_delegate_id"), delegate);
        }
        auto reply = test::run(shop.store.client().rpc(procedure, params));
        // The procedure can answer without an error and still report failure in `success`, so both
        // are checked. A failed check returns from `pay` only: the calling test runs on, already
        // marked as failed, and the clock stays where it was.
        QVERIFY2(reply.ok() && reply->toMap().value(QStringLiteral("success")).toBool(), test::why(reply));
        // Apart from the store's guard against the same payment twice in a row.
        shop.store.clock.advanceMs(60'000);
    }
    QStringList amounts(const DelegatePaymentsReportState& state) const
    {
        // The amounts keep the order of the state's list, so a comparison checks sorting as well
        // as content. QString::number gives six significant digits here: 50000 reads as "50000",
        // but 1000000 would read as "1e+06".
        QStringList out;
        for (const RowMap& row : state.shownPayments())
            out << QString::number(row.value(QStringLiteral("amount_paid")).toDouble());
        return out;
    }
};

} // namespace

class DelegatePaymentsReportStateTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void opensOnTodaysPaymentsWithoutADelegate()
    {
        ReportShop s;
        s.switchOff();
        const QString today = s.shop.store.clock.today().toString(Qt::ISODate);
        const QString yesterday = s.shop.store.clock.today().addDays(-1).toString(Qt::ISODate);
        // Only the 100 meets both conditions. The 200 has the right day but a delegate, the 300
        // has no delegate but lies a day early.
        s.pay(today, 100);
        s.pay(today, 200, s.ahmad);
        s.pay(yesterday, 300);
        DelegatePaymentsReportState state(s.shop.fx.context);
        state.start();
        // Read before the event loop runs again, so it proves that loading is already on when
        // `start` returns. The wait on the next line lets the load finish.
        QVERIFY(state.isLoading());
        QTRY_VERIFY(!state.isLoading());
        QCOMPARE(s.amounts(state), QStringList{"100"});
        QCOMPARE(state.rangeFrom(), s.shop.store.clock.today());
        QCOMPARE(state.rangeTo(), s.shop.store.clock.today());
        // Switched-off delegates are offered as well.
        QTRY_COMPARE(state.delegateChoices().size(), 2);
    }

    void delegatesPaymentsOverARangeKeepBothEnds()
    {
        ReportShop s;
        // Ahmad's five payments stand around the range of 5 to 9 March: a day before it, on its
        // first day, inside, on its last day and a day after. The 6 and the 7 share the inner day
        // but belong to no delegate and to the other one. Distinct amounts identify the payments
        // in the results.
        s.pay(QStringLiteral("2025-03-04"), 1, s.ahmad);
        s.pay(QStringLiteral("2025-03-05"), 2, s.ahmad);
        s.pay(QStringLiteral("2025-03-07"), 3, s.ahmad);
        s.pay(QStringLiteral("2025-03-09"), 4, s.ahmad);
        s.pay(QStringLiteral("2025-03-10"), 5, s.ahmad);
        s.pay(QStringLiteral("2025-03-07"), 6);
        s.pay(QStringLiteral("2025-03-07"), 7, s.off);
        s.switchOff();
        DelegatePaymentsReportState state(s.shop.fx.context);
        state.chooseDelegate(s.ahmad);
        state.confirmRange(QDate(2025, 3, 5), QDate(2025, 3, 9));
        // The new range is awaited before the loading flag, since a flag read too early could
        // still describe the state before the change.
        QTRY_COMPARE(state.rangeTo(), std::optional<QDate>(QDate(2025, 3, 9)));
        QTRY_VERIFY(!state.isLoading());
        // Newest first: the 9th, the 7th, the 5th. The 1 and the 5 fall just outside.
        QCOMPARE(s.amounts(state), (QStringList{"4", "3", "2"}));
        QCOMPARE(state.shownPayments()
                     .first()
                     .embedded(QStringLiteral("delegates"))
                     .text(QStringLiteral("username")),
                 QStringLiteral("ahmad"));

        state.chooseDelegate(s.off);
        QTRY_VERIFY(!state.isLoading());
        QCOMPARE(s.amounts(state), QStringList{"7"});
        // The range stays when the delegate changes.
        QCOMPARE(state.rangeFrom(), std::optional<QDate>(QDate(2025, 3, 5)));

        // `kNoDelegate` selects the payments without a delegate, not everybody's: without that
        // filter the 2, 3, 4 and 7 would show too.
        state.chooseDelegate(kNoDelegate);
        QTRY_VERIFY(!state.isLoading());
        QCOMPARE(s.amounts(state), QStringList{"6"});
    }

    void rangeEndingBeforeItStartsShowsNothing()
    {
        ReportShop s;
        s.pay(QStringLiteral("2025-03-07"), 6);
        DelegatePaymentsReportState state(s.shop.fx.context);
        // The payment of the 7th lies between the two dates, so it would appear if the ends were
        // swapped into order.
        state.confirmRange(QDate(2025, 3, 9), QDate(2025, 3, 5));
        QTRY_COMPARE(state.rangeFrom(), std::optional<QDate>(QDate(2025, 3, 9)));
        QTRY_VERIFY(!state.isLoading());
        QVERIFY(state.shownPayments().isEmpty());
        const ProfitSplit sums = state.summary();
        QCOMPARE(sums.paid + sums.profit + sums.principal, 0.0);
    }

    void summaryAddsTheReportsOwnSplit()
    {
        ReportShop s;
        // The fixture's contract costs 80 % of its selling price: a fifth of each payment is profit.
        s.pay(QStringLiteral("2025-03-07"), 50'000);
        s.pay(QStringLiteral("2025-03-08"), 25'000);
        DelegatePaymentsReportState state(s.shop.fx.context);
        state.confirmRange(QDate(2025, 3, 1), QDate(2025, 3, 31));
        QTRY_COMPARE(state.shownPayments().size(), 2);
        // 50,000 + 25,000 = 75,000 paid; a fifth of it, 15,000, is profit and the other 60,000
        // principal.
        const ProfitSplit sums = state.summary();
        QCOMPARE(sums.paid, 75'000.0);
        QCOMPARE(sums.profit, 15'000.0);
        QCOMPARE(sums.principal, 60'000.0);
    }

    void withoutAMerchantNothingIsAsked()
    {
        test::MerchantStore shop(test::MerchantStore::Identity::SignedOut);
        DelegatePaymentsReportState state(shop.fx.context);
        state.start();
        // Loading never ends in this case, so there is no change to wait for. The fixed wait
        // outlasts the first load's delay by 100 ms, enough for a wrongly started load to show.
        QTest::qWait(DelegatePaymentsReportState::FirstLoadDelayMs + 100);
        QVERIFY(state.isLoading());
        QVERIFY(state.delegateChoices().isEmpty());
    }
};

QTEST_GUILESS_MAIN(DelegatePaymentsReportStateTest)
#include "DelegatePaymentsReportStateTest.moc"
