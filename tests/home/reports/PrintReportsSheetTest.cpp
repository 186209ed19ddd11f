// The print reports sheet over the store: while one report runs the others do nothing and only its
// badge spins; the printed report reaches the print dialog and the sheet closes, also when the dialog
// is cancelled; a report with nothing to print says so on the home page; a failed read or print says
// so over the sheet, which stays open with its marks cleared.
#include "home/reports/PrintReportsSheet.h"

#include "home/reports/ReportChoiceRow.h"
#include "receipts/documents/PrintDialog.h"
#include "support/FakeContext.h"
#include "support/MerchantStore.h"
#include "support/PdfText.h"
#include "support/StoreFixture.h"
#include "support/TestWindow.h"
#include "ui/Completer.h"
#include "ui/SnackBar.h"
#include "ui/Theme.h"

#include <QPrinter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace velto;
using namespace velto::home;
using namespace velto::test;

namespace {

QString k(const char* name)
{
    return QString::fromLatin1(name);
}

// A merchant signed in on the store with one open monthly contract.
struct Store : MerchantStore
{
    local::LocalBackendClient& client = store.client();
    FakePreferenceStore& prefs = store.prefs;
    FakeClock& clock = store.clock; // 2025-07-15 10:00
    QString customer = addCustomer(client, merchant.id, QStringLiteral("سارة"));
    QString contract = addContract(client, merchant.id, customer, 1250000);

    Store() { must(prefs.setText(k("UserID"), merchant.id), "identity"); }
};

// Stands in for the printer: counts the reports handed to it and answers when the test lets it.
struct HeldPrinter
{
    int calls = 0;
    ui::Completer<bool> release;
    Status answer;
};

QCoro::Task<Status> holdPrint(HeldPrinter* printer)
{
    ++printer->calls;
    co_await printer->release;
    co_return printer->answer;
}

ReportPrintStep heldStep(HeldPrinter& printer)
{
    return [&printer](QWidget*, receipts::DocumentPaint) { return holdPrint(&printer); };
}

QCoro::Task<bool> answer(bool choice)
{
    co_return choice;
}

// The sheet that is open now (a closed one may still wait for its deletion).
PrintReportsSheet* openSheet(TestWindow& window)
{
    const auto find = [&window]() -> PrintReportsSheet* {
        for (PrintReportsSheet* sheet : window.top.findChildren<PrintReportsSheet*>())
            if (!ui::isInClosedOverlay(sheet))
                return sheet;
        return nullptr;
    };
    if (!QTest::qWaitFor([&] { return find() != nullptr; }))
        return nullptr;
    return find();
}

QString snackText(TestWindow& window)
{
    ui::SnackBar* snack = window.host->currentSnackBar();
    return snack ? snack->text() : QString();
}

} // namespace

class PrintReportsSheetTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { ui::Theme::installFonts(); }

    // The profit report runs: its badge spins, a tap on the daily report does nothing, and the
    // sheet closes once the print step is done.
    void oneReportAtATime()
    {
        Store s;
        TestWindow window(TestWindowOptions{.homePage = true});
        HeldPrinter printer;
        QCoro::Task<> shown = showPrintReportsSheet(window.home, s.fx.context, heldStep(printer));
        PrintReportsSheet* sheet = openSheet(window);
        QVERIFY(sheet);
        QTest::qWait(300);
        test::shoot(&window.top, QStringLiteral("reports-sheet"));

        sheet->choiceRow(ReportChoice::ProfitAmount)->click();
        QTRY_COMPARE(printer.calls, 1);
        QVERIFY(sheet->state().isBusy(ReportChoice::ProfitAmount));
        QVERIFY(sheet->choiceRow(ReportChoice::ProfitAmount)->isBusy());
        QTRY_COMPARE(sheet->choiceRow(ReportChoice::ProfitAmount)->badgeDiameter(), 48);
        test::shoot(&window.top, QStringLiteral("reports-sheet-running"));
        sheet->choiceRow(ReportChoice::Daily)->click();
        sheet->choiceRow(ReportChoice::Simplified)->click();
        QTest::qWait(50);
        QCOMPARE(printer.calls, 1);
        for (ReportChoice other : {ReportChoice::Simplified, ReportChoice::ProfitRate, ReportChoice::Daily}) {
            QVERIFY(!sheet->state().isBusy(other));
            QVERIFY(!sheet->choiceRow(other)->isBusy());
            QCOMPARE(sheet->choiceRow(other)->badgeDiameter(), 40);
        }

        printer.release.complete(true);
        QTRY_VERIFY(shown.isReady());
        QTRY_COMPARE(window.host->modalCount(), 0);
    }

    // A report goes on to its print step when the sheet is closed while it loads; its failure is
    // then told on the home page.
    void closedWhileRunning()
    {
        Store s;
        TestWindow window(TestWindowOptions{.homePage = true});
        HeldPrinter printer;
        printer.answer =
            Error::of(QLatin1StringView("print"), QStringLiteral("تعذر إرسال التقرير إلى الطابعة"));
        QCoro::Task<> shown = showPrintReportsSheet(window.home, s.fx.context, heldStep(printer));
        openSheet(window)->choiceRow(ReportChoice::Simplified)->click();
        window.host->closeTop();
        QTRY_VERIFY(shown.isReady());
        QTRY_COMPARE(printer.calls, 1);
        printer.release.complete(true);
        QTRY_COMPARE(snackText(window), QStringLiteral("تعذر إرسال التقرير إلى الطابعة"));
    }

    // Through the print dialog: an accepted print holds the report; a cancelled one closes the sheet
    // as well.
    void printDialog_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::newRow("printed") << true;
        QTest::newRow("cancelled") << false;
    }
    void printDialog()
    {
        QFETCH(bool, accept);
        Store s;
        TestWindow window(TestWindowOptions{.homePage = true});
        QTemporaryDir dir;
        const QString output = dir.filePath(k("printed.pdf"));
        QString jobName;
        int asked = 0;
        receipts::setPrintDialogHook([&](QPrinter& p, QWidget*) {
            ++asked;
            jobName = p.docName();
            if (accept)
                p.setOutputFileName(output);
            return answer(accept);
        });
        QCoro::Task<> shown = showPrintReportsSheet(window.home, s.fx.context);
        PrintReportsSheet* sheet = openSheet(window);
        QVERIFY(sheet);
        sheet->choiceRow(ReportChoice::Simplified)->click();
        QTRY_VERIFY(shown.isReady());
        receipts::setPrintDialogHook({});
        QCOMPARE(asked, 1);
        QCOMPARE(jobName, k("Document"));
        QTRY_COMPARE(window.host->modalCount(), 0);
        QFile file(output);
        QCOMPARE(file.exists(), accept);
        if (!accept)
            return;
        QVERIFY(file.open(QIODevice::ReadOnly));
        const test::PdfFile pdf(file.readAll());
        pdf.shoot(k("printed-simplified"), 60);
        QVERIFY(!pdf.wordsReading(k("1,250,000")).isEmpty());
    }

    // No daily contract: the daily report says so on the home page and the sheet closes; the other
    // reports say that nothing is open.
    void nothingToPrint()
    {
        Store s;
        TestWindow window(TestWindowOptions{.homePage = true});
        HeldPrinter printer;
        QCoro::Task<> shown = showPrintReportsSheet(window.home, s.fx.context, heldStep(printer));
        openSheet(window)->choiceRow(ReportChoice::Daily)->click();
        QTRY_VERIFY(shown.isReady());
        QCOMPARE(printer.calls, 0);
        QCOMPARE(snackText(window), QStringLiteral("لا توجد بيانات لطباعة كشف اليوم"));
        QCOMPARE(window.host->currentSnackBar()->options().durationSeconds, 4.0);

        must(s.client.database().exec(k("UPDATE installments SET remaining_amount = 0")), "paid off");
        QCoro::Task<> again = showPrintReportsSheet(window.home, s.fx.context, heldStep(printer));
        openSheet(window)->choiceRow(ReportChoice::ProfitRate)->click();
        QTRY_VERIFY(again.isReady());
        QCOMPARE(printer.calls, 0);
        QCOMPARE(snackText(window), emptyOpenInstallmentsReportText());
    }

    // A failed print and a failed read: the merchant is told, the marks are cleared and the sheet
    // stays open for another try.
    void failures()
    {
        Store s;
        TestWindow window(TestWindowOptions{.homePage = true});
        HeldPrinter printer;
        printer.answer =
            Error::of(QLatin1StringView("print"), QStringLiteral("تعذر إرسال التقرير إلى الطابعة"));
        QCoro::Task<> shown = showPrintReportsSheet(window.home, s.fx.context, heldStep(printer));
        PrintReportsSheet* sheet = openSheet(window);
        sheet->choiceRow(ReportChoice::ProfitRate)->click();
        QTRY_COMPARE(printer.calls, 1);
        printer.release.complete(true);
        QTRY_COMPARE(snackText(window), QStringLiteral("تعذر إرسال التقرير إلى الطابعة"));
        QCOMPARE(window.host->currentSnackBar()->options().style, ui::SnackBarOptions::Style::Red);
        QVERIFY(!sheet->state().anyBusy());
        QVERIFY(!shown.isReady());
        QCOMPARE(window.host->modalCount(), 1);
        test::shoot(&window.top, QStringLiteral("reports-sheet-failed"));

        // The store cannot be read: the same, with the read's message.
        FakeContext offline;
        QVERIFY(offline.prefs.setText(k("UserID"), k("m1")).ok());
        offline.backend.failNext.insert(k("installments:select"),
                                        Error::of(QLatin1StringView("08006"), k("connection lost")));
        window.host->closeTop();
        QTRY_VERIFY(shown.isReady());
        QCoro::Task<> other = showPrintReportsSheet(window.home, offline.context, heldStep(printer));
        PrintReportsSheet* second = openSheet(window);
        QVERIFY(second);
        second->choiceRow(ReportChoice::Daily)->click();
        QTRY_COMPARE(snackText(window), reportReadFailedText());
        QVERIFY(!second->state().anyBusy());
        QCOMPARE(printer.calls, 1);
        QVERIFY(!other.isReady());
        second->cancelButton()->click();
        QTRY_VERIFY(other.isReady());
    }
};

QTEST_MAIN(PrintReportsSheetTest)
#include "PrintReportsSheetTest.moc"
