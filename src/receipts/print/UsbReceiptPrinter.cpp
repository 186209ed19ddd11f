/*
 * Turns the receipt preview into ESC/POS bytes and sends them to a printer found by name. The
 * steps run strictly in order: capture, encode, find, connect, send, and the first failure is
 * logged and ends the print. The image comes first, so a failed capture never reaches a printer.
 * The object has to live until the returned task ends, because its members are read between the
 * awaits.
 */
#include "receipts/print/UsbReceiptPrinter.h"

#include "core/Diagnostics.h"
#include "platform/ReceiptPrinterConnector.h"
#include "receipts/print/ReceiptCapture.h"
#include "ui/Completer.h"

#include <QCoreApplication>
#include <QTimer>

namespace velto::receipts {

namespace {

// What the connector listed, or none when the listing time ran out first.
using Listing = std::optional<Result<QStringList>>;

// Started without being awaited, so it can outlive the search that began it. It therefore takes
// its own copy of the completer and touches nothing of UsbReceiptPrinter; the connector has to
// stay alive until it answers.
QCoro::Task<> listInto(ReceiptPrinterConnector* connector, ui::Completer<Listing> done)
{
    Result<QStringList> names = co_await connector->printerNames();
    done.complete(Listing(std::move(names)));
}

Error printError(const QString& text)
{
    return Error::of(QLatin1String("receipt_print"), text);
}

} // namespace

QString UsbReceiptPrinter::notFoundText()
{
    return QStringLiteral("❌ لم يتم العثور على الطابعة");
}

QString UsbReceiptPrinter::noImageText()
{
    return QStringLiteral("تعذر تجهيز صورة الوصل للطباعة، لم يُرسل شيء إلى الطابعة");
}

UsbReceiptPrinter::UsbReceiptPrinter(QWidget* boundary, ReceiptPrinterConnector* connector, ReceiptRoll roll)
    : m_boundary(boundary), m_connector(connector), m_roll(roll)
{}

QCoro::Task<Result<QByteArray>> UsbReceiptPrinter::buildDesktopReceiptEscPos()
{
    const int width = dotWidth(m_roll);
    const std::optional<QByteArray> png = co_await captureDesktopReceipt(m_boundary);
    // No image, no print: a slip with only a feed and a cut would pass for the receipt.
    if (!png)
        co_return printError(noImageText());
    Result<QByteArray> bytes = buildReceiptEscPos(*png, width);
    // An encoding failure is reported with the same text as a missing image; the encoder's own
    // message is not passed on.
    if (!bytes.ok())
        co_return printError(noImageText());
    co_return bytes;
}

QCoro::Task<std::optional<QString>> UsbReceiptPrinter::findUsbPrinter(QString name)
{
    if (!m_connector)
        co_return std::nullopt;
    const ui::Completer<Listing> done;
    // The listing runs on by itself; a late answer finds the completer already completed.
    listInto(m_connector, done);
    // Races the listing: an answer after 300 ms is the one used, while at 2000 ms without an
    // answer the empty Listing ends the wait and the search finds none.
    QTimer::singleShot(listingTime, qApp, [done] { done.complete(Listing()); });
    const Listing listing = co_await done;
    if (!listing)
        co_return std::nullopt;
    if (!listing->ok()) {
        diag::log(QStringLiteral("❌ تعذر قراءة طابعات USB: ") + listing->error().message);
        co_return std::nullopt;
    }
    const QString wanted = name.toLower();
    std::optional<QString> kept;
    // The loop goes on after a match so the log names each listed printer, while `kept` stays at
    // the first one. A wanted "pos-80" matches a listed "My POS-80 (copy)".
    for (const QString& listed : listing->value()) {
        diag::log(QStringLiteral("📌 USB Printer Found: ") + listed);
        if (!kept && listed.toLower().contains(wanted))
            kept = listed;
    }
    co_return kept;
}

QCoro::Task<Status> UsbReceiptPrinter::printReceiptToUsb(QString printerName)
{
    const QString failed = QStringLiteral("❌ خطأ أثناء الطباعة: ");
    const Result<QByteArray> bytes = co_await buildDesktopReceiptEscPos();
    if (!bytes.ok()) {
        diag::log(failed + bytes.error().message);
        co_return bytes.error();
    }
    diag::log(QStringLiteral("🔎 البحث عن الطابعات USB..."));
    const std::optional<QString> found = co_await findUsbPrinter(printerName);
    // A found name also proves that the connector is not null, since findUsbPrinter returns none
    // without one; the calls below rely on that.
    if (!found) {
        diag::log(notFoundText());
        diag::log(failed + notFoundText());
        co_return printError(notFoundText());
    }
    // The connector reports a refused connection or send; either fails the print.
    const Status connected = co_await m_connector->connectPrinter(*found);
    if (!connected.ok()) {
        diag::log(failed + connected.error().message);
        co_return connected;
    }
    // Reached only with an open connection, and with the bytes built before the search, so nothing
    // is captured again here.
    const Status sent = co_await m_connector->send(*bytes);
    if (!sent.ok()) {
        diag::log(failed + sent.error().message);
        co_return sent;
    }
    diag::log(QStringLiteral("✅ تمت الطباعة بنجاح"));
    co_return Status();
}

} // namespace velto::receipts
