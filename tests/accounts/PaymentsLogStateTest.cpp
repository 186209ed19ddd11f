// The payments log's data over the embedded store: what each loader asks for and keeps, what the
// list shows and in which order, the sums of what is shown, and the range and group choices.
#include "accounts/PaymentsLogState.h"

#include "installments/InstallmentFilters.h"
#include "installments/InstallmentSearchKeys.h"
#include "receipts/PaymentSplit.h"
#include "support/FakeContext.h"
#include "support/MerchantStore.h"
#include "support/StoreFixture.h"

#include <QSet>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace velto;
using namespace velto::accounts;

namespace {

// A signed-in merchant with one customer and one contract, on 2025-07-15.
struct Log : test::MerchantStore
{
    QString uid = merchant.id;
    QString ali;
    QString contract;
    QString group;
    std::unique_ptr<PaymentsLogState> state;

    Log()
    {
        store.clock.set(QDateTime(QDate(2025, 7, 15), QTime(10, 0)));
        ali = test::addCustomer(store.client(), uid, QStringLiteral("علي حسن"));
        group = test::addGroup(store.client(), uid, QStringLiteral("السوق"));
        contract = contractOf(ali, 1000, 1200, group);
        state = std::make_unique<PaymentsLogState>(fx.context);
    }
    QString contractOf(const QString& customer, double cost, double selling, const QVariant& groupId = {})
    {
        return test::insertReturningId(store.client(), QStringLiteral("installments"),
                                       RowMap{{"customer_id", customer},
                                              {"item_type", QStringLiteral("ثلاجة")},
                                              {"sale_price", cost},
                                              {"total_with_interest", selling},
                                              {"monthly_payment", 100},
                                              {"remaining_amount", selling},
                                              {"start_date", QStringLiteral("2025-06-01")},
                                              {"due_date", QStringLiteral("2025-08-01")},
                                              {"installment_type", QStringLiteral("monthly")},
                                              {"group_id", groupId},
                                              {"user_id", uid}});
    }
    QString pay(const QVariant& day, double amount, const QString& notes = {}, const QString& onContract = {},
                const QVariant& groupId = {})
    {
        return test::insertReturningId(
            store.client(), QStringLiteral("payments"),
            RowMap{{"installment_id", onContract.isEmpty() ? contract : onContract},
                   {"customer_id", ali},
                   {"group_id", groupId},
                   {"amount_paid", amount},
                   {"payment_date", day},
                   {"notes", notes.isEmpty() ? QVariant() : QVariant(notes)},
                   {"user_id", uid}});
    }
    QStringList shownIds() const
    {
        QStringList ids;
        for (const qsizetype i : state->visibleIndexes())
            ids << state->paymentRows().at(i).text(QStringLiteral("id"));
        return ids;
    }
};

// A merchant on the fake backend with `count` payments of one customer on two contracts of
// different prices in turn, newest first, over twenty days up to 2025-07-15, every third with a
// note, answered page by page with their embeds; the pages from `failFrom` on fail while it is set.
struct FakeLog
{
    test::FakeContext fx;
    QString uid;
    RowList payments;
    qint64 failFrom = -1;
    std::unique_ptr<PaymentsLogState> state;

    // `undatedEvery` > 0: every such payment (the first among them the fifth) has no day.
    explicit FakeLog(int count, int undatedEvery = 0)
    {
        fx.clock.set(QDateTime(QDate(2025, 7, 15), QTime(10, 0)));
        uid = fx.addMerchant(QStringLiteral("07701234567"), QStringLiteral("Secret-123"));
        const QVariant customer = QVariant::fromValue(RowMap{{"cust_name", QStringLiteral("علي حسن")}});
        const QVariant contracts[] = {QVariant::fromValue(RowMap{{"item_type", QStringLiteral("ثلاجة")},
                                                                 {"sale_price", 1000},
                                                                 {"total_with_interest", 1200}}),
                                      QVariant::fromValue(RowMap{{"item_type", QStringLiteral("غسالة")},
                                                                 {"sale_price", QStringLiteral("2,000")},
                                                                 {"interest_rate", 10},
                                                                 {"total_with_interest", QVariant()}})};
        for (int i = 0; i < count; ++i) {
            const QDateTime at = QDateTime(QDate(2025, 7, 15), QTime(9, 0), Qt::UTC).addSecs(-60 * i);
            payments.append(
                RowMap{{"id", QStringLiteral("p-%1").arg(i)},
                       {"installment_id", QStringLiteral("k-%1").arg(1 + i % 2)},
                       {"customer_id", QStringLiteral("c-1")},
                       {"amount_paid", 100 + i % 7},
                       {"payment_date",
                        undatedEvery > 0 && i % undatedEvery == 5
                            ? QVariant()
                            : QVariant(QDate(2025, 7, 15).addDays(-(i * 7 % 20)).toString(Qt::ISODate))},
                       {"notes", i % 3 ? QVariant() : QVariant(QStringLiteral("دفعة %1").arg(i))},
                       {"user_id", uid},
                       {"created_at", at.toString(Qt::ISODateWithMs)},
                       {"customers", customer},
                       {"installments", contracts[i % 2]},
                       {"groups", QVariant()}});
        }
        fx.backend.intercept = [this](const Query& q) -> std::optional<Result<RowList>> {
            if (q.table != QLatin1String("payments"))
                return std::nullopt;
            const qint64 offset = q.offset.value_or(0);
            if (failFrom >= 0 && offset >= failFrom)
                return Result<RowList>(
                    Error{QStringLiteral("network"), QStringLiteral("connection reset"), {}});
            RowList matching;
            for (const RowMap& row : std::as_const(payments)) {
                bool kept = true;
                for (const Filter& f : q.filters)
                    kept = kept && row.value(f.column) == f.value;
                if (kept)
                    matching.append(row);
            }
            return Result<RowList>(matching.mid(offset, q.limit.value_or(matching.size())));
        };
        state = std::make_unique<PaymentsLogState>(fx.context);
    }
    // What the list must show of the rows in so far, by the plain rule.
    QList<qsizetype> expectedShown() const
    {
        return shownPayments(state->paymentRows(), state->search(), state->paymentPeriod(), fx.clock.today());
    }
    // The places in `shown` of the payments whose id is in `ids`.
    QList<int> expectedOpen(const QList<qsizetype>& shown, const QSet<QString>& ids) const
    {
        QList<int> open;
        for (qsizetype i = 0; i < shown.size(); ++i)
            if (ids.contains(state->paymentRows().at(shown.at(i)).text(QStringLiteral("id"))))
                open.append(int(i));
        return open;
    }
    double expectedReceived(const QList<qsizetype>& shown) const
    {
        double sum = 0;
        for (const qsizetype i : shown)
            sum += state->paymentRows().at(i).value(QStringLiteral("amount_paid")).toDouble();
        return sum;
    }
    // The sums of the shown rows, each split on its own.
    void compareSums(const QList<qsizetype>& shown) const
    {
        double profit = 0;
        double capital = 0;
        for (const qsizetype i : shown) {
            const receipts::PaymentSplit split =
                receipts::summaryPaymentSplit(receipts::PaymentMoney::of(state->paymentRows().at(i)));
            profit += split.profit;
            capital += split.capital;
        }
        const PaymentsSummary sums = state->summary();
        QCOMPARE(sums.count, int(shown.size()));
        QCOMPARE(sums.received, expectedReceived(shown));
        QCOMPARE(sums.profit, profit);
        QCOMPARE(sums.capital, capital);
    }
};

} // namespace

class PaymentsLogStateTest : public QObject
{
    Q_OBJECT
private slots:
    // The log opens on today's payments after its short wait, and only today's are asked for.
    void opensOnTodaysPaymentsOnly()
    {
        Log log;
        const QString today = log.pay(QStringLiteral("2025-07-15"), 100);
        log.pay(QStringLiteral("2025-07-14"), 200);
        log.state->start();
        QCOMPARE(log.state->paymentPeriod(), period::Today);
        QVERIFY(log.state->isLoading());
        QTRY_VERIFY(!log.state->isLoading());
        QCOMPARE(log.state->paymentRows().size(), 1);
        QCOMPARE(log.shownIds(), QStringList{today});
    }

    // Every day's payments, shown oldest day first; a payment with no readable day comes last.
    void shownOldestDayFirstUndatedLast()
    {
        Log log;
        const QString undated = log.pay(QVariant(), 50);
        const QString late = log.pay(QStringLiteral("2025-07-15"), 100);
        const QString early = log.pay(QStringLiteral("2025-07-01"), 100);
        log.state->choosePeriod(period::All);
        QTRY_VERIFY(!log.state->isLoading());
        QCOMPARE(log.shownIds(), (QStringList{early, late, undated}));
        QCOMPARE(sortingDay(RowMap{{"payment_date", QStringLiteral("not a day")}}), QDate(2100, 1, 1));
        // The month and today leave the undated payment out.
        log.state->choosePeriod(period::ThisMonth);
        QTRY_VERIFY(!log.state->isLoading());
        QCOMPARE(log.shownIds(), (QStringList{early, late}));
        QCOMPARE(log.state->periodSheetCounts().today, 1);
        QCOMPARE(log.state->periodSheetCounts().thisMonth, 2);
    }

    // Typing narrows what is shown without a load; a shorter text widens it again; the sums and the
    // count follow the shown rows.
    void typingNarrowsShownRowsAndSums()
    {
        Log log;
        log.pay(QStringLiteral("2025-07-15"), 300, QStringLiteral("نقدا"));
        log.pay(QStringLiteral("2025-07-15"), 600, QStringLiteral("حوالة"));
        log.state->choosePeriod(period::All);
        QTRY_VERIFY(!log.state->isLoading());
        log.state->setSearchKey(installments::kSearchByNotes);
        log.state->setSearchText(QStringLiteral("ح"));
        QCOMPARE(log.state->visibleIndexes().size(), 1);
        log.state->setSearchText(QStringLiteral("حو"));
        QCOMPARE(log.state->visibleIndexes().size(), 1);
        const PaymentsSummary sums = log.state->summary();
        QCOMPARE(sums.count, 1);
        QCOMPARE(sums.received, 600.0);
        QCOMPARE(sums.profit, 100.0);
        QCOMPARE(sums.capital, 500.0);
        log.state->setSearchText(QString());
        QCOMPARE(log.state->visibleIndexes().size(), 2);
        QCOMPARE(log.state->summary().received, 900.0);
    }

    // The item and sponsor come from each payment's own contract; a contract without a sponsor
    // keeps its payments out under the sponsor column, even with no text.
    void searchByContractColumns()
    {
        Log log;
        const QString washer = log.contractOf(log.ali, 500, 600);
        test::must(log.store.run(test::StoreFixture::from(QStringLiteral("installments"))
                                     .update(RowMap{{"item_type", QStringLiteral("غسالة")},
                                                    {"sponsor_name", QStringLiteral("كاظم")}})
                                     .eq(QStringLiteral("id"), washer)),
                   "name the washer");
        log.pay(QStringLiteral("2025-07-15"), 100);
        const QString onWasher = log.pay(QStringLiteral("2025-07-15"), 100, {}, washer);
        log.state->choosePeriod(period::All);
        QTRY_VERIFY(!log.state->isLoading());
        log.state->setSearchKey(installments::kSearchByItem);
        log.state->setSearchText(QStringLiteral("غس"));
        QCOMPARE(log.shownIds(), QStringList{onWasher});
        log.state->setSearchText(QString());
        QCOMPARE(log.state->visibleIndexes().size(), 2);
        log.state->setSearchKey(installments::kSearchBySponsor);
        QCOMPARE(log.shownIds(), QStringList{onWasher});
        // Going back to a column searched before finds its own values, not the last column's.
        log.state->setSearchText(QStringLiteral("غس"));
        QVERIFY(log.shownIds().isEmpty());
        log.state->setSearchKey(installments::kSearchByItem);
        QCOMPARE(log.shownIds(), QStringList{onWasher});
        // A reload forgets the values kept for the columns.
        const QString second = log.pay(QStringLiteral("2025-07-15"), 100, {}, washer);
        log.state->choosePeriod(period::All);
        QTRY_VERIFY(!log.state->isLoading());
        log.state->setSearchKey(installments::kSearchBySponsor);
        log.state->setSearchKey(installments::kSearchByItem);
        QCOMPARE(log.shownIds().size(), 2);
        QVERIFY(log.shownIds().contains(second));
    }

    // The quick list agrees with the plain rule over a mixed set of rows and choices.
    void quickListFollowsTheRule()
    {
        Log log;
        for (int i = 0; i < 12; ++i)
            log.pay(i % 4 == 0 ? QVariant() : QVariant(QDate(2025, 6 + i % 2, 10 + i).toString(Qt::ISODate)),
                    100 + i, i % 3 ? QStringLiteral("دفعة %1").arg(i) : QString());
        log.state->choosePeriod(period::All);
        QTRY_VERIFY(!log.state->isLoading());
        log.state->setSearchKey(installments::kSearchByNotes);
        for (const QString& text :
             {QStringLiteral("د"), QStringLiteral("دفعة 1"), QString(), QStringLiteral("x")}) {
            log.state->setSearchText(text);
            for (int p : {period::All, period::ThisMonth}) {
                log.state->choosePeriod(p);
                QTRY_VERIFY(!log.state->isLoading());
                const QList<qsizetype> expected =
                    shownPayments(log.state->paymentRows(), log.state->search(), p, log.store.clock.today());
                QCOMPARE(log.state->visibleIndexes(), expected);
            }
        }
    }

    // A confirmed range loads the days from its first to its last, both included, and leaves the
    // search text alone even while a group is chosen.
    void rangeKeepsBothEndsAndTheSearchText()
    {
        Log log;
        const QString first = log.pay(QStringLiteral("2025-07-01"), 100, {}, {}, log.group);
        const QString tenth = log.pay(QStringLiteral("2025-07-10"), 100, {}, {}, log.group);
        log.pay(QStringLiteral("2025-07-11"), 100, {}, {}, log.group);
        log.state->setSearchKey(installments::kSearchByNotes);
        log.state->setSearchText(QStringLiteral("abc"));
        log.state->setSearchKey(installments::kSearchByGroup);
        log.state->chooseGroup(log.group);
        QTRY_VERIFY(!log.state->isLoading());
        QCOMPARE(log.state->searchText(), QString());
        log.state->choosePeriod(period::All);
        QTRY_VERIFY(!log.state->isLoading());
        log.state->confirmRange(QDate(2025, 7, 1), QDate(2025, 7, 10));
        QVERIFY(!log.state->rangeFrom());
        QTRY_VERIFY(log.state->rangeFrom().has_value());
        QTRY_VERIFY(!log.state->isLoading());
        QCOMPARE(log.state->searchText(), QString());
        QCOMPARE(log.shownIds(), (QStringList{first, tenth}));
        // Switching back to another column leaves nothing narrowed by a stray text.
        log.state->setSearchKey(installments::kSearchByName);
        QCOMPARE(log.state->visibleIndexes().size(), 2);
    }

    // Under the group column with no group chosen the list shows the payments without a group;
    // the next load keeps none. "none" loads those without a group.
    void groupRule()
    {
        Log log;
        const QString plain = log.pay(QStringLiteral("2025-07-15"), 100);
        log.pay(QStringLiteral("2025-07-15"), 100, {}, {}, log.group);
        log.state->choosePeriod(period::All);
        QTRY_VERIFY(!log.state->isLoading());
        log.state->setSearchKey(installments::kSearchByGroup);
        QCOMPARE(log.shownIds(), QStringList{plain});
        log.state->choosePeriod(period::All);
        QTRY_VERIFY(!log.state->isLoading());
        QVERIFY(log.state->paymentRows().isEmpty());
        log.state->chooseGroup(installments::kNoGroup);
        QTRY_VERIFY(!log.state->isLoading());
        QCOMPARE(log.shownIds(), QStringList{plain});
    }

    // While the pages of a long log arrive, the list shows the rows in so far by the rule, with
    // their sums, and a search typed meanwhile narrows them at once; once the last page is in, the
    // list and the sums are those of the whole log.
    void pagesArriveWithTheRuleAndSums()
    {
        FakeLog log(2500);
        QList<qsizetype> seen;
        bool typed = false;
        QObject::connect(log.state.get(), &PaymentsLogState::changed, log.state.get(), [&] {
            if (!log.state->pagesArriving())
                return;
            QVERIFY(log.state->isLoading());
            seen.append(log.state->paymentRows().size());
            if (!typed) {
                typed = true;
                log.state->setSearchKey(installments::kSearchByNotes);
                log.state->setSearchText(QStringLiteral("دفعة 1"));
            }
            const QList<qsizetype> expected = log.expectedShown();
            QCOMPARE(log.state->visibleIndexes(), expected);
            log.compareSums(expected);
        });
        log.state->choosePeriod(period::All);
        QTRY_VERIFY(!log.state->isLoading());
        QVERIFY(!log.state->pagesArriving());
        QVERIFY(!seen.isEmpty());
        QCOMPARE(seen.first(), 1000);
        QCOMPARE(log.state->paymentRows().size(), 2500);
        const QList<qsizetype> expected = log.expectedShown();
        QVERIFY(!expected.isEmpty());
        QCOMPARE(log.state->visibleIndexes(), expected);
        log.compareSums(expected);
        // Every payment, the search emptied: both contracts' splits in the sums.
        log.state->setSearchKey(installments::kSearchByName);
        log.state->setSearchText(QString());
        log.compareSums(log.expectedShown());
        QCOMPARE(log.state->summary().count, 2500);
        QCOMPARE(
            log.state->periodSheetCounts().today,
            int(shownPayments(log.state->paymentRows(), PaymentSearch{}, period::Today, log.fx.clock.today())
                    .size()));
    }

    // Whatever the choice, and whatever is typed or opened while the pages of a long log arrive,
    // each redraw shows the rows in so far by the plain rule, one by one as the list binds them,
    // with their sums and the open cards at their places; so does the end of the load.
    void everyRedrawFollowsTheRule_data()
    {
        struct Case
        {
            const char* name;
            QString key;
            QString before; // the search text when the load starts
            int period;
            QString typed;      // typed at the second redraw
            QStringList opened; // opened before the load; "p-1" is closed at the second redraw
            int payments = 8000;
        };
        const QString notes = installments::kSearchByNotes;
        const QString name = installments::kSearchByName;
        const QString item = installments::kSearchByItem;
        const QList<Case> cases{
            {"every day, typing narrows", notes, QString(), period::All, QStringLiteral("دفعة 1"), {}},
            {"every day, typing a new text",
             notes,
             QStringLiteral("دفعة 1"),
             period::All,
             QStringLiteral("5"),
             {}},
            {"every day, emptying the text",
             item,
             QStringLiteral("ثل"),
             period::All,
             QString(),
             {"p-2", "p-4"}},
            {"every day, by name, cards open",
             name,
             QString(),
             period::All,
             QStringLiteral("علي"),
             {"p-1", "p-2", "p-7001"}},
            {"this month, undated left out",
             name,
             QString(),
             period::ThisMonth,
             QStringLiteral("ح"),
             {"p-1", "p-5", "p-3000"}},
            {"more payments than one block of the log's columns holds",
             item,
             QString(),
             period::All,
             QStringLiteral("غس"),
             {"p-1", "p-16385", "p-19999"},
             20000},
        };
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("before");
        QTest::addColumn<int>("period");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("opened");
        QTest::addColumn<int>("payments");
        for (const Case& c : cases)
            QTest::newRow(c.name) << c.key << c.before << c.period << c.typed << c.opened << c.payments;
    }
    void everyRedrawFollowsTheRule()
    {
        QFETCH(QString, key);
        QFETCH(QString, before);
        QFETCH(int, period);
        QFETCH(QString, typed);
        QFETCH(QStringList, opened);
        QFETCH(int, payments);
        FakeLog log(payments, 11);
        log.fx.backend.latencyMs = 60;
        QSet<QString> open(opened.cbegin(), opened.cend());
        for (const QString& id : opened)
            log.state->toggleOpen(id);
        int redraws = 0;
        const auto compareWithTheRule = [&] {
            const QList<qsizetype> expected = log.expectedShown();
            QCOMPARE(log.state->visibleIndexes(), expected);
            QCOMPARE(log.state->shownCount(), int(expected.size()));
            for (int i = 0; i < int(expected.size()); ++i)
                QCOMPARE(log.state->shownRowAt(i), expected.at(i));
            QCOMPARE(log.state->shownRowAt(int(expected.size())), qsizetype(-1));
            log.compareSums(expected);
            QCOMPARE(log.state->openShownRows(), log.expectedOpen(expected, open));
        };
        QObject::connect(log.state.get(), &PaymentsLogState::changed, log.state.get(), [&] {
            if (!log.state->pagesArriving())
                return;
            if (++redraws == 2) {
                log.state->setSearchText(typed);
                if (open.remove(QStringLiteral("p-1")))
                    log.state->toggleOpen(QStringLiteral("p-1"));
            }
            compareWithTheRule();
        });
        log.state->setSearchKey(key);
        log.state->setSearchText(before);
        log.state->choosePeriod(period);
        QTRY_VERIFY_WITH_TIMEOUT(!log.state->isLoading(), 20000);
        QVERIFY2(redraws >= 3, qPrintable(QString::number(redraws)));
        compareWithTheRule();
        QVERIFY(log.state->shownCount() > 0);
    }

    // A load whose later page fails puts back the rows of the last load that ended well, whatever
    // its first pages showed meanwhile.
    void failedPageKeepsTheLastWholeLoad()
    {
        FakeLog log(1500);
        log.state->choosePeriod(period::All);
        QTRY_VERIFY(!log.state->isLoading());
        QCOMPARE(log.state->paymentRows().size(), 1500);
        log.failFrom = 1000;
        qsizetype arrived = -1;
        QObject::connect(log.state.get(), &PaymentsLogState::changed, log.state.get(), [&] {
            if (log.state->pagesArriving())
                arrived = log.state->paymentRows().size();
        });
        log.state->setSearchKey(installments::kSearchByNotes);
        log.state->setSearchText(QStringLiteral("دفعة"));
        log.state->choosePeriod(period::All);
        QTRY_VERIFY(!log.state->isLoading());
        QCOMPARE(arrived, 334); // the notes of the first page, as the new search narrowed it
        QCOMPARE(log.state->paymentRows().size(), 1500);
        QCOMPARE(log.state->visibleIndexes(), log.expectedShown());
        QCOMPARE(log.state->visibleIndexes().size(), 500);
    }

    // A load that fails with no earlier rows to put back says it failed, so the list shows the
    // error and not "no results"; the next load that ends well clears it, and a failure with the
    // rows of an earlier load kept does not hide them.
    void failedLoadWithNothingToShowIsAFailure()
    {
        FakeLog log(30);
        log.failFrom = 0;
        log.state->choosePeriod(period::All);
        QTRY_VERIFY(!log.state->isLoading());
        QVERIFY(log.state->loadFailed());
        QVERIFY(log.state->paymentRows().isEmpty());

        log.failFrom = -1;
        log.state->choosePeriod(period::All);
        QTRY_VERIFY(!log.state->isLoading());
        QVERIFY(!log.state->loadFailed());
        QCOMPARE(log.state->paymentRows().size(), 30);

        log.failFrom = 0;
        log.state->choosePeriod(period::All);
        QTRY_VERIFY(!log.state->isLoading());
        QVERIFY(!log.state->loadFailed());
        QCOMPARE(log.state->paymentRows().size(), 30);
    }

    // Of two loads the one started last decides, and the older one asks for no more pages.
    void newerLoadDecides()
    {
        FakeLog log(2500);
        log.fx.backend.latencyMs = 5;
        log.state->choosePeriod(period::All);
        log.state->choosePeriod(period::Today);
        QTRY_VERIFY(!log.state->isLoading());
        QCOMPARE(log.state->paymentRows().size(), 125);
        int everyDay = 0;
        for (const Query& q : log.fx.backend.queriesOn(QStringLiteral("payments")))
            everyDay += q.filters.size() == 1 ? 1 : 0;
        QCOMPARE(everyDay, 1);
        // The older load's end changes nothing either.
        QTest::qWait(50);
        QCOMPARE(log.state->paymentRows().size(), 125);
        QVERIFY(!log.state->isLoading());
    }

    // The sums' flag is kept on the device and read at the next opening.
    void summaryFlagPersists()
    {
        Log log;
        log.state->start();
        QVERIFY(log.state->summaryShown());
        log.state->toggleSummary();
        PaymentsLogState again(log.fx.context);
        again.start();
        QVERIFY(!again.summaryShown());
    }
};

QTEST_GUILESS_MAIN(PaymentsLogStateTest)
#include "PaymentsLogStateTest.moc"
