#pragma once

#include "core/RowMap.h"
#include "installments/InstallmentCardTexts.h"

#include <QDateTime>
#include <QList>
#include <QString>

namespace velto::installments {

// What one contract card of the customer's page works out from its row and the current moment.
// Amounts are the column's text read as a decimal number; missing or unreadable is 0.
struct CustomerCardFigures
{
    double periodicAmount = 0; // monthly_payment
    double totalAmount = 0;    // total_with_interest
    double openAmount = 0;     // remaining_amount
    // The total over the periodic payment, truncated; 0 without a periodic payment above 0.
    qint64 totalMonths = 0;
    bool isComplete = false; // nothing left to pay
    // Open and due on or before today's calendar day.
    bool isDueOrLate = false;
    // Whole months from the due date to now, finished or not; 0 without a due date or with
    // nothing left to pay.
    int overdueMonths = 0;
    double overdueAmount = 0; // overdueMonths × periodicAmount
};

CustomerCardFigures customerCardFigures(const RowMap& row, const QDateTime& now);

// Whole months from `from` to `to` by the calendar, never below 0: one less when `to`'s day of the
// month is before `from`'s (20 January to 5 March is 1). The time of day plays no part.
int monthsBetween(const QDateTime& from, const QDateTime& to);

// The whole months a contract is overdue: `monthsBetween` its base date and now while something
// remains to pay (`remaining` above 0); none for a contract paid off, whatever its dates say.
int overdueMonthsOf(const QDateTime& base, const QDateTime& now, double remaining);

// A date column as the page shows it: none or empty "غير محدد", a date "dd-MM-yyyy", anything
// else "تاريخ غير صالح".
QString dueDateText(const QVariant& value);

// The periodic payment line under the card's title: "المطلوب: 150,000 د.ع".
QString requiredAmountText(const RowMap& row);

// The label-value lines of an expanded card in their order; an empty label marks a divider. The
// two overdue lines follow only while a whole month is overdue.
QList<InstallmentDetailLine> customerCardDetailLines(const RowMap& row, const CustomerCardFigures& figures);

// The months still to pay after `paymentCount` payments of any amount, never below 0.
qint64 remainingMonths(qint64 totalMonths, qsizetype paymentCount);

// A payment amount of the history table: "#,##0.##" and " د.ع".
QString paymentAmountText(const QVariant& value);

// Whether a card stays shown for the search text (already lower-cased): its item, lower-cased,
// contains it; an empty text keeps every card.
bool itemMatches(const RowMap& row, const QString& itemQuery);

// The "tel:" link for a stored phone: its digits, with a leading "+" kept. Nothing else of the
// stored text reaches the link; a phone without digits gives "".
QString phoneCallLink(const QString& phone);

} // namespace velto::installments
