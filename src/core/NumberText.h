#pragma once

#include <QString>

#include <cmath>
#include <optional>

namespace velto::numbertext {

// The digit of the Arabic scripts a keyboard types (Arabic-Indic ٠-٩, Eastern Arabic-Indic ۰-۹) as
// its ASCII digit; any other character as it is.
inline QChar latinDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= 0x0660 && u <= 0x0669)
        return QChar(char16_t(u'0' + (u - 0x0660)));
    if (u >= 0x06F0 && u <= 0x06F9)
        return QChar(char16_t(u'0' + (u - 0x06F0)));
    return c;
}

// A typed number in Latin form: the Arabic scripts' digits as ASCII digits, the Arabic thousands
// separator (٬) as "," and the Arabic decimal separator (٫) as ".". Everything else stays.
inline QString latinNumerals(const QString& text)
{
    QString out = text;
    for (QChar& c : out) {
        if (c == QChar(0x066C))
            c = QLatin1Char(',');
        else if (c == QChar(0x066B))
            c = QLatin1Char('.');
        else
            c = latinDigit(c);
    }
    return out;
}

// Only the ASCII digits of a text: the other scripts' digits that QChar::isDigit admits are not
// part of any amount or phone the backend stores (a typed number goes through latinNumerals first).
inline QString asciiDigits(const QString& text)
{
    QString digits;
    digits.reserve(text.size());
    for (const QChar c : text) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits.append(c);
    }
    return digits;
}

// A plain decimal number: an optional minus, digits with at most one point, at least one digit.
// No exponent, no blanks, no second sign (QString::toDouble would take " 1e5"). Read by hand: every
// amount of every row of a long list passes here.
inline bool isPlainDecimal(const QString& text)
{
    const auto digit = [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); };
    qsizetype i = 0;
    qsizetype n = text.size();
    // A line's end may follow, as it may after the end of a pattern.
    if (n > 0 && text.at(n - 1) == QLatin1Char('\n'))
        --n;
    if (i < n && text.at(i) == QLatin1Char('-'))
        ++i;
    qsizetype whole = 0;
    for (; i < n && digit(text.at(i)); ++i)
        ++whole;
    qsizetype fraction = 0;
    bool point = false;
    if (i < n && text.at(i) == QLatin1Char('.')) {
        point = true;
        for (++i; i < n && digit(text.at(i)); ++i)
            ++fraction;
    }
    return i == n && (whole > 0 || (point && fraction > 0));
}

// The value of a plain decimal number; nothing for any other text or one beyond a double's range.
inline std::optional<double> plainDecimalValue(const QString& text)
{
    if (!isPlainDecimal(text))
        return std::nullopt;
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

} // namespace velto::numbertext
