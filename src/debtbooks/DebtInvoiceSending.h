#pragma once

#include "common/Notice.h"
#include "debtbooks/DebtInvoiceDocument.h"

#include <QCoro/QCoroTask>
#include <QString>

namespace velto {
struct AppContext;
}

namespace velto::debtbooks {

// The invoice written as a PDF in the temporary folder; gives its path.
Result<QString> writeDebtInvoicePdf(AppContext& context, const DebtInvoice& invoice);

// The sales invoice sent to the WhatsApp number of the page's customer (`clientId`, the signed-in
// merchant's): as a file where WhatsApp is installed (once more from the external cache after a
// failed send), else a chat opened with the invoice's title only. Nothing is written for a customer
// without a phone. Gives what the merchant is told.
QCoro::Task<Notice> sendDebtInvoiceWhatsApp(AppContext& context, QString clientId, DebtInvoice invoice);

} // namespace velto::debtbooks
