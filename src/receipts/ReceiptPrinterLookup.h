#pragma once

#include "platform/PrintService.h"
#include "receipts/documents/A5Receipt.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

namespace velto {
struct AppContext;
}

namespace velto::receipts {

// The receipt printer and paper a screen keeps for the receipts it prints (`receiptPaper` and
// `receiptPrinter`): what the merchant's desktop printing preferences name, matched against the
// printers of this computer. One is held by the screen's state (see `heldBy`), so every receipt of
// that screen reads the same fields.
class ReceiptPrinterLookup : public QObject
{
    Q_OBJECT
public:
    explicit ReceiptPrinterLookup(QObject* parent = nullptr);

    // The one kept on `state` (created on first use; it lives as long as `state`).
    static ReceiptPrinterLookup& heldBy(QObject& state);

    // "roll_58", "roll_80", "a5" or whatever the row stores; "roll_80" until a lookup finds a row.
    QString receiptPaper() const { return m_paper; }
    // The printer found, none when the lookup found none.
    std::optional<SystemPrinter> receiptPrinter() const { return m_printer; }

    void setFound(QString paper, std::optional<SystemPrinter> printer);

    // The form of the A5 receipts this screen opens; the late installments list centres the
    // details' values.
    A5ReceiptVariant a5Variant() const { return m_a5Variant; }
    void setA5Variant(A5ReceiptVariant variant) { m_a5Variant = variant; }

signals:
    void changed();

private:
    QString m_paper;
    std::optional<SystemPrinter> m_printer;
    A5ReceiptVariant m_a5Variant = A5ReceiptVariant::Standard;
};

// Reads the merchant's preferences row for "windows" and finds its printer among the system's
// printers, into `lookup`: the row's paper replaces the kept one, the printer found replaces the
// kept printer. Nothing else changes what is kept (no one signed in, no row, no device name, the
// printer not found, a failure), nor does anything change before the row has been read.
// Gives the status line of the outcome; none when nobody is signed in.
QCoro::Task<std::optional<QString>> loadPrintPrefs(AppContext& context, ReceiptPrinterLookup& lookup);

// The first of `printers` whose name equals `deviceName` (trimmed), or else the first whose
// lower-cased name contains it lower-cased; none for an empty name or no match.
std::optional<SystemPrinter> findSystemPrinter(const QList<SystemPrinter>& printers,
                                               const QString& deviceName);

} // namespace velto::receipts
