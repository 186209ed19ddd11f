// What a contract card of the customer's page works out from its row and the moment: the months
// between two days, the due status with the card's tint and overdue months, the date text, the
// expanded card's lines, the remaining months, the item search and the call link.
#include "installments/account/CustomerCardFigures.h"

#include <QTest>

using namespace velto;
using namespace velto::installments;

namespace {

// One row of the month-count table. A pair may run backwards, with `to` before `from`, and then
// expects 0 months rather than a negative count.
struct MonthsCase
{
    QDateTime from;
    QDateTime to;
    int months;
};

// A moment on the full hour in local time, midnight unless an hour is given.
QDateTime at(int y, int m, int d, int h = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, 0));
}

// One contract and moment with what its card should say. Rows fill the struct by position, so a
// field moved or inserted here shifts the meaning of every row below. The three row values are
// QVariants so that a case can hold a text, a number or nothing.
struct StatusCase
{
    QVariant due;
    QVariant remaining;
    QVariant monthly;
    QDateTime now;
    QString text;
    DueState state;
    // True for the rows due today or late; false for those ahead, finished or without a readable
    // due date.
    bool dueOrLate;
    int overdueMonths;
    // The overdue months times the monthly payment, so 0 until a whole month has passed.
    double overdueAmount;
};

// Builds a contract row with the total fixed at 1,000,000; the expanded-lines test relies on that
// figure for its count of total months.
RowMap contract(const QVariant& due, const QVariant& remaining, const QVariant& monthly)
{
    return RowMap{{"due_date", due},
                  {"remaining_amount", remaining},
                  {"monthly_payment", monthly},
                  {"total_with_interest", 1000000}};
}

} // namespace

// QTest keeps table cells by metatype, so both structs are declared to it. The macro has to stand
// outside any namespace, hence its place after the anonymous one.
Q_DECLARE_METATYPE(MonthsCase)
Q_DECLARE_METATYPE(StatusCase)

class CustomerCardFiguresTest : public QObject
{
    Q_OBJECT
private slots:
    // The expected counts are the difference in calendar months, less one while the day of the
    // month has not been reached, and never below 0.
    void monthsBetweenCountsCalendarMonths_data()
    {
        QTest::addColumn<MonthsCase>("c");
        // January to March is two months apart, but the 5th comes before the 20th, which leaves 1.
        QTest::newRow("20 Jan to 5 Mar is one month") << MonthsCase{at(2025, 1, 20), at(2025, 3, 5, 9), 1};
        QTest::newRow("the same day of the month counts") << MonthsCase{at(2025, 1, 20), at(2025, 3, 20), 2};
        // One hour short of two full months by the clock, yet still 2, because just the dates are
        // compared.
        QTest::newRow("time of day plays no part") << MonthsCase{at(2025, 1, 15, 10), at(2025, 3, 15, 9), 2};
        // The last day of a shorter month does not stand in for the 31st: 29 is below 31, so the
        // one month drops to 0.
        QTest::newRow("31 Jan to 29 Feb of a leap year") << MonthsCase{at(2024, 1, 31), at(2024, 2, 29), 0};
        // Twelve months apart with day 28 below 29 gives 11; the next row reaches 12 a day later,
        // on 1 March.
        QTest::newRow("29 Feb to 28 Feb of the next year")
            << MonthsCase{at(2024, 2, 29), at(2025, 2, 28), 11};
        QTest::newRow("29 Feb to 1 Mar of the next year") << MonthsCase{at(2024, 2, 29), at(2025, 3, 1), 12};
        QTest::newRow("across the new year") << MonthsCase{at(2024, 12, 20), at(2025, 1, 20), 1};
        QTest::newRow("to before from") << MonthsCase{at(2025, 5, 1), at(2025, 3, 1), 0};
        QTest::newRow("the same moment") << MonthsCase{at(2025, 5, 1), at(2025, 5, 1), 0};
    }
    void monthsBetweenCountsCalendarMonths()
    {
        QFETCH(MonthsCase, c);
        QCOMPARE(monthsBetween(c.from, c.to), c.months);
    }

    void dueStatusTintAndOverdueMonths_data()
    {
        QTest::addColumn<StatusCase>("c");
        const QDateTime july15 = at(2025, 7, 15, 10);
        QTest::newRow("due today: red tint, no overdue month")
            << StatusCase{"2025-07-15", 50000, 100000, july15, "مستحق اليوم", DueState::DueToday, true, 0, 0};
        // The due day begins 14 hours after this moment but counts as one day, since days are
        // counted by date.
        QTest::newRow("due tomorrow: one day left, plain")
            << StatusCase{"2025-07-16", 50000, 100000, july15, "تبقى 1 يوم", DueState::Ahead, false, 0, 0};
        QTest::newRow("late 10 days: late, no whole month yet")
            << StatusCase{"2025-07-05", 50000, 100000, july15, "متأخر 10 يوم", DueState::Late, true, 0, 0};
        // 11 days left in January, 29 in February and 5 in March make 45. The day count follows
        // the calendar while the month count stays at 1, as the next row shows with 44 days.
        QTest::newRow("late 45 days across a leap February: one month") << StatusCase{
            "2024-01-20", 50000, 150000, at(2024, 3, 5, 10), "متأخر 45 يوم", DueState::Late, true, 1, 150000};
        QTest::newRow("late 44 days across a common February: one month") << StatusCase{
            "2025-01-20", 50000, 150000, at(2025, 3, 5, 10), "متأخر 44 يوم", DueState::Late, true, 1, 150000};
        // Two whole months have passed since the due date, but with nothing remaining the finished
        // state wins and no overdue month is counted.
        QTest::newRow("paid off, due two months back: nothing overdue")
            << StatusCase{"2025-05-15", 0, 100000, july15, "مكتمل", DueState::Finished, false, 0, 0};
        QTest::newRow("overpaid, due two months back: nothing overdue")
            << StatusCase{"2025-05-15", -5000, 100000, july15, "مكتمل", DueState::Finished, false, 0, 0};
        // The due date is still ahead here, so the finished state can come from the missing
        // remaining amount alone.
        QTest::newRow("remaining missing counts as finished")
            << StatusCase{"2025-07-20", QVariant(), 100000, july15, "مكتمل", DueState::Finished, false, 0, 0};
        QTest::newRow("remaining not a number counts as finished")
            << StatusCase{"2025-07-20", "كثير", 100000, july15, "مكتمل", DueState::Finished, false, 0, 0};
        QTest::newRow("open with an unreadable due date")
            << StatusCase{"15/07/2025", 50000, 100000, july15, "غير محدد", DueState::NoDueDate, false, 0, 0};
        // 21 days of May, 30 of June and 15 of July make 66 days and two whole months, while the
        // amount is 2 × 0 = 0.
        QTest::newRow("no periodic payment: months times 0")
            << StatusCase{"2025-05-10", 50000, 0, july15, "متأخر 66 يوم", DueState::Late, true, 2, 0};
    }
    // Runs the status and the card figures on the same row, so that the two cannot disagree on
    // when a contract is finished.
    void dueStatusTintAndOverdueMonths()
    {
        QFETCH(StatusCase, c);
        const RowMap row = contract(c.due, c.remaining, c.monthly);
        const InstallmentDueStatus status = installmentDueStatus(row, c.now.date());
        QCOMPARE(status.text, c.text);
        QCOMPARE(status.state, c.state);
        const CustomerCardFigures f = customerCardFigures(row, c.now);
        QCOMPARE(f.isComplete, c.state == DueState::Finished);
        QCOMPARE(f.isDueOrLate, c.dueOrLate);
        QCOMPARE(f.overdueMonths, c.overdueMonths);
        QCOMPARE(f.overdueAmount, c.overdueAmount);
    }

    // A missing or empty date reads as not set, whereas a text that is present but is no ISO date
    // or names no real day reads as invalid.
    void dueDateText_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << QVariant() << "غير محدد";
        QTest::newRow("empty") << QVariant(QString()) << "غير محدد";
        QTest::newRow("a calendar day") << QVariant("2025-03-07") << "07-03-2025";
        QTest::newRow("a timestamp") << QVariant("2025-03-07T14:30:00") << "07-03-2025";
        QTest::newRow("a date value") << QVariant(QDate(2025, 12, 1)) << "01-12-2025";
        QTest::newRow("another order") << QVariant("07/03/2025") << "تاريخ غير صالح";
        QTest::newRow("no such day") << QVariant("2025-02-30") << "تاريخ غير صالح";
    }
    void dueDateText()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, text);
        QCOMPARE(installments::dueDateText(value), text);
    }

    void expandedLinesWithFallbacksAndOverdue()
    {
        RowMap row = contract("2025-06-10", 700000, 300000);
        // A sponsor of blanks alone must fall back like a missing one. The notes are null and the
        // group is never set, so three kinds of absence are covered.
        row.insert("sponsor_name", "   ");
        row.insert("notes", QVariant());
        row.insert("sale_price", "833333.5");
        row.insert("interest_rate", 20);
        const CustomerCardFigures f = customerCardFigures(row, at(2025, 7, 15, 10));
        QCOMPARE(f.totalMonths, 3); // 1,000,000 over 300,000, truncated
        QStringList texts;
        // A line without a label is a divider; it becomes a dash so that its position is compared
        // too.
        for (const InstallmentDetailLine& line : customerCardDetailLines(row, f))
            texts << (line.label.isEmpty() ? QStringLiteral("—") : line.label + ": " + line.value);
        const QStringList expected{
            "الكفيل: لا يوجد كفيل",
            "المجموعة: بدون مجموعة",
            "الملاحظات: لا توجد ملاحظات",
            "—",
            "سعر الشراء: 833,333.5 د.ع",
            "نسبة الفائدة: 20%",
            "المبلغ مع الفائدة: 1,000,000 د.ع",
            "عدد الأشهر الكلي: 3 شهر",
            "المبلغ المتبقي: 700,000 د.ع",
            "—",
            "الأشهر المتأخرة: 1 شهر",
            "المبلغ المستحق: (1 × 300,000) = 300,000 د.ع",
        };
        QCOMPARE(texts, expected);
        QCOMPARE(requiredAmountText(row), "المطلوب: 300,000 د.ع");

        // Not a whole month late: no overdue lines at all.
        row.insert("due_date", "2025-07-01");
        // 14 days late is no whole month, so the last divider and the two overdue lines go: 12 − 3
        // = 9.
        QCOMPARE(customerCardDetailLines(row, customerCardFigures(row, at(2025, 7, 15))).size(), 9);
    }

    void remainingMonthsNeverBelowZero()
    {
        QCOMPARE(remainingMonths(10, 3), 7);
        QCOMPARE(remainingMonths(3, 5), 0);
        QCOMPARE(remainingMonths(0, 0), 0);
    }

    void searchOverItems_data()
    {
        QTest::addColumn<QVariant>("item");
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("shown");
        QTest::newRow("capitals typed find lower case") << QVariant("abc phone") << QString("abc") << true;
        QTest::newRow("stored capitals are found") << QVariant("ABC Phone") << QString("abc") << true;
        // The query is not trimmed: " abc" needs a blank before the word, which "my abc" in the
        // next row has.
        QTest::newRow("a leading blank is kept") << QVariant("abc phone") << QString(" abc") << false;
        QTest::newRow("a leading blank inside") << QVariant("my abc") << QString(" abc") << true;
        QTest::newRow("no item, some text") << QVariant() << QString("a") << false;
        // An empty query shows every row, even one without an item.
        QTest::newRow("no item, no text") << QVariant() << QString() << true;
    }
    void searchOverItems()
    {
        QFETCH(QVariant, item);
        QFETCH(QString, query);
        QFETCH(bool, shown);
        QCOMPARE(itemMatches(RowMap{{"item_type", item}}, query), shown);
    }

    void callLinkKeepsDigitsAndLeadingPlus_data()
    {
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("link");
        QTest::newRow("international with blanks") << "+964 770-111 2233"
                                                   << "tel:+9647701112233";
        QTest::newRow("national") << "0770 111 2233"
                                  << "tel:07701112233";
        // The separators and letters are dropped but the 1 after the equals sign is kept, which
        // gives 0770 followed by 1.
        QTest::newRow("nothing but digits reaches the link") << "0770;x=1&y"
                                                             << "tel:07701";
        QTest::newRow("a plus inside is dropped") << "77+01"
                                                  << "tel:7701";
        QTest::newRow("no digits") << "بدون"
                                   << "";
        // A plus counts only in front of digits; without any digit the link is empty, not a bare
        // "tel:+".
        QTest::newRow("a plus alone") << "+"
                                      << "";
        QTest::newRow("empty") << ""
                               << "";
    }
    void callLinkKeepsDigitsAndLeadingPlus()
    {
        QFETCH(QString, phone);
        QFETCH(QString, link);
        QCOMPARE(phoneCallLink(phone), link);
    }
};

// Nothing here creates a widget, so the test runs on a core application without a display.
QTEST_GUILESS_MAIN(CustomerCardFiguresTest)
#include "CustomerCardFiguresTest.moc"
