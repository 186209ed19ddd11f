#include "core/NumberInput.h"

#include "core/Money.h"
#include "core/NumberText.h"

#include <cmath>

namespace velto {

namespace {

// Beyond 2^53 a double no longer holds every whole number, so re-formatting would show digits
// the user did not type.
constexpr double kLargestExactDouble = 9007199254740992.0;

// What is left of a cleaned-away edit: an empty field (a deletion keeps its own value).
TextEditingValue emptied(const TextEditingValue& newValue)
{
    return newValue.text.isEmpty() ? newValue : TextEditingValue::caretAtEnd(QString());
}

} // namespace

TextEditingValue TextEditingValue::caretAtEnd(const QString& text)
{
    const int end = int(text.size());
    return TextEditingValue{text, end, end, -1, -1};
}

ThousandsSeparatorInputFormatter::ThousandsSeparatorInputFormatter(Variant variant, QString pattern,
                                                                   bool minusMark)
    : m_variant(variant), m_pattern(std::move(pattern)), m_minusMark(minusMark)
{}

TextEditingValue ThousandsSeparatorInputFormatter::formatEditUpdate(const TextEditingValue& oldValue,
                                                                    const TextEditingValue& newValue) const
{
    if (m_variant == Variant::WholeNumber) {
        const QString digits = numbertext::asciiDigits(numbertext::latinNumerals(newValue.text));
        if (digits.isEmpty())
            return emptied(newValue);
        bool ok = false;
        const qint64 value = digits.toLongLong(&ok);
        if (!ok)
            return oldValue;
        return TextEditingValue::caretAtEnd(formatWholeNumber(value, m_pattern, m_minusMark));
    }

    // Digits typed in the Arabic scripts show as the Latin ones the field keeps.
    QString plain = numbertext::latinNumerals(newValue.text);
    // The mark is what this formatter itself writes before a minus, so it must read it back.
    plain.remove(QLatin1Char(',')).remove(QChar(0x200E));
    if (plain.isEmpty())
        return emptied(newValue);
    const std::optional<double> value = numbertext::plainDecimalValue(plain);
    if (!value || std::fabs(*value) > kLargestExactDouble)
        return oldValue;
    return TextEditingValue::caretAtEnd(formatNumber(*value, m_pattern, m_minusMark));
}

} // namespace velto
