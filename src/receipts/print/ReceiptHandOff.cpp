/*
 * Takes a saved payment from its dialog to the receipt screen that prints it. The dialog closes
 * first and the dispatch is queued on the event loop; it then awaits the merchant's print
 * preferences and picks a page by the saved paper. Host and lookup may be destroyed during either
 * wait, so both are held through QPointer and tested before use. The context is kept as a plain
 * pointer and has to outlive both waits.
 */
#include "receipts/print/ReceiptHandOff.h"

#include "core/Diagnostics.h"
#include "receipts/ReceiptPrinterLookup.h"
#include "receipts/documents/A5ReceiptPreviewScreen.h"
#include "receipts/print/DesktopReceiptPrintScreen58.h"
#include "receipts/print/DesktopReceiptPrintScreen80.h"
#include "receipts/print/PageOver.h"
#include "receipts/settings/PrinterSettings.h"
#include "ui/Overlays.h"
#include "ui/Theme.h"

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
    // The timer's context is qApp, so destroying the host does not cancel the call; the check
    // inside decides whether it still runs. `data` is captured by value because the caller's copy
    // is gone by then.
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
    AppContext* services = &context;
    co_await loadPrintPrefs(context, lookup);
    if (!on || !kept)
        co_return;
    // Read only after the preferences have loaded, since loadPrintPrefs is what fills the lookup.
    if (!kept->receiptPrinter()) {
        ui::SnackBarOptions options;
        options.durationSeconds = 4;
        options.text =
            QStringLiteral("⚠️ لا توجد طابعة صالحة للطباعة على Windows");
        options.style = ui::SnackBarOptions::Style::Orange;
        // The merchant's way to choose a printer from here, over the list's sheet where there is one.
        options.actionText = QStringLiteral("إعدادات الطابعة");
        // The button can be pressed after this coroutine has ended, so the action tests the host
        // again.
        options.action = [on, services] {
            if (on)
                openPrinterSettings(on.data(), *services, ui::Theme::primary);
        };
        ui::showSnackBar(on, options);
        co_return;
    }
    // Paper texts compare exactly: "Roll_58" is not the 58 mm roll.
    const QString paper = kept->receiptPaper();
    // "roll_58" opens the 58 mm screen and "a5" the preview; any other text, an empty one
    // included, falls through to 80 mm.
    if (paper == QLatin1String("roll_58")) {
        showPageFrom(on, new DesktopReceiptPrintScreen58(*services, data));
    } else if (paper == QLatin1String("a5")) {
        ui::Page* preview = new A5ReceiptPreviewScreen(*services, data, kept->a5Variant());
        co_await showPageFrom(on, preview);
    } else {
        showPageFrom(on, new DesktopReceiptPrintScreen80(*services, data));
    }
}

} // namespace velto::receipts
