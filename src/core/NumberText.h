#pragma once

#include <QRegularExpression>
#include <QString>

#include <cmath>
#include <optional>

namespace velto::numbertext {

// Only the ASCII digits of a text: the other scripts' digits that QChar::isDigit admits are not
// part of any amount or phone the backend stores.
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
// No exponent, no blanks, no second sign (QString::toDouble would take " 1e5").
inline bool isPlainDecimal(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral("^-?(?:[0-9]+\\.?[0-9]*|\\.[0-9]+)$"));
    return pattern.match(text).hasMatch();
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
