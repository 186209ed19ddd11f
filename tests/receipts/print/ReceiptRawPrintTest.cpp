// A receipt printed the whole way on this computer's own printing: the merchant's saved desktop
// printer is a raw queue of a private CUPS scheduler, found by its system name, and the receipt's
// ESC/POS bytes reach that queue untouched by any driver.
#include "common/PreferenceKeys.h"
#include "platform/CupsReceiptPrinterConnector.h"
#include "platform/DesktopPrintService.h"
#include "receipts/DesktopReceiptPrintState.h"
#include "receipts/ReceiptPrinterLookup.h"
#include "receipts/print/DesktopReceiptPrintScreen80.h"
#include "receipts/print/ReceiptHandOff.h"
#include "support/CupsSandbox.h"
#include "support/FakeContext.h"
#include "support/StoreFixture.h"
#include "support/TestWindow.h"
#include "ui/BusyButton.h"

#include <QTest>

using namespace velto;
using namespace velto::receipts;

class ReceiptRawPrintTest : public QObject
{
    Q_OBJECT

private slots:
    void receiptBytesReachTheRawQueue();
};

void ReceiptRawPrintTest::receiptBytesReachTheRawQueue()
{
    test::CupsSandbox cups;
    if (!cups.ok()) {
        if (test::CupsSandbox::installed())
            QFAIL(qPrintable(cups.error()));
        QSKIP(qPrintable(cups.error()));
    }
    const QString queue = QStringLiteral("POS_Receipt_80");
    QVERIFY2(!cups.addRawQueue(queue).isEmpty(), qPrintable(cups.error()));

    test::StoreFixture store;
    const test::Account merchant = test::signUpMerchant(store.client(), QStringLiteral("7701234567"));
    test::must(store.prefs.setText(prefkey::UserID, merchant.id), "store the merchant");
    // Saved as the picker saves it, but in other letters: the lookup still finds the queue.
    store.seed(QStringLiteral("user_print_prefs"),
               RowMap{{"user_id", merchant.id},
                      {"platform", QStringLiteral("windows")},
                      {"method", QStringLiteral("usb")},
                      {"paper", QStringLiteral("roll_80")},
                      {"device_name", QStringLiteral(" pos_receipt_80 ")}});
    test::FakeContext fx{store.client(), store.prefs, store.clock};
    DesktopPrintService printService;
    CupsReceiptPrinterConnector connector;
    fx.context.printService = &printService;
    fx.context.receiptPrinters = &connector;

    PaymentReceiptData data;
    data.customerId = QStringLiteral("k1");
    data.customerName = QStringLiteral("علي حسن");
    data.item = QStringLiteral("ثلاجة");
    data.amountPaid = QStringLiteral("25000.0");
    data.remainingAfter = QStringLiteral("150000.0");
    data.paymentDate = QStringLiteral("2025-07-15");
    data.dueDate = QStringLiteral("2025-08-14");

    test::TestWindow window{test::TestWindowOptions{.homePage = true}};
    QObject hostState;
    printPaymentReceipt(window.home, fx.context, ReceiptPrinterLookup::heldBy(hostState), data);
    QTRY_VERIFY(qobject_cast<DesktopReceiptPrintScreen80*>(window.navigator->top()));
    auto* screen = qobject_cast<DesktopReceiptPrintScreen80*>(window.navigator->top());
    QTRY_VERIFY(screen->state().status().startsWith(QStringLiteral("✅ جاهز للطباعة على: ")));
    QVERIFY(screen->state().status().endsWith(queue));

    QTest::mouseClick(screen->printButton(), Qt::LeftButton);
    const std::optional<QByteArray> job = cups.waitForJob(queue, 10000);
    QVERIFY2(job.has_value(), "the receipt never reached the queue");
    QTRY_VERIFY(!screen->state().isBusy());

    // Centre, one raster image 576 dots wide, feed, five line feeds, cut: nothing added on the way.
    const QByteArray head = QByteArray::fromHex("1b61311d76300048");
    QVERIFY(job->startsWith(head));
    const int rows = quint8(job->at(10)) << 8 | quint8(job->at(9));
    QVERIFY(rows > 100);
    QCOMPARE(job->size(), 11 + 72 * rows + 11);
    QVERIFY(job->endsWith(QByteArray::fromHex("1b64020a0a0a0a0a1d5630")));
}

QTEST_MAIN(ReceiptRawPrintTest)
#include "ReceiptRawPrintTest.moc"
