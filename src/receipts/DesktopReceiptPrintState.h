#pragma once

#include "common/Notice.h"
#include "core/Result.h"
#include "platform/PrintService.h"
#include "receipts/EscPos.h"
#include "receipts/StoreHeader.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace velto {
struct AppContext;
}

namespace velto::receipts {

class ReceiptPrinterLookup;

// The data of a desktop receipt screen (58 or 80 mm roll): the status line about the saved
// printer, the busy flag of a print, the inner printer switch, the printer the merchant's desktop
// preferences name (found by the screen's own lookup) and the store header of the receipt.
class DesktopReceiptPrintState : public QObject
{
    Q_OBJECT
public:
    // Sends the receipt to the receipt printer of that system name; fails with the text the
    // merchant reads after "❌ خطأ أثناء الطباعة: ".
    using PrintJob = std::function<QCoro::Task<Status>(QString printerName)>;

    static QString preparingText();
    static QString readyText();
    static QString printedText();
    static QString printFailedPrefix();
    // Why a print stops at once when the lookup found no printer.
    static QString noPrinterText();

    DesktopReceiptPrintState(AppContext& context, ReceiptRoll roll, QObject* parent = nullptr);

    ReceiptRoll roll() const { return m_roll; }
    const QString& status() const { return m_status; }
    bool isBusy() const { return m_busy; }
    bool innerPrinter() const { return m_innerPrinter; }
    // The printer found by the last lookup; none while one runs or when it found none.
    std::optional<SystemPrinter> printer() const;
    bool isLookingUp() const { return m_lookupsRunning > 0; }
    // The last lookup ended without a printer: the screen offers the printer settings.
    bool offersPrinterSettings() const;
    const std::optional<StoreHeader>& storeHeader() const { return m_header; }
    ReceiptPrinterLookup& lookup() { return *m_lookup; }

    // The opening: reads the switch, sets the ready text and starts the store header and the printer
    // lookup side by side; each updates the state when it ends.
    void start();
    // Looks the printer up again; its outcome text becomes the status (none when nobody is signed in).
    QCoro::Task<> lookUpPrinter();
    QCoro::Task<> loadHeader();

    // Keeps the switch in the preferences and shows it; the desktop print does not depend on it.
    void setInnerPrinter(bool on);

    // The print: busy while it runs, a success or failure notice at its end. Without a printer it
    // fails at once and `job` is not run. A second print while one runs does nothing.
    QCoro::Task<> printDesktopReceipt(PrintJob job);

signals:
    void changed();
    void headerChanged();
    void notice(const velto::Notice& notice);

private:
    void setBusy(bool busy);

    AppContext& m_context;
    ReceiptRoll m_roll;
    ReceiptPrinterLookup* m_lookup;
    QString m_status;
    bool m_busy = false;
    bool m_innerPrinter = false;
    int m_lookupsRunning = 0;
    std::optional<StoreHeader> m_header;
};

} // namespace velto::receipts
