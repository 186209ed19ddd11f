// The home page's figures: which contracts, payments and customers count, read whole over the
// embedded store (more rows than one page), only the merchant's own; the news kept; and the
// dashboard state's start-up load, its failure and its retry.
#include "home/HomeStatistics.h"

#include "backend/BackendClient.h"
#include "common/PreferenceKeys.h"
#include "home/HomeDashboardState.h"
#include "support/Await.h"
#include "support/FakeContext.h"
#include "support/StoreFixture.h"

#include <QTest>

#include <memory>

using namespace velto;
using namespace velto::home;

namespace {

// The one "today" of these cases. The date texts in the seeds and data rows are laid out around it
// by hand (14 July is late, 15 July due, 16 July still to come), so moving this day means moving
// all of them.
const QDate kToday(2025, 7, 15);

// One contract as stored and the four counts expected from it alone. The rows fill it by position:
// remaining, start, due, then open, started, due today, late. Each count is 0 or 1.
struct ContractCase
{
    // Kept as variants so that a row can hold a number, a text or nothing at all, just as a stored
    // value may.
    QVariant remaining;
    QVariant startDate;
    QVariant dueDate;
    // allInstallments, newInstallmentsToday, dueToday, late
    int open, started, due, late;
};

// A signed-in merchant on a file store, the clock at 10:00 on 15 July 2025, and another merchant
// whose rows must never count.
struct Store
{
    // The order of the members matters: fx is built over the client, preferences and clock of this
    // store, so it stands last and is destroyed first.
    test::StoreFixture store;
    test::Account merchant;
    QString other = QStringLiteral("0f0f0f0f-0000-4000-8000-000000000002");
    std::unique_ptr<test::FakeContext> fx;

    // The steps depend on each other: the merchant's id comes from the sign-up, the preferences
    // need that id, and fx is created only once the store is ready. That is why fx is a pointer
    // filled in here and not a plain member.
    Store()
    {
        store.clock.set(QDateTime(kToday, QTime(10, 0)));
        merchant = test::signUpMerchant(store.client(), QStringLiteral("7701234567"));
        // The loaders take the merchant from this preference. Without it they ask for nothing and
        // give an empty map, so every count over the store would fail.
        test::must(store.prefs.setText(prefkey::UserID, merchant.id), "store the merchant");
        store.merchant(other);
        fx = std::make_unique<test::FakeContext>(store.client(), store.prefs, store.clock);
    }
    // Rows written straight into the file, "{me}" and "{other}" standing for the two merchants.
    void exec(QString sql)
    {
        // The ids are put in as bare text, so the SQL itself must carry the quotes, as in '{me}'.
        // The text is taken by value because it is changed in place.
        sql.replace(QStringLiteral("{me}"), merchant.id).replace(QStringLiteral("{other}"), other);
        // One transaction for the whole text: thousands of seeded rows are committed once, and a
        // failing statement stops the test here instead of showing up later as a wrong count.
        test::must(store.db.transaction([&] { return store.db.exec(sql); }), "seed the store");
    }
};

// The fake backend answers every request of the home page: `rows` by table (none: no rows), and the
// first `failures` requests on `failing` fail.
void answerHomeRequests(test::FakeContext& fx, QHash<QString, RowList> rows, QString failing = {},
                        std::shared_ptr<int> failures = std::make_shared<int>(0))
{
    // The count of failures is held through a shared pointer, so the lambda can lower it although
    // its own captures are const, and copies of the lambda share the same count. With the default
    // count of 0 no request fails. Rows are picked by table alone, without filter, offset or
    // limit, so the lists given should stay far below one page.
    fx.backend.intercept = [rows, failing, failures](const Query& q) -> std::optional<Result<RowList>> {
        if (q.table == failing && *failures > 0) {
            // Used up one by one: with a count of 1 the first request on the table fails and the
            // next one, the retry's, gets its rows.
            --*failures;
            return Result<RowList>(Error::of(QLatin1String("08006"), QStringLiteral("connection lost")));
        }
        return Result<RowList>(rows.value(q.table));
    };
}

} // namespace

// Lets a ContractCase travel through a data column, which stores its values as QVariant. The macro
// has to stand outside the anonymous namespace.
Q_DECLARE_METATYPE(ContractCase)

class HomeStatisticsTest : public QObject
{
    Q_OBJECT
private slots:
    // The day of a stored value: a day, a moment, a date value; anything else none.
    void calendarDays_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QDate>("day");
        QTest::newRow("a day") << QVariant(QStringLiteral("2025-07-15")) << QDate(2025, 7, 15);
        QTest::newRow("with blanks") << QVariant(QStringLiteral(" 2025-07-15 ")) << QDate(2025, 7, 15);
        // The right shape is not enough: February 2025 has 28 days, so the 30th gives an invalid
        // date and is not rolled over into March.
        QTest::newRow("a day that is none") << QVariant(QStringLiteral("2025-02-30")) << QDate();
        // Late in the evening on purpose: the day is the one written in the text, so 23:10 still
        // belongs to the 15th.
        QTest::newRow("a moment") << QVariant(QStringLiteral("2025-07-15T23:10:00.000"))
                                  << QDate(2025, 7, 15);
        // The month needs its two digits; a looser reading would take this for 15 July.
        QTest::newRow("not a day") << QVariant(QStringLiteral("2025-7-15")) << QDate();
        QTest::newRow("letters") << QVariant(QStringLiteral("2025-07-1x")) << QDate();
        QTest::newRow("empty") << QVariant(QString()) << QDate();
        QTest::newRow("a date value") << QVariant(QDate(2024, 2, 29)) << QDate(2024, 2, 29);
        // A number is no date even when its digits look like one.
        QTest::newRow("a number") << QVariant(20250715) << QDate();
    }
    // An invalid QDate stands for "none", and two invalid dates compare equal, so one comparison
    // serves both kinds of row.
    void calendarDays()
    {
        QFETCH(QVariant, value);
        QFETCH(QDate, day);
        QCOMPARE(calendarDay(value), day);
    }

    // Two groups of rows: the first vary the remaining amount, which alone decides whether a
    // contract is open, and the others keep it at 100 and vary the dates. A contract that is not
    // open must count nowhere, whatever its dates say.
    void contractsCount_data()
    {
        QTest::addColumn<ContractCase>("c");
        const QString yesterday = QStringLiteral("2025-07-14"), today = QStringLiteral("2025-07-15"),
                      tomorrow = QStringLiteral("2025-07-16"), old = QStringLiteral("2025-01-01");
        QTest::newRow("paid off") << ContractCase{0, today, today, 0, 0, 0, 0};
        // Overpaid and due yesterday: with a remaining amount of -50 it is neither open nor late.
        QTest::newRow("negative") << ContractCase{-50, today, yesterday, 0, 0, 0, 0};
        QTest::newRow("missing remaining") << ContractCase{QVariant(), today, today, 0, 0, 0, 0};
        QTest::newRow("unreadable remaining")
            << ContractCase{QStringLiteral("abc"), today, today, 0, 0, 0, 0};
        QTest::newRow("remaining as text")
            << ContractCase{QStringLiteral(" 1500 "), old, tomorrow, 1, 0, 0, 0};
        // Anything above zero keeps a contract open. Cutting 0.5 down to a whole number would give
        // 0 and lose it.
        QTest::newRow("decimal remaining") << ContractCase{QStringLiteral("0.5"), old, tomorrow, 1, 0, 0, 0};
        QTest::newRow("due yesterday is late") << ContractCase{100, old, yesterday, 1, 0, 0, 1};
        QTest::newRow("due today") << ContractCase{100, old, today, 1, 0, 1, 0};
        QTest::newRow("due tomorrow") << ContractCase{100, old, tomorrow, 1, 0, 0, 0};
        QTest::newRow("started and due today") << ContractCase{100, today, today, 1, 1, 1, 0};
        // Started at 23:59 today and due at 08:00 yesterday: the times are dropped, so it counts
        // as started today and as late, but not as due today.
        QTest::newRow("time of day counts by its date") << ContractCase{
            100, QStringLiteral("2025-07-15T23:59:00"), QStringLiteral("2025-07-14T08:00:00.000"), 1, 1, 0,
            1};
        // Dates that cannot be read take away only the date counts; the contract still has 100
        // left and stays open.
        QTest::newRow("unreadable dates never count")
            << ContractCase{100, QStringLiteral("today"), QStringLiteral("15/07/2025"), 1, 0, 0, 0};
        QTest::newRow("missing dates") << ContractCase{100, QVariant(), QVariant(), 1, 0, 0, 0};
    }
    // One contract at a time: open ones count, and each date by its calendar day.
    void contractsCount()
    {
        QFETCH(ContractCase, c);
        HomeStatistics figures;
        // The counts are added to the map passed in, which starts empty. Reading a key that is not
        // there gives 0, so the expected zeros hold whether the key was written as 0 or left out.
        countInstallments(RowList{RowMap{{"id", QStringLiteral("x")},
                                         {"due_date", c.dueDate},
                                         {"start_date", c.startDate},
                                         {"remaining_amount", c.remaining}}},
                          kToday, figures);
        QCOMPARE(figures.value(figure::allInstallments).toInt(), c.open);
        QCOMPARE(figures.value(figure::newInstallmentsToday).toInt(), c.started);
        QCOMPARE(figures.value(figure::dueToday).toInt(), c.due);
        QCOMPARE(figures.value(figure::late).toInt(), c.late);
    }

    // Amounts read from their text; what is not a number adds nothing. Only customer accounts count.
    void amountsAndCustomerAccounts()
    {
        const RowList payments{RowMap{{"amount_paid", QStringLiteral("1500")}},
                               RowMap{{"amount_paid", QStringLiteral("خمسون")}},
                               RowMap{{"amount_paid", QVariant()}}, RowMap{{"amount_paid", 250.5}}};
        // 1500 as text and 250.5 as a number make 1750.5; the word and the missing amount each add
        // 0 and do not spoil the sum.
        QCOMPARE(sumPaymentAmounts(payments), 1750.5);
        const RowList customers{RowMap{{"type", QStringLiteral("حساب عميل")}},
                                RowMap{{"type", QStringLiteral("حساب مورد")}}, RowMap{{"type", QVariant()}},
                                RowMap{{"type", QStringLiteral("حساب عميل ")}}};
        // The type is compared exactly: the supplier account, the missing type and the customer
        // type with a blank at its end are all left out, so one of the four counts.
        QCOMPARE(countCustomerAccounts(customers), qint64(1));
    }

    // Over the store: every row counts though each table holds more than one page, today's payments
    // only, the merchant's own rows only; the hidden counts take only active links.
    void countsTheMerchantsRowsWhole()
    {
        Store s;
        // The contracts cycle through 10, 4 and 3 so that their states overlap. Contract 12 has
        // 500 left, starts today and was due on the 14th, so it is open, started today and late;
        // contract 20 also starts today but has 0 left and counts nowhere. The payments of 7000
        // lie one day before and one day after today, and the other merchant's rows carry today's
        // dates, so a missing filter changes a figure.
        s.exec(QStringLiteral(R"sql(
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1300)
INSERT INTO customers (id, user_id, cust_name, type)
  SELECT printf('c-%05d', i), '{me}', 'زبون ' || i, CASE WHEN i % 13 = 0 THEN 'حساب مورد' ELSE 'حساب عميل' END
  FROM n;
INSERT INTO customers (id, user_id, cust_name, type) VALUES ('c-other', '{other}', 'غريب', 'حساب عميل');
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1200)
INSERT INTO installments (user_id, customer_id, item_type, remaining_amount, start_date, due_date)
  SELECT '{me}', printf('c-%05d', i), 'صنف', CASE WHEN i % 10 = 0 THEN 0 ELSE 500 END,
         CASE WHEN i % 4 = 0 THEN '2025-07-15' ELSE '2025-03-01' END,
         CASE i % 3 WHEN 0 THEN '2025-07-14' WHEN 1 THEN '2025-07-15' ELSE '2025-07-16' END
  FROM n;
INSERT INTO installments (user_id, customer_id, item_type, remaining_amount, start_date, due_date)
  VALUES ('{other}', 'c-other', 'صنف', 900, '2025-07-15', '2025-07-15');
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1100)
INSERT INTO payments (installment_id, customer_id, amount_paid, payment_date, user_id)
  SELECT (SELECT id FROM installments WHERE user_id = '{me}' LIMIT 1), 'c-00001', 10, '2025-07-15', '{me}' FROM n;
INSERT INTO payments (installment_id, customer_id, amount_paid, payment_date, user_id)
  SELECT (SELECT id FROM installments WHERE user_id = '{me}' LIMIT 1), 'c-00001', 7000, d, '{me}'
  FROM (SELECT '2025-07-14' AS d UNION ALL SELECT '2025-07-16');
INSERT INTO payments (installment_id, customer_id, amount_paid, payment_date, user_id)
  SELECT (SELECT id FROM installments WHERE user_id = '{other}'), 'c-other', 9000, '2025-07-15', '{other}';
INSERT INTO customer_links (user_id, customer_table_id, phone, is_active)
  VALUES ('{me}', 'c-00001', '07700000001', 1), ('{me}', 'c-00002', '07700000002', 1),
         ('{me}', 'c-00003', '07700000003', 0), ('{other}', 'c-other', '07700000009', 1);
INSERT INTO delegates (user_id, username, password) VALUES ('{me}', 'a', lower(hex(randomblob(32)))), ('{other}', 'b', lower(hex(randomblob(32))));
)sql"));

        const Result<HomeStatistics> loaded =
            test::run(loadHomeStatistics(s.fx->context.backend, s.fx->context.prefs, s.fx->context.clock));
        QVERIFY2(loaded.ok(), test::why(loaded));
        const HomeStatistics& f = *loaded;
        // 1200 contracts, one in ten paid off; a quarter started today; due by i % 3.
        int open = 0, started = 0, due = 0, late = 0;
        for (int i = 1; i <= 1200; ++i) {
            if (i % 10 == 0)
                continue;
            ++open;
            started += i % 4 == 0;
            due += i % 3 == 1;
            late += i % 3 == 0;
        }
        QCOMPARE(f.value(figure::allInstallments).toInt(), open);
        QCOMPARE(f.value(figure::newInstallmentsToday).toInt(), started);
        QCOMPARE(f.value(figure::dueToday).toInt(), due);
        QCOMPARE(f.value(figure::late).toInt(), late);
        // 1100 payments of 10 from today. A single page would give less, either 7000 of the days
        // beside it more, and the other merchant's payment 9000 more.
        QCOMPARE(f.value(figure::paymentsToday).toDouble(), 11000.0);
        // Every thirteenth customer is a supplier account: 1300 less 100 is 1200.
        QCOMPARE(f.value(figure::customerCount).toInt(), 1300 - 1300 / 13);
        // The keys come in the map's sorted order, which the list has to follow. The two hidden
        // counts are not among them: they have loaders of their own.
        QCOMPARE(f.keys(), (QStringList{figure::allInstallments, figure::customerCount, figure::dueToday,
                                        figure::late, figure::newInstallmentsToday, figure::paymentsToday}));

        const Result<qint64> links =
            test::run(countActiveCustomerLinks(s.fx->context.backend, s.fx->context.prefs));
        QVERIFY2(links.ok(), test::why(links));
        // Three links belong to the merchant and one of them is inactive; the fourth is the other
        // merchant's.
        QCOMPARE(*links, qint64(2));
        const Result<qint64> delegates =
            test::run(countDelegates(s.fx->context.backend, s.fx->context.prefs));
        QVERIFY2(delegates.ok(), test::why(delegates));
        QCOMPARE(*delegates, qint64(1));

        // Without a merchant nothing is asked and nothing counts.
        test::must(s.store.prefs.remove(prefkey::UserID), "forget the merchant");
        const Result<HomeStatistics> none =
            test::run(loadHomeStatistics(s.fx->context.backend, s.fx->context.prefs, s.fx->context.clock));
        // The rows are still in the store, so the empty map comes from the missing merchant alone.
        // It has no keys at all, not six zeros.
        QVERIFY(none.ok() && none->isEmpty());
        QCOMPARE(*test::run(countDelegates(s.fx->context.backend, s.fx->context.prefs)), qint64(0));
    }

    // A backend that caps each answer at 1000 rows (as a hosted one does) still gives whole counts
    // and sums: every table is read page by page.
    void cappedBackendCountsWhole()
    {
        test::FakeContext fx;
        test::must(fx.prefs.setText(prefkey::UserID, QStringLiteral("m1")), "store the merchant");
        QHash<QString, RowList> tables;
        // The rows bear 15 July 2025 and the clock is left as the fake context sets it, so the
        // due-today count relies on that clock standing on this day.
        for (int i = 0; i < 2500; ++i) {
            tables[QStringLiteral("installments")].append(RowMap{{"id", QString::number(i)},
                                                                 {"due_date", QStringLiteral("2025-07-15")},
                                                                 {"start_date", QStringLiteral("2025-01-01")},
                                                                 {"remaining_amount", 10}});
            tables[QStringLiteral("payments")].append(
                RowMap{{"amount_paid", 2}, {"payment_date", QStringLiteral("2025-07-15")}});
            tables[QStringLiteral("customers")].append(
                RowMap{{"id", QString::number(i)}, {"type", QStringLiteral("حساب عميل")}});
        }
        // Each answer is a slice of at most 1000 rows from the asked offset: 2500 rows come as
        // 1000, 1000 and 500, and an offset past the end gives an empty list. The query's filters
        // are not applied, so each row put in the tables must be one that counts.
        fx.backend.intercept = [tables](const Query& q) -> std::optional<Result<RowList>> {
            const RowList all = tables.value(q.table);
            const qint64 from = q.offset.value_or(0);
            return Result<RowList>(all.mid(from, std::min<qint64>(1000, q.limit.value_or(1000))));
        };
        const Result<HomeStatistics> f =
            test::run(loadHomeStatistics(fx.context.backend, fx.prefs, fx.clock));
        QVERIFY2(f.ok(), test::why(f));
        QCOMPARE(f->value(figure::allInstallments).toInt(), 2500);
        QCOMPARE(f->value(figure::dueToday).toInt(), 2500);
        // 2500 payments of 2. Stopping after the first answer would give 2000.
        QCOMPARE(f->value(figure::paymentsToday).toDouble(), 5000.0);
        QCOMPARE(f->value(figure::customerCount).toInt(), 2500);
    }

    // The news the signed-in user may see, newest first, only those with an image.
    void newsKeepsRowsWithAnImage()
    {
        Store s;
        // Only the first two rows may stay. The third has no image, the fourth only blanks in its
        // place, and the fifth is meant for the other merchant. All three are newer than the ones
        // kept, so any that slipped through would come first in the list.
        s.exec(QStringLiteral(R"sql(
INSERT INTO news (id, title, is_public, target_user_id, image_url, created_at) VALUES
  ('00000000-0000-4000-8000-000000000001', 'عام', 1, NULL, 'data:a', '2025-07-10T10:00:00+00:00'),
  ('00000000-0000-4000-8000-000000000002', 'لي', 0, '{me}', 'data:b', '2025-07-12T10:00:00+00:00'),
  ('00000000-0000-4000-8000-000000000003', 'بلا صورة', 1, NULL, NULL, '2025-07-13T10:00:00+00:00'),
  ('00000000-0000-4000-8000-000000000004', 'فراغ', 1, NULL, '   ', '2025-07-13T11:00:00+00:00'),
  ('00000000-0000-4000-8000-000000000005', 'لغيري', 0, '{other}', 'data:c', '2025-07-14T10:00:00+00:00');
)sql"));
        // Only the backend is passed, no preferences: whose news it is follows from the client's
        // signed-in account.
        const Result<RowList> rows = test::run(loadNewsRows(s.fx->context.backend));
        QVERIFY2(rows.ok(), test::why(rows));
        QCOMPARE(test::StoreFixture::texts(*rows, QStringLiteral("title")),
                 (QStringList{QStringLiteral("لي"), QStringLiteral("عام")}));
    }

    // Without a merchant the map ends with only the two hidden counts: figures of 0, not the error.
    void noMerchantShowsZeroFigures()
    {
        test::FakeContext fx;
        answerHomeRequests(fx, {});
        HomeDashboardState state(fx.context);
        // The view is Loading before anything has been started, so the page never opens on zeros
        // that look like real figures.
        QCOMPARE(state.statisticsView(), HomeDashboardState::StatisticsView::Loading);
        test::run(state.loadHomeData());
        QCOMPARE(state.figures().keys(), (QStringList{figure::delegateCount, figure::linkedCustomers}));
        QCOMPARE(state.statisticsView(), HomeDashboardState::StatisticsView::Figures);
        QCOMPARE(state.figure(figure::paymentsToday), 0.0);
        QCOMPARE(state.figure(figure::customerCount), 0.0);
        QVERIFY(!state.newsLoading());
        QVERIFY(state.newsRows().isEmpty());
    }

    // A failed request ends the loading with the error (the hidden counts that come after it do not
    // hide it); the retry loads the figures.
    void failedLoadSaysSoAndRetryLoads()
    {
        test::FakeContext fx;
        test::must(fx.prefs.setText(prefkey::UserID, QStringLiteral("m1")), "store the merchant");
        QHash<QString, RowList> rows;
        rows.insert(QStringLiteral("installments"),
                    RowList{RowMap{{"id", QStringLiteral("i1")},
                                   {"due_date", QStringLiteral("2025-07-15")},
                                   {"start_date", QStringLiteral("2025-07-15")},
                                   {"remaining_amount", 100}}});
        rows.insert(QStringLiteral("customers"),
                    RowList{RowMap{{"id", QStringLiteral("c1")}, {"type", QStringLiteral("حساب عميل")}}});
        // Kept at one failure: the first load meets it and the retry runs through.
        auto failures = std::make_shared<int>(1);
        answerHomeRequests(fx, rows, QStringLiteral("payments"), failures);
        HomeDashboardState state(fx.context);
        int redraws = 0;
        connect(&state, &HomeDashboardState::changed, [&redraws] { ++redraws; });
        state.start();
        QCOMPARE(state.statisticsView(), HomeDashboardState::StatisticsView::Loading);
        // The delegates are the last request of the start-up load, so once their count is there
        // the news, the figures and the links have ended too, and the checks below see the final
        // state.
        QTRY_VERIFY(state.figures().contains(figure::delegateCount));
        QVERIFY(!state.statisticsLoading());
        QVERIFY(state.statisticsFailed());
        QCOMPARE(state.statisticsView(), HomeDashboardState::StatisticsView::Failed);
        // A lower bound, since the exact number of signals is not part of what is promised.
        QVERIFY(redraws >= 5);

        // The task is held back for a moment to check that the error gives way to Loading as soon
        // as the retry is called, not only when it has ended.
        auto retry = state.retryStatistics();
        QCOMPARE(state.statisticsView(), HomeDashboardState::StatisticsView::Loading);
        test::run(std::move(retry));
        QCOMPARE(state.statisticsView(), HomeDashboardState::StatisticsView::Figures);
        QCOMPARE(state.figure(figure::dueToday), 1.0);
        QCOMPARE(state.figure(figure::newInstallmentsToday), 1.0);
        QCOMPARE(state.figure(figure::customerCount), 1.0);
        // The retry reads only the figures; the hidden counts of the first load must be kept when
        // the new ones are put in.
        QVERIFY(state.figures().contains(figure::linkedCustomers));
        // The requests ran one after another: news, the three tables, then the two counts.
        QStringList tables;
        for (const Query& q : std::as_const(fx.backend.queries))
            tables << q.table;
        // The failed request on the payments ends the figures' load, so the customers are not
        // asked before the two counts follow. The sixth request is the retry's first, which starts
        // again from the contracts.
        QCOMPARE(tables.mid(0, 6),
                 (QStringList{QStringLiteral("news"), QStringLiteral("installments"),
                              QStringLiteral("payments"), QStringLiteral("customer_links"),
                              QStringLiteral("delegates"), QStringLiteral("installments")}));
    }

    // A payment taken anywhere (here through the store's procedure, as the daily lists take it)
    // shows in the figures at once: the day's received amount grows and the paid-off contract
    // leaves the due-today and open counts, without the figures going back to their placeholders.
    void figuresFollowAPaymentThroughTheStore()
    {
        Store s;
        s.exec(QStringLiteral(R"sql(
INSERT INTO customers (id, user_id, cust_name, type) VALUES ('c-1', '{me}', 'علي', 'حساب عميل');
INSERT INTO installments (id, user_id, customer_id, item_type, total_with_interest, monthly_payment,
                          remaining_amount, start_date, due_date)
  VALUES ('k-1', '{me}', 'c-1', 'ثلاجة', 100000, 50000, 50000, '2025-01-15', '2025-07-15'),
         ('k-2', '{me}', 'c-1', 'غسالة', 100000, 50000, 100000, '2025-01-15', '2025-07-10');
)sql"));
        HomeDashboardState state(s.fx->context);
        state.start();
        // Both waits come before the payment: the figures arrive first and the hidden counts after
        // them, and a start-up load still running could otherwise be taken for the answer to the
        // payment.
        QTRY_COMPARE(state.statisticsView(), HomeDashboardState::StatisticsView::Figures);
        QTRY_VERIFY(state.figures().contains(figure::delegateCount));
        QCOMPARE(state.figure(figure::paymentsToday), 0.0);
        QCOMPARE(state.figure(figure::dueToday), 1.0);
        QCOMPARE(state.figure(figure::late), 1.0);
        QCOMPARE(state.figure(figure::allInstallments), 2.0);
        bool placeholders = false;
        // Connected only now, since the first load rightly shows placeholders. One signal sent
        // while the figures are loading is enough to set the flag for good.
        connect(&state, &HomeDashboardState::changed, [&] { placeholders |= state.statisticsLoading(); });

        // The last two numbers are the amount paid and what is left afterwards: 50000 of 50000
        // leaves 0, so k-1 is paid off.
        const QVariantMap params = test::paymentParams(s.merchant.id, QStringLiteral("k-1"),
                                                       QStringLiteral("c-1"), QVariant(), 50000, 0);
        auto saved = test::run(s.store.client().rpc(QStringLiteral("save_payment_tx_v2"), params));
        QVERIFY2(saved.ok() && saved->toMap().value(QStringLiteral("success")).toBool(), test::why(saved));
        // Only this figure is waited for. The ones below are compared at once, which holds because
        // the figures of one load are replaced together.
        QTRY_COMPARE(state.figure(figure::paymentsToday), 50000.0);
        QCOMPARE(state.figure(figure::dueToday), 0.0);
        QCOMPARE(state.figure(figure::late), 1.0);
        QCOMPARE(state.figure(figure::allInstallments), 1.0);
        // The counts read only at the start stay beside the new figures.
        QVERIFY(state.figures().contains(figure::delegateCount));
        QVERIFY(!placeholders);

        // A payment on the late contract moves its due date a month on: it is late no more.
        const QVariantMap late = test::paymentParams(s.merchant.id, QStringLiteral("k-2"),
                                                     QStringLiteral("c-1"), QVariant(), 30000, 70000);
        saved = test::run(s.store.client().rpc(QStringLiteral("save_payment_tx_v2"), late));
        QVERIFY2(saved.ok(), test::why(saved));
        QTRY_COMPARE(state.figure(figure::paymentsToday), 80000.0);
        QCOMPARE(state.figure(figure::late), 0.0);
        QCOMPARE(state.figure(figure::allInstallments), 1.0);
    }

    // The stored choice of hiding the amount is read at the start and written at each toggle.
    void amountsChoiceSurvives()
    {
        test::FakeContext fx;
        answerHomeRequests(fx, {});
        test::must(fx.prefs.setBool(prefkey::showPaymentsAmount, false), "hide");
        HomeDashboardState state(fx.context);
        state.start();
        // Checked right after the start with no waiting: the choice is there before any request
        // has been answered, so a hidden amount does not show for a moment.
        QVERIFY(!state.amountsShown());
        state.togglePaymentsAmount();
        QVERIFY(state.amountsShown());
        // Compared as an optional, so a value that was never stored would fail here just as a
        // stored false would.
        QCOMPARE(*fx.prefs.getBool(prefkey::showPaymentsAmount), std::optional<bool>(true));
        // Lets the load begun by the start end before the state and the context it uses are
        // destroyed.
        QTRY_VERIFY(!state.statisticsLoading());
    }

    // Each pair stands on both sides of a limit: the height is 110 below a width of 340, 120 from
    // 340 up to but not including 380, and 130 from 380 on.
    void tileHeights_data()
    {
        QTest::addColumn<qreal>("width");
        QTest::addColumn<int>("height");
        QTest::newRow("339.9") << 339.9 << 110;
        QTest::newRow("340") << 340.0 << 120;
        QTest::newRow("379.9") << 379.9 << 120;
        QTest::newRow("380") << 380.0 << 130;
    }
    void tileHeights()
    {
        QFETCH(qreal, width);
        QFETCH(int, height);
        QCOMPARE(statisticsTileHeight(width), height);
    }

    // The received card's bar and amount, shown and hidden; the tiles' bars.
    void receivedBarAndAmount()
    {
        // The bar is full at 100 and grows evenly up to there, so 50 gives a half and 250000 is
        // held at 1. With the amount hidden it stays at 0, so its length gives nothing away.
        QCOMPARE(paymentsBarFraction(0, true), 0.0);
        QCOMPARE(paymentsBarFraction(50, true), 0.5);
        QCOMPARE(paymentsBarFraction(100, true), 1.0);
        QCOMPARE(paymentsBarFraction(250000, true), 1.0);
        QCOMPARE(paymentsBarFraction(250000, false), 0.0);
        QCOMPARE(receivedAmountText(1234567, true), QStringLiteral("1,234,567 د.ع"));
        QCOMPARE(receivedAmountText(1234567, false), QStringLiteral("---"));
        // A negative figure is held at 0 and one above the full length at 1, so a bar is never
        // drawn outside its tile.
        QCOMPARE(figureBarFraction(-3), 0.0);
        QCOMPARE(figureBarFraction(120), 1.0);
        QCOMPARE(figureText(12500), QStringLiteral("12,500"));
    }
};

// Runs with an event loop, which the waits and the signals need, but without a GUI, so nothing in
// this class may use widgets or windows.
QTEST_GUILESS_MAIN(HomeStatisticsTest)
#include "HomeStatisticsTest.moc"
