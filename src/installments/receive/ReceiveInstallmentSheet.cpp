#include "installments/receive/ReceiveInstallmentSheet.h"

#include "ui/SnackBar.h"

namespace velto::installments {

QCoro::Task<> showReceiveInstallmentSheet(QWidget* screen, ReceiveInstallmentFlow&, RowMap)
{
    ui::SnackBarOptions options;
    options.text = QStringLiteral("هذه الخطوة غير متوفرة بعد");
    ui::showSnackBar(screen, options);
    co_return;
}

} // namespace velto::installments
