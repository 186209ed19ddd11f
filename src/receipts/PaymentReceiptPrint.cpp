/*
 * Loads the print preferences against the names of the installed printers and reports on the
 * screen in a snack bar, as a coroutine that ends quietly when its screen goes away.
 */
#include "receipts/PaymentReceiptPrint.h"

#include "receipts/PrintPrefs.h"
#include "ui/Overlays.h"

#include <QPointer>
#include <QPrinterInfo>

namespace velto::receipts {

QCoro::Task<> printPaymentReceipt(QWidget* screen, AppContext& context, PrintPrefs& prefs, ReceiptTexts texts)
{
    // The load suspends this coroutine, and the screen or the preferences can be deleted
    // meanwhile. These pointers then turn null, which the raw references would not show.
    QPointer<QWidget> on(screen);
    QPointer<PrintPrefs> kept(&prefs);
    co_await prefs.load(context, QPrinterInfo::availablePrinterNames());
    if (!on || !kept)
        co_return;
    ui::SnackBarOptions options;
    options.durationSeconds = 4;
    if (!kept->printer()) {
        options.text =
            QStringLiteral("⚠️ لا توجد طابعة صالحة للطباعة على Windows");
        options.style = ui::SnackBarOptions::Style::Orange;
        ui::showSnackBar(on, options);
        co_return;
    }
    // The receipt screens for each paper are not part of the application yet.
    Q_UNUSED(texts);
    options.text = QStringLiteral("شاشة طباعة الوصل ستتوفر قريبًا");
    ui::showSnackBar(on, options);
}

} // namespace velto::receipts
