#include "installments/contracts/NewInvoiceForm.h"

#include "ui/SnackBar.h"

namespace velto::installments {

QCoro::Task<> openNewInvoiceForm(QWidget* screen, NewInvoiceFormState&)
{
    ui::SnackBarOptions options;
    options.text = QStringLiteral("هذه الخطوة غير متوفرة بعد");
    ui::showSnackBar(screen, options);
    co_return;
}

} // namespace velto::installments
