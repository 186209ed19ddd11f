#pragma once

#include "core/RowMap.h"

#include <QDate>
#include <QList>
#include <QString>

namespace velto::installments {

// What a contract card shows, computed from its row alone (and today's date), so that it is the
// same wherever a contract is drawn and can be checked without a display.

// The period of a contract as its chip names it; each one has its own colour.
enum class InstallmentPeriod
{
    Unknown,
    Daily,
    Weekly,
    Monthly
};

struct InstallmentTypeLabel
{
    QString text;
    InstallmentPeriod period = InstallmentPeriod::Unknown;
};

// From `installment_type` trimmed and lower-cased: missing, empty or "null" is "غير محدد", "daily"
// "يومي", "weekly" "أسبوعي"; any other word counts as monthly.
InstallmentTypeLabel installmentTypeLabel(const QVariant& installmentType);

// Where a contract stands against its due date; each state has its own colour.
enum class DueState
{
    Finished,
    NoDueDate,
    DueToday,
    Late,
    Ahead
};

struct InstallmentDueStatus
{
    QString text;
    DueState state = DueState::NoDueDate;
    // Calendar days from today to the due day; 0 unless late or ahead.
    int days = 0;
};

// Nothing left to pay is "مكتمل"; no readable due date "غير محدد"; otherwise the days between
// today and the due day: "مستحق اليوم", "متأخر N يوم" or "تبقى N يوم". Days are counted between
// calendar days, so a due date with a time of day yesterday is late by one day, not due today.
InstallmentDueStatus installmentDueStatus(const RowMap& row, const QDate& today);

// How many periods the contract runs: the total with interest over the periodic payment, truncated;
// 0 without a periodic payment above 0. Both are read as numbers, or from their text without ",".
qint64 installmentMonthsCount(const RowMap& row);

// An amount of a row's column as the cards show it: "1,250,000 د.ع" (missing or unreadable is 0).
QString installmentAmountText(const QVariant& value);

// One label-value line of the details panel.
struct InstallmentDetailLine
{
    QString label;
    QString value;
};

// The lines of the panel's first column, "معلومات الإضافة", in their order.
QList<InstallmentDetailLine> installmentDetailLines(const RowMap& row);

// The customer's name, or "غير معروف" when the contract carries none.
QString installmentCustomerName(const RowMap& row);
// The item, or "غير معروف".
QString installmentItemText(const RowMap& row);
// The contract's notes when they hold more than blanks, else "".
QString installmentNotesText(const RowMap& row);

} // namespace velto::installments
