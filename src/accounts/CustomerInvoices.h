#pragma once

#include "common/Notice.h"
#include "core/RowMap.h"

#include <QCoro/QCoroTask>

#include <optional>

namespace velto {
struct AppContext;
} // namespace velto

namespace velto::accounts {

// The one-line WhatsApp summaries of a customer's invoices, amounts written "#,##0".
QString invoiceSummaryText(const QString& name, double total, double remaining);
QString allInvoicesSummaryText(const QString& name, int contracts, double remaining);

// Sends the summary of the selected payment's contract, or of all of its customer's contracts,
// to the customer's WhatsApp chat (the number written as every chat link writes it). Answers what
// to tell the merchant, or nothing once the chat was handed to the system.
QCoro::Task<std::optional<Notice>> sendInvoiceSummaryWhatsApp(const AppContext& context, RowMap payment);
QCoro::Task<std::optional<Notice>> sendAllInvoicesSummaryWhatsApp(const AppContext& context, RowMap payment);

} // namespace velto::accounts
