#pragma once

#include <QObject>
#include <QString>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QWidget;

namespace velto::installments {

// The optional note of the receive sheets: the row "إضافة ملاحظات" with its tick and, while ticked,
// a mark at its end; and the three-line note field the tick shows. Unticking empties the note, so a
// hidden note is never saved. The two pieces go into the sheet's column one after the other.
class ReceiveNoteFields : public QObject
{
    Q_OBJECT
public:
    explicit ReceiveNoteFields(QObject* parent = nullptr);

    QWidget* row() const { return m_row; }
    QWidget* field() const { return m_field; }
    QCheckBox* check() const { return m_check; }
    QPlainTextEdit* edit() const { return m_edit; }
    // Shows or hides the field (with the slot that holds it in the column).
    void setShown(bool shown);

signals:
    void noteChanged(const QString& note);

private:
    QWidget* m_row;
    QWidget* m_field;
    QCheckBox* m_check;
    QLabel* m_mark;
    QPlainTextEdit* m_edit;
};

} // namespace velto::installments
