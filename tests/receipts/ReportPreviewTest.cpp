// The report preview from a list and the direct print: the list's print flag always ends cleared
// (and is cleared while the preview stands), the two messages, the copy of the selection in list
// order, the preview page's print (job named after the file, A4 with 2 cm margins) and share (the
// PDF under the file name), a failed build told in place of the pages, and the home reports' print
// dialog with the job "Document".
#include "receipts/documents/ReportPreview.h"

#include "receipts/documents/PrintDialog.h"
#include "receipts/documents/ReportPreviewScreen.h"
#include "support/FakeContext.h"
#include "support/PdfText.h"
#include "support/TestWindow.h"
#include "ui/SnackBar.h"
#include "ui/Theme.h"

#include <QLabel>
#include <QPageLayout>
#include <QPageSize>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace velto;
using namespace velto::receipts;

namespace {

const QString kFileName = QStringLiteral("فواتير_اليوم.pdf");
const QString kTitle = QStringLiteral("تقرير فواتير اليوم");

// A list screen's side of the preview: its rows, its ticks and every change of its print flag.
struct FakeList : ReportList
{
    RowList rows;
    QStringList ids;
    QList<bool> flags;

    RowList listedRows() const override { return rows; }
    QStringList selectedIds() const override { return ids; }
    void setPrintRunning(bool running) override { flags.append(running); }
};

RowList listRows()
{
    RowList rows;
    for (const char* id : {"a", "b", "c"})
        rows.append(
            RowMap{{"id", QString::fromLatin1(id)},
                   {"item_type", QStringLiteral("ثلاجة")},
                   {"remaining_amount", 250000},
                   {"start_date", QStringLiteral("2025-07-15")},
                   {"customers", QVariant::fromValue(RowMap{{"cust_name", QStringLiteral("علي حسن")}})}});
    return rows;
}

ReportDocument invoicesReport(const RowList& rows)
{
    ReportDocument report;
    report.title = kTitle;
    report.columns = {{QStringLiteral("تاريخ القسط")},
                      {QStringLiteral("المتبقي")},
                      {QStringLiteral("الصنف")},
                      {QStringLiteral("اسم العميل")}};
    for (const RowMap& r : rows)
        report.rows.append(
            {ReportCell(r.text(QStringLiteral("start_date"))),
             ReportCell::amount(r.value(QStringLiteral("remaining_amount")).toDouble()),
             ReportCell(r.text(QStringLiteral("item_type"))),
             ReportCell(r.embedded(QStringLiteral("customers")).text(QStringLiteral("cust_name")))});
    return report;
}

QCoro::Task<bool> answer(bool choice)
{
    co_return choice;
}

// Stands in for the system print dialog: keeps what it was shown and answers; an accepted print
// goes to a PDF file.
struct PrintDialogStub
{
    bool accept = true;
    int asked = 0;
    QString jobName;
    QPageLayout layout;
    bool fullPage = false;
    QTemporaryDir dir;
    QString output = dir.filePath(QStringLiteral("printed.pdf"));

    PrintDialogStub()
    {
        setPrintDialogHook([this](QPrinter& printer, QWidget*) {
            ++asked;
            jobName = printer.docName();
            layout = printer.pageLayout();
            fullPage = printer.fullPage();
            if (accept)
                printer.setOutputFileName(output);
            return answer(accept);
        });
    }
    ~PrintDialogStub() { setPrintDialogHook({}); }

    QByteArray printed() const
    {
        QFile file(output);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

void verifyA4WithTwoCentimetres(const QPageLayout& layout)
{
    QCOMPARE(layout.pageSize().id(), QPageSize::A4);
    QCOMPARE(layout.orientation(), QPageLayout::Portrait);
    const QMarginsF m = layout.margins(QPageLayout::Point);
    for (qreal side : {m.left(), m.top(), m.right(), m.bottom()})
        QVERIFY2(qAbs(side - 56.69) < 0.01, qPrintable(QString::number(side)));
}

struct Prepare
{
    QStringList ticked;
    bool signedIn = true;
    QString fontFile = reportPreviewFontFile();
    QList<bool> flags;
    // Empty: no message.
    QString snack;
    // The ids the report was built from; nothing when no preview opens.
    std::optional<QStringList> built;
};

} // namespace

Q_DECLARE_METATYPE(Prepare)

class ReportPreviewTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { ui::Theme::installFonts(); }

    void prepare_data()
    {
        QTest::addColumn<Prepare>("p");
        const QString failed = QStringLiteral("حدث خطأ أثناء تجهيز المعاينة: ");
        QTest::newRow("nothing ticked") << Prepare{.ticked = {}};
        QTest::newRow("nobody signed in") << Prepare{.ticked = {QStringLiteral("a")},
                                                     .signedIn = false,
                                                     .flags = {true, false},
                                                     .snack = QStringLiteral("لم يتم العثور على مستخدم")};
        QTest::newRow("font missing") << Prepare{.ticked = {QStringLiteral("a")},
                                                 .fontFile = QStringLiteral("/nowhere/TajawalRegular.ttf"),
                                                 .flags = {true, false},
                                                 .snack = failed + QStringLiteral("تعذر تحميل ملف الخط ") +
                                                          QStringLiteral("/nowhere/TajawalRegular.ttf")};
        QTest::newRow("list order") << Prepare{.ticked = {QStringLiteral("c"), QStringLiteral("a")},
                                               .flags = {true, false},
                                               .built =
                                                   QStringList{QStringLiteral("a"), QStringLiteral("c")}};
        QTest::newRow("list reloaded")
            << Prepare{.ticked = {QStringLiteral("gone")}, .flags = {true, false}, .built = QStringList{}};
    }
    void prepare()
    {
        QFETCH(Prepare, p);
        test::TestWindow window(test::TestWindowOptions{.homePage = true});
        test::FakeContext fx;
        if (p.signedIn)
            QVERIFY(fx.prefs.setText(QStringLiteral("UserID"), QStringLiteral("merchant-1")).ok());
        FakeList list;
        list.rows = listRows();
        list.ids = p.ticked;
        std::optional<QStringList> built;
        const ReportContent content = [&built](const RowList& rows) {
            QStringList ids;
            for (const RowMap& r : rows)
                ids.append(r.text(QStringLiteral("id")));
            built = ids;
            return invoicesReport(rows);
        };
        QCoro::Task<> running =
            preparePdfPreview(window.home, fx.context, list, content, kFileName, {}, p.fontFile);
        QCOMPARE(list.flags, p.flags);
        ui::SnackBar* snack = window.host->currentSnackBar();
        QCOMPARE(snack ? snack->text() : QString(), p.snack);
        if (snack)
            QCOMPARE(snack->options().durationSeconds, 4.0);
        QCOMPARE(built, p.built);
        if (!p.built) {
            QVERIFY(running.isReady());
            QCOMPARE(window.navigator->depth(), 1);
            return;
        }
        // The preview stands over the list, the flag already cleared, until it is closed.
        ReportPreviewScreen* preview = nullptr;
        QTRY_VERIFY((preview = qobject_cast<ReportPreviewScreen*>(window.navigator->top())));
        QCOMPARE(preview->fileName(), kFileName);
        QTRY_COMPARE(preview->pageCount(), 1);
        QTest::qWait(20);
        QVERIFY(!running.isReady());
        list.rows.clear(); // changes to the list no longer reach the document
        QVERIFY(preview->finish());
        QTRY_VERIFY(running.isReady());
        QCOMPARE(list.flags, p.flags);
    }

    // Fifty rows on three pages in the preview; print asks with the file's name on A4 with 2 cm
    // margins and prints the same pages; share hands the PDF over under the file name.
    void previewPrintsAndShares()
    {
        test::TestWindow window(test::TestWindowOptions{.homePage = true});
        test::FakeContext fx;
        RowList rows;
        for (int i = 0; i < 50; ++i)
            rows.append(listRows().first());
        const ReportPreviewScreen::Builder builder = [rows] {
            ReportDocument report = invoicesReport(rows);
            report.printStamp = reportPrintStamp(QDateTime(QDate(2025, 7, 15), QTime(9, 5)));
            return report;
        };
        const Result<DocumentFont> font = loadDocumentFont(reportPreviewFontFile());
        QVERIFY(font.ok());
        auto* preview = new ReportPreviewScreen(fx.context, font.value(), builder, kFileName);
        window.navigator->push(preview);
        QTRY_COMPARE(preview->pageCount(), 3);
        QVERIFY(preview->shareButton());
        QTest::qWait(300);
        test::shoot(&window.top, QStringLiteral("report-preview"));

        PrintDialogStub dialog;
        preview->printButton()->click();
        QTRY_VERIFY(!dialog.printed().isEmpty());
        QCOMPARE(dialog.asked, 1);
        QCOMPARE(dialog.jobName, kFileName);
        QVERIFY(dialog.fullPage);
        verifyA4WithTwoCentimetres(dialog.layout);
        const QStringList printed = test::PdfFile(dialog.printed()).pageTexts();
        QCOMPARE(printed.size(), 3);
        QVERIFY(printed.first().contains(QStringLiteral("09:05 AM")));
        QTRY_VERIFY(preview->printButton()->isEnabled());

        preview->shareButton()->click();
        QTRY_COMPARE(fx.share.shares.size(), 1);
        const QList<SharedFile> files = fx.share.shares.first().files;
        QCOMPARE(files.size(), 1);
        QCOMPARE(files.first().name, kFileName);
        QCOMPARE(files.first().mimeType, QStringLiteral("application/pdf"));
        QCOMPARE(files.first().path, QStringLiteral("/tmp/fake/") + kFileName);
        const QByteArray shared = fx.files.m_files.value(files.first().path);
        QVERIFY(shared.startsWith("%PDF"));
        QCOMPARE(test::PdfFile(shared).pageTexts().size(), 3);
        QTRY_VERIFY(preview->shareButton()->isEnabled());
    }

    // Each painting takes the moment it is made: the preview opened at 09:05 is printed at 10:40
    // and shared at 13:15, each with its own stamp.
    void freshStampAtEachBuild()
    {
        test::TestWindow window(test::TestWindowOptions{.homePage = true});
        test::FakeContext fx;
        fx.clock.set(QDateTime(QDate(2025, 7, 15), QTime(9, 5)));
        QVERIFY(fx.prefs.setText(QStringLiteral("UserID"), QStringLiteral("merchant-1")).ok());
        FakeList list;
        list.rows = listRows();
        list.ids = QStringList{QStringLiteral("a")};
        QCoro::Task<> running = preparePdfPreview(window.home, fx.context, list, invoicesReport, kFileName);
        ReportPreviewScreen* preview = nullptr;
        QTRY_VERIFY((preview = qobject_cast<ReportPreviewScreen*>(window.navigator->top())));
        QTRY_COMPARE(preview->pageCount(), 1);

        fx.clock.set(QDateTime(QDate(2025, 7, 15), QTime(10, 40)));
        PrintDialogStub dialog;
        preview->printButton()->click();
        QTRY_VERIFY(!dialog.printed().isEmpty());
        const QString printed = test::PdfFile(dialog.printed()).pageTexts().join(QString());
        QVERIFY2(printed.contains(QStringLiteral("2025/07/15 - 10:40 AM")), qPrintable(printed));
        QTRY_VERIFY(preview->printButton()->isEnabled());

        fx.clock.set(QDateTime(QDate(2025, 7, 16), QTime(13, 15)));
        preview->shareButton()->click();
        QTRY_COMPARE(fx.share.shares.size(), 1);
        const QByteArray shared = fx.files.m_files.value(fx.share.shares.first().files.first().path);
        const QString sharedText = test::PdfFile(shared).pageTexts().join(QString());
        QVERIFY2(sharedText.contains(QStringLiteral("2025/07/16 - 01:15 PM")), qPrintable(sharedText));
        QVERIFY(!sharedText.contains(QStringLiteral("10:40")));
        QVERIFY(preview->finish());
        QTRY_VERIFY(running.isReady());
    }

    // A machine that cannot share offers print alone; a cancelled print paints nothing.
    void withoutShareAndCancelled()
    {
        test::TestWindow window(test::TestWindowOptions{.homePage = true});
        test::FakeContext fx;
        fx.context.share = nullptr;
        const ReportPreviewScreen::Builder builder = [] { return invoicesReport(listRows()); };
        auto* preview = new ReportPreviewScreen(fx.context, loadDocumentFont(reportPreviewFontFile()).value(),
                                                builder, kFileName);
        window.navigator->push(preview);
        QTRY_COMPARE(preview->pageCount(), 1);
        QVERIFY(!preview->shareButton());
        QVERIFY(!preview->findChild<QPushButton*>(QStringLiteral("shareButton")));
        PrintDialogStub dialog;
        dialog.accept = false;
        preview->printButton()->click();
        QTRY_COMPARE(dialog.asked, 1);
        QTRY_VERIFY(preview->printButton()->isEnabled());
        QVERIFY(dialog.printed().isEmpty());
    }

    // A document that could not be built is told in place of the pages, with nothing to print.
    void failedBuildIsTold()
    {
        test::TestWindow window(test::TestWindowOptions{.homePage = true});
        test::FakeContext fx;
        const DocumentPreviewPage::Build build = [] {
            return []() -> QCoro::Task<Result<DocumentPaint>> {
                co_return Error::of(QLatin1StringView("font"), QStringLiteral("تعذر تحميل ملف الخط"));
            }();
        };
        auto* page = new DocumentPreviewPage(fx.context, DocumentPage::a4Portrait(), build, kFileName);
        window.navigator->push(page);
        QTRY_VERIFY(page->failureText()->isVisible());
        test::shoot(&window.top, QStringLiteral("report-preview-failed"));
        QCOMPARE(page->failureText()->text(), QStringLiteral("تعذر تحميل ملف الخط"));
        QVERIFY(!page->preview()->isVisible());
        QVERIFY(!page->printButton()->isEnabled());
        QVERIFY(!page->shareButton()->isEnabled());
    }

    // The home reports' outlet: the dialog proposes A4 with 2 cm margins for the job "Document",
    // and the report reaches the printer only when the dialog is accepted.
    void directPrint()
    {
        const DocumentPaint paint =
            reportPaint(invoicesReport(listRows()), loadDocumentFont(reportPreviewFontFile()).value());
        PrintDialogStub dialog;
        dialog.accept = false;
        test::run(printReportDocument(nullptr, paint));
        QCOMPARE(dialog.asked, 1);
        QCOMPARE(dialog.jobName, QStringLiteral("Document"));
        verifyA4WithTwoCentimetres(dialog.layout);
        QVERIFY(dialog.printed().isEmpty());
        dialog.accept = true;
        test::run(printReportDocument(nullptr, paint));
        const QStringList pages = test::PdfFile(dialog.printed()).pageTexts();
        QCOMPARE(pages.size(), 1);
        QVERIFY(pages.first().contains(QStringLiteral("Velto Installments")));
    }
};

QTEST_MAIN(ReportPreviewTest)
#include "ReportPreviewTest.moc"
