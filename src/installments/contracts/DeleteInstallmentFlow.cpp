#include "installments/contracts/DeleteInstallmentFlow.h"

#include "installments/InstallmentDeleteConfirmDialog.h"
#include "installments/InstallmentRow.h"
#include "ui/Page.h"
#include "ui/SnackBar.h"

namespace velto::installments {

namespace {

void notYet(QWidget* screen)
{
    ui::SnackBarOptions options;
    options.text = QStringLiteral("هذه الخطوة غير متوفرة بعد");
    ui::showSnackBar(screen, options);
}

} // namespace

QCoro::Task<> deleteFromInstallmentsWindow(QWidget* screen, AppContext&, RowMap row,
                                           std::function<QCoro::Task<>()>)
{
    if (isOpen(row)) {
        ui::SnackBarOptions refused;
        refused.text = QStringLiteral("❌ لا يمكن حذف هذا القسط لأنه يحتوي على مبلغ متبقي.");
        refused.durationSeconds = 4;
        ui::showSnackBar(screen, refused);
        co_return;
    }
    const ui::PageGuard guard(screen);
    const bool yes = co_await InstallmentDeleteConfirmDialog::ask(screen, row);
    if (guard.gone() || !yes)
        co_return;
    notYet(screen);
}

QCoro::Task<> deleteFromCustomerPage(QWidget* screen, AppContext&, RowMap, std::function<void()>)
{
    notYet(screen);
    co_return;
}

} // namespace velto::installments
