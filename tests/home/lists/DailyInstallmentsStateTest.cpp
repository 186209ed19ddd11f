// The late and due-today lists without a display: what a card works out from a row (the lateness
// badge, the overdue months and what they add up to), the loaders over the embedded store (only
// this merchant's contracts that still owe money, by due day, type and group, every page), a failed
// load that says so and loads on a retry, the selection and its report, and the reminder pushes.
#include "home/lists/DailyInstallmentsState.h"

#include "home/lists/DailyListsFixture.h"
#include "installments/receive/ReceiveInstallmentFlow.h"
#include "receipts/ReceiptPrinterLookup.h"
#include "receipts/documents/DocumentPainter.h"
#include "support/PdfText.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace velto;
using namespace velto::home;
using namespace velto::test;

namespace {

// Keeps the list order, so comparing the result with an expected list checks membership, order and
// duplicates in one go.
QStringList idsOf(const RowList& rows)
{
    return StoreFixture::texts(rows, QStringLiteral("id"));
}

// One row of the figures table: the contract columns and the moment of reading, then what the card
// must show. The rows below fill it by position, so a field added or moved here shifts the values
// in each of them.
struct CardCase
{
    DailyListKind kind;
    // An empty text stands for a contract without a due date; cardFigures() turns it into a null
    // value.
    QString due;
    QString type;
    // Held as a variant, as is the remaining amount, because an amount may reach the card as a
    // number or as a text such as "50,000".
    QVariant monthly;
    QVariant remaining;
    // Passed to the figures instead of being read from a clock, which lets a row move to the day
    // before or past midnight.
    QDateTime now;
    QString badge;
    bool late;
    // Months overdue by the calendar, stated even where the block is hidden: the "one payment
    // left" row expects 3 months and no block.
    int months;
    bool overdueShown;
    // Compared only when overdueShown is set, so rows without a block leave it empty.
    QString overdueText;
};

} // namespace

// Lets the struct travel through a test data column and QFETCH. The macro specialises a Qt
// template, so it has to stay at global scope, after the unnamed namespace closes.
Q_DECLARE_METATYPE(CardCase)

class DailyInstallmentsStateTest : public QObject
{
    Q_OBJECT

private slots:
    void cardFigures_data()
    {
        QTest::addColumn<CardCase>("c");
        const QDateTime march5 = kNow;
        const auto L = DailyListKind::Late;
        const auto D = DailyListKind::DueToday;
        // 5 December to 5 March is 26 + 31 + 28 + 5 = 90 days and exactly three calendar months.
        // The due amount is months times the monthly payment, 3 × 50,000, not the 400,000 that
        // remain.
        QTest::newRow("three months late") << CardCase{L,
                                                       "2025-12-05",
                                                       "monthly",
                                                       50000,
                                                       400000,
                                                       march5,
                                                       "شهري - متأخر 90 يوم",
                                                       true,
                                                       3,
                                                       true,
                                                       "(3 × 50,000) = 150,000 د.ع"};
        // The remaining 50,000 equals one monthly payment, so the block is hidden, although the
        // contract still counts three overdue months and keeps its 90-day badge.
        QTest::newRow("one payment left: no block") << CardCase{
            L, "2025-12-05", "monthly", 50000, 50000, march5, "شهري - متأخر 90 يوم", true, 3, false, {}};
        // The same contract with its amounts as grouped texts has to give the same figures; a
        // conversion that stopped at the comma would lose both the block and the sum.
        QTest::newRow("amount texts with separators") << CardCase{L,
                                                                  "2025-12-05",
                                                                  "monthly",
                                                                  "50,000",
                                                                  "400,000",
                                                                  march5,
                                                                  "شهري - متأخر 90 يوم",
                                                                  true,
                                                                  3,
                                                                  true,
                                                                  "(3 × 50,000) = 150,000 د.ع"};
        // Nothing remains, so the month count drops to 0. The badge depends on the due date alone
        // and still says 90 days.
        QTest::newRow("paid off: no overdue month") << CardCase{
            L, "2025-12-05", "monthly", 50000, 0, march5, "شهري - متأخر 90 يوم", true, 0, false, {}};
        // A negative remainder, here also a text with a separator, is treated like a paid-off
        // contract: no months, no block.
        QTest::newRow("overpaid: no overdue month") << CardCase{
            L, "2025-12-05", "monthly", 50000, "-1,000", march5, "شهري - متأخر 90 يوم", true, 0, false, {}};
        // 7 days left in February plus 5 in March make 12. No full month has passed, so the
        // contract is late without an overdue block.
        QTest::newRow("twelve days") << CardCase{
            L, "2026-02-21", "monthly", 50000, 400000, march5, "شهري - متأخر 12 يوم", true, 0, false, {}};
        // 26 + 28 + 5 = 59 days, yet two months: they are counted from the 5th to the 5th, not in
        // blocks of 30 days, which would give 1. A weekly contract is counted in months as well.
        QTest::newRow("5 January to 5 March") << CardCase{L,
                                                          "2026-01-05",
                                                          "weekly",
                                                          10000,
                                                          90000,
                                                          march5,
                                                          "أسبوعي - متأخر 59 يوم",
                                                          true,
                                                          2,
                                                          true,
                                                          "(2 × 10,000) = 20,000 د.ع"};
        // One day earlier the second month is not complete, so the count falls back to 1 at 58
        // days. With the row above, this pins the day on which the month count steps up.
        QTest::newRow("5 January to 4 March") << CardCase{L,
                                                          "2026-01-05",
                                                          "daily",
                                                          10000,
                                                          90000,
                                                          march5.addDays(-1),
                                                          "يومي - متأخر 58 يوم",
                                                          true,
                                                          1,
                                                          true,
                                                          "(1 × 10,000) = 10,000 د.ع"};
        // The first day of lateness. An empty type leaves out the prefix together with its dash,
        // so the badge starts with the lateness itself.
        QTest::newRow("5 January to 6 January") << CardCase{
            L, "2026-01-05", "", 10000, 90000, QDateTime(QDate(2026, 1, 6), QTime(9, 0)), "متأخر 1 يوم", true,
            0, false,        {}};
        // A contract due on the day itself is not late. In the late list it reads "غير متأخر",
        // whereas the due-today list words the same date as "مستحق اليوم".
        QTest::newRow("due today in the late list") << CardCase{
            L, "2026-03-05", "monthly", 50000, 400000, march5, "شهري - غير متأخر", false, 0, false, {}};
        // A null due date yields no lateness and no months rather than an error. The badge has no
        // type prefix here, unlike the rows whose type is written "monthly" in lower case.
        QTest::newRow("no due date") << CardCase{L,           "",    "Monthly", 50000, 400000, march5,
                                                 "غير متأخر", false, 0,         false, {}};
        QTest::newRow("due today") << CardCase{
            D, "2026-03-05", "monthly", 50000, 1, march5, "شهري - مستحق اليوم", false, 0, false, {}};
        // A due-today card still on screen after midnight turns late by one day, because lateness
        // is worked out from the moment passed in and not from the list the row came from.
        QTest::newRow("due today passed at midnight") << CardCase{
            D, "2026-03-05", "daily", 50000, 1, march5.addDays(1), "يومي - متأخر 1 يوم", true, 0, false, {}};
    }
    void cardFigures()
    {
        QFETCH(CardCase, c);
        RowMap row{{"id", "1"},
                   {"installment_type", c.type},
                   {"monthly_payment", c.monthly},
                   {"remaining_amount", c.remaining}};
        // The key stays in the row with a null value, the shape of an empty database column,
        // instead of being left out.
        row.insert(QStringLiteral("due_date"), c.due.isEmpty() ? QVariant() : QVariant(c.due));
        const DailyCardFigures figures = dailyCardFigures(row, c.kind, c.now);
        QCOMPARE(figures.badge, c.badge);
        QCOMPARE(figures.late, c.late);
        QCOMPARE(figures.overdueMonths, c.months);
        QCOMPARE(figures.overdueShown, c.overdueShown);
        // The late sheet shapes its cards by the block without building their texts.
        if (c.kind == DailyListKind::Late)
            QCOMPARE(lateOverdueShown(row, c.now), c.overdueShown);
        // The amount and month texts matter only when the block is drawn, so hidden blocks make no
        // promise about their content.
        if (c.overdueShown) {
            QCOMPARE(figures.overdueDueText, c.overdueText);
            QCOMPARE(figures.overdueMonthsText, QString::number(c.months) + QStringLiteral(" شهر"));
        }
    }

    // The late card reads the monthly payment once, as a number ("," and blanks dropped), for its
    // "القسط الشهري:" line and for the due amount; the due-today card shows it as the list money
    // text.
    void lateCardMonthlyPayment_data()
    {
        // The list kind goes through the table as an int and is cast back in the test, which
        // spares registering the enum as a meta type.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QVariant>("monthly");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("due");
        const int late = int(DailyListKind::Late);
        QTest::newRow("a text with a separator") << late << QVariant("50,000") << "50,000"
                                                 << "(3 × 50,000) = 150,000 د.ع";
        QTest::newRow("a number") << late << QVariant(50000) << "50,000"
                                  << "(3 × 50,000) = 150,000 د.ع";
        // The product is taken before rounding: 3 × 50,000.4 = 150,001.2, shown as 150,001. The
        // line itself rounds to 50,000, so the two figures on the card need not multiply out
        // exactly.
        QTest::newRow("a decimal number") << late << QVariant(50000.4) << "50,000"
                                          << "(3 × 50,000) = 150,001 د.ع";
        QTest::newRow("a plain text") << late << QVariant("50000") << "50,000"
                                      << "(3 × 50,000) = 150,000 د.ع";
        QTest::newRow("a text with blanks") << late << QVariant(" 50,000 ") << "50,000"
                                            << "(3 × 50,000) = 150,000 د.ع";
        // Without a payment the months still count and the block still shows, since the 400,000
        // that remain exceed a payment of 0; the sum is then 3 × 0.
        QTest::newRow("missing") << late << QVariant() << "0"
                                 << "(3 × 0) = 0 د.ع";
        // A text that is no number counts as 0, exactly like a missing payment.
        QTest::newRow("not a number") << late << QVariant("قسط") << "0"
                                      << "(3 × 0) = 0 د.ع";
        const int today = int(DailyListKind::DueToday);
        QTest::newRow("due today: a plain text") << today << QVariant("50000") << "50,000" << QString();
        // The due-today card does not drop separators, so the text that gives 50,000 on a late
        // card reads 0 here. Sharing one reading between both cards would change this result.
        QTest::newRow("due today: a separator reads 0") << today << QVariant("50,000") << "0" << QString();
    }
    void lateCardMonthlyPayment()
    {
        QFETCH(int, kind);
        QFETCH(QVariant, monthly);
        QFETCH(QString, line);
        QFETCH(QString, due);
        RowMap row{{"id", "1"}, {"due_date", "2025-12-05"}, {"remaining_amount", "400,000"}};
        // An invalid variant leaves the column out of the row altogether, which is a different
        // case from a column that is present and null.
        if (monthly.isValid())
            row.insert(QStringLiteral("monthly_payment"), monthly);
        const DailyCardFigures figures = dailyCardFigures(row, DailyListKind(kind), kNow);
        QCOMPARE(figures.monthlyText, line);
        // The overdue figures belong to the late card. The due-today card gets the same December
        // date and still must not show the block.
        if (DailyListKind(kind) == DailyListKind::Late) {
            QCOMPARE(figures.overdueMonths, 3);
            QVERIFY(figures.overdueShown);
            QCOMPARE(figures.overdueDueText, due);
        } else {
            QVERIFY(!figures.overdueShown);
        }
    }

    // The receipts handed off from the late list take the A5 form with centred details; those of
    // the due-today list the standard one.
    void lateListReceiptsCentreTheirDetails()
    {
        Ledger ledger;
        DailyInstallmentsState late(ledger.fx.context, DailyListKind::Late);
        DailyInstallmentsState today(ledger.fx.context, DailyListKind::DueToday);
        // The form is read from the printer held by each list's own receive flow, so this checks
        // what the state's constructor set up for its kind without printing anything.
        QCOMPARE(receipts::ReceiptPrinterLookup::heldBy(late.receiveFlow()).a5Variant(),
                 receipts::A5ReceiptVariant::CentredDetails);
        QCOMPARE(receipts::ReceiptPrinterLookup::heldBy(today.receiveFlow()).a5Variant(),
                 receipts::A5ReceiptVariant::Standard);
    }

    void baseDateTakesTheFirstPresentColumn()
    {
        // A date without a time means the start of that day in local time.
        QCOMPARE(overdueBaseDate(RowMap{{"due_date", "2026-01-05"}}),
                 std::optional<QDateTime>(QDate(2026, 1, 5).startOfDay()));
        // A last payment takes precedence over the due date, its time of day is kept, and the
        // blanks around the text are trimmed.
        QCOMPARE(
            overdueBaseDate(RowMap{{"last_paid_at", " 2026-02-01T08:30:00 "}, {"due_date", "2026-01-05"}}),
            std::optional<QDateTime>(QDateTime(QDate(2026, 2, 1), QTime(8, 30))));
        // Presence of the column decides, not its content: an empty last_payment ends the search
        // with no date instead of falling back to the due date beside it.
        QCOMPARE(overdueBaseDate(RowMap{{"last_payment", ""}, {"due_date", "2026-01-05"}}), std::nullopt);
        // An unreadable date, or a row with none of the date columns, gives no value rather than
        // an invalid QDateTime.
        QCOMPARE(overdueBaseDate(RowMap{{"due_date", "soon"}}), std::nullopt);
        QCOMPARE(overdueBaseDate(RowMap{{"notes", "x"}}), std::nullopt);
    }

    // Only this merchant's contracts that still owe money: by due day (before today, or today),
    // type and group, latest due date first.
    void loadersOverTheStore()
    {
        Ledger s;
        const QString sara = addCustomer(*s.client, s.merchant.id, QStringLiteral("سارة"));
        const QString group = addGroup(*s.client, s.merchant.id, QStringLiteral("السوق"));
        const QString lateMonthly = s.contract(sara, "2026-02-21", 400000, "monthly", group);
        // An amount of 1 is enough to still owe money, and 4 March, the day before, is the latest
        // day that belongs to the late list.
        const QString lateDaily = s.contract(sara, "2026-03-04", 1, "daily");
        const QString lateOld = s.contract(sara, "2025-12-05", 50000, "monthly");
        const QString today = s.contract(sara, "2026-03-05", 1, "weekly", group);
        s.contract(sara, "2026-03-04", 0, "monthly");     // paid off
        s.contract(sara, "2026-03-06", 90000, "monthly"); // not due yet

        // A second merchant in the same store, with one contract that would fit the late list and
        // one that would fit the due-today list. If a loader lost its merchant condition, one of
        // them would turn up in the results below.
        FakePreferenceStore otherPrefs;
        auto other = s.store.openClient(otherPrefs, s.clock);
        const Account rival = signUpMerchant(*other, QStringLiteral("7709998887"));
        const QString theirs = addCustomer(*other, rival.id, QStringLiteral("زيد"));
        insertReturningId(*other, QStringLiteral("installments"),
                          RowMap{{"customer_id", theirs},
                                 {"monthly_payment", 1000},
                                 {"remaining_amount", 5000},
                                 {"due_date", "2026-03-01"},
                                 {"installment_type", "monthly"},
                                 {"user_id", rival.id}});
        insertReturningId(*other, QStringLiteral("installments"),
                          RowMap{{"customer_id", theirs},
                                 {"monthly_payment", 1000},
                                 {"remaining_amount", 5000},
                                 {"due_date", "2026-03-05"},
                                 {"installment_type", "monthly"},
                                 {"user_id", rival.id}});

        const QDate day = kNow.date();
        // The day is passed explicitly, so both loaders split late from due today at the same date
        // whatever the machine's clock says.
        const auto late = [&](DailyListFilters f) {
            return idsOf(must(run(loadLateInstallments(s.fx.context, f, day)), "late"));
        };
        const auto due = [&](DailyListFilters f) {
            return idsOf(must(run(loadDueTodayInstallments(s.fx.context, f, day)), "due"));
        };
        QCOMPARE(late({}), (QStringList{lateDaily, lateMonthly, lateOld}));
        // Filters are given as type, whether to narrow by group, and which group. Leaving out the
        // last two takes contracts of every group.
        QCOMPARE(late({InstallmentTypeFilter::Monthly}), (QStringList{lateMonthly, lateOld}));
        // kNoGroup asks for contracts that have no group, which is not the same as not filtering:
        // the monthly one in the group drops out.
        QCOMPARE(late({InstallmentTypeFilter::All, true, kNoGroup}), (QStringList{lateDaily, lateOld}));
        QCOMPARE(late({InstallmentTypeFilter::All, true, group}), QStringList{lateMonthly});
        // With the group switch on but no group chosen yet, the list is not narrowed.
        QCOMPARE(late({InstallmentTypeFilter::All, true, std::nullopt}),
                 (QStringList{lateDaily, lateMonthly, lateOld}));
        // Type and group must both match: the daily contract has no group and the group's late
        // contract is monthly, so nothing is left.
        QCOMPARE(late({InstallmentTypeFilter::Daily, true, group}), QStringList());
        QCOMPARE(due({}), QStringList{today});
        QCOMPARE(due({InstallmentTypeFilter::Monthly}), QStringList());
        QCOMPARE(due({InstallmentTypeFilter::All, true, kNoGroup}), QStringList());

        const RowList rows = must(run(loadLateInstallments(s.fx.context, {}, day)), "late");
        // The customer's name comes embedded in the contract row, so a card can be drawn without a
        // second query.
        QCOMPARE(rows.first().embedded(QStringLiteral("customers")).text(QStringLiteral("cust_name")),
                 QStringLiteral("سارة"));
        // Pins the number of columns a row carries. A column added to or removed from the loader's
        // query has to be reflected here.
        QCOMPARE(rows.first().keys().size(), 12);
    }

    void everyPageIsLoaded()
    {
        Ledger s;
        const QString sara = addCustomer(*s.client, s.merchant.id, QStringLiteral("سارة"));
        s.lateContracts(sara, 1205, 300);
        // 1205 rows do not fit in one page of a thousand, so a loader that stopped after its first
        // page would return 1000.
        const RowList rows = must(run(loadLateInstallments(s.fx.context, {}, kNow.date())), "late");
        QCOMPARE(rows.size(), 1205);
        QCOMPARE(rows.first().text(QStringLiteral("due_date")), QStringLiteral("2026-03-04"));
    }

    // The rows come page by page: the first thousand are listed while the rest is read, the rows of
    // the last load stay until then; a page that fails after the first empties the list and says so.
    void rowsArrivePageByPage()
    {
        Ledger s;
        const QString sara = addCustomer(*s.client, s.merchant.id, QStringLiteral("سارة"));
        s.lateContracts(sara, 2500, 90);
        DailyInstallmentsState state(s.fx.context, DailyListKind::Late);
        QList<qsizetype> arriving;
        // Records the list size at each change signalled while pages are still coming in. The
        // connection stays for the second load too, hence the clear() before it.
        connect(&state, &DailyInstallmentsState::changed, &state, [&] {
            if (state.pagesArriving())
                arriving.append(state.rows().size());
        });
        run(state.load());
        QVERIFY(!arriving.isEmpty());
        // The first page must be visible by itself, before the remaining 1500 rows are in.
        QCOMPARE(arriving.first(), 1000);
        QCOMPARE(state.rows().size(), 2500);
        QVERIFY(!state.isLoading() && !state.pagesArriving());

        arriving.clear();
        // Checks the other phase of a reload, loading but with no page in yet: the 2500 old rows
        // must still be there. A failing QCOMPARE inside the lambda marks the test as failed but
        // leaves only the lambda.
        connect(&state, &DailyInstallmentsState::changed, &state, [&] {
            if (state.isLoading() && !state.pagesArriving())
                QCOMPARE(state.rows().size(), 2500);
        });
        // One page goes through and the next one fails. Both values must be set before load(), as
        // the pages are read within that single call.
        s.flaky.loadsBeforeFailing = 1;
        s.flaky.failLoads = 1;
        run(state.load());
        QCOMPARE(arriving.first(), 1000);
        QVERIFY(!state.isLoading());
        // The thousand rows already shown are dropped as well, so that a partial list cannot be
        // taken for the whole one.
        QVERIFY(state.rows().isEmpty());
        QVERIFY(state.loadError().contains(QStringLiteral("تعذر تحميل القائمة")));
    }

    // A failed load ends the loading with an Arabic text; the retry loads.
    void failedLoadSaysSoAndRetries()
    {
        Ledger s;
        const QString sara = addCustomer(*s.client, s.merchant.id, QStringLiteral("سارة"));
        const QString id = s.contract(sara, "2026-03-01", 1000, "monthly");
        DailyInstallmentsState state(s.fx.context, DailyListKind::Late);
        // A new state counts as loading before load() is called, so the view has placeholders to
        // show from the start.
        QVERIFY(state.isLoading());
        // The failure is used up by one load, which is why the retry below succeeds without
        // resetting it.
        s.flaky.failLoads = 1;
        run(state.load());
        QVERIFY(!state.isLoading());
        QVERIFY(state.loadError().contains(QStringLiteral("تعذر تحميل القائمة")));
        // The technical cause must not leak into the text the merchant reads.
        QVERIFY(!state.loadError().contains(QStringLiteral("connection")));
        QVERIFY(state.rows().isEmpty());
        run(state.load());
        QVERIFY(state.loadError().isEmpty());
        QCOMPARE(idsOf(state.rows()), QStringList{id});
    }

    void withoutMerchantNothingIsAsked()
    {
        Ledger s;
        // The merchant is known through this preference; it is removed before the state is built,
        // so neither load has an id to ask with.
        must(s.prefs.remove(QStringLiteral("UserID")), "sign out");
        DailyInstallmentsState state(s.fx.context, DailyListKind::DueToday);
        run(state.load());
        run(state.loadGroups());
        QVERIFY(state.isLoading()); // the placeholders stay
        QVERIFY(state.groups().isEmpty());
    }

    // Selection by id survives a filter change; select-all compares counts; the report and the
    // reminders take only the listed rows.
    void selectionAndItsReport()
    {
        Ledger s;
        const QString sara = addCustomer(*s.client, s.merchant.id, QStringLiteral("سارة"));
        // One letter over the report's limit of 40, so the product text must be cut. The next
        // contract has a null product to exercise the fallback word.
        const QString m1 = s.contract(sara, "2026-03-03", 1000, "monthly", {}, 1000,
                                      QString(41, QChar(0x0628))); // 41 letters
        const QString m2 = s.contract(sara, "2026-03-02", 2500, "monthly", {}, 1000, QVariant());
        const QString d1 = s.contract(sara, "2026-03-04", 1000, "daily");
        const QString d2 = s.contract(sara, "2026-03-01", 1000, "daily");
        DailyInstallmentsState state(s.fx.context, DailyListKind::Late);
        run(state.load());
        QCOMPARE(idsOf(state.rows()), (QStringList{d1, m1, m2, d2}));

        state.toggle(d1);
        state.setSelected(d2, true);
        // Selecting the same id again must not add it twice; the list compared next still has two
        // entries.
        state.setSelected(d2, true);
        QCOMPARE(state.selectedIds(), (QStringList{d1, d2}));
        // The filter starts its own reload, so there is nothing to pass to run(); QTRY_VERIFY
        // turns the event loop until it is done. The wait relies on the loading flag being up when
        // setTypeFilter() returns, or it would end at once on the old rows.
        state.setTypeFilter(InstallmentTypeFilter::Monthly);
        QTRY_VERIFY(!state.isLoading());
        QCOMPARE(idsOf(state.rows()), (QStringList{m1, m2}));
        QCOMPARE(state.selectedIds().size(), 2); // stale ids are kept and counted
        // Two ids are selected and two rows are listed, so this is true although d1 and d2 are
        // both hidden by the filter.
        QVERIFY(state.allSelected());
        state.toggleAll(); // the counts match: emptied
        QVERIFY(state.selectedIds().isEmpty());
        state.setSelected(d1, true);
        // One selected id against two rows: the counts differ, so the selection is replaced by the
        // listed rows and the hidden d1 is dropped.
        state.toggleAll(); // the listed rows only, in list order
        QCOMPARE(state.selectedIds(), (QStringList{m1, m2}));
        state.toggle(m1);
        QCOMPARE(state.selectedIds(), QStringList{m2});
        state.toggle(m1);
        // d1 is selected again while the monthly filter hides it, which gives the report a
        // selected row it has to leave out.
        state.setSelected(d1, true);

        // The report walks the listed rows and keeps the selected ones. m1 therefore comes before
        // m2 although it was taken out and put back, and d1 is absent.
        const RowList printed = receipts::selectedReportRows(state.listedRows(), state.selectedIds());
        QCOMPARE(idsOf(printed), (QStringList{m1, m2}));
        const receipts::ReportDocument report = dailyListReport(DailyListKind::Late, printed);
        QCOMPARE(report.title, QStringLiteral("تقرير بالأقساط المتأخرة"));
        QCOMPARE(report.rows.size(), 2);
        QCOMPARE(report.rows.at(0).at(2).text, QString(40, QChar(0x0628)) + QStringLiteral("..."));
        // The amount column shows what remains of m2, 2,500, not its monthly payment of 1,000.
        QCOMPARE(report.rows.at(1).at(1).text, QStringLiteral("2,500"));
        QCOMPARE(report.rows.at(1).at(2).text, QStringLiteral("الصنف"));
        QCOMPARE(report.rows.at(1).at(3).text, QStringLiteral("سارة"));
        QCOMPARE(dailyListReportFileName(DailyListKind::Late), QStringLiteral("اقساط_متأخرة.pdf"));
        QCOMPARE(dailyListReport(DailyListKind::DueToday, {}).title,
                 QStringLiteral("تقرير بالفواتير المستحقة اليوم"));
        QCOMPARE(dailyListReportFileName(DailyListKind::DueToday), QStringLiteral("اقساط_مستحقة_اليوم.pdf"));

        const Result<receipts::DocumentFont> font =
            receipts::loadDocumentFont(QStringLiteral(":/fonts/Tajawal-Regular.ttf"));
        // Has to come before font.value() is used, since a failed load holds no font to draw with.
        QVERIFY(font.ok());
        const PdfFile pdf(receipts::reportPdf(report, font.value()));
        const QString text = pdf.pageTexts().join(QLatin1Char('\n'));
        QVERIFY2(text.contains(QStringLiteral("2026-03-03")) && text.contains(QStringLiteral("2026-03-02")),
                 qPrintable(text));
        // 4 March is the due date of d1 alone, so its absence from the drawn text shows that the
        // hidden selection did not reach the PDF.
        QVERIFY(!text.contains(QStringLiteral("2026-03-04")));
        QVERIFY(text.contains(QStringLiteral("2,500")));
    }

    // Three selected rows, two with an approved link of this merchant: two pushes, the progress by
    // thirds, the count of 2; the unapproved link gets nothing.
    void remindersReachApprovedLinksOnly()
    {
        Ledger s;
        const QString sara = addCustomer(*s.client, s.merchant.id, QStringLiteral("سارة"));
        const QString ali = addCustomer(*s.client, s.merchant.id, QStringLiteral("علي"));
        const QString omar = addCustomer(*s.client, s.merchant.id, QStringLiteral("عمر"));
        const QString saraPortal = s.link(sara, QStringLiteral("7501110001"), true);
        s.link(ali, QStringLiteral("7501110002"), false);
        // Another merchant's approved link to the same portal account does not count here.
        FakePreferenceStore otherPrefs;
        auto other = s.store.openClient(otherPrefs, s.clock);
        const Account rival = signUpMerchant(*other, QStringLiteral("7709998887"));
        // This link carries the same phone as Ali's unapproved one. Were approval looked up
        // without the merchant, Ali would be reminded too and the count would be 3.
        const QString rivalLink = insertReturningId(
            *other, QStringLiteral("customer_links"),
            RowMap{{"user_id", rival.id},
                   {"customer_table_id", addCustomer(*other, rival.id, QStringLiteral("علي"))},
                   {"phone", QStringLiteral("07501110002")},
                   {"is_active", true}});
        // The customer approved it.
        must(s.client->database().run(QStringLiteral("UPDATE customer_links SET is_active = 1 WHERE id = ?"),
                                      {rivalLink}),
             "approve the rival's link");
        const QString omarPortal = s.link(omar, QStringLiteral("7501110003"), true);
        // The monthly payment of 125,000 differs from the 1,000 that remain, so the message shows
        // which of the two it quotes. The null product brings in the fallback word.
        const QString r1 = s.contract(sara, "2026-03-04", 1000, "monthly", {}, 125000, QVariant());
        const QString r2 = s.contract(ali, "2026-03-03", 1000, "monthly");
        const QString r3 = s.contract(omar, "2026-03-02", 1000, "monthly", {}, 0);
        // Omar has an approved link, so working through the whole list instead of the selection
        // would send him a second push.
        s.contract(omar, "2026-03-01", 1000, "monthly"); // not selected

        DailyInstallmentsState state(s.fx.context, DailyListKind::Late);
        run(state.load());
        for (const QString& id : {r1, r2, r3})
            state.setSelected(id, true);
        // Progress is recorded only while the run is active; the reset to 0 at its end is checked
        // separately.
        QList<int> progress;
        connect(&state, &DailyInstallmentsState::changed, this, [&] {
            if (state.isSendingReminders())
                progress.append(qRound(state.reminderProgress() * 100));
        });
        // Two pushes mean two pauses, nominally 800 ms; 5 % off leaves the 760 expected below.
        QElapsedTimer timer;
        timer.start();
        const std::optional<int> reminded = run(state.sendInstallmentReminders());
        QCOMPARE(reminded, std::optional<int>(2));
        // A pause of 400 ms after each push; the event loop's coarse timers may end one 5 % early.
        QVERIFY(timer.elapsed() >= 760);
        // Progress counts rows handled, not pushes sent: 0, 1/3, 2/3, 3/3. Ali's row moves it on
        // without a push.
        QCOMPARE(progress, (QList<int>{0, 33, 67, 100}));
        QVERIFY(!state.isSendingReminders());
        QCOMPARE(state.reminderProgress(), 0.0);
        // Sending leaves the selection as it was, so the merchant can still print the same rows.
        QCOMPARE(state.selectedIds().size(), 3);
        QCOMPARE(remindersSentText(*reminded), QStringLiteral("✅ تم إرسال الإشعارات إلى 2 عميل"));

        const RowList sent = s.notices();
        QCOMPARE(sent.size(), 2);
        // The push goes to the portal account behind the link, not to the merchant's own customer
        // id.
        QCOMPARE(sent.at(0).text("target"), saraPortal);
        QCOMPARE(sent.at(0).text("title"), QStringLiteral("تذكير بقسط متأخر ⏰"));
        QCOMPARE(
            sent.at(0).text("message"),
            QStringLiteral(
                "لديك قسط متأخر عن الدفع للمنتج \"المنتج\" 🧾\nالمبلغ المطلوب تسديده: 125,000 د.ع "
                "💰\nنرجو التسديد في أقرب وقت، شكراً لك.📱\n"));
        QCOMPARE(sent.at(1).text("target"), omarPortal);
        QVERIFY(sent.at(1).text("message").contains(QStringLiteral("\"ثلاجة\"")));
        QVERIFY(sent.at(1).text("message").contains(QStringLiteral(": 0 د.ع")));
    }

    // A failing push or lookup skips its row; the run goes on, the flag clears and only the pushes
    // that went through are counted.
    void failuresSkipTheRow()
    {
        Ledger s;
        const QString sara = addCustomer(*s.client, s.merchant.id, QStringLiteral("سارة"));
        const QString ali = addCustomer(*s.client, s.merchant.id, QStringLiteral("علي"));
        const QString omar = addCustomer(*s.client, s.merchant.id, QStringLiteral("عمر"));
        const QString saraPortal = s.link(sara, QStringLiteral("7501110001"), true);
        const QString aliPortal = s.link(ali, QStringLiteral("7501110002"), true);
        s.link(omar, QStringLiteral("7501110003"), true);
        // The lookup of Omar's link fails while the push to Sara fails, which covers both steps of
        // a row; only Ali's can complete.
        s.flaky.failLinksOf = QStringList{omar};
        const QString r1 = s.contract(sara, "2026-03-05", 1000, "monthly");
        const QString r2 = s.contract(omar, "2026-03-05", 1000, "daily");
        const QString r3 = s.contract(ali, "2026-03-05", 1000, "weekly");
        s.flaky.failPushTo = QStringList{saraPortal};

        DailyInstallmentsState state(s.fx.context, DailyListKind::DueToday);
        state.setReminderPause(0);
        run(state.load());
        for (const QString& id : {r1, r2, r3})
            state.setSelected(id, true);
        // The stale id still counts in the total. Three rows handled out of four give 25, 50 and
        // 75, so this run ends without reaching 100.
        state.setSelected(QStringLiteral("gone"), true); // no longer listed: never processed
        QList<int> progress;
        connect(&state, &DailyInstallmentsState::changed, this, [&] {
            if (state.isSendingReminders())
                progress.append(qRound(state.reminderProgress() * 100));
        });
        const std::optional<int> reminded = run(state.sendInstallmentReminders());
        QCOMPARE(reminded, std::optional<int>(1));
        QCOMPARE(progress, (QList<int>{0, 25, 50, 75}));
        QVERIFY(!state.isSendingReminders());
        const RowList sent = s.notices();
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.at(0).text("target"), aliPortal);
        QCOMPARE(sent.at(0).text("title"), QStringLiteral("تذكير بقسط مستحق اليوم ⏰"));
        QVERIFY(sent.at(0).text("message").startsWith(
            QStringLiteral("لديك قسط مستحق للتسديد اليوم عن المنتج \"ثلاجة\"")));

        // A second run while one is going does nothing.
        s.flaky.failPushTo.clear();
        s.flaky.failLinksOf.clear();
        // Keeps the first run open in its pauses while the second one is tried.
        state.setReminderPause(200);
        // The run starts with the call, before anyone waits for it, so the flag is already up on
        // the next line.
        auto first = state.sendInstallmentReminders();
        QVERIFY(state.isSendingReminders());
        // A refused run returns no value, which differs from 0, the count of a run that reached
        // nobody.
        QCOMPARE(run(state.sendInstallmentReminders()), std::nullopt);
        // The first run is then carried to its end. With the faults cleared all three listed
        // customers are reminded, and the stale id still adds nothing.
        QCOMPARE(run(std::move(first)), std::optional<int>(3));
    }
};

// Supplies the application object and event loop that the pauses and the PDF drawing need. The moc
// include after it is required because the Q_OBJECT class is defined in a source file and not in a
// header.
QTEST_MAIN(DailyInstallmentsStateTest)
#include "DailyInstallmentsStateTest.moc"
