// The delegates' own rules without a display: the range bounds, the two profit rules, the amount
// reader, the card name and which contracts the delegate's list shows.
#include "delegates/DelegateFilters.h"
#include "delegates/DelegatePaymentCardTexts.h"
#include "delegates/PaymentProfit.h"
#include "installments/InstallmentFilters.h"
#include "installments/InstallmentsDisplay.h"

#include <QTest>
#include <QTimeZone>

using namespace velto;
using namespace velto::delegates;

namespace {

// The contract is nested under "installments", as in a joined row. The values are QVariants so
// that a case can pass numbers, formatted text or nothing.
RowMap payment(const QVariant& amount, const QVariant& salePrice, const QVariant& total, const QVariant& rate)
{
    RowMap contract{{"sale_price", salePrice}, {"total_with_interest", total}, {"interest_rate", rate}};
    return RowMap{{"id", QStringLiteral("p1")},
                  {"amount_paid", amount},
                  {"installments", QVariant::fromValue(contract)}};
}

RowMap contract(const QString& id, const QVariant& remaining, const QString& due)
{
    return RowMap{{"id", id},
                  {"remaining_amount", remaining},
                  {"due_date", due},
                  {"customers", QVariant::fromValue(RowMap{{"cust_name", QStringLiteral("علي")}})}};
}

} // namespace

// Qt Test runs a slot once for each row of the `_data` slot with the same name, and QFETCH needs
// the column's exact name and type. A slot named like the function it tests hides that function
// inside the class, which is why `splitPaymentProfit` and `parseAmount` are called with
// `delegates::`.
class DelegateRulesTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void previousDayIsTwentyFourHoursOfTheSameKind_data()
    {
        QTest::addColumn<QDateTime>("moment");
        QTest::addColumn<QDateTime>("expected");
        QTest::newRow("across the leap day, local")
            << QDateTime(QDate(2024, 3, 1), QTime(0, 0)) << QDateTime(QDate(2024, 2, 29), QTime(0, 0));
        QTest::newRow("a common year has no 29 February")
            << QDateTime(QDate(2023, 3, 1), QTime(0, 0)) << QDateTime(QDate(2023, 2, 28), QTime(0, 0));
        QTest::newRow("UTC stays UTC") << QDateTime(QDate(2024, 3, 1), QTime(6, 30), Qt::UTC)
                                       << QDateTime(QDate(2024, 2, 29), QTime(6, 30), Qt::UTC);
        QTest::newRow("to the millisecond") << QDateTime(QDate(2025, 1, 1), QTime(0, 0, 0, 1))
                                            << QDateTime(QDate(2024, 12, 31), QTime(0, 0, 0, 1));
    }
    void previousDayIsTwentyFourHoursOfTheSameKind()
    {
        QFETCH(QDateTime, moment);
        QFETCH(QDateTime, expected);
        const QDateTime before = previousDay(moment);
        QCOMPARE(before, expected);
        // QDateTime's equality compares moments, so a UTC result could equal a local one. The kind
        // of time needs a check of its own.
        QCOMPARE(before.timeSpec(), moment.timeSpec());
        QCOMPARE(before.msecsTo(moment), 24LL * 60 * 60 * 1000);
    }

    void rangeKeepsItsFirstAndLastDay_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<bool>("kept");
        // The ends as the sheet leaves them unchanged: now and now + 30 days, with the time of day.
        QTest::newRow("today, before the time of opening") << "2025-03-10" << true;
        QTest::newRow("yesterday") << "2025-03-09" << false;
        QTest::newRow("the 30th day ahead") << "2025-04-09" << true;
        // The range ends on 9 April at 14:20. Midnight of the 10th is past that but by less than a
        // day, and still counts; midnight of the 11th is more than a day past and does not.
        QTest::newRow("the 31st day ahead") << "2025-04-10" << true;
        QTest::newRow("the 32nd day ahead") << "2025-04-11" << false;
        QTest::newRow("a stored timestamp") << "2025-03-10T08:00:00.000" << true;
        // A start date that can't be read, or is absent, puts the contract outside the range.
        QTest::newRow("unreadable") << "soon" << false;
        QTest::newRow("missing") << QString() << false;
    }
    void rangeKeepsItsFirstAndLastDay()
    {
        QFETCH(QString, start);
        QFETCH(bool, kept);
        const QDateTime now(QDate(2025, 3, 10), QTime(14, 20));
        const QDateTime to = now.addDays(30);
        // The "missing" case passes a null QString, which becomes an empty QVariant here: the key
        // exists but has no value.
        RowMap row{{"start_date", start.isNull() ? QVariant() : QVariant(start)}};
        QCOMPARE(inDateRange(row, now, to), kept);
    }

    void pickedDaysAreBothIncluded()
    {
        const QDateTime from = QDate(2025, 3, 1).startOfDay();
        const QDateTime to = QDate(2025, 3, 5).startOfDay();
        // With both bounds at midnight, the neighbouring days lie exactly 24 hours outside and are
        // refused. The day of tolerance at each end is therefore exclusive; an inclusive one would
        // let in 28 February and 6 March.
        QVERIFY(inMomentRange(QDate(2025, 3, 1).startOfDay(), from, to));
        QVERIFY(inMomentRange(QDate(2025, 3, 5).startOfDay(), from, to));
        QVERIFY(!inMomentRange(QDate(2025, 2, 28).startOfDay(), from, to));
        QVERIFY(!inMomentRange(QDate(2025, 3, 6).startOfDay(), from, to));
        // A last day before the first keeps nothing.
        QVERIFY(!inMomentRange(QDate(2025, 3, 3).startOfDay(), to, from));
    }

    void splitPaymentProfit_data()
    {
        QTest::addColumn<RowMap>("row");
        QTest::addColumn<double>("profit");
        QTest::addColumn<double>("principal");
        // Cost 1000, selling price 1200: profit is 200 of every 1200 paid, so 300 × 200 / 1200 =
        // 50, and the remaining 250 is principal.
        QTest::newRow("share of the selling price") << payment(300, 1000, 1200, 0) << 50.0 << 250.0;
        // A total of 0 counts as no selling price, and the rate supplies it: 1000 plus 20 % is
        // 1200, hence the same split.
        QTest::newRow("selling price from the rate") << payment(300, 1000, 0, 20) << 50.0 << 250.0;
        // 1500 is more than the whole price of 1200. The share stops at 1, so profit stays at the
        // contract's 200 and the excess goes to principal.
        QTest::newRow("share capped at the whole") << payment(1500, 1000, 1200, 0) << 200.0 << 1300.0;
        // A price below the cost gives zero profit, not a negative one, and the whole payment is
        // principal.
        QTest::newRow("sold under the cost") << payment(300, 1000, 900, 0) << 0.0 << 300.0;
        QTest::newRow("no price, no rate") << payment(300, 1000, 0, 0) << 0.0 << 300.0;
        QTest::newRow("nothing paid") << payment(0, 1000, 1200, 0) << 0.0 << 0.0;
        QTest::newRow("thousands comma and percent sign")
            << payment(300, QStringLiteral("1,000"), QStringLiteral("1,200"), QStringLiteral("20%")) << 50.0
            << 250.0;
        // An amount that can't be read counts as 0, so both parts are 0 even though the contract
        // has a profit.
        QTest::newRow("a text without digits")
            << payment(QStringLiteral("ثلاثمئة"), 1000, 1200, 0) << 0.0 << 0.0;
        RowMap bare{{"id", QStringLiteral("p2")}, {"amount_paid", 300}, {"installments", QVariant()}};
        QTest::newRow("no contract at all") << bare << 0.0 << 300.0;
    }
    void splitPaymentProfit()
    {
        QFETCH(RowMap, row);
        QFETCH(double, profit);
        QFETCH(double, principal);
        const ProfitSplit split = delegates::splitPaymentProfit(row);
        QCOMPARE(split.profit, profit);
        QCOMPARE(split.principal, principal);
        // Whatever the case, the two parts must add up to the amount paid.
        QCOMPARE(split.paid, split.profit + split.principal);
    }

    // The cards follow the payments log's rule: the same payment can split otherwise there.
    void cardsSplitByTheirOwnRule_data()
    {
        QTest::addColumn<RowMap>("row");
        QTest::addColumn<QString>("profit");
        QTest::addColumn<QString>("capital");
        // 1500 × 200 / 1200 = 250, where the report's rule above stops at 200.
        QTest::newRow("share not capped") << payment(1500, 1000, 1200, 0) << "250 د.ع"
                                          << "1,250 د.ع";
        // The profit is 20 % of 1000, so 200, and the payment covers it first; only the remaining
        // 100 is capital. The report's rule splits the same payment into 50 and 250.
        QTest::newRow("without a selling price, up to the profit") << payment(300, 1000, 0, 20) << "200 د.ع"
                                                                   << "100 د.ع";
        QTest::newRow("no contract") << RowMap{{"amount_paid", 300}} << "0 د.ع"
                                     << "300 د.ع";
    }
    void cardsSplitByTheirOwnRule()
    {
        QFETCH(RowMap, row);
        QFETCH(QString, profit);
        QFETCH(QString, capital);
        const DelegatePaymentCardTexts texts = DelegatePaymentCardTexts::of(row);
        QCOMPARE(texts.profit, profit);
        QCOMPARE(texts.capital, capital);
    }

    void parseAmount_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<double>("expected");
        QTest::newRow("thousands comma") << QVariant(QStringLiteral("1,250.5")) << 1250.5;
        QTest::newRow("blanks around") << QVariant(QStringLiteral("  300 ")) << 300.0;
        QTest::newRow("a number") << QVariant(42.5) << 42.5;
        QTest::newRow("nothing") << QVariant() << 0.0;
        QTest::newRow("empty text") << QVariant(QString()) << 0.0;
        QTest::newRow("letters") << QVariant(QStringLiteral("abc")) << 0.0;
        // These digits are not converted: the text reads as 0, not as 300.
        QTest::newRow("Arabic-Indic digits") << QVariant(QStringLiteral("٣٠٠")) << 0.0;
        QTest::newRow("only commas") << QVariant(QStringLiteral(",,")) << 0.0;
    }
    void parseAmount()
    {
        QFETCH(QVariant, value);
        QFETCH(double, expected);
        QCOMPARE(delegates::parseAmount(value), expected);
    }

    void cardNameIsCutAfterTwentyFiveCharacters()
    {
        const QString twentyFive(25, QChar(u'ع'));
        QCOMPARE(shortCardName(twentyFive), twentyFive);
        // The limit applies to the characters kept, not to the result: 26 characters become 25
        // plus three dots, 28 in all.
        QCOMPARE(shortCardName(twentyFive + QChar(u'ب')), twentyFive + QStringLiteral("..."));
    }

    // Unlike the merchant's window, the delegate's lists finished contracts under every code but 1.
    void delegateListShowsFinishedContracts_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("all") << 0 << QStringList{"open-late", "done-today", "open-ahead"};
        // "done-today" is missing because nothing remains to be paid on it, and "open-ahead"
        // because it falls due only in April.
        QTest::newRow("due and late") << 1 << QStringList{"open-late"};
        QTest::newRow("finished") << 2 << QStringList{"open-late", "done-today", "open-ahead"};
        // Here the due day alone decides: the contract with 0 remaining is listed since it falls
        // due on 10 March.
        QTest::newRow("due today, finished too") << 3 << QStringList{"done-today"};
        QTest::newRow("due date, newest first") << 7 << QStringList{"open-ahead", "done-today", "open-late"};
    }
    void delegateListShowsFinishedContracts()
    {
        QFETCH(int, code);
        QFETCH(QStringList, shown);
        // The day is passed in, so the due and late cases don't depend on the machine's clock.
        const QDate today(2025, 3, 10);
        const RowList rows{contract(QStringLiteral("open-late"), 500, QStringLiteral("2025-03-01")),
                           contract(QStringLiteral("done-today"), 0, QStringLiteral("2025-03-10")),
                           contract(QStringLiteral("open-ahead"), 200, QStringLiteral("2025-04-01"))};
        const installments::InstallmentSearch search;
        // The result holds positions in `rows`, in display order. The facts must come from the
        // same list in the same order, and the ids are read back through these positions so that
        // the comparison covers sorting too.
        const QList<qsizetype> visible =
            installments::visibleInstallments(rows, installments::installmentFactsOf(rows), code, search,
                                              today, installments::FinishedRows::UnlessDueCode);
        QStringList ids;
        for (qsizetype i : visible)
            ids << rows.at(i).text(QStringLiteral("id"));
        QCOMPARE(ids, shown);
    }
};

QTEST_GUILESS_MAIN(DelegateRulesTest)
#include "DelegateRulesTest.moc"
