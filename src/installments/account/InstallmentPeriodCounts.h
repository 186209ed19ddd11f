#pragma once

#include "core/RowMap.h"

#include <QString>

namespace velto::installments {

// How many periods a contract runs and how many are left, with the words of its period.
struct PeriodCounts
{
    qint64 total = 0;
    qint64 remaining = 0;
    QString paymentLabel;   // "القسط الشهري" …
    QString totalLabel;     // "عدد الأشهر الكلي" …
    QString remainingLabel; // "الأشهر المتبقية" …
    QString word;           // "شهر تقريباً" …

    QString totalText() const { return QString::number(total) + QLatin1Char(' ') + word; }
    QString remainingText() const { return QString::number(remaining) + QLatin1Char(' ') + word; }
};

// The counts of the details screen: total and remaining amount each divided by the periodic
// payment and rounded up; the words follow `currentType`, else the row's type, else monthly.
PeriodCounts installmentPeriodCounts(const RowMap& row, const QString& currentType);

// The month counts of the read-only details: the whole months the total buys (never rounded up),
// less the payments received, not below zero.
PeriodCounts readOnlyMonthCounts(const RowMap& row, qsizetype paymentCount);

// "يومي", "أسبوعي", "شهري" for the three types; any other value as stored.
QString installmentTypeName(const QString& type);

} // namespace velto::installments
