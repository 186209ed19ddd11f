// The four installment reports, built from loader rows and read back from their PDFs: the groups
// and the running numbers of the all-installments report with its remaining line once at the end,
// the detailed reports' factors, groups and totals under the last group only, the daily statement's
// order, dashes and totals, the rate cell, negative profits, direction marks removed in the
// all-installments report only, and the columns standing right to left.
#include "home/reports/InstallmentReports.h"

#include "core/Money.h"
#include "support/PdfText.h"

#include <QTest>

using namespace velto;
using namespace velto::home;
using namespace velto::receipts;

namespace {

QString k(const char* name)
{
    return QString::fromLatin1(name);
}

const QString kStamp = reportPrintStamp(QDateTime(QDate(2025, 7, 15), QTime(15, 4)));

DocumentFont reportFont()
{
    const Result<DocumentFont> font = loadDocumentFont(installmentReportFontFile());
    if (!font.ok())
        qFatal("the report font did not load");
    return font.value();
}

using test::flatPdfText;
using test::pagesWith;

int count(const QStringList& pages, const QString& text)
{
    return int(flatPdfText(pages.join(QString())).count(flatPdfText(text)));
}

// The cells of a report row in reading order (from the right).
QStringList readingOrder(const QList<ReportCell>& cells)
{
    QStringList out;
    for (auto it = cells.crbegin(); it != cells.crend(); ++it)
        out.append(it->text);
    return out;
}

// An all-installments row: its number shows as its remaining amount, so that each row can be
// found on its page ("<n>,001").
RowMap lastPaymentRow(int n, const QString& start)
{
    return RowMap{{"customer_name", QStringLiteral("زبون %1").arg(n)},
                  {"item_type", QStringLiteral("ثلاجة")},
                  {"start_date", start},
                  {"remaining_amount", n * 1000 + 1},
                  {"payment_date", QStringLiteral("2025-07-01")},
                  {"amount_paid", 500}};
}

RowMap detailedRow(const QString& name, const QString& item, const QString& start, double cost, double total)
{
    return RowMap{{"customer_name", name},
                  {"item_type", item},
                  {"start_date", start},
                  {"sale_price", cost},
                  {"total_with_interest", total},
                  {"amount_received", total / 4},
                  {"remaining_amount", total * 3 / 4},
                  {"interest_rate", 20}};
}

struct Factors
{
    int item;
    int name;
    int itemFactor;
    int nameFactor;
    int rowsPerGroup;
};

} // namespace

Q_DECLARE_METATYPE(Factors)

class InstallmentReportsTest : public QObject
{
    Q_OBJECT
private slots:
    // 61 rows: groups of 30, 30 and 1, each opening a page under the title and the column titles,
    // numbered 1 to 61 newest start first; the remaining line comes once, after row 61.
    void allInstallmentsGroups()
    {
        RowList rows;
        for (int n = 1; n <= 61; ++n)
            rows.append(lastPaymentRow(n, QDate(2025, 1, 1).addDays(n).toString(Qt::ISODate)));
        const ReportDocument report = buildAllInstallmentsReport(rows, kStamp);
        QCOMPARE(report.rowsPerGroup, 30);
        QCOMPARE(report.rows.size(), 61);
        // Newest start first: the row started last (61) is numbered 1.
        QCOMPARE(readingOrder(report.rows.first()).mid(0, 5),
                 (QStringList{k("1"), QStringLiteral("زبون 61"), QStringLiteral("ثلاجة"), k("2025-03-03"),
                              k("61,001")}));
        QCOMPARE(readingOrder(report.rows.last()).first(), k("61"));

        const test::PdfFile file(reportPdf(report, reportFont()));
        file.shoot(QStringLiteral("report-all-installments"), 60);
        const QStringList pages = file.pageTexts();
        const QList<int> titled = pagesWith(pages, QStringLiteral("اسم العميل"));
        QCOMPARE(titled.size(), 3);
        QCOMPARE(pagesWith(pages, QStringLiteral("تقرير بكل الأقساط")), titled);
        QCOMPARE(pagesWith(pages, k("61,001")).first(), titled.at(0));
        QCOMPARE(pagesWith(pages, k("31,001")), QList<int>{titled.at(1)});
        QCOMPARE(pagesWith(pages, k("1,001")).last(), titled.at(2));
        // Remaining: 61 × 1 + 1000 × (1 + … + 61) = 1,891,061.
        QCOMPARE(report.closingLines.size(), 1);
        QCOMPARE(report.closingLines.first().text,
                 QStringLiteral("مجموع المبالغ المتبقية: 1,891,061 دينار عراقي"));
        QCOMPARE(count(pages, QStringLiteral("مجموع المبالغ المتبقية")), 1);
        QCOMPARE(pagesWith(pages, QStringLiteral("مجموع المبالغ المتبقية")), QList<int>{int(pages.size())});
        QCOMPARE(pagesWith(pages, QStringLiteral("دينار عراقي")), QList<int>{int(pages.size())});
        const test::PdfWord last = file.wordsReading(k("1,001")).last();
        const test::PdfWord total = file.wordsReading(k("1,891,061")).value(0);
        QCOMPARE(total.page, last.page);
        QVERIFY(total.box.top() > last.box.bottom());
    }

    // The detailed reports' column factors and group sizes come from the longest item and name.
    void detailedFactors_data()
    {
        QTest::addColumn<Factors>("f");
        QTest::newRow("item 17, name 25") << Factors{17, 25, 2, 2, 30};
        QTest::newRow("item 18, name 25") << Factors{18, 25, 3, 2, 30};
        QTest::newRow("item 17, name 26") << Factors{17, 26, 2, 3, 30};
        QTest::newRow("item 27, name 26") << Factors{27, 26, 3, 3, 26};
        QTest::newRow("item 28, name 10") << Factors{28, 10, 4, 2, 26};
    }
    void detailedFactors()
    {
        QFETCH(Factors, f);
        const RowList rows{detailedRow(QString(f.name, QChar(0x0639)), k("tv"), k("2025-07-01"), 1, 2),
                           detailedRow(k("a"), QString(f.item, QChar(0x0628)), k("2025-07-02"), 1, 2)};
        const DetailedLayout layout = detailedLayout(rows);
        QCOMPARE(layout.itemFactor, f.itemFactor);
        QCOMPARE(layout.nameFactor, f.nameFactor);
        QCOMPARE(layout.rowsPerGroup, f.rowsPerGroup);
        for (const ReportDocument& report :
             {buildProfitAmountReport(rows, kStamp), buildProfitRateReport(rows, kStamp)}) {
            QCOMPARE(report.rowsPerGroup, f.rowsPerGroup);
            // Read from the right: number, name, item.
            const QList<ReportColumn> columns = report.columns;
            QCOMPARE(columns.at(columns.size() - 1).width.value, 22.0);
            QCOMPARE(columns.at(columns.size() - 2).width.value, qreal(f.nameFactor));
            QCOMPARE(columns.at(columns.size() - 3).width.value, qreal(f.itemFactor));
        }
    }

    // 31 rows in groups of 30: the totals stand under the second group only; the profit is the
    // selling price less the cost, negative included, and the totals add the row profits.
    void detailedTotalsUnderTheLastGroup()
    {
        RowList rows;
        for (int n = 1; n <= 31; ++n)
            rows.append(detailedRow(QStringLiteral("زبون %1").arg(n), QStringLiteral("ثلاجة"),
                                    QDate(2025, 1, 1).addDays(n).toString(Qt::ISODate), 1000, 2000));
        // One sold below its cost.
        rows[0].insert(k("total_with_interest"), 400);
        const ReportDocument report = buildProfitAmountReport(rows, kStamp);
        QCOMPARE(report.rowsPerGroup, 30);
        const QStringList loss = readingOrder(report.rows.last());
        QCOMPARE(loss.first(), k("31"));
        QCOMPARE(loss.last(), QString(QChar(0x200E)) + k("-600"));
        QVERIFY(report.totals);
        // 30 × 1,000 − 600 = 29,400 profit; 31,000 cost; 60,400 sold.
        QCOMPARE(readingOrder(*report.totals),
                 (QStringList{QString(), QString(), QString(), k("31,000"), k("60,400"), k("15,500"),
                              k("46,500"), k("29,400")}));

        const test::PdfFile file(reportPdf(report, reportFont()));
        file.shoot(QStringLiteral("report-profit-amount"), 60);
        const QStringList pages = file.pageTexts();
        const QList<int> titled = pagesWith(pages, QStringLiteral("اسم العميل"));
        QCOMPARE(titled.size(), 2);
        QCOMPARE(pagesWith(pages, k("29,400")), QList<int>{int(pages.size())});
        QCOMPARE(pagesWith(pages, k("60,400")), QList<int>{int(pages.size())});
        QVERIFY(titled.at(1) <= int(pages.size()));
        QCOMPARE(count(pages, k("-600")), 1);
    }

    // Every group of a grouped report fills one page: two full groups and five rows more make
    // three pages, each under its title and column titles, with its rows (found by their running
    // numbers) and nothing of the next group; long names and items wrapping in their cells too.
    void groupsFillTheirPages_data()
    {
        QTest::addColumn<int>("report");
        QTest::addColumn<int>("textLength");
        QTest::addColumn<int>("group");
        QTest::newRow("all installments") << 0 << 8 << 30;
        QTest::newRow("all installments, names on three lines") << 0 << 90 << 30;
        QTest::newRow("profit amount") << 1 << 8 << 30;
        QTest::newRow("profit amount, long texts") << 1 << 40 << 26;
        QTest::newRow("profit rate") << 2 << 8 << 30;
    }
    void groupsFillTheirPages()
    {
        QFETCH(int, report);
        QFETCH(int, textLength);
        QFETCH(int, group);
        const int total = 2 * group + 5;
        RowList rows;
        for (int n = 1; n <= total; ++n) {
            const QString start = QDate(2025, 1, 1).addDays(n).toString(Qt::ISODate);
            const QString name =
                (QStringLiteral("زبون ") + QString(textLength, QChar(0x0639))).left(textLength);
            const QString item =
                (QStringLiteral("ثلاجة ") + QString(textLength, QChar(0x0628))).left(textLength);
            RowMap row =
                report == 0 ? lastPaymentRow(n, start) : detailedRow(name, item, start, 100000, 150000);
            row.insert(k("customer_name"), name);
            row.insert(k("item_type"), item);
            rows.append(row);
        }
        const ReportDocument document = report == 0   ? buildAllInstallmentsReport(rows, kStamp)
                                        : report == 1 ? buildProfitAmountReport(rows, kStamp)
                                                      : buildProfitRateReport(rows, kStamp);
        QCOMPARE(document.rowsPerGroup, group);
        const test::PdfFile file(reportPdf(document, reportFont()));
        file.shoot(QStringLiteral("report-fill-%1-%2").arg(report).arg(textLength), 60);
        const QStringList pages = file.pageTexts();
        QCOMPARE(pages.size(), 3);
        QCOMPARE(pagesWith(pages, QStringLiteral("اسم العميل")), (QList<int>{1, 2, 3}));
        // The running number stands alone in its cell: the only word of its digits.
        for (int n = 1; n <= total; ++n) {
            QList<int> on;
            QStringList seen;
            for (const test::PdfWord& w : file.wordsReading(QString::number(n))) {
                on.append(w.page);
                seen.append(QString::number(w.page));
            }
            QVERIFY2(
                on.contains((n - 1) / group + 1),
                qPrintable(QStringLiteral("row %1 on pages %2").arg(n).arg(seen.join(QLatin1Char(',')))));
        }
        // The closing figures come once, under the last group.
        const QString closing =
            report == 0 ? QStringLiteral("مجموع المبالغ المتبقية") : formatAmount(150000.0 * total);
        QCOMPARE(pagesWith(pages, closing), QList<int>{3});
    }

    // The rate: the stored value and "%", "-" without one; the rate column has no total.
    void rateCells()
    {
        RowList rows{detailedRow(k("a"), k("x"), k("2025-07-02"), 1000, 1200),
                     detailedRow(k("b"), k("y"), k("2025-07-01"), 1000, 1125)};
        rows[1].insert(k("interest_rate"), 12.5);
        RowMap none = detailedRow(k("c"), k("z"), QString(), 1000, 1000);
        none.insert(k("interest_rate"), QVariant());
        rows.append(none);
        const ReportDocument report = buildProfitRateReport(rows, kStamp);
        QCOMPARE(report.title, QStringLiteral("تقرير مفصّل بكل الأقساط"));
        QCOMPARE(readingOrder(report.rows.at(0)).last(), k("20%"));
        QCOMPARE(readingOrder(report.rows.at(1)).last(), k("12.5%"));
        QCOMPARE(readingOrder(report.rows.at(2)).last(), k("-"));
        QCOMPARE(readingOrder(*report.totals).last(), QString());
        QCOMPARE(readingOrder(*report.totals).at(4), k("3,325"));
    }

    // By name, then item, as plain text; a day without payment shows "-" while its total shows 0.
    void dailyStatement()
    {
        const auto row = [](const QString& name, const QString& item, double today) {
            return RowMap{{"customer_name", name},     {"item_type", item},
                          {"phone", k("07701112233")}, {"total_with_interest", 100000},
                          {"amount_received", 25000},  {"today_paid", today}};
        };
        const RowList unpaid{row(QStringLiteral("سارة"), QStringLiteral("مبردة"), 0),
                             row(QStringLiteral("علي"), QStringLiteral("تلفاز"), 0),
                             row(QStringLiteral("سارة"), QStringLiteral("ثلاجة"), 0)};
        const ReportDocument report = buildDailyInstallmentsReport(unpaid, kStamp);
        QCOMPARE(report.rowsPerGroup, 0);
        QStringList order;
        for (const QList<ReportCell>& r : report.rows)
            order.append(readingOrder(r).mid(0, 2).join(k("/")));
        QCOMPARE(order, (QStringList{QStringLiteral("سارة/ثلاجة"), QStringLiteral("سارة/مبردة"),
                                     QStringLiteral("علي/تلفاز")}));
        QCOMPARE(readingOrder(report.rows.first()),
                 (QStringList{QStringLiteral("سارة"), QStringLiteral("ثلاجة"), k("07701112233"), k("100,000"),
                              k("25,000"), k("-")}));
        QCOMPARE(readingOrder(*report.totals), (QStringList{QStringLiteral("الإجمالي"), QString(), QString(),
                                                            k("300,000"), k("75,000"), k("0")}));

        RowList paid = unpaid;
        paid[1].insert(k("today_paid"), 5000);
        const ReportDocument withPayment = buildDailyInstallmentsReport(paid, kStamp);
        QCOMPARE(readingOrder(withPayment.rows.last()).last(), k("5,000"));
        QCOMPARE(readingOrder(*withPayment.totals).last(), k("5,000"));

        // On the page the name stands at the right and the day's payment at the left.
        const test::PdfFile file(reportPdf(withPayment, reportFont()));
        file.shoot(QStringLiteral("report-daily"), 60);
        const test::PdfWord phone = file.wordsReading(k("07701112233")).value(0);
        const test::PdfWord today = file.wordsReading(k("5,000")).value(0);
        const test::PdfWord total = file.wordsReading(k("100,000")).value(0);
        QVERIFY(phone.box.left() > total.box.right());
        QVERIFY(total.box.left() > today.box.right());
        QCOMPARE(pagesWith(file.pageTexts(), QStringLiteral("كشف الأقساط اليومية")), QList<int>{1});
    }

    // Only the all-installments report takes the direction marks out of its cells.
    void directionMarks()
    {
        const QString marked = QChar(0x200F) + QStringLiteral("سارة") + QChar(0x202B) +
                               QStringLiteral(" علي") + QChar(0x202C) + QChar(0x200E);
        RowMap all = lastPaymentRow(1, k("2025-07-01"));
        all.insert(k("customer_name"), marked);
        QCOMPARE(readingOrder(buildAllInstallmentsReport({all}, kStamp).rows.first()).at(1),
                 QStringLiteral("سارة علي"));
        RowMap detailed = detailedRow(marked, k("x"), k("2025-07-01"), 1, 2);
        QCOMPARE(readingOrder(buildProfitAmountReport({detailed}, kStamp).rows.first()).at(1), marked);
        QCOMPARE(readingOrder(buildProfitRateReport({detailed}, kStamp).rows.first()).at(1), marked);
        detailed.insert(k("today_paid"), 0);
        QCOMPARE(readingOrder(buildDailyInstallmentsReport({detailed}, kStamp).rows.first()).at(0), marked);
    }

    // A row without start date sorts after those that began after 2000; absent texts print "-".
    void startOrderAndDashes()
    {
        RowMap undated = lastPaymentRow(2, QString());
        undated.insert(k("start_date"), QVariant());
        undated.insert(k("customer_name"), QVariant());
        const RowList rows{lastPaymentRow(1, k("1999-05-01")), undated, lastPaymentRow(3, k("2000-02-01"))};
        const ReportDocument report = buildAllInstallmentsReport(rows, kStamp);
        QStringList starts;
        for (const QList<ReportCell>& r : report.rows)
            starts.append(readingOrder(r).at(3));
        QCOMPARE(starts, (QStringList{k("2000-02-01"), k("-"), k("1999-05-01")}));
        QCOMPARE(readingOrder(report.rows.at(1)).at(1), k("-"));
    }
};

QTEST_MAIN(InstallmentReportsTest)
#include "InstallmentReportsTest.moc"
