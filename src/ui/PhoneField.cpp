#include "ui/PhoneField.h"

#include "core/Phone.h"
#include "ui/LabelledField.h"
#include "ui/LineEditFormatter.h"
#include "ui/TextLabel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>

namespace velto::ui {

namespace {

// A left-to-right mark before the number: its plus then stands between two left-to-right
// characters and stays in front of the digits, whatever the direction around it.
constexpr QChar kLeftToRightMark(0x200E);

bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

int selectedLength(const TextEditingValue& value)
{
    if (value.selectionBase < 0 || value.selectionExtent < 0)
        return 0;
    return std::abs(value.selectionExtent - value.selectionBase);
}

} // namespace

QString leftToRightPhone(const QString& phone)
{
    return kLeftToRightMark + phone + kLeftToRightMark;
}

TextEditingValue phoneDigitsEdit(const TextEditingValue& oldValue, const TextEditingValue& newValue,
                                 int maxLength)
{
    const int caret =
        std::clamp(newValue.selectionExtent < 0 ? int(newValue.text.size()) : newValue.selectionExtent, 0,
                   int(newValue.text.size()));
    QString digits;
    int digitsBeforeCaret = 0;
    for (int i = 0; i < newValue.text.size(); ++i) {
        if (!isAsciiDigit(newValue.text.at(i)))
            continue;
        digits += newValue.text.at(i);
        if (i < caret)
            ++digitsBeforeCaret;
    }
    // A field of the national number (the "+964" stands in front of it): the 0 of the display
    // form typed first is dropped, so "07801234567" typed key by key fits its ten digits.
    if (maxLength > 0) {
        while (digits.startsWith(QLatin1Char('0')) &&
               !(digits.size() > maxLength && normalizeIraqiPhone(digits).size() == maxLength)) {
            digits.remove(0, 1);
            digitsBeforeCaret = std::max(0, digitsBeforeCaret - 1);
        }
    }
    if (maxLength > 0 && digits.size() > maxLength) {
        // One key adds one character; more at once is a paste or a drop of a whole number.
        const int inserted = int(newValue.text.size() - oldValue.text.size()) + selectedLength(oldValue);
        const QString national = normalizeIraqiPhone(digits);
        if (inserted > 1 && national.size() == maxLength && toStoredIraqiPhone(national))
            return TextEditingValue::caretAtEnd(national);
        digits.truncate(maxLength);
        digitsBeforeCaret = std::min(digitsBeforeCaret, maxLength);
    }
    if (digits == newValue.text)
        return newValue;
    return TextEditingValue{digits, digitsBeforeCaret, digitsBeforeCaret, -1, -1};
}

void makePhoneField(LabelledField* field, int maxLength)
{
    // The whole number, prefix first, reads left to right as it is written.
    field->box()->setLayoutDirection(Qt::LeftToRight);
    QLabel* prefix = textLabel(leftToRightPhone(QStringLiteral("+964")), 16, QFont::Bold, field->box());
    prefix->setObjectName(QStringLiteral("phonePrefix"));
    prefix->setWordWrap(false);
    prefix->setFixedWidth(86);
    prefix->setAlignment(Qt::AlignCenter);
    static_cast<QHBoxLayout*>(field->box()->layout())->insertWidget(0, prefix);

    QLineEdit* edit = field->edit();
    edit->setLayoutDirection(Qt::LeftToRight);
    edit->setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
    edit->setInputMethodHints(Qt::ImhDigitsOnly);
    LineEditFormatter::attach(
        edit, [maxLength](const TextEditingValue& oldValue, const TextEditingValue& newValue) {
            return phoneDigitsEdit(oldValue, newValue, maxLength);
        });
}

} // namespace velto::ui
