#pragma once

#include "core/Result.h"
#include "core/RowMap.h"

#include <QCoro/QCoroTask>
#include <QString>

namespace velto {
struct AppContext;
}

namespace velto::installments {

// The most recently recorded payment of a contract, as a receipt takes it.
struct LastPayment
{
    QString amount = QStringLiteral("0.00"); // plain number text with two decimals
    QString date = QStringLiteral("لا توجد تسديدات");
    QString note = QStringLiteral("بدون ملاحظات");
};

// The merchant's payments on one contract (`installment_id` and `user_id`), in one request.
QCoro::Task<Result<RowList>> loadContractPaymentRows(AppContext& context, QString userId, QString contractId);

// The payments newest recorded first; a missing or unreadable `created_at` counts as 1900.
RowList newestRecordedFirst(RowList payments);
// The payments in ascending order of their payment day; a day that does not read as a date goes
// first, and rows of one day keep their order.
RowList byPaymentDate(RowList payments);
// The first of `newestFirst`, or the texts of a contract without payments.
LastPayment lastPaymentOf(const RowList& newestFirst);
// The sum of `amount_paid` (a number as it is, text read without its separators); an unreadable
// or missing amount counts 0.
double paidTotal(const RowList& payments);

// An amount with "#,##0.##" (thousands separated, at most two decimals).
QString contractAmountText(double amount);
// A stored amount read for display: a number as is, text without "," read, anything else 0.
double storedAmount(const QVariant& value);

} // namespace velto::installments
