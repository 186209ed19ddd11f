#pragma once

#include "core/RowMap.h"
#include "receipts/documents/DocumentPainter.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

class QPagedPaintDevice;

namespace velto::debtbooks {

// What the sales invoice of a page prints: the page's and the customer's names, its items in the
// screen's order (`item_name`, `amount`) with their total, and the moment it is built.
struct DebtInvoice
{
    QString pageName;
    QString customerName;
    RowList items;
    double total = 0;
    QDateTime moment;
};

// The invoice's paper: A4 portrait with 24 points on every side.
receipts::DocumentPage debtInvoicePage();

// Paints the invoice on `device` in its A4 layout fitted to the device's page: inside a rounded
// frame the title and names, the date and time, the items table and the total, and at the foot of
// each page "شكرًا لتعاملكم معنا". Items that do not fit go on to further pages under the table's
// titles again; none is dropped. Returns the pages painted.
int buildDebtInvoicePdf(QPagedPaintDevice& device, const DebtInvoice& invoice,
                        const receipts::DocumentFont& font, receipts::TextForm form);

// The invoice as a painting for a preview or a print, always in its A4 layout.
receipts::DocumentPaint debtInvoicePaint(DebtInvoice invoice, receipts::DocumentFont font);

// The invoice as A4 PDF bytes with its font embedded.
QByteArray buildDebtInvoiceDocument(const DebtInvoice& invoice, const receipts::DocumentFont& font);

// Where the invoice sent to a customer is written: the temporary folder's path followed by
// "/فاتورة المبيعات اليومية_", the milliseconds since the epoch and ".pdf".
QString debtInvoiceFilePath(const QString& temporaryFolder, qint64 epochMs);

} // namespace velto::debtbooks
