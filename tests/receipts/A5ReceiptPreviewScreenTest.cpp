// The A5 receipt's preview on screen: the one page built from the store, printed on the paper it
// was made for under the file's name, shared as that file, and a failed build told in Arabic in
// place of the page.
#include "receipts/documents/A5ReceiptPreviewScreen.h"

#include "ReceiptSamples.h"
#include "backend/ErrorCodes.h"
#include "receipts/documents/PrintDialog.h"
#include "support/FakeContext.h"
#include "support/PdfText.h"
#include "support/StoreFixture.h"
#include "support/TestWindow.h"
#include "ui/Theme.h"

#include <QFileInfo>
#include <QLabel>
#include <QPageLayout>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace velto;
using namespace velto::receipts;

namespace {

// Drives the preview screen in a test window, over a StoreFixture where the build should succeed
// and over a fake backend where it should fail. Shop signs a merchant in and stores the print
// settings, then open() pushes the screen, and a test waits for the page count or the failure text
// before going further. Printing passes through a hook that stands in for the dialog, and the
// printed and shared files are read back as PDFs.
const QString kPhone = QStringLiteral("7701234567");
const QString kPassword = QStringLiteral("Secret-123");

PaymentReceiptData payment()
{
    return test::samplePayment();
}

QString pdfInfo(const QString& path)
{
    // If pdfinfo cannot start, the result is an empty string, so the callers' contains() checks
    // fail.
    QProcess tool;
    tool.start(QStringLiteral("pdfinfo"), {path});
    tool.waitForFinished(20000);
    return QString::fromUtf8(tool.readAllStandardOutput());
}

struct Shop
{
    // Members are destroyed in reverse order: the window first, then the context made over this
    // store's client, preferences and clock, and the store last.
    test::StoreFixture store;
    std::unique_ptr<test::FakeContext> fx;
    std::unique_ptr<test::TestWindow> window;
    // Null until open() has run; Shop itself never deletes it.
    A5ReceiptPreviewScreen* screen = nullptr;

    Shop()
    {
        store.clock.set(QDateTime(QDate(2025, 3, 7), QTime(9, 5)));
        const QString uid = store.addMerchant(kPhone, kPassword);
        // A failed sign-in ends the whole process, since every test on a Shop needs the session.
        if (!store.signIn(kPhone, kPassword))
            qFatal("the merchant did not sign in");
        test::must(store.prefs.setText(QStringLiteral("UserID"), uid), "store the merchant");
        fx = std::make_unique<test::FakeContext>(store.client(), store.prefs, store.clock);
        // The row must be in place before open(), because the page is built from it. Its second
        // phone is what sharesTheFile() looks for in the shared PDF.
        test::insertReturningId(store.client(), QStringLiteral("print_settings"),
                                RowMap{{"user_id", uid},
                                       {"store_name", QStringLiteral("معرض النور")},
                                       {"phone1", QStringLiteral("07701112222")},
                                       {"phone2", QStringLiteral("07803334444")},
                                       {"notes", QStringLiteral("البضاعة المباعة لا ترد")}});
    }
    void open()
    {
        window = std::make_unique<test::TestWindow>(test::TestWindowOptions{.homePage = true});
        screen = new A5ReceiptPreviewScreen(fx->context, payment());
        // The page may not be ready when push() returns, so the tests wait for pageCount() to
        // reach 1.
        window->navigator->push(screen);
    }
};

} // namespace

class A5ReceiptPreviewScreenTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { ui::Theme::installFonts(); }
    // The first hook of the print test captures that test's locals by reference. Removing it here
    // also covers a check that fails and leaves the test early.
    void cleanup() { setPrintDialogHook({}); }

    void showsTheOnePageAndPrintsIt();
    void sharesTheFile();
    void aFailedBuildIsToldInPlaceOfThePage();
};

void A5ReceiptPreviewScreenTest::showsTheOnePageAndPrintsIt()
{
    Shop shop;
    shop.open();
    QTRY_COMPARE(shop.screen->pageCount(), 1);
    QCOMPARE(shop.screen->title(), QStringLiteral("معاينة قبل الطباعة"));
    QVERIFY(shop.screen->failureText()->isHidden());
    QVERIFY(shop.screen->printButton()->isEnabled());
    QCOMPARE(shop.screen->paper().orientation(), QPageLayout::Landscape);
    QCOMPARE(shop.screen->paper().pageSize().id(), QPageSize::A5);
    // Keeps the event loop running for a moment so that the preview can paint before the picture
    // is taken.
    QTest::qWait(200);
    test::shoot(shop.screen, QStringLiteral("a5-receipt-preview"));

    // The print dialog is asked with the job's name and the A5 paper; the page goes to the printer.
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("printed.pdf"));
    QString jobName;
    QPageLayout proposed;
    // The name and layout are copied before the output is redirected, so they are what the screen
    // proposed. Returning true plays the part of an accepted dialog.
    setPrintDialogHook([&](QPrinter& printer, QWidget*) -> QCoro::Task<bool> {
        jobName = printer.docName();
        proposed = printer.pageLayout();
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(out);
        co_return true;
    });
    QTest::mouseClick(shop.screen->printButton(), Qt::LeftButton);
    QTRY_VERIFY(QFile::exists(out) && QFileInfo(out).size() > 0);
    // A file that already has bytes may still be growing, so the button must be ready again before
    // the PDF is read.
    QTRY_VERIFY(shop.screen->printButton()->isEnabled());
    QCOMPARE(jobName, QStringLiteral("وصل_دفع.pdf"));
    QCOMPARE(proposed.orientation(), QPageLayout::Landscape);
    QCOMPARE(proposed.pageSize().id(), QPageSize::A5);
    QVERIFY(pdfInfo(out).contains(QStringLiteral("Pages:           1")));
    QFile printed(out);
    QVERIFY(printed.open(QIODevice::ReadOnly));
    const QString text = test::PdfFile(printed.readAll()).pageTexts().join(QString());
    // The amounts after, paid and before belong together: 150,000 + 25,000 = 175,000.
    for (const QString& amount :
         {QStringLiteral("150,000"), QStringLiteral("25,000"), QStringLiteral("175,000")})
        QVERIFY2(text.contains(amount), qPrintable(text));

    // A print the merchant cancels prints nothing and leaves the button ready.
    QFile::remove(out);
    setPrintDialogHook([](QPrinter&, QWidget*) -> QCoro::Task<bool> { co_return false; });
    QTest::mouseClick(shop.screen->printButton(), Qt::LeftButton);
    QTRY_VERIFY(shop.screen->printButton()->isEnabled());
    QVERIFY(!QFile::exists(out));
}

void A5ReceiptPreviewScreenTest::sharesTheFile()
{
    Shop shop;
    shop.open();
    QTRY_COMPARE(shop.screen->pageCount(), 1);
    QVERIFY(shop.screen->shareButton());
    QTest::mouseClick(shop.screen->shareButton(), Qt::LeftButton);
    QTRY_COMPARE(shop.fx->share.shares.size(), 1);
    const QList<SharedFile> files = shop.fx->share.shares.first().files;
    QCOMPARE(files.size(), 1);
    // The slash makes this the whole file name, not just the end of a longer one.
    QVERIFY2(files.first().path.endsWith(QStringLiteral("/وصل_دفع.pdf")), qPrintable(files.first().path));
    // value() gives empty bytes for an unknown path, so the next check also proves that the shared
    // path was really written.
    const QByteArray pdf = shop.fx->files.m_files.value(files.first().path);
    QVERIFY(pdf.startsWith("%PDF"));
    const test::PdfFile file(pdf);
    const QString info = pdfInfo(file.path());
    QVERIFY2(info.contains(QStringLiteral("Pages:           1")) && info.contains(QStringLiteral("(A5)")),
             qPrintable(info));
    QVERIFY(file.pageTexts().value(0).contains(QStringLiteral("07803334444")));
    QTRY_VERIFY(shop.screen->shareButton()->isEnabled());
}

void A5ReceiptPreviewScreenTest::aFailedBuildIsToldInPlaceOfThePage()
{
    test::FakeContext fx;
    fx.addMerchant(kPhone, kPassword);
    // The key names the table and the operation. It is set before the push because the screen's
    // build reads that table.
    fx.backend.failNext.insert(QStringLiteral("print_settings:select"),
                               Error::of(errc::Network, QStringLiteral("connection refused")));
    test::TestWindow window(test::TestWindowOptions{.homePage = true});
    auto* screen = new A5ReceiptPreviewScreen(fx.context, payment());
    window.navigator->push(screen);
    QTRY_VERIFY(screen->failureText()->isVisible());
    // The merchant sees the Arabic sentence, not the backend's "connection refused".
    QCOMPARE(screen->failureText()->text(), QStringLiteral("تعذر قراءة بيانات المتجر، حاول مرة أخرى"));
    QVERIFY(!screen->preview()->isVisible());
    QVERIFY(!screen->printButton()->isEnabled());
    test::shoot(screen, QStringLiteral("a5-receipt-preview-failed"));
}

QTEST_MAIN(A5ReceiptPreviewScreenTest)
#include "A5ReceiptPreviewScreenTest.moc"
