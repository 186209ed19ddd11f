/*
 * Reads what the customer's page shows in two coroutines: one for the customer and its contracts,
 * one for a single contract's payments. Both look up the stored merchant id first and, where there
 * is none, answer with an empty success and send no request. They share no state, so neither has
 * to run before the other.
 */
#include "installments/account/CustomerInstallmentsData.h"

#include "backend/BackendClient.h"
#include "common/AppContext.h"
#include "common/Identity.h"

namespace velto::installments {

namespace {

const QString kUserId = QStringLiteral("user_id");

const QString kContractColumns = QStringLiteral(
    "id, customer_id, sponsor_name, group_id, item_type, notes, sale_price, interest_rate, "
    "total_with_interest, monthly_payment, remaining_amount, start_date, due_date, user_id, "
    "created_at,installment_type, customers(cust_name), groups:fk_installments_group(group_name)");

} // namespace

// customerId is taken by value because the coroutine goes on after the caller's own string may be
// gone; context is a reference and must outlive the load.
QCoro::Task<Result<CustomerInstallmentsData>> loadCustomerInstallments(AppContext& context,
                                                                       QString customerId)
{
    CustomerInstallmentsData data;
    const std::optional<QString> userId = storedUserId(context.prefs);
    if (!userId)
        co_return data;

    QueryBuilder customer = context.backend.from(QStringLiteral("customers"));
    customer.select(QStringLiteral("id, cust_name, cust_phone"))
        .eq(QStringLiteral("id"), customerId)
        .eq(kUserId, *userId)
        .limit(1);
    Result<std::optional<RowMap>> record = co_await customer.maybeSingle();
    // A failed request and a missing record stay apart: the first returns the error, the second a
    // success with an empty customer, and the contracts are then not asked for.
    if (!record)
        co_return record.error();
    data.customer = std::move(record).value();
    if (!data.customer)
        co_return data;

    QueryBuilder contracts = context.backend.from(QStringLiteral("installments"));
    contracts.select(kContractColumns)
        .eq(QStringLiteral("customer_id"), customerId)
        .eq(kUserId, *userId)
        .order(QStringLiteral("created_at"), SortOrder::Desc);
    Result<RowList> rows = co_await contracts.execute();
    if (!rows)
        co_return rows.error();
    data.installments = std::move(rows).value();
    co_return data;
}

QCoro::Task<Result<RowList>> loadInstallmentPayments(AppContext& context, QString installmentId)
{
    const std::optional<QString> userId = storedUserId(context.prefs);
    if (!userId)
        co_return RowList{};
    QueryBuilder payments = context.backend.from(QStringLiteral("payments"));
    payments
        .select(QStringLiteral("id, amount_paid,installment_id, payment_date, notes, customer_id, user_id"))
        .eq(QStringLiteral("installment_id"), installmentId)
        .eq(kUserId, *userId)
        .order(QStringLiteral("payment_date"), SortOrder::Asc);
    co_return co_await payments.execute();
}

} // namespace velto::installments
