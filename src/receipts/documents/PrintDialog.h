#pragma once

#include <QCoro/QCoroTask>

#include <functional>

class QPrinter;
class QWidget;

namespace velto::receipts {

// Asks where and how to print `printer`'s job: the system print dialog, proposing the printer's
// page layout and job name. Completes with true when the merchant chose to print; `printer` then
// holds the choice. The caller keeps `printer` alive until then.
QCoro::Task<bool> askToPrint(QPrinter& printer, QWidget* parent);

// What stands in for the system dialog (tests, which never open a modal one); an empty hook brings
// the system dialog back.
using PrintDialogHook = std::function<QCoro::Task<bool>(QPrinter& printer, QWidget* parent)>;
void setPrintDialogHook(PrintDialogHook hook);

} // namespace velto::receipts
