#pragma once

#include "core/RowMap.h"

#include <QCoro/QCoroTask>

class QWidget;

namespace velto::installments {

class ReceiveInstallmentFlow;

// Receives one payment on `row` over `screen`: prepares the flow's field map and opens the receive
// sheet; completes once the sheet is open. Every outcome is shown by the flow's own dialogs.
QCoro::Task<> showReceiveInstallmentSheet(QWidget* screen, ReceiveInstallmentFlow& flow, RowMap row);

} // namespace velto::installments
