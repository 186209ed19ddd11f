#pragma once

#include "core/RowMap.h"

#include <QCoro/QCoroTask>

class QWidget;

namespace velto {
struct AppContext;
}

namespace velto::home {

// The row actions "رسالة" and "اتصال" of the late and due-today lists, over the list `list`.

// Asks for confirmation, then sends the due message of `row` and says so when the chat opened.
QCoro::Task<> sendDueMessageAction(QWidget* list, AppContext& context, RowMap row);

// Fills the merchant's due template (or the built-in text) for `row` and opens the WhatsApp chat;
// true when the chat link was opened. A customer without a phone gets the no-phone dialog.
QCoro::Task<bool> sendDueMessage(QWidget* list, AppContext& context, RowMap row);

// Dials the row's customer.
QCoro::Task<> callCustomer(QWidget* list, AppContext& context, RowMap row);

} // namespace velto::home
