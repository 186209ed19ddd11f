#pragma once

#include "core/NumberInput.h"

#include <QObject>

#include <functional>

class QLineEdit;

namespace velto::ui {

// Gives the field's old value and the value an edit proposes; answers the value the field takes.
using InputFormatter =
    std::function<TextEditingValue(const TextEditingValue& oldValue, const TextEditingValue& newValue)>;

// Runs an input formatter at every edit the user makes in a QLineEdit (typing, deleting, pasting,
// dropping, undo): the field then shows the formatter's text and selection. A formatter that refuses
// an edit answers the old value, and the field returns to its old text and cursor. Text set by code
// (setText) is not formatted. The attachment belongs to the line edit.
class LineEditFormatter : public QObject
{
    Q_OBJECT
public:
    static LineEditFormatter* attach(QLineEdit* edit, InputFormatter formatter);
    static LineEditFormatter* attach(QLineEdit* edit, ThousandsSeparatorInputFormatter formatter);

    // The field's value in the formatter's terms, and setting a field to one.
    static TextEditingValue valueOf(const QLineEdit* edit);
    static void apply(QLineEdit* edit, const TextEditingValue& value);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    LineEditFormatter(QLineEdit* edit, InputFormatter formatter);
    void edited();

    QLineEdit* m_edit;
    InputFormatter m_formatter;
    // The value before the edit being made: taken before every event that can change the text.
    TextEditingValue m_before;
};

} // namespace velto::ui
