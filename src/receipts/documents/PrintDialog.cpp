#include "receipts/documents/PrintDialog.h"

#include "ui/Completer.h"

#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>

namespace velto::receipts {

namespace {

PrintDialogHook& hook()
{
    static PrintDialogHook installed;
    return installed;
}

QCoro::Task<bool> systemPrintDialog(QPrinter& printer, QWidget* parent)
{
    const QPointer<QPrintDialog> dialog = new QPrintDialog(&printer, parent);
    // A dialog taken away with its window counts as cancelled.
    const ui::Completer<bool> chosen;
    QObject::connect(dialog, &QDialog::finished, dialog,
                     [chosen](int result) { chosen.complete(result == QDialog::Accepted); });
    QObject::connect(dialog, &QObject::destroyed, [chosen] { chosen.complete(false); });
    dialog->open();
    const bool accepted = co_await chosen;
    // The dialog holds the printer: it goes before its caller lets the printer go.
    delete dialog.data();
    co_return accepted;
}

} // namespace

QCoro::Task<bool> askToPrint(QPrinter& printer, QWidget* parent)
{
    if (hook())
        return hook()(printer, parent);
    return systemPrintDialog(printer, parent);
}

void setPrintDialogHook(PrintDialogHook hook_)
{
    hook() = std::move(hook_);
}

} // namespace velto::receipts
