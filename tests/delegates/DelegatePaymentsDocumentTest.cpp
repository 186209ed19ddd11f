// The delegates' report as PDF, read back with poppler: its header and its numbered footer on
// every page, the table over as many pages as it needs, and the total.
#include "delegates/DelegatePaymentsDocument.h"

#include "support/PdfText.h"

#include <QTest>

#include <algorithm>
#include <cmath>

using namespace velto;
using namespace velto::delegates;

namespace {

RowMap payment(int n, const QVariant& delegate)
{
    RowMap customer{{"cust_name", QStringLiteral("زبون رقم %1").arg(n)}};
    RowMap contract{{"item_type", QStringLiteral("ثلاجة")}};
    return RowMap{{"id", QStringLiteral("p%1").arg(n)},
                  {"amount_paid", 1000 * n},
                  {"payment_date", QStringLiteral("2025-03-%1").arg(1 + n % 28, 2, 10, QLatin1Char('0'))},
                  {"customers", QVariant::fromValue(customer)},
                  {"installments", QVariant::fromValue(contract)},
                  {"delegates", delegate}};
}

DelegatePaymentsReport report(int count)
{
    DelegatePaymentsReport r;
    for (int n = 1; n <= count; ++n)
        r.payments.append(payment(n, QVariant::fromValue(RowMap{{"username", QStringLiteral("ahmad")}})));
    r.rangeFrom = QDate(2025, 3, 1);
    r.rangeTo = QDate(2025, 3, 31);
    r.printedAt = QDateTime(QDate(2025, 4, 2), QTime(15, 5));
    return r;
}

} // namespace

class DelegatePaymentsDocumentTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void longReportRunsOverPagesWithHeaderAndFooterOnEach()
    {
        const Result<QByteArray> pdf = buildDelegatePaymentsPdf(report(30), ReportPaper::A4);
        QVERIFY2(pdf.ok(), pdf.ok() ? "" : qPrintable(pdf.error().message));
        const test::PdfFile file(*pdf);
        file.shoot(QStringLiteral("delegate-payments-report"));
        const QStringList pages = file.pageTexts();
        QCOMPARE(pages.size(), 2);
        QCOMPARE(test::pagesWith(pages, QStringLiteral("تسديدات المندوبين")), (QList<int>{1, 2}));
        // Mixed Arabic and digits come back in the page's visual order: compared piece by piece.
        for (const char* piece :
             {"الفترة", "2025/03/01", "2025/03/31", "تاريخ الطباعة", "03:05", "2025/04/02"})
            QVERIFY2(
                test::pagesWith(pages, QString::fromUtf8(piece)) == (QList<int>{1, 2}),
                qPrintable(QString::fromUtf8(piece) + QLatin1Char('\n') + test::flatPdfText(pages.value(1))));
        QCOMPARE(test::pagesWith(pages, QStringLiteral("صفحة 1 من 2")), QList<int>{1});
        QCOMPARE(test::pagesWith(pages, QStringLiteral("صفحة 2 من 2")), QList<int>{2});
        // Every payment once, the first on the first page and the last on the second.
        // (A row reads back as delegate, day, amount, item, customer, number; the next row follows.)
        QCOMPARE(test::pagesWith(pages, QStringLiteral("زبون رقم 1 1 ahmad")), QList<int>{1});
        QCOMPARE(test::pagesWith(pages, QStringLiteral("زبون رقم 30")), QList<int>{2});
        QCOMPARE(test::flatPdfText(pages.join(QString())).count(QStringLiteral("ثلاجة")), 30);
        // 1000 × (1 + … + 30), after the table.
        QCOMPARE(test::pagesWith(pages, QStringLiteral("مجموع المبالغ المستلمة")), QList<int>{2});
        QCOMPARE(test::pagesWith(pages, QStringLiteral("465,000")), QList<int>{2});
        // The header row stands right to left: the number at the right edge, the delegate at the left.
        const QList<test::PdfWord> first = file.wordsReading(QStringLiteral("1"));
        const QList<test::PdfWord> delegate = file.wordsReading(QStringLiteral("ahmad"));
        QVERIFY(!first.isEmpty() && !delegate.isEmpty());
        QVERIFY(first.first().box.left() > 595.28 - 16 - 40);
        QVERIFY(delegate.first().box.right() < 595.28 / 3);
    }

    void letterPaperKeepsItsOwnMargins()
    {
        const Result<QByteArray> pdf = buildDelegatePaymentsPdf(report(5), ReportPaper::Letter);
        QVERIFY(pdf.ok());
        const test::PdfFile file(*pdf);
        QCOMPARE(file.pageTexts().size(), 1);
        // The title ends at the right edge of a 612-point page, 16 points in; the period starts 16
        // points from its left edge.
        qreal right = 0;
        qreal left = 612;
        for (const test::PdfWord& w : file.words()) {
            right = std::max(right, w.box.right());
            left = std::min(left, w.box.left());
        }
        QVERIFY2(std::abs(right - (612 - 16)) < 1, qPrintable(QString::number(right)));
        QVERIFY2(std::abs(left - 16) < 1, qPrintable(QString::number(left)));
    }

    void emptyReportHasTheHeaderRowAndATotalOfNothing()
    {
        DelegatePaymentsReport empty = report(0);
        empty.rangeFrom.reset();
        const Result<QByteArray> pdf = buildDelegatePaymentsPdf(empty, ReportPaper::A4);
        QVERIFY(pdf.ok());
        const QStringList pages = test::PdfFile(*pdf).pageTexts();
        QCOMPARE(pages.size(), 1);
        QCOMPARE(test::pagesWith(pages, QStringLiteral("تاريخ الاستلام")), QList<int>{1});
        QCOMPARE(test::pagesWith(pages, QStringLiteral("الفترة: الكل/اليوم")), QList<int>{1});
        QCOMPARE(test::pagesWith(pages, QStringLiteral("مجموع المبالغ المستلمة0:د.ع")), QList<int>{1});
        QCOMPARE(test::pagesWith(pages, QStringLiteral("صفحة 1 من 1")), QList<int>{1});
    }

    void tableRowsReadTheirFallbacks()
    {
        RowMap bare{{"id", QStringLiteral("x")},
                    {"amount_paid", QStringLiteral("abc")},
                    {"payment_date", QStringLiteral("later")}};
        const QList<QStringList> rows = delegatePaymentsTableRows({bare, payment(2, QVariant())});
        QCOMPARE(rows.at(0), (QStringList{"1", "غير معروف", "---", "0", "---", "بدون مندوب"}));
        QCOMPARE(rows.at(1), (QStringList{"2", "زبون رقم 2", "ثلاجة", "2,000", "2025/03/03", "بدون مندوب"}));
    }
};

QTEST_MAIN(DelegatePaymentsDocumentTest)
#include "DelegatePaymentsDocumentTest.moc"
