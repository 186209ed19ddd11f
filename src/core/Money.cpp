#include "core/Money.h"

#include "core/NumberText.h"

#include <algorithm>
#include <cmath>

namespace velto {

namespace {

const QChar kLeftToRightMark(0x200E);

// The parts of a pattern of the "#,##0.##" family that decide the text.
struct NumberPattern
{
    int groupSize = 0; // 0: no grouping
    int minIntegerDigits = 1;
    int minFractionDigits = 0;
    int maxFractionDigits = 0;
};

NumberPattern parsePattern(const QString& pattern)
{
    NumberPattern p;
    const qsizetype point = pattern.indexOf(QLatin1Char('.'));
    const QString integerPart = point < 0 ? pattern : pattern.left(point);
    const QString fractionPart = point < 0 ? QString() : pattern.mid(point + 1);
    const qsizetype comma = integerPart.lastIndexOf(QLatin1Char(','));
    if (comma >= 0)
        p.groupSize = int(integerPart.size() - comma - 1);
    p.minIntegerDigits = int(integerPart.count(QLatin1Char('0')));
    p.minFractionDigits = int(fractionPart.count(QLatin1Char('0')));
    p.maxFractionDigits = p.minFractionDigits + int(fractionPart.count(QLatin1Char('#')));
    return p;
}

QString groupDigits(const QString& digits, int groupSize)
{
    if (groupSize <= 0 || digits.size() <= groupSize)
        return digits;
    QString out;
    out.reserve(digits.size() + digits.size() / groupSize);
    const qsizetype lead = digits.size() % groupSize;
    for (qsizetype i = 0; i < digits.size(); ++i) {
        if (i > 0 && (i - lead) % groupSize == 0)
            out.append(QLatin1Char(','));
        out.append(digits.at(i));
    }
    return out;
}

// `integerDigits` and `fractionDigits` are the magnitude's ASCII digits.
QString assemble(QString integerDigits, QString fractionDigits, bool negative, const NumberPattern& p,
                 bool minusMark)
{
    while (fractionDigits.size() > p.minFractionDigits && fractionDigits.endsWith(QLatin1Char('0')))
        fractionDigits.chop(1);
    while (integerDigits.size() > 1 && integerDigits.startsWith(QLatin1Char('0')))
        integerDigits.remove(0, 1);
    // A pattern without a required digit ("#,###") still shows 0 rather than nothing.
    const int minInteger = std::max(p.minIntegerDigits, 1);
    if (integerDigits.size() < minInteger)
        integerDigits.prepend(QString(minInteger - integerDigits.size(), QLatin1Char('0')));

    QString text = groupDigits(integerDigits, p.groupSize);
    if (!fractionDigits.isEmpty())
        text += QLatin1Char('.') + fractionDigits;
    // A value that rounds to zero is shown without a sign: "-0" is no amount.
    const auto nonZero = [](QChar c) { return c >= QLatin1Char('1') && c <= QLatin1Char('9'); };
    const bool allZero = std::none_of(text.cbegin(), text.cend(), nonZero);
    if (negative && !allZero)
        text.prepend(minusMark ? QString(kLeftToRightMark) + QLatin1Char('-') : QStringLiteral("-"));
    return text;
}

} // namespace

QString formatNumber(double value, const QString& pattern, bool minusMark)
{
    const NumberPattern p = parsePattern(pattern);
    if (!std::isfinite(value))
        value = 0;
    // Qt rounds the exact binary value, halves away from zero (0.125 → "0.13", 2.5 → "3").
    const QString fixed = QString::number(std::fabs(value), 'f', p.maxFractionDigits);
    const qsizetype point = fixed.indexOf(QLatin1Char('.'));
    return assemble(point < 0 ? fixed : fixed.left(point), point < 0 ? QString() : fixed.mid(point + 1),
                    value < 0, p, minusMark);
}

QString formatWholeNumber(qint64 value, const QString& pattern, bool minusMark)
{
    const NumberPattern p = parsePattern(pattern);
    // The magnitude of the lowest qint64 does not fit a qint64; quint64 holds it.
    const quint64 magnitude = value < 0 ? quint64(0) - quint64(value) : quint64(value);
    return assemble(QString::number(magnitude), QString(p.minFractionDigits, QLatin1Char('0')), value < 0, p,
                    minusMark);
}

QString formatAmount(double amount)
{
    // std::round rounds halves away from zero (2.5 → 3, -2.5 → -3).
    return formatNumber(std::round(amount), QStringLiteral("#,##0"), true);
}

qint64 parseDigits(const QString& text)
{
    bool ok = false;
    const qint64 value = numbertext::asciiDigits(numbertext::latinNumerals(text)).toLongLong(&ok);
    return ok ? value : 0;
}

double parseDecimal(const QString& text)
{
    QString kept;
    kept.reserve(text.size());
    for (const QChar c : numbertext::latinNumerals(text)) {
        if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.') ||
            c == QLatin1Char('-'))
            kept.append(c);
    }
    return numbertext::plainDecimalValue(kept).value_or(0);
}

namespace {

// A typed number without its blanks, group separators and our own minus mark, in Latin digits.
QString plainTyped(const QString& text)
{
    QString plain = numbertext::latinNumerals(text.trimmed());
    plain.remove(QLatin1Char(',')).remove(kLeftToRightMark);
    return plain;
}

} // namespace

std::optional<double> readTypedNumber(const QString& text)
{
    return numbertext::plainDecimalValue(plainTyped(text));
}

std::optional<qint64> readTypedWholeNumber(const QString& text)
{
    const QString plain = plainTyped(text);
    const qsizetype first = plain.startsWith(QLatin1Char('-')) ? 1 : 0;
    if (plain.size() == first)
        return std::nullopt;
    for (qsizetype i = first; i < plain.size(); ++i)
        if (plain.at(i) < QLatin1Char('0') || plain.at(i) > QLatin1Char('9'))
            return std::nullopt;
    bool ok = false;
    const qint64 value = plain.toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

double parseAmount(const QString& text)
{
    QString cleaned = text;
    // The mark is part of our own negative amounts, so a shown amount reads back.
    cleaned.remove(QLatin1Char(',')).remove(kLeftToRightMark);
    return numbertext::plainDecimalValue(cleaned.trimmed()).value_or(0);
}

double parseTypedAmount(const QString& text)
{
    return readTypedNumber(text).value_or(0);
}

} // namespace velto
