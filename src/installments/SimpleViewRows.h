#pragma once

#include "core/RowMap.h"

#include <QDate>
#include <QList>
#include <QString>

namespace velto::installments {

// One line of the simple view: a customer with open contracts and those of its contracts that
// are visible, in their list order.
struct CustomerGroup
{
    QString customerId;
    QString name;
    RowList rows;
};

// What the state line of a customer says, and so the colour it is drawn in.
enum class CustomerStateTone
{
    Late,
    NoActiveInstallment,
    DueToday,
    DaysLeft
};

struct CustomerStateLine
{
    QString text;
    CustomerStateTone tone = CustomerStateTone::NoActiveInstallment;
};

// The name a customer line shows for `row`: the embedded customer's name, else "اسم غير معروف".
QString customerLineName(const RowMap& row);

// The simple view's lines over the visible rows: one group per customer, in the order in which
// each customer first occurs, the customer's later rows joining its group. A row without a
// customer joins no group (it still counts in the summary under the list).
QList<CustomerGroup> groupRowsByCustomer(const RowList& visibleRows);

// The summary of a customer's contracts on its line: late ("متأخر 2 فاتورة • 8 يوم" counts the
// late contracts and adds up their days), else due today, else the fewest days left; contracts that
// are finished or have no due date take no part. Days are whole calendar days from `today`.
CustomerStateLine customerStateLine(const RowList& rows, const QDate& today);

} // namespace velto::installments
