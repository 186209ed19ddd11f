/*
 * Checks the debt-book rules as plain functions: values go in, a result comes out, with no store,
 * clock or event loop behind them. Where a rule depends on the day, the test passes a fixed one,
 * mostly 2025-07-15, so results never shift with the real date. The slots ending in _data fill a
 * table that Qt Test feeds row by row to the slot of the same name without the suffix, which
 * fetches the columns by name. The two helpers at the top build the row maps that the totals,
 * filter and search rules take.
 */
#include "debtbooks/DebtBookRules.h"

#include "debtbooks/DebtOverviewState.h"
#include "debtbooks/DebtPageRules.h"
#include "debtbooks/DebtShellState.h"

#include <QTest>

using namespace velto;
using namespace velto::debtbooks;

namespace {

// Derives the remainder as debt minus paid, so an overpaid page gets a negative one: page(10000,
// 12000) leaves -2000. The due date stays an empty text unless given.
RowMap page(double debt, double paid, const QString& due = {})
{
    RowMap p;
    p.insert(QStringLiteral("total_debt"), debt);
    p.insert(QStringLiteral("total_paid"), paid);
    p.insert(QStringLiteral("remaining"), debt - paid);
    p.insert(QStringLiteral("due_date"), due);
    return p;
}

// Takes the pairs as a braced list, so a nested row can be written inline as the value of another
// row.
RowMap row(std::initializer_list<std::pair<QString, QVariant>> values)
{
    return RowMap(values);
}

} // namespace

class DebtBookRulesTest : public QObject
{
    Q_OBJECT

private slots:
    void statusBadge_data()
    {
        QTest::addColumn<QString>("due");
        QTest::addColumn<double>("paid");
        QTest::addColumn<double>("remaining");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        // Today is 2025-07-15.
        const auto add = [](const char* name, const char* due, double paid, double remaining,
                            DebtPageStatusKind kind, const QString& text) {
            // The kind travels through the table as an int and is cast the same way before the
            // comparison in statusBadge().
            QTest::newRow(name) << QString::fromUtf8(due) << paid << remaining << int(kind) << text;
        };
        add("no due date", "", 0, 100, DebtPageStatusKind::NoDate, QStringLiteral("غير محدد"));
        // A missing date is decided before payment is looked at: even with 500 paid and nothing
        // left, the page reads as undated, not closed.
        add("no due date, closed", "", 500, 0, DebtPageStatusKind::NoDate, QStringLiteral("غير محدد"));
        // Settlement outranks lateness: the date is fourteen days past, yet a zero remainder with
        // something paid gives Closed.
        add("closed", "2025-07-01", 500, 0, DebtPageStatusKind::Closed, QStringLiteral("تم الإغلاق"));
        add("due today", "2025-07-15", 0, 100, DebtPageStatusKind::DueToday, QStringLiteral("مستحق اليوم"));
        // A due date stored with a time part counts as its calendar day, so midnight of today is
        // still due today and not late.
        add("due today as a moment", "2025-07-15T00:00:00.000", 0, 100, DebtPageStatusKind::DueToday,
            QStringLiteral("مستحق اليوم"));
        add("tomorrow", "2025-07-16", 0, 100, DebtPageStatusKind::DaysLeft, QStringLiteral("تبقى 1 يوم"));
        add("three days ago", "2025-07-12", 0, 100, DebtPageStatusKind::Late, QStringLiteral("متأخر 3 يوم"));
        // Closed needs a remainder of exactly zero. At -2000 the page falls through to its date,
        // one day before today.
        add("overpaid keeps the date's wording", "2025-07-14", 12000, -2000, DebtPageStatusKind::Late,
            QStringLiteral("متأخر 1 يوم"));
        // The remainder is zero here too, but nothing was paid, so the page is not closed; 20
        // minus 15 leaves five days.
        add("nothing bought nor paid", "2025-07-20", 0, 0, DebtPageStatusKind::DaysLeft,
            QStringLiteral("تبقى 5 يوم"));
        // The 32nd of July is read as the 1st of August: 16 days to the 31st and one more make 17.
        add("day beyond the month rolls over", "2025-07-32", 0, 1, DebtPageStatusKind::DaysLeft,
            QStringLiteral("تبقى 17 يوم"));
        // A text that is present but not in year-month-day order gets its own kind, distinct from
        // the empty date above.
        add("not a date", "15/07/2025", 0, 100, DebtPageStatusKind::InvalidDate,
            QStringLiteral("تاريخ غير صالح"));
    }
    void statusBadge()
    {
        QFETCH(QString, due);
        QFETCH(double, paid);
        QFETCH(double, remaining);
        QFETCH(int, kind);
        QFETCH(QString, text);
        const DebtPageStatus status = computeDebtPageStatus(due, paid, remaining, QDate(2025, 7, 15));
        QCOMPARE(int(status.kind), kind);
        QCOMPARE(status.text, text);
    }

    void dueDateText()
    {
        // February 2025 has 28 days, so the 30th lands two days into March. The display rolls over
        // the same way as the status does.
        QCOMPARE(formatPageDueDate(QStringLiteral("2025-02-30")), QStringLiteral("2025-03-02"));
        QCOMPARE(formatPageDueDate(QStringLiteral("2025-07-15T00:00:00.000")), QStringLiteral("2025-07-15"));
        // Text that cannot be read as a date is shown unchanged rather than blanked.
        QCOMPARE(formatPageDueDate(QStringLiteral("15/07/2025")), QStringLiteral("15/07/2025"));
    }

    void defaultDueDates_data()
    {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QDate>("due");
        // One month on is the 31st of February, which overflows by three days in a 28-day month
        // and by two in a leap year. QDate::addMonths() would stop at the end of February instead,
        // so it cannot replace this rule directly.
        QTest::newRow("31 Jan, common year") << QDate(2025, 1, 31) << QDate(2025, 3, 3);
        QTest::newRow("31 Jan, leap year") << QDate(2024, 1, 31) << QDate(2024, 3, 2);
        QTest::newRow("15 Dec") << QDate(2025, 12, 15) << QDate(2026, 1, 15);
        QTest::newRow("mid month") << QDate(2025, 7, 15) << QDate(2025, 8, 15);
    }
    void defaultDueDates()
    {
        QFETCH(QDate, today);
        QFETCH(QDate, due);
        QCOMPARE(defaultDueDate(today), due);
    }

    void automaticNumberAndName()
    {
        // Pages numbered 1, 2 and 7: the number follows the highest, the name counts the pages.
        QCOMPARE(nextPageNumberAfter(7), 8);
        QCOMPARE(autoPageName(3), QStringLiteral("صفحة رقم 4"));
        // With no page in the book there is no highest number, and numbering starts at 1.
        QCOMPARE(nextPageNumberAfter(std::nullopt), 1);
        QCOMPARE(autoPageName(0), QStringLiteral("صفحة رقم 1"));
    }

    void typedNumbersAndLimits()
    {
        // Surrounding spaces are dropped and a minus sign is accepted; a fraction or a word gives
        // 0, so callers have to treat 0 as no usable number.
        QCOMPARE(parsePageNumber(QStringLiteral(" 7 ")), 7);
        QCOMPARE(parsePageNumber(QStringLiteral("-3")), -3);
        QCOMPARE(parsePageNumber(QStringLiteral("1.5")), 0);
        QCOMPARE(parsePageNumber(QStringLiteral("abc")), 0);
        // An empty field means a limit of 0, while nullopt is kept for text that is unreadable,
        // has trailing letters or is negative. The two must stay apart, or a typing mistake would
        // be stored as a limit.
        QCOMPARE(parseCreditLimit(QString()), std::optional<double>(0));
        QCOMPARE(parseCreditLimit(QStringLiteral("1,500")), std::optional<double>(1500));
        QCOMPARE(parseCreditLimit(QStringLiteral("250.5")), std::optional<double>(250.5));
        QCOMPARE(parseCreditLimit(QStringLiteral("ألف")), std::nullopt);
        QCOMPARE(parseCreditLimit(QStringLiteral("12a")), std::nullopt);
        QCOMPARE(parseCreditLimit(QStringLiteral("-1")), std::nullopt);
        QCOMPARE(parseCreditLimit(QStringLiteral("0")), std::optional<double>(0));
        // Typed in Arabic-Indic digits and separators, or grouped: every field reads the same number.
        QCOMPARE(parsePageNumber(QStringLiteral("١٢")), 12);
        QCOMPARE(parseCreditLimit(QStringLiteral("١٬٥٠٠")), std::optional<double>(1500));
        QCOMPARE(parseEntryPrice(QStringLiteral("1,500")), 1500.0);
        QCOMPARE(parseEntryPrice(QStringLiteral("٢٥٠٫٥")), 250.5);
        // Unlike the credit limit, an unreadable price becomes 0 and not nullopt, so the caller
        // cannot tell it from a typed zero.
        QCOMPARE(parseEntryPrice(QStringLiteral("سعر")), 0.0);
        QCOMPARE(parseDebtPaymentAmount(QStringLiteral("٥٠٠")), 500.0);
    }

    void bookColours()
    {
        const QColor violet = QColor::fromRgb(0x63, 0x66, 0xF1);
        // Colours are written in lower case but read in either case, which keeps stored texts
        // comparable as plain strings.
        QCOMPARE(storedColourText(violet), QStringLiteral("#6366f1"));
        QCOMPARE(parseBookColor(QStringLiteral("#6366F1")), violet);
        QCOMPARE(parseBookColor(QStringLiteral("#10b981")), QColor::fromRgb(0x10, 0xB9, 0x81));
        QCOMPARE(parseBookColor(QString()), violet);
        // Colour names are refused although QColor itself knows "red": the stored form has to be a
        // hex code, and anything else falls back to the violet.
        QCOMPARE(parseBookColor(QStringLiteral("red")), violet);
        QCOMPARE(parseBookColor(QStringLiteral("#zzzzzz")), violet);
        // A caller may supply its own fallback, which then replaces the violet for malformed text.
        QCOMPARE(parseBookColor(QStringLiteral("#zz"), QColor(0xFF, 0x98, 0x00)), QColor(0xFF, 0x98, 0x00));
        // The palette for adding a book and the one for filtering differ in size, so an index into
        // one does not carry over to the other.
        QCOMPARE(addBookPalette().size(), 8);
        QCOMPARE(filterBookPalette().size(), 7);
    }

    // Page p1 owes 100 and page p2 is overpaid by 100. The remaining total nets them to 0, while
    // the owed total counts p1 alone and stays at 100; a book judged by its remaining total would
    // look settled.
    void bookTotalsDoNotNetPagesAgainstEachOther()
    {
        const RowList books{row({{QStringLiteral("id"), QStringLiteral("b")}}),
                            row({{QStringLiteral("id"), QStringLiteral("empty")}})};
        const RowList pages{row({{QStringLiteral("id"), QStringLiteral("p1")},
                                 {QStringLiteral("book_id"), QStringLiteral("b")}}),
                            row({{QStringLiteral("id"), QStringLiteral("p2")},
                                 {QStringLiteral("book_id"), QStringLiteral("b")}})};
        const RowList entries{
            row({{QStringLiteral("page_id"), QStringLiteral("p1")}, {QStringLiteral("amount"), 100}}),
            row({{QStringLiteral("page_id"), QStringLiteral("p2")}, {QStringLiteral("amount"), 100}})};
        const RowList payments{
            row({{QStringLiteral("page_id"), QStringLiteral("p2")}, {QStringLiteral("amount_paid"), 200}}),
            row({{QStringLiteral("page_id"), QStringLiteral("elsewhere")},
                 {QStringLiteral("amount_paid"), 999}})};
        const RowList out = withBookTotals(books, pages, entries, payments);
        QCOMPARE(out.at(0).value(QStringLiteral("remaining_total")).toDouble(), 0.0);
        QCOMPARE(out.at(0).value(QStringLiteral("paid_total")).toDouble(), 200.0);
        QCOMPARE(out.at(0).value(QStringLiteral("pages_count")).toInt(), 2);
        QCOMPARE(out.at(0).value(QStringLiteral("owed_total")).toDouble(), 100.0);
        QCOMPARE(out.at(0).value(QStringLiteral("debt_total")).toDouble(), 200.0);
        // A book without pages still gets its total fields, filled with zeros.
        QCOMPARE(out.at(1).value(QStringLiteral("pages_count")).toInt(), 0);
        QCOMPARE(out.at(1).value(QStringLiteral("remaining_total")).toDouble(), 0.0);
    }

    // The name a page's card, screen and invoice give its customer.
    void aPageNamesItsCustomer_data()
    {
        QTest::addColumn<QVariant>("customer");
        QTest::addColumn<QString>("named");
        QTest::newRow("named") << QVariant::fromValue(
                                      row({{QStringLiteral("cust_name"), QStringLiteral("علي")}}))
                               << QStringLiteral("علي");
        // A customer whose name is null and a page with no customer at all end in the same
        // placeholder.
        QTest::newRow("no name") << QVariant::fromValue(row({{QStringLiteral("cust_name"), QVariant()}}))
                                 << QStringLiteral("بدون اسم");
        QTest::newRow("no customer") << QVariant() << QStringLiteral("بدون اسم");
    }
    void aPageNamesItsCustomer()
    {
        QFETCH(QVariant, customer);
        QFETCH(QString, named);
        QCOMPARE(pageCustomerName(row({{QStringLiteral("customers"), customer}})), named);
    }

    void bookSearchAndColourFilter()
    {
        const RowMap book = row({{QStringLiteral("name"), QStringLiteral("Market")},
                                 {QStringLiteral("note"), QStringLiteral("Shop on the corner")},
                                 {QStringLiteral("color"), QStringLiteral("#f97316")}});
        // The word occurs in the note alone, so the search has to cover more than the name.
        QVERIFY(bookMatches(book, QStringLiteral("corner"), std::nullopt));
        QVERIFY(bookMatches(book, QStringLiteral("MARK"), std::nullopt));
        // The search text is used untrimmed: with its leading space it occurs in neither the name
        // nor the note. searchDebtPages() differs and trims.
        QVERIFY(!bookMatches(book, QStringLiteral(" market"), std::nullopt));
        // An empty search text matches by itself, which leaves the colour to decide.
        QVERIFY(!bookMatches(book, {}, QStringLiteral("#f59e0b")));
        QVERIFY(bookMatches(book, {}, QStringLiteral("#f97316")));
    }

    void pageFilters()
    {
        const QDateTime now(QDate(2025, 7, 15), QTime(10, 0));
        QVERIFY(isCompletedDebtPage(page(50000, 50000)));
        // Completed means paid to exactly zero with something bought; neither an overpaid page nor
        // an untouched one qualifies.
        QVERIFY(!isCompletedDebtPage(page(10000, 12000)));
        QVERIFY(!isCompletedDebtPage(page(0, 0)));
        // A single unit still owed is enough to keep a page of yesterday in the filter.
        QVERIFY(pagePassesFilter(page(100, 99, QStringLiteral("2025-07-14")), DebtPageFilter::DueAndOverdue,
                                 now));
        QVERIFY(
            pagePassesFilter(page(100, 0, QStringLiteral("2025-07-15")), DebtPageFilter::DueAndOverdue, now));
        QVERIFY(!pagePassesFilter(page(100, 0, QStringLiteral("2025-07-16")), DebtPageFilter::DueAndOverdue,
                                  now));
        // A due text that is no date cannot be due, so the page is left out despite its debt.
        QVERIFY(!pagePassesFilter(page(100, 0, QStringLiteral("later")), DebtPageFilter::DueAndOverdue, now));
        // Both pages are late by date, but neither has a positive remainder: -2000 for this one, 0
        // for the next.
        QVERIFY(!pagePassesFilter(page(10000, 12000, QStringLiteral("2025-07-01")),
                                  DebtPageFilter::DueAndOverdue, now));
        QVERIFY(
            !pagePassesFilter(page(0, 0, QStringLiteral("2025-07-01")), DebtPageFilter::DueAndOverdue, now));
    }

    void pageSearch()
    {
        RowList pages;
        for (int n : {1, 10, 21, 3}) {
            RowMap p;
            p.insert(QStringLiteral("page_number"), n);
            p.insert(QStringLiteral("client_name"),
                     n == 3 ? QStringLiteral("Ahmed Ali") : QStringLiteral("x"));
            pages.append(p);
        }
        // Numbers are matched as text anywhere inside: "1" finds 1, 10 and 21 but not 3.
        QCOMPARE(searchDebtPages(pages, QStringLiteral("page_number"), QStringLiteral("1")).size(), 3);
        QCOMPARE(searchDebtPages(pages, QStringLiteral("client_name"), QStringLiteral("  AHMED ")).size(), 1);
        QCOMPARE(searchDebtPages(pages, QStringLiteral("client_name"), QString()).size(), 4);
    }

    void overviewGrid_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("columns");
        // The widths sit on both sides of each step; 700 and 1100 still belong to the narrower
        // layout.
        QTest::newRow("700") << 700 << 2;
        QTest::newRow("701") << 701 << 3;
        QTest::newRow("1100") << 1100 << 3;
        QTest::newRow("1101") << 1101 << 4;
    }
    void overviewGrid()
    {
        QFETCH(int, width);
        QFETCH(int, columns);
        QCOMPARE(DebtOverviewState::overviewGrid(width).columns, columns);
    }

    void shellsOpenOnTheirFirstScreens()
    {
        // The home shell opens on its second tab, the book shell on its first.
        QCOMPARE(initDebtBooksHomeShellState().selected(), 1);
        QCOMPARE(initDebtBooksHomeShellState().tabs().at(1).label, QStringLiteral("القائمة الرئيسية"));
        QCOMPARE(initDebtBookShellState().selected(), 0);
        QVERIFY(!DebtShellState::useSideNavigation(900));
        QVERIFY(DebtShellState::useSideNavigation(901));
        DebtShellState shell = initDebtBookShellState();
        // select() reports whether the tab changed: choosing the tab already open gives false.
        QVERIFY(!shell.select(0));
        QVERIFY(shell.select(1));
    }
};

// A core application is enough, since QColor is a plain value that needs no display. The moc
// include below is required because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(DebtBookRulesTest)
#include "DebtBookRulesTest.moc"
