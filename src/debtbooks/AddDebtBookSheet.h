#pragma once

#include <QWidget>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

namespace velto::views {
class WorkingButton;
}

namespace velto::debtbooks {

class DebtBooksState;

// A new book: its name, an optional note and one of eight colours (violet at first). Saving
// closes the sheet; a refusal or a failure leaves it open with what was typed.
class AddDebtBookSheet : public QWidget
{
    Q_OBJECT
public:
    explicit AddDebtBookSheet(DebtBooksState& books, QWidget* parent = nullptr);

    QLineEdit* nameEdit() const { return m_name; }
    QPlainTextEdit* noteEdit() const { return m_note; }
    QPushButton* saveButton() const;
    int chosenColour() const { return m_chosen; }
    void chooseColour(int index);
    void save();

private:
    void setSaving(bool saving);

    DebtBooksState& m_books;
    QLineEdit* m_name;
    QPlainTextEdit* m_note;
    QList<QToolButton*> m_swatches;
    views::WorkingButton* m_save;
    QPushButton* m_cancel;
    int m_chosen = 0;
    bool m_saving = false;
};

} // namespace velto::debtbooks
