#pragma once

#include "core/RowMap.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

namespace velto::accounts {

// Which payments the log keeps: 0 every day, 1 today's, 2 the current month's.
namespace period {
inline constexpr int All = 0;
inline constexpr int Today = 1;
inline constexpr int ThisMonth = 2;
} // namespace period

// What the merchant searches the payments by: a column key, the text as typed and the chosen group.
struct PaymentSearch
{
    QString key = QStringLiteral("cust_name");
    QString text;
    std::optional<QString> groupId;
};

// How the group ids are compared: the loaders take the stored text as it is, the list trims
// both sides; with no group chosen the loaders keep nothing and the list the payments without one.
enum class GroupMatch
{
    Loading,
    Showing
};

// The payment's day: `payment_date` read as "yyyy-MM-dd"; none for a missing or unreadable day.
std::optional<QDate> paymentDay(const RowMap& payment);
// The same of the stored `payment_date` value itself.
std::optional<QDate> storedPaymentDay(const QVariant& paymentDate);

// The day the list sorts a payment by: its own, or 2100-01-01 when it has none, after all others.
QDate sortingDay(const RowMap& payment);

// The search test. The customer's name for "cust_name", the contract's item and sponsor for
// "item_type" and "sponsor_name", the payment's own column for any other key; the value must be
// there and contain the text, letter case aside, neither side trimmed.
bool matchesPaymentSearch(const RowMap& payment, const PaymentSearch& search, GroupMatch how);

// The payment's day lies from `from` to `to`, both days included; no day passes nothing.
bool inDayRange(const RowMap& payment, const QDate& from, const QDate& to);

// Whether a day belongs to a period as counted from `today`.
bool inPeriod(const std::optional<QDate>& day, int paymentPeriod, const QDate& today);

// The positions in `rows` of the payments the list shows, oldest day first (rows of one day in
// load order).
QList<qsizetype> shownPayments(const RowList& rows, const PaymentSearch& search, int paymentPeriod,
                               const QDate& today);

// What the period sheet counts over the loaded rows.
struct PeriodCounts
{
    int today = 0;
    int thisMonth = 0;
};
PeriodCounts periodCounts(const RowList& rows, const QDate& today);

} // namespace velto::accounts
