#pragma once

#include "installments/receive/ReceiveInstallmentFlow.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QString>

#include <optional>

class QWidget;

namespace velto::installments {

// Opens the date picker of the receive sheet over `anchor` at `initial` (moved into the picker's
// range). The installments window's picker is English, up to 2100-12-31; the customer page's is
// in the application's language, up to 2100-01-01. The picked day as "yyyy-MM-dd" with Latin
// digits, none when cancelled.
QCoro::Task<std::optional<QString>> pickReceiveDate(const QWidget* anchor, ReceiveHost host, QDate initial);

} // namespace velto::installments
