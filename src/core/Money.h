#pragma once

#include <QString>

namespace velto {

// Money on screens: rounded half away from zero, "#,##0" with Latin digits, "," between groups,
// and U+200E before the minus sign. No currency; callers append " د.ع".
QString formatAmount(double amount);
// Whole amounts typed by the user: only the ASCII digits count; unreadable or too long is 0.
qint64 parseDigits(const QString& text);
// Decimal amounts and rates: digits, "." and "-" count; anything not a number is 0.
double parseDecimal(const QString& text);
// A typed amount with "," separators removed; unreadable text counts as 0.
double parseAmount(const QString& text);

// Formats with a pattern of the "#,##0", "#,##0.##", "#,##0.###" or "#,###" family, Latin digits,
// "," groups and "." decimals; `minusMark` puts U+200E before a minus sign (the "ar" locale).
QString formatNumber(double value, const QString& pattern, bool minusMark = false);
// The same for a whole number, exact over the whole 64-bit range (a double keeps only 15 to 17
// significant digits, so a long typed amount would change its last digits).
QString formatWholeNumber(qint64 value, const QString& pattern, bool minusMark = false);

} // namespace velto
