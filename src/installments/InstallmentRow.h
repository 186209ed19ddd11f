#pragma once

#include "core/RowMap.h"

#include <QDate>
#include <QDateTime>
#include <QString>

#include <optional>

// Reading the values of a loaded contract row (`installments` with its embedded `customers` and
// `groups`). A contract is open while something remains to pay and finished otherwise.
namespace velto::installments {

// `remaining_amount` read as a decimal number; missing or unreadable is 0.
double remainingOf(const RowMap& row);
// Remaining above 0.
bool isOpen(const RowMap& row);
// `monthly_payment` read the same way.
double monthlyPaymentOf(const RowMap& row);

// A due date to the millisecond of its local day: "yyyy-MM-dd" is that day's midnight, a full
// timestamp its local time. Ordered by time.
struct DueMoment
{
    QDate date;
    int msOfDay = 0;

    bool operator==(const DueMoment&) const = default;
    bool operator<(const DueMoment& other) const
    {
        return date != other.date ? date < other.date : msOfDay < other.msOfDay;
    }
    bool operator<=(const DueMoment& other) const { return !(other < *this); }
};
// `due_date` as text ("yyyy-MM-dd" or an ISO timestamp); missing, empty or unparsable gives none.
std::optional<DueMoment> dueMomentOf(const RowMap& row);
// The same as a local date and time.
std::optional<QDateTime> dueDateOf(const RowMap& row);
// Whole days from `today`'s midnight to the due date, the time difference truncated toward zero;
// none without a due date.
std::optional<int> daysUntilDue(const RowMap& row, const QDate& today);

// `start_date` read as a calendar day; missing or unparsable gives none.
std::optional<QDate> startDayOf(const RowMap& row);

// `installment_type` as text, trimmed and lower-cased; missing is "".
QString installmentTypeOf(const RowMap& row);

// The embedded customer's `cust_name`; none when the customer or its name is missing.
std::optional<QString> customerNameOf(const RowMap& row);
// The embedded group's `group_name`; none for a contract without a group.
std::optional<QString> groupNameOf(const RowMap& row);

} // namespace velto::installments
