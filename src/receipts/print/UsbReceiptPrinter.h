#pragma once

#include "core/Result.h"
#include "receipts/EscPos.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <chrono>
#include <optional>

namespace velto {
class ReceiptPrinterConnector;
}

namespace velto::receipts {

// One print of a desktop receipt screen: the preview captured as an image and sent as ESC/POS to
// a receipt printer the connector reaches by its system name. Made for one print and dropped after.
class UsbReceiptPrinter
{
public:
    // How long the connector has to list its printers; one that lists later counts as having none.
    static constexpr std::chrono::milliseconds listingTime{2000};

    static QString notFoundText();
    static QString noImageText();

    // `boundary` is the preview as the screen shows it; `connector` may be null (a machine
    // without one reaches no printer).
    UsbReceiptPrinter(QWidget* boundary, ReceiptPrinterConnector* connector, ReceiptRoll roll);

    // The receipt's bytes for the roll: the preview captured 100 ms later at ratio 3, sent at the
    // roll's dot width. Fails when the preview gives no image: nothing is then worth sending.
    QCoro::Task<Result<QByteArray>> buildDesktopReceiptEscPos();

    // The first of the connector's printers whose name, letter case ignored, contains `name`;
    // none when it lists none such within the listing time.
    QCoro::Task<std::optional<QString>> findUsbPrinter(QString name);

    // Sends the receipt to the connector's printer matching `printerName`. Fails when the image
    // cannot be made, the printer is not listed, or the connection or the send fails.
    QCoro::Task<Status> printReceiptToUsb(QString printerName);

private:
    QPointer<QWidget> m_boundary;
    ReceiptPrinterConnector* m_connector;
    ReceiptRoll m_roll;
};

} // namespace velto::receipts
