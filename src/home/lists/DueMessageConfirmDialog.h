#pragma once

#include "common/views/SendConfirmDialog.h"
#include "core/RowMap.h"

#include <QCoro/QCoroTask>

namespace velto::home {

// "تأكيد الإرسال" before a due message goes to a customer.
class DueMessageConfirmDialog : public views::SendConfirmDialog
{
    Q_OBJECT
public:
    explicit DueMessageConfirmDialog(const RowMap& row, QWidget* parent = nullptr);

    // Shows it over `anchor`'s window; true only for "نعم".
    static QCoro::Task<bool> ask(const QWidget* anchor, const RowMap& row);
};

// The row's customer as the list names it: `cust_name`, or "العميل".
QString dueCustomerName(const RowMap& row);

} // namespace velto::home
