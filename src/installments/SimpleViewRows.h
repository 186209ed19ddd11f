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
    QList<RowMap> rows;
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

// The simple view's list built from the visible rows: one group per customer, in the order in
// which each customer first occurs, and the summary over every visible row. A row without a
// customer joins no group but still counts in the summary.
struct SimpleViewRows
{
    QList<CustomerGroup> customers;
    double remainingSum = 0;
    int contractCount = 0;
};

// The name a customer line shows for `row`: the embedded customer's name, else "اسم غير معروف".
QString customerNameOf(const RowMap& row);

SimpleViewRows groupRowsByCustomer(const QList<RowMap>& visibleRows);

// The summary of a customer's contracts on its line: late ("متأخر 2 فاتورة • 8 يوم" counts the
// late contracts and adds up their days), else due today, else the fewest days left; contracts that
// are finished or have no due date take no part. Days are whole calendar days from `today`.
CustomerStateLine customerStateLine(const QList<RowMap>& rows, const QDate& today);

} // namespace velto::installments
