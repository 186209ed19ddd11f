#pragma once

#include "core/Result.h"
#include "core/RowMap.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QVariant>

namespace velto {
struct AppContext;
}

namespace velto::home {

// One open installment (remaining amount above 0) as the reports print it: `installment_id`,
// `installment_type`, `customer_name` ("-" without a customer row), `phone` (empty without one),
// `item_type` ("-" when absent), `start_date`, `due_date`, `created_at` as read,
// `total_with_interest`, `sale_price`, `remaining_amount` as numbers, `amount_received` (the sum of
// its payments), `interest_rate` as read and `profit` (selling price less purchase cost).
using OpenInstallmentRow = RowMap;
// An open daily installment: an `OpenInstallmentRow` with `today_paid`, the sum of its payments
// dated today.
using DailyInstallmentRow = RowMap;
// An open installment with its newest payment: `payment_date` ("-" without a payment),
// `amount_paid` (0 without one), `remaining_amount`, `start_date`, `due_date`, `created_at`,
// `item_type` ("-" when absent) and `customer_name` ("-" without a customer row).
using LastPaymentRow = RowMap;

// A stored value read as a number: its text trimmed (absent counts as "0"), read as a whole number
// or else as a decimal; text that is neither counts as 0.
double reportNumber(const QVariant& value);

// When an installment started, for the reports' order: a `start_date` that is absent or does not
// read as a date (or a date and time) counts as 1 January 2000, local time.
QDateTime reportStartMoment(const QVariant& startDate);

// Orders rows by `start_date`, newest first; rows that start at the same moment keep their order.
void sortByStartNewestFirst(RowList& rows);

// How many ids one `in (…)` filter carries at most; longer lists are read in several requests.
inline constexpr qsizetype kIdsPerRequest = 100;

// The signed-in merchant's open installments, start date newest first. Nobody signed in: none.
QCoro::Task<Result<RowList>> loadOpenInstallmentRows(AppContext& context);

// The open installments of type "daily" (exactly), in the same order, each with what was paid on it
// today (local day). Nobody signed in, or no open daily installment: none.
QCoro::Task<Result<RowList>> loadDailyInstallmentRows(AppContext& context);

// The open installments with their newest payment, in the order the store gives them.
QCoro::Task<Result<RowList>> loadLastPaymentRows(AppContext& context);

} // namespace velto::home
