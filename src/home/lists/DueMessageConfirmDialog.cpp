/*
 * Words the confirmation asked before a due message is sent, and leaves the showing and the answer
 * to the shared confirm dialog.
 */
#include "home/lists/DueMessageConfirmDialog.h"

#include <QPushButton>

namespace velto::home {

QString dueCustomerName(const RowMap& row)
{
    const QVariant name = row.embedded(QStringLiteral("customers")).value(QStringLiteral("cust_name"));
    // An empty stored name stays empty; just a null or absent one is replaced.
    return name.isNull() || !name.isValid() ? QStringLiteral("العميل") : name.toString();
}

DueMessageConfirmDialog::DueMessageConfirmDialog(const RowMap& row, QWidget* parent)
    : views::SendConfirmDialog(QStringLiteral("هل تريد إرسال رسالة استحقاق إلى ") + dueCustomerName(row) +
                                   QStringLiteral("؟"),
                               parent)
{
    setObjectName(QStringLiteral("DueMessageConfirmDialog"));
    cancelButton()->setObjectName(QStringLiteral("cancelDueMessage"));
    yesButton()->setObjectName(QStringLiteral("confirmDueMessage"));
}

QCoro::Task<bool> DueMessageConfirmDialog::ask(const QWidget* anchor, const RowMap& row)
{
    // The dialog reads the row into its question right here, before any waiting, so the caller's
    // row need not outlive this call.
    return views::SendConfirmDialog::ask(anchor, new DueMessageConfirmDialog(row));
}

} // namespace velto::home
