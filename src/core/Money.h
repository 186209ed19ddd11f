#pragma once

#include <QString>

#include <optional>

namespace velto {

// The store's money tolerance: two amounts this close are the same money. Sums of decimal
// amounts carry binary noise (0.1 + 0.2 is not 0.3 in a double), so "paid", "completed", "nothing
// owed" and the deletion checks compare through these, in the client and in the store alike.
inline constexpr double kMoneyTolerance = 1e-6;
// Whether `amount` is more than nothing as money (something is owed or paid).
constexpr bool isMoneyAboveZero(double amount)
{
    return amount > kMoneyTolerance;
}
// Whether `amount` is nothing as money.
constexpr bool isMoneyZero(double amount)
{
    return amount <= kMoneyTolerance && amount >= -kMoneyTolerance;
}
// Whether `a` and `b` are the same money.
constexpr bool isSameMoney(double a, double b)
{
    return isMoneyZero(a - b);
}

// Money on screens: rounded half away from zero, "#,##0" with Latin digits, "," between groups,
// and U+200E before the minus sign. No currency; callers append " د.ع".
QString formatAmount(double amount);
// Every number a merchant types (amounts, prices, limits, days, page numbers, rates) is read here:
// blanks around it, Latin or Arabic-Indic digits (٠-٩, ۰-۹), "," or "٬" between thousands, "." or
// "٫" before decimals, a leading "-" (with the mark our own negative amounts carry). Nothing for
// any other text.
std::optional<double> readTypedNumber(const QString& text);
// The same for a whole number, exact over the 64-bit range; a fraction does not read.
std::optional<qint64> readTypedWholeNumber(const QString& text);
// Whole amounts typed by the user: only the digits count (Arabic-Indic ones as theirs);
// unreadable or too long is 0.
qint64 parseDigits(const QString& text);
// Decimal amounts and rates: digits, "." and "-" count; anything not a number is 0.
double parseDecimal(const QString& text);
// An amount as the store or a screen wrote it, with "," separators; unreadable text counts as 0.
double parseAmount(const QString& text);
// An amount a merchant typed (readTypedNumber); unreadable text counts as 0.
double parseTypedAmount(const QString& text);

// Formats with a pattern of the "#,##0", "#,##0.##", "#,##0.###" or "#,###" family, Latin digits,
// "," groups and "." decimals; `minusMark` puts U+200E before a minus sign (the "ar" locale).
QString formatNumber(double value, const QString& pattern, bool minusMark = false);
// The same for a whole number, exact over the whole 64-bit range (a double keeps only 15 to 17
// significant digits, so a long typed amount would change its last digits).
QString formatWholeNumber(qint64 value, const QString& pattern, bool minusMark = false);

} // namespace velto
