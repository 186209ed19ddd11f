// The A4 report frame as a PDF read back with poppler: a long report flows over pages with the
// column titles on the first only and the credit lines on every one; grouped rows start each group
// on a page of its own with the totals after the last; the columns stand left to right as listed;
// a cell keeps to its line limit; the stamp reads in English with its blanks; and a selection that
// no longer matches the list still prints the heading and the column titles.
#include "receipts/documents/PdfReportFrame.h"

#include "receipts/documents/ReportSelection.h"
#include "support/PdfText.h"

#include <QBuffer>
#include <QPdfWriter>
#include <QTest>

using namespace velto;
using namespace velto::receipts;

namespace {

const QString kTitle = QStringLiteral("تقرير فواتير اليوم");
const QString kCredit = QStringLiteral("Velto Installments");

DocumentFont tajawal()
{
    const Result<DocumentFont> font = loadDocumentFont(QStringLiteral(":/fonts/Tajawal-Regular.ttf"));
    if (!font.ok())
        qFatal("the report font did not load");
    return font.value();
}

// A report as the today's-invoices list prints it: the name last, so that it stands at the right.
ReportDocument invoices(int rows)
{
    ReportDocument report;
    report.title = kTitle;
    report.printStamp = reportPrintStamp(QDateTime(QDate(2025, 7, 15), QTime(15, 4)));
    report.columns = {{QStringLiteral("تاريخ القسط")},
                      {QStringLiteral("المتبقي")},
                      {QStringLiteral("الصنف")},
                      {QStringLiteral("اسم العميل")}};
    for (int i = 0; i < rows; ++i)
        report.rows.append({ReportCell(QStringLiteral("2025-07-15")), ReportCell::amount(1250000 + i),
                            ReportCell(QStringLiteral("ثلاجة")), ReportCell(QStringLiteral("علي حسن"))});
    return report;
}

using test::pagesWith;

int count(const QString& page, const QString& text)
{
    return int(test::flatPdfText(page).count(test::flatPdfText(text)));
}

QList<int> range(int from, int to)
{
    QList<int> all;
    for (int i = from; i <= to; ++i)
        all.append(i);
    return all;
}

struct Widths
{
    QList<ColumnWidth> columns;
    QList<qreal> expected; // negative: any width
};

struct Stamp
{
    QDateTime at;
    QString stamp;
};

} // namespace

Q_DECLARE_METATYPE(Widths)
Q_DECLARE_METATYPE(Stamp)

class PdfReportFrameTest : public QObject
{
    Q_OBJECT
private slots:
    // Fifty rows take three pages: the heading and the column titles stand on the first only, the
    // rows go on where the last page left them, and both credit lines close every page.
    void longReportFlowsOverPages()
    {
        const QByteArray pdf = reportPdf(invoices(50), tajawal());
        QVERIFY(pdf.startsWith("%PDF"));
        const test::PdfFile file(pdf);
        file.shoot(QStringLiteral("report-frame"), 110);
        const QStringList pages = file.pageTexts();
        QCOMPARE(pages.size(), 3);
        QCOMPARE(pagesWith(pages, QStringLiteral("تاريخ القسط")), QList<int>{1});
        QCOMPARE(pagesWith(pages, QStringLiteral("اسم العميل")), QList<int>{1});
        QCOMPARE(pagesWith(pages, kTitle), QList<int>{1});
        QCOMPARE(pagesWith(pages, QStringLiteral("تاريخ ووقت الطباعة")), QList<int>{1});
        QCOMPARE(pagesWith(pages, QStringLiteral("2025/07/15 - 03:04 PM")), QList<int>{1});
        QCOMPARE(pagesWith(pages, kCredit), range(1, 3));
        QCOMPARE(pagesWith(pages, QStringLiteral("بنظام فيلتو للأقساط")), range(1, 3));
        QCOMPARE(pagesWith(pages, QStringLiteral("1,250,000")), QList<int>{1});
        QCOMPARE(pagesWith(pages, QStringLiteral("1,250,049")), QList<int>{3});
        int rows = 0;
        for (const QString& page : pages)
            rows += count(page, QStringLiteral("1,250,0"));
        QCOMPARE(rows, 50);
    }

    // Groups of 30: each of the three groups fills a page of its own under the heading and the
    // column titles; the totals row and the closing line come once, after row 61.
    void groupsStartPagesOfTheirOwn()
    {
        ReportDocument report = invoices(0);
        report.columns.prepend({QStringLiteral("ت"), ColumnWidth::fixed(40)});
        for (int i = 1; i <= 61; ++i)
            report.rows.append({ReportCell(QStringLiteral("n%1").arg(i)),
                                ReportCell(QStringLiteral("2025-07-15")), ReportCell::amount(1000),
                                ReportCell(QStringLiteral("ثلاجة")), ReportCell(QStringLiteral("علي"))});
        report.rowsPerGroup = 30;
        report.totals =
            QList<ReportCell>{ReportCell(), ReportCell(), ReportCell::amount(61000, ReportColours::totalBlue),
                              ReportCell(), ReportCell(QStringLiteral("الإجمالي"))};
        report.closingLines.append({QStringLiteral("مجموع المبالغ المتبقية: 61,000 دينار عراقي"), 15,
                                    TextStyle{.size = 14, .bold = true}});
        const test::PdfFile file(reportPdf(report, tajawal()));
        file.shoot(QStringLiteral("report-frame-groups"));
        const QStringList pages = file.pageTexts();
        const QList<int> titled = pagesWith(pages, QStringLiteral("تاريخ القسط"));
        QCOMPARE(titled, (QList<int>{1, 2, 3}));
        QCOMPARE(pages.size(), 3);
        QCOMPARE(pagesWith(pages, QStringLiteral("n1")).first(), titled.at(0));
        QCOMPARE(pagesWith(pages, QStringLiteral("n31")), QList<int>{titled.at(1)});
        QCOMPARE(pagesWith(pages, QStringLiteral("n61")), QList<int>{titled.at(2)});
        QCOMPARE(pagesWith(pages, QStringLiteral("61,000")), QList<int>{int(pages.size())});
        QCOMPARE(count(pages.join(QString()), QStringLiteral("الإجمالي")), 1);
        QCOMPARE(count(pages.join(QString()), QStringLiteral("مجموع المبالغ المتبقية")), 1);
        QCOMPARE(pagesWith(pages, kCredit), range(1, int(pages.size())));
    }

    // Columns stand from the left edge in the order listed, so the last one is at the right; the
    // title is centred, the stamp line ends at the right margin and the credit lines start at the
    // left one.
    void placesOnThePage()
    {
        ReportDocument report = invoices(0);
        report.rows.append({ReportCell(QStringLiteral("c0")), ReportCell(QStringLiteral("c1")),
                            ReportCell(QStringLiteral("c2")), ReportCell(QStringLiteral("c3"))});
        const test::PdfFile file(reportPdf(report, tajawal()));
        qreal x = 0;
        for (int i = 0; i < 4; ++i) {
            const QList<test::PdfWord> cell = file.wordsReading(QStringLiteral("c%1").arg(i));
            QCOMPARE(cell.size(), 1);
            QVERIFY2(cell.first().box.left() > x, qPrintable(QStringLiteral("column %1").arg(i)));
            x = cell.first().box.right();
        }
        const qreal right = 595.28 - 56.69;
        const QList<test::PdfWord> words = file.words();
        const test::PdfWord stamp = file.wordsReading(QStringLiteral("PM")).value(0);
        qreal lineEnd = 0;
        qreal titleLeft = 1000;
        qreal titleRight = 0;
        for (const test::PdfWord& w : words) {
            if (qAbs(w.box.center().y() - stamp.box.center().y()) < 2)
                lineEnd = std::max(lineEnd, w.box.right());
            if (w.box.bottom() < stamp.box.top()) {
                titleLeft = std::min(titleLeft, w.box.left());
                titleRight = std::max(titleRight, w.box.right());
            }
        }
        QVERIFY2(lineEnd > right - 3 && lineEnd <= right + 0.5, qPrintable(QString::number(lineEnd)));
        QVERIFY2(qAbs((titleLeft + titleRight) / 2 - 595.28 / 2) < 2,
                 qPrintable(QStringLiteral("%1 %2").arg(titleLeft).arg(titleRight)));
        const QList<test::PdfWord> credit = file.wordsReading(QStringLiteral("Velto"));
        QCOMPARE(credit.size(), 1);
        QVERIFY(qAbs(credit.first().box.left() - 56.69) < 1.5);
    }

    // Widths: by content they fill the line in proportion; fixed columns keep theirs and flexible
    // ones share the rest by their factors.
    void columnWidths_data()
    {
        QTest::addColumn<Widths>("w");
        const qreal line = 595.28 - 2 * 56.69;
        QTest::newRow("by content") << Widths{{{}, {}, {}, {}}, {-1, -1, -1, -1}};
        QTest::newRow("fixed and flexible") << Widths{{ColumnWidth::fixed(25), ColumnWidth::flexible(3),
                                                       ColumnWidth::flexible(3), ColumnWidth::fixed(70)},
                                                      {25, (line - 95) / 2, (line - 95) / 2, 70}};
        QTest::newRow("factors") << Widths{
            {ColumnWidth::flexible(2.2), ColumnWidth::flexible(2.0), ColumnWidth::flexible(1.8),
             ColumnWidth::flexible(1.4)},
            {line * 2.2 / 7.4, line * 2.0 / 7.4, line * 1.8 / 7.4, line * 1.4 / 7.4}};
    }
    void columnWidths()
    {
        QFETCH(Widths, w);
        ReportDocument report = invoices(3);
        for (qsizetype i = 0; i < w.columns.size(); ++i)
            report.columns[i].width = w.columns.at(i);
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setResolution(300);
        writer.setPageLayout(DocumentPage::a4Portrait().pageLayout());
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        const DocumentPainter painter(writer, DocumentPage::a4Portrait(), tajawal(), TextForm::Text);
        const QList<qreal> widths = reportColumnWidths(painter, report);
        QCOMPARE(widths.size(), w.expected.size());
        qreal sum = 0;
        for (qsizetype i = 0; i < widths.size(); ++i) {
            QVERIFY(widths.at(i) > 10);
            if (w.expected.at(i) >= 0)
                QVERIFY2(qAbs(widths.at(i) - w.expected.at(i)) < 0.01,
                         qPrintable(QString::number(widths.at(i))));
            sum += widths.at(i);
        }
        QVERIFY(qAbs(sum - painter.width()) < 0.01);
    }

    // Content wider than the line: the date and the amount keep their own widths, so they stay on
    // one line, and the two long texts share the rest alike and wrap.
    void contentTooWideForTheLine()
    {
        ReportDocument report = invoices(0);
        const QString longItem = QString(40, QChar(0x0628)) + QStringLiteral("...");
        const QString longName = QStringLiteral("عبد الرحمن محمد عبد الله حسين الجبوري البغدادي الكبير");
        report.rows.append({ReportCell(QStringLiteral("2025-07-15")), ReportCell::amount(1250000),
                            ReportCell(longItem), ReportCell(longName)});
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setResolution(300);
        writer.setPageLayout(DocumentPage::a4Portrait().pageLayout());
        const DocumentPainter painter(writer, DocumentPage::a4Portrait(), tajawal(), TextForm::Text);
        const QList<qreal> widths = reportColumnWidths(painter, report);
        const CellStyle data = reportDataStyle();
        const CellStyle header = reportHeaderStyle();
        const auto natural = [&](const QString& title, const QString& cell) {
            return std::max(painter.textWidth(title, header.text), painter.textWidth(cell, data.text)) + 12;
        };
        QVERIFY(qAbs(widths.at(0) - natural(QStringLiteral("تاريخ القسط"), QStringLiteral("2025-07-15"))) <
                0.01);
        QVERIFY(qAbs(widths.at(1) - natural(QStringLiteral("المتبقي"), QStringLiteral("1,250,000"))) < 0.01);
        QVERIFY(qAbs(widths.at(2) - widths.at(3)) < 0.01);
        QVERIFY(qAbs(widths.at(0) + widths.at(1) + widths.at(2) + widths.at(3) - painter.width()) < 0.01);
        // On the page: the amount on one line beside the wrapped name.
        const test::PdfFile file(reportPdf(report, tajawal()));
        file.shoot(QStringLiteral("report-frame-too-wide"));
        QCOMPARE(file.wordsReading(QStringLiteral("1,250,000")).size(), 1);
    }

    // A cell limited to one line prints what fits on it and nothing further; without a limit the
    // text wraps whole.
    void lineLimit()
    {
        QStringList words;
        for (int i = 1; i <= 30; ++i)
            words.append(QStringLiteral("w%1").arg(i));
        ReportDocument report = invoices(0);
        report.columns[2].width = ColumnWidth::fixed(80);
        report.rows.append({ReportCell(QStringLiteral("a")), ReportCell(QStringLiteral("b")),
                            ReportCell(words.join(QLatin1Char(' '))), ReportCell(QStringLiteral("d"))});
        const QString whole = test::PdfFile(reportPdf(report, tajawal())).pageTexts().join(QString());
        QVERIFY(whole.contains(QStringLiteral("w1 ")) && whole.contains(QStringLiteral("w30")));
        report.columns[2].maxLines = 1;
        const QString cut = test::PdfFile(reportPdf(report, tajawal())).pageTexts().join(QString());
        QVERIFY(cut.contains(QStringLiteral("w1 ")));
        QVERIFY(!cut.contains(QStringLiteral("w30")));
    }

    void stamps_data()
    {
        QTest::addColumn<Stamp>("s");
        const QDate day(2025, 3, 7);
        QTest::newRow("afternoon") << Stamp{QDateTime(day, QTime(15, 4)),
                                            QStringLiteral(" 2025/03/07 - 03:04 PM ")};
        QTest::newRow("before midnight")
            << Stamp{QDateTime(day, QTime(23, 59)), QStringLiteral(" 2025/03/07 - 11:59 PM ")};
        QTest::newRow("after midnight")
            << Stamp{QDateTime(day.addDays(1), QTime(0, 1)), QStringLiteral(" 2025/03/08 - 12:01 AM ")};
        QTest::newRow("noon") << Stamp{QDateTime(day, QTime(12, 0)),
                                       QStringLiteral(" 2025/03/07 - 12:00 PM ")};
    }
    void stamps()
    {
        QFETCH(Stamp, s);
        QCOMPARE(reportPrintStamp(s.at), s.stamp);
    }

    // The list was reloaded: the selected ids match none of its rows, and the report is its
    // heading and column titles alone. Matching ids come in the list's order, not the ticks'.
    void selectionFromTheList()
    {
        const RowList listed{RowMap{{"id", QStringLiteral("a")}}, RowMap{{"id", QStringLiteral("b")}},
                             RowMap{{"id", QStringLiteral("c")}}};
        const QStringList ticked{QStringLiteral("c"), QStringLiteral("x"), QStringLiteral("a")};
        const RowList chosen = selectedReportRows(listed, ticked);
        QCOMPARE(chosen.size(), 2);
        QCOMPARE(chosen.at(0).text(QStringLiteral("id")), QStringLiteral("a"));
        QCOMPARE(chosen.at(1).text(QStringLiteral("id")), QStringLiteral("c"));
        QVERIFY(selectedReportRows(listed, {QStringLiteral("gone")}).isEmpty());

        const test::PdfFile file(reportPdf(invoices(0), tajawal()));
        file.shoot(QStringLiteral("report-frame-empty"));
        const QStringList pages = file.pageTexts();
        QCOMPARE(pages.size(), 1);
        QCOMPARE(pagesWith(pages, kTitle), QList<int>{1});
        QCOMPARE(pagesWith(pages, QStringLiteral("اسم العميل")), QList<int>{1});
        QCOMPARE(pagesWith(pages, kCredit), QList<int>{1});
    }
};

QTEST_MAIN(PdfReportFrameTest)
#include "PdfReportFrameTest.moc"
