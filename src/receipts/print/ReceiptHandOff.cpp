#include "receipts/print/ReceiptHandOff.h"

#include "core/Diagnostics.h"
#include "receipts/ReceiptPrinterLookup.h"
#include "ui/Overlays.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace velto::receipts {

void startReceiptHandOff(QWidget* host, QWidget* dialog, AppContext& context, ReceiptPrinterLookup& lookup,
                         PaymentReceiptData data)
{
    diag::log(QStringLiteral("📱 بدأ طباعة بشكل عام "));
    ui::closeOverlay(dialog);
    // The dispatch runs once the dialog has gone, on the next turn of the event loop.
    const QPointer<QWidget> on(host);
    const QPointer<ReceiptPrinterLookup> kept(&lookup);
    AppContext* services = &context;
    QTimer::singleShot(0, qApp, [on, kept, services, data] {
        if (on && kept)
            printPaymentReceipt(on, *services, *kept, data);
    });
}

QCoro::Task<> printPaymentReceipt(QWidget* host, AppContext& context, ReceiptPrinterLookup& lookup,
                                  PaymentReceiptData data)
{
    const QPointer<QWidget> on(host);
    const QPointer<ReceiptPrinterLookup> kept(&lookup);
    co_await loadPrintPrefs(context, lookup);
    if (!on || !kept)
        co_return;
    ui::SnackBarOptions options;
    options.durationSeconds = 4;
    if (!kept->receiptPrinter()) {
        options.text =
            QStringLiteral("⚠️ لا توجد طابعة صالحة للطباعة على Windows");
        options.style = ui::SnackBarOptions::Style::Orange;
        ui::showSnackBar(on, options);
        co_return;
    }
    // To be written: the receipt screens by paper.
    Q_UNUSED(data);
}

} // namespace velto::receipts
