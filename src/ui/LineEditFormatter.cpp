/*
 * Passes user edits in a line edit through a formatter function. The event filter records the
 * field's value before an input event reaches the edit; when the edit then reports a change, the
 * formatter gets that value and the new one, and its answer is written back if it differs.
 */
#include "ui/LineEditFormatter.h"

#include <QEvent>
#include <QLineEdit>

#include <algorithm>

namespace velto::ui {

LineEditFormatter* LineEditFormatter::attach(QLineEdit* edit, InputFormatter formatter)
{
    return new LineEditFormatter(edit, std::move(formatter));
}

LineEditFormatter* LineEditFormatter::attach(QLineEdit* edit, ThousandsSeparatorInputFormatter formatter)
{
    // The lambda holds its own copy of the formatter, so it stays valid after this call returns.
    return attach(edit, [formatter](const TextEditingValue& oldValue, const TextEditingValue& newValue) {
        return formatter.formatEditUpdate(oldValue, newValue);
    });
}

LineEditFormatter::LineEditFormatter(QLineEdit* edit, InputFormatter formatter)
    : QObject(edit), m_edit(edit), m_formatter(std::move(formatter)), m_before(valueOf(edit))
{
    edit->installEventFilter(this);
    connect(edit, &QLineEdit::textEdited, this, &LineEditFormatter::edited);
}

TextEditingValue LineEditFormatter::valueOf(const QLineEdit* edit)
{
    TextEditingValue value;
    value.text = edit->text();
    if (edit->hasSelectedText()) {
        // The selection's base is the end the cursor did not move to.
        const int start = edit->selectionStart();
        const int end = edit->selectionEnd();
        // With characters 1 to 3 selected and the cursor at 1, the base is 3 and the extent 1,
        // which keeps the direction of the selection.
        const bool cursorAtStart = edit->cursorPosition() == start;
        value.selectionBase = cursorAtStart ? end : start;
        value.selectionExtent = cursorAtStart ? start : end;
    } else {
        value.selectionBase = value.selectionExtent = edit->cursorPosition();
    }
    return value;
}

void LineEditFormatter::apply(QLineEdit* edit, const TextEditingValue& value)
{
    // setText does not emit textEdited, so writing back cannot re-enter edited(). It does clear
    // the undo history, hence the skip for equal text.
    if (edit->text() != value.text)
        edit->setText(value.text);
    const int length = int(value.text.size());
    // A negative end means no known selection, and the cursor goes to the end of the text.
    if (value.selectionBase < 0 || value.selectionExtent < 0) {
        edit->setCursorPosition(length);
        return;
    }
    const int base = std::clamp(value.selectionBase, 0, length);
    const int extent = std::clamp(value.selectionExtent, 0, length);
    // A backward selection passes a negative length: base 3 and extent 1 select -2 characters from
    // 3, leaving the cursor at 1.
    if (base == extent)
        edit->setCursorPosition(extent);
    else
        edit->setSelection(base, extent - base);
}

bool LineEditFormatter::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_edit) {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::ShortcutOverride:
        case QEvent::InputMethod:
        case QEvent::Drop:
        case QEvent::ContextMenu:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
            m_before = valueOf(m_edit);
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

void LineEditFormatter::edited()
{
    const TextEditingValue proposed = valueOf(m_edit);
    const TextEditingValue result = m_formatter(m_before, proposed);
    if (result != proposed)
        apply(m_edit, result);
    // Several edits can come from one event (a paste over a selection); each starts from the last.
    m_before = valueOf(m_edit);
}

} // namespace velto::ui
