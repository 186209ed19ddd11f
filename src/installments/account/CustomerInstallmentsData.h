#pragma once

#include "core/Result.h"
#include "core/RowMap.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

namespace velto {
struct AppContext;
}

namespace velto::installments {

// One load of the customer's page: the customer's record and its contracts, newest first.
struct CustomerInstallmentsData
{
    std::optional<RowMap> customer; // id, cust_name, cust_phone
    RowList installments;           // with customers(cust_name) and groups(group_name)
};

// The customer and then its contracts, each read only among the signed-in merchant's rows: another
// merchant's customer id (or no merchant on the device) finds no customer and no contract. An
// error of either request fails the load.
QCoro::Task<Result<CustomerInstallmentsData>> loadCustomerInstallments(AppContext& context,
                                                                       QString customerId);

// The payments of one contract in the order they were paid, the delegates' among them, read only
// among the signed-in merchant's rows.
QCoro::Task<Result<RowList>> loadInstallmentPayments(AppContext& context, QString installmentId);

} // namespace velto::installments
