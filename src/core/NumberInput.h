#pragma once

#include <QString>

namespace velto {

// The value of a text field at one edit: text, selection and composing range.
struct TextEditingValue
{
    QString text;
    int selectionBase = -1;
    int selectionExtent = -1;
    int composingBase = -1;
    int composingExtent = -1;

    static TextEditingValue caretAtEnd(const QString& text);
    bool operator==(const TextEditingValue&) const = default;
};

// Keeps thousands separators in amount fields while the user types (the caret goes to the end).
class ThousandsSeparatorInputFormatter
{
public:
    enum class Variant
    {
        Decimal,
        WholeNumber
    };

    // `pattern` is the number format of the field ("#,##0.##", "#,##0" …); `minusMark` as in
    // formatNumber.
    explicit ThousandsSeparatorInputFormatter(Variant variant = Variant::Decimal,
                                              QString pattern = QStringLiteral("#,##0.##"),
                                              bool minusMark = false);

    TextEditingValue formatEditUpdate(const TextEditingValue& oldValue,
                                      const TextEditingValue& newValue) const;

    Variant variant() const { return m_variant; }
    const QString& pattern() const { return m_pattern; }

private:
    Variant m_variant;
    QString m_pattern;
    bool m_minusMark;
};

} // namespace velto
