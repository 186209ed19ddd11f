// Today's invoices and the day's payments without a display, over the embedded store and, where a
// failure or the requests themselves matter, the scripted backend: what each list holds, the pages
// beyond the store's first thousand rows, a failed load that ends with an Arabic text and can be
// tried again, the ticks, the day chooser and the two reports.
#include "DailyListsStore.h"
#include "home/lists/DailyPaymentsState.h"
#include "home/lists/TodaysInvoicesState.h"
#include "support/FakeContext.h"
#include "support/PdfText.h"

#include <QSet>
#include <QTest>

using namespace velto;
using namespace velto::home;

namespace {

using Store = test::DailyListsStore;

// Keeps the order of the list, for the checks where order matters.
QStringList idsOf(const RowList& rows)
{
    return test::StoreFixture::texts(rows, QStringLiteral("id"));
}

// Drops order and duplicates. Comparing its size with the expected number of rows therefore shows
// a row that was loaded twice.
QSet<QString> idSet(const RowList& rows)
{
    const QStringList ids = idsOf(rows);
    return QSet<QString>(ids.cbegin(), ids.cend());
}

// Reduces a report row to its texts in column order, so that a whole row can be compared at once.
QStringList cellTexts(const QList<receipts::ReportCell>& cells)
{
    QStringList out;
    for (const receipts::ReportCell& c : cells)
        out.append(c.text);
    return out;
}

// The scripted backend with a signed-in merchant "m1".
struct Scripted
{
    test::FakeContext fx;
    Scripted() { QVERIFY(fx.prefs.setText(QStringLiteral("UserID"), QStringLiteral("m1")).ok()); }
};

} // namespace

// The states are driven directly: each test runs a load to its end and then reads rows, total,
// error and selection, with no window involved.
class DailyListsStateTest : public QObject
{
    Q_OBJECT
private slots:
    void todaysInvoicesAreTheMerchantsContractsStartedToday();
    void everyPageIsLoaded();
    void aCappedBackendIsReadPageByPage();
    void aFailedLoadSaysSoAndCanBeRetried();
    void selectAllComparesCounts();
    void todaysInvoicesReportRows();
    void dailyPaymentsAreTheDaysWithTheirTotal();
    void theDayChooserReloadsOnlyForAnotherDay();
    void theLatestDayWins();
    void dailyPaymentsReport();
};

// Four contracts differ in one respect each: paid off, still open, started the day before, and
// owned by another merchant. Only the first two may be listed.
void DailyListsStateTest::todaysInvoicesAreTheMerchantsContractsStartedToday()
{
    Store s;
    // Nothing is left to pay, but the contract still belongs in the list, because the remaining
    // amount plays no part in the choice.
    const QString paidOff = s.contract(QStringLiteral("غسالة"), QStringLiteral("2025-07-15"), 0);
    const QString open = s.contract(QStringLiteral("ثلاجة"), QStringLiteral("2025-07-15"), 300000);
    // Opened yesterday but written today: the start date decides.
    s.contract(QStringLiteral("تلفاز"), QStringLiteral("2025-07-14"), 100000);
    s.contract(QStringLiteral("فرن"), QStringLiteral("2025-07-15"), 100000, QStringLiteral("m2"));

    TodaysInvoicesState state(s.fx.context);
    // A new state counts as loading before anything was asked, so placeholders can be shown from
    // the start.
    QVERIFY(state.isLoading());
    test::run(state.loadTodaysInvoices());
    QVERIFY(!state.isLoading());
    QVERIFY(state.loadError().isEmpty());
    // Compared as sets, since this test makes no claim about the order of the contracts.
    QCOMPARE(idSet(state.rows()), (QSet<QString>{paidOff, open}));
    QCOMPARE(state.rows().first().embedded(QStringLiteral("customers")).text(QStringLiteral("cust_name")),
             QStringLiteral("سارة"));

    // Nobody signed in: nothing is asked and the placeholders stay.
    QVERIFY(s.store.prefs.remove(QStringLiteral("UserID")).ok());
    // A new state is needed, as the first one has already finished loading and holds rows.
    TodaysInvoicesState signedOut(s.fx.context);
    test::run(signedOut.loadTodaysInvoices());
    QVERIFY(signedOut.isLoading());
    QVERIFY(signedOut.rows().isEmpty());
}

void DailyListsStateTest::everyPageIsLoaded()
{
    Store s;
    RowList contracts;
    RowList payments;
    // 1,005 is just over one page of 1,000 rows, so a load that stopped after the first page would
    // miss five contracts.
    for (int i = 0; i < 1005; ++i)
        contracts.append(RowMap{{"user_id", s.merchant.id},
                                {"customer_id", s.customer},
                                {"item_type", QStringLiteral("صنف %1").arg(i)},
                                {"remaining_amount", 1000},
                                {"start_date", QStringLiteral("2025-07-15")}});
    test::must(s.store.run(test::StoreFixture::from(QStringLiteral("installments")).insert(contracts)),
               "contracts");
    // It starts on the 1st and not today, so it carries the payments without adding to the 1,005
    // contracts expected below.
    const QString contract = s.contract(QStringLiteral("ثلاجة"), QStringLiteral("2025-07-01"), 1000);
    // 1,003 payments of 10 each make 10,030; with the first page alone the total would be 10,000.
    for (int i = 0; i < 1003; ++i)
        payments.append(RowMap{{"user_id", s.merchant.id},
                               {"installment_id", contract},
                               {"customer_id", s.customer},
                               {"amount_paid", 10},
                               {"payment_date", QStringLiteral("2025-07-15")}});
    test::must(s.store.run(test::StoreFixture::from(QStringLiteral("payments")).insert(payments)),
               "payments");

    TodaysInvoicesState invoices(s.fx.context);
    test::run(invoices.loadTodaysInvoices());
    QCOMPARE(invoices.rows().size(), 1005);
    // The plain count could be right even if pages overlapped and others were skipped. As many
    // distinct ids as rows rules that out.
    QCOMPARE(idSet(invoices.rows()).size(), 1005);

    DailyPaymentsState day(s.fx.context);
    test::run(day.loadDailyPayments());
    QCOMPARE(day.rows().size(), 1003);
    QCOMPARE(day.total(), 10030.0);
}

void DailyListsStateTest::aCappedBackendIsReadPageByPage()
{
    // A hosted backend answers at most 1000 rows a request, whatever was asked.
    Scripted s;
    // Answers every query itself from a made-up table of 2,500 rows. Each page starts at the
    // offset and holds at most 1,000 rows, even for a larger limit: rows 0 to 999, then 1000 to
    // 1999, then the last 500. A loader that trusted its own limit would skip rows or stop early.
    s.fx.backend.intercept = [](const Query& q) -> std::optional<Result<RowList>> {
        const qint64 from = q.offset.value_or(0);
        const qint64 count = qMin<qint64>(q.limit.value_or(1000), 1000);
        RowList page;
        for (qint64 i = from; i < qMin<qint64>(from + count, 2500); ++i)
            page.append(RowMap{{"id", q.table + QString::number(i)}, {"amount_paid", 1}});
        return Result<RowList>(page);
    };
    TodaysInvoicesState invoices(s.fx.context);
    test::run(invoices.loadTodaysInvoices());
    QCOMPARE(idSet(invoices.rows()).size(), 2500);
    DailyPaymentsState payments(s.fx.context);
    test::run(payments.loadDailyPayments());
    QCOMPARE(payments.rows().size(), 2500);
    // Each row pays 1, so the total equals the number of rows and shows that it covers all pages.
    QCOMPARE(payments.total(), 2500.0);
}

// The two lists are made to fail in different ways: the invoices through a one-time entry in
// failNext, the payments through an intercept that counts its calls.
void DailyListsStateTest::aFailedLoadSaysSoAndCanBeRetried()
{
    Scripted s;
    s.fx.backend.tables[QStringLiteral("installments")] = {
        RowMap{{"id", QStringLiteral("c1")},
               {"user_id", QStringLiteral("m1")},
               {"start_date", QStringLiteral("2025-07-15")}}};
    s.fx.backend.failNext.insert(
        QStringLiteral("installments:select"),
        Error::of(QLatin1String("network"), QStringLiteral("connection reset by peer")));
    TodaysInvoicesState invoices(s.fx.context);
    test::run(invoices.loadTodaysInvoices());
    // A failure must also end the loading; otherwise the list would stay on its placeholders and
    // never offer a retry.
    QVERIFY(!invoices.isLoading());
    QVERIFY(invoices.loadError().contains(QStringLiteral("تعذر تحميل فواتير اليوم")));
    QVERIFY(invoices.rows().isEmpty());
    // The same state is loaded again. Success has to clear the old error as well as fill the rows.
    test::run(invoices.loadTodaysInvoices());
    QVERIFY(invoices.loadError().isEmpty());
    QCOMPARE(idsOf(invoices.rows()), QStringList{QStringLiteral("c1")});

    int asked = 0;
    // Returning nullopt hands a query on to the normal tables; only payments are answered here.
    // The first request fails and each later one gives a single payment of 2,500.
    s.fx.backend.intercept = [&asked](const Query& q) -> std::optional<Result<RowList>> {
        if (q.table != QLatin1String("payments"))
            return std::nullopt;
        if (++asked == 1)
            return Result<RowList>(Error::of(QLatin1String("network"), QStringLiteral("timeout")));
        return Result<RowList>(RowList{RowMap{{"id", QStringLiteral("p1")}, {"amount_paid", 2500}}});
    };
    DailyPaymentsState payments(s.fx.context);
    test::run(payments.loadDailyPayments());
    QVERIFY(!payments.isLoading());
    QVERIFY(payments.loadError().contains(QStringLiteral("تعذر تحميل التسديدات")));
    test::run(payments.loadDailyPayments());
    QVERIFY(payments.loadError().isEmpty());
    QCOMPARE(payments.total(), 2500.0);
}

void DailyListsStateTest::selectAllComparesCounts()
{
    RowList rows;
    for (const char* id : {"a", "b", "c"})
        rows.append(RowMap{{"id", QString::fromLatin1(id)}});
    receipts::ListSelection selection;
    selection.toggleAll({});
    QVERIFY(selection.ids().isEmpty());
    // An empty list is never fully selected, although 0 ticks equal 0 rows. Select-all must not
    // look ticked over nothing.
    QVERIFY(!selection.coversAll({}));

    selection.toggle(QStringLiteral("b"));
    // One tick against three rows, so this call fills the selection. The result follows the order
    // of the rows, a, b, c, and "b" is neither doubled nor left in front.
    selection.toggleAll(rows);
    QCOMPARE(selection.ids(), (QStringList{"a", "b", "c"}));
    QVERIFY(selection.coversAll(rows));
    selection.toggleAll(rows);
    QVERIFY(selection.ids().isEmpty());

    // Ticks of rows no longer listed still count: with as many ticks as rows select-all clears.
    selection.set(QStringLiteral("x"), true);
    selection.set(QStringLiteral("y"), true);
    selection.set(QStringLiteral("z"), true);
    // Setting the same id twice must count once. A fourth tick would no longer match the three
    // rows, and select-all would add to the selection instead of clearing it.
    selection.set(QStringLiteral("z"), true);
    // x, y and z are three ticks against three rows, so they are cleared even though none of them
    // is listed. Only the numbers are compared, not the ids.
    selection.toggleAll(rows);
    QVERIFY(selection.ids().isEmpty());
}

void DailyListsStateTest::todaysInvoicesReportRows()
{
    // 41 letters, one more than a cell shows: the report keeps 40 and adds three dots.
    const QString longItem = QString(41, QChar(0x0628));
    // The first row is complete, with its amount given as text; the second has only an id, so each
    // of its cells must fall back to a default.
    const RowList rows{
        RowMap{{"id", "1"},
               {"item_type", longItem},
               {"remaining_amount", QStringLiteral("1234567.6")},
               {"start_date", QStringLiteral("2025-07-15")},
               {"customers", QVariant::fromValue(RowMap{{"cust_name", QStringLiteral("علي حسن")}})}},
        RowMap{{"id", "2"}},
    };
    const receipts::ReportDocument report = todaysInvoicesReport(rows);
    QCOMPARE(report.title, QStringLiteral("تقرير فواتير اليوم"));
    QStringList titles;
    for (const receipts::ReportColumn& c : report.columns)
        titles.append(c.title);
    // The columns are stored from left to right, so the customer's name comes last and is the
    // first one met when reading Arabic.
    QCOMPARE(titles, (QStringList{"تاريخ القسط", "المتبقي", "الصنف", "اسم العميل"}));
    // 1234567.6 is rounded to 1,234,568 and not cut off at the decimal point.
    QCOMPARE(cellTexts(report.rows.at(0)),
             (QStringList{"2025-07-15", "1,234,568", QString(40, QChar(0x0628)) + "...", "علي حسن"}));
    QCOMPARE(cellTexts(report.rows.at(1)), (QStringList{"-", "0", "الصنف", "غير معروف"}));
    QVERIFY(!report.totals);
}

// Payments on the days before and after, and one of another merchant on the same day, surround the
// two that count. A wrong bound or an absent owner filter would change both the ids and the total.
void DailyListsStateTest::dailyPaymentsAreTheDaysWithTheirTotal()
{
    Store s;
    const QString contract = s.contract(QStringLiteral("ثلاجة"), QStringLiteral("2025-07-01"), 1000);
    const QString first = s.payment(contract, 25000, QStringLiteral("2025-07-15"));
    s.payment(contract, 1000, QStringLiteral("2025-07-14"));
    s.payment(contract, 2000, QStringLiteral("2025-07-16"));
    const QString second = s.payment(contract, 12500.5, QStringLiteral("2025-07-15"));
    const QString otherContract =
        s.contract(QStringLiteral("فرن"), QStringLiteral("2025-07-01"), 1, QStringLiteral("m2"));
    s.payment(otherContract, 7000, QStringLiteral("2025-07-15"), QStringLiteral("m2"));

    DailyPaymentsState state(s.fx.context);
    QCOMPARE(state.dayText(), QStringLiteral("2025-07-15"));
    test::run(state.loadDailyPayments());
    QCOMPARE(idsOf(state.rows()), (QStringList{first, second}));
    // 25,000 + 12,500.5 is kept exact here; rounding to whole numbers is left to what is shown.
    QCOMPARE(state.total(), 37500.5);
    const RowMap row = state.rows().first();
    QCOMPARE(row.embedded(QStringLiteral("customers")).text(QStringLiteral("cust_name")),
             QStringLiteral("سارة"));
    QCOMPARE(row.embedded(QStringLiteral("installments")).text(QStringLiteral("item_type")),
             QStringLiteral("ثلاجة"));

    // Another day, the ticks kept.
    state.setSelected(first, true);
    // The 14th has a single payment of 1,000. The ticked payment of the 15th is no longer listed
    // but stays selected.
    test::run(state.chooseDailyPaymentsDay(QDate(2025, 7, 14)));
    QCOMPARE(state.rows().size(), 1);
    QCOMPARE(state.total(), 1000.0);
    QCOMPARE(state.selectedIds(), QStringList{first});
    // One year after the opening day, and not moved by the 14th having been chosen just before.
    QCOMPARE(state.lastDay(), QDate(2026, 7, 15));
}

void DailyListsStateTest::theDayChooserReloadsOnlyForAnotherDay()
{
    Scripted s;
    QList<Query> asked;
    // Records every query, so the tests below can count requests and read their filters. The
    // amount "x" is not a number and must add 0 to the total instead of failing the load.
    s.fx.backend.intercept = [&asked](const Query& q) -> std::optional<Result<RowList>> {
        asked.append(q);
        return Result<RowList>(
            RowList{RowMap{{"id", QStringLiteral("p1")}, {"amount_paid", QStringLiteral("x")}}});
    };
    DailyPaymentsState state(s.fx.context);
    test::run(state.loadDailyPayments());
    QCOMPARE(asked.size(), 1);
    QCOMPARE(state.total(), 0.0);
    // The day's bounds, local and without a zone.
    QStringList bounds;
    for (const Filter& f : asked.first().filters)
        if (f.column == QLatin1String("payment_date"))
            bounds.append(f.value.toString());
    // The range runs from midnight of the day to midnight of the next, in that order. A time zone
    // suffix would make the text differ.
    QCOMPARE(bounds, (QStringList{"2025-07-15T00:00:00.000", "2025-07-16T00:00:00.000"}));

    // No date stands for a chooser closed without a choice: the day stays and no request is made.
    test::run(state.chooseDailyPaymentsDay(std::nullopt));
    QCOMPARE(asked.size(), 1);
    // The opening day carries its time of day: picking today loads once more, then not again.
    test::run(state.chooseDailyPaymentsDay(QDate(2025, 7, 15)));
    QCOMPARE(asked.size(), 2);
    // The same day for the second time: the stored day is now the plain date, so nothing differs
    // and the count stays at 2.
    test::run(state.chooseDailyPaymentsDay(QDate(2025, 7, 15)));
    QCOMPARE(asked.size(), 2);
    test::run(state.chooseDailyPaymentsDay(QDate(2025, 7, 12)));
    QCOMPARE(asked.size(), 3);
    QCOMPARE(state.dayText(), QStringLiteral("2025-07-12"));
}

void DailyListsStateTest::theLatestDayWins()
{
    Scripted s;
    // Answers with a row whose id is the day taken from the lower bound, so the rows themselves
    // tell which request they came from.
    s.fx.backend.intercept = [](const Query& q) -> std::optional<Result<RowList>> {
        QString day;
        for (const Filter& f : q.filters)
            if (f.op == FilterOp::Gte)
                day = f.value.toString().left(10);
        return Result<RowList>(RowList{RowMap{{"id", day}, {"amount_paid", 1}}});
    };
    DailyPaymentsState state(s.fx.context);
    // Two days picked one after the other; the first day's answer comes last.
    s.fx.backend.latencyMs = 60;
    // This request is made under a latency of 60 ms and the next under 1 ms, so the answer for the
    // 10th comes in well after the one for the 11th.
    auto first = state.chooseDailyPaymentsDay(QDate(2025, 7, 10));
    s.fx.backend.latencyMs = 1;
    auto second = state.chooseDailyPaymentsDay(QDate(2025, 7, 11));
    test::run(std::move(second));
    // The older request is run to its end as well, so its late answer has arrived before the
    // checks. Without this they would pass even if a late answer replaced the rows.
    test::run(std::move(first));
    QCOMPARE(idsOf(state.rows()), QStringList{QStringLiteral("2025-07-11")});
    QCOMPARE(state.dayText(), QStringLiteral("2025-07-11"));
}

void DailyListsStateTest::dailyPaymentsReport()
{
    // The first payment has a time in its date and a 41-letter item; the second has only an
    // amount, given as text with a fraction.
    const RowList selected{
        RowMap{{"id", "p1"},
               {"amount_paid", 25000},
               {"payment_date", QStringLiteral("2025-07-15T10:30:00")},
               {"customers", QVariant::fromValue(RowMap{{"cust_name", QStringLiteral("علي حسن")}})},
               {"installments", QVariant::fromValue(RowMap{{"item_type", QString(41, QChar(0x0633))},
                                                           {"remaining_amount", 75000}})}},
        RowMap{{"id", "p2"}, {"amount_paid", QStringLiteral("1000.4")}},
    };
    // Needs the namespace, because the test slot of the same name would hide the function.
    const receipts::ReportDocument report = home::dailyPaymentsReport(selected);
    QCOMPARE(report.title, QStringLiteral("تقرير  بالتسديدات اليومية"));
    QCOMPARE(report.headingLines.size(), 1);
    // The heading keeps the date of "2025-07-15T10:30:00" and drops its time. For an empty
    // selection it shows a dash, as checked further down.
    QCOMPARE(report.headingLines.first().text, QStringLiteral("تاريخ التسديد: 2025-07-15"));
    QCOMPARE(cellTexts(report.rows.at(0)),
             (QStringList{"75,000", "25,000", QString(40, QChar(0x0633)) + "...", "علي حسن"}));
    // 1000.4 is shown as 1,000, and the values the row lacks become 0 and the two Arabic defaults.
    QCOMPARE(cellTexts(report.rows.at(1)), (QStringList{"0", "1,000", "غير محدد", "غير معروف"}));
    QVERIFY(report.totals);
    // 25,000 + 1,000.4 = 26,000.4, shown as 26,000. The total stands in the second cell, under the
    // paid amounts, and the other cells stay empty so the row still has four.
    QCOMPARE(cellTexts(*report.totals), (QStringList{"", "26,000", "", ""}));
    QCOMPARE(report.totals->at(1).colour, receipts::ReportColours::totalBlue);
    QCOMPARE(home::dailyPaymentsReport({}).headingLines.first().text, QStringLiteral("تاريخ التسديد: -"));

    // The document itself, read back.
    const Result<receipts::DocumentFont> font =
        receipts::loadDocumentFont(QStringLiteral(":/fonts/Tajawal-Regular.ttf"));
    // Checked before the font is dereferenced below, since a failed result holds no font to build
    // the document with.
    QVERIFY(font.ok());
    // The time is passed in, so the printed stamp is fixed: 14:05 has to appear as 02:05 PM.
    const test::PdfFile pdf(
        buildDailyPaymentsReport(*font, selected, QDateTime(QDate(2025, 7, 15), QTime(14, 5))));
    // The pages are joined so that the checks don't depend on which page a text ends up on.
    const QString text = pdf.pageTexts().join(QLatin1Char('\n'));
    QVERIFY2(text.contains(QStringLiteral("26,000")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("2025/07/15 - 02:05 PM")), qPrintable(text));
}

// Provides main for this test program; the moc file is included because the Q_OBJECT class is
// defined in this source file.
QTEST_MAIN(DailyListsStateTest)
#include "DailyListsStateTest.moc"
