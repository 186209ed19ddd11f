#pragma once

#include "debtbooks/DebtPageDetailsState.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

class QLineEdit;
class QPushButton;

namespace velto::ui {
class BusyButton;
class LabelledField;
} // namespace velto::ui

namespace velto::debtbooks {

// "تعديل الصفحة الحالية": the page's customer (chosen, not typed), number and name (each with its
// automatic button), credit limit and due date, taken afresh from the page at each opening. A
// saved edit closes it with true; "إلغاء", a tap outside or a drag down drop what was typed.
class EditDebtPageSheet : public QWidget
{
    Q_OBJECT
public:
    explicit EditDebtPageSheet(DebtPageDetailsState& details, QWidget* parent = nullptr);

    QLineEdit* customerEdit() const;
    QLineEdit* numberEdit() const { return m_number; }
    QLineEdit* nameEdit() const { return m_name; }
    QLineEdit* limitEdit() const { return m_limit; }
    ui::BusyButton* autoNumberButton() const { return m_autoNumber; }
    QPushButton* autoNameButton() const { return m_autoName; }
    QPushButton* saveButton() const { return m_save; }
    QDate dueDate() const { return m_draft.dueDate; }
    void chooseCustomer(const QString& id, const QString& name);

    QCoro::Task<void> pickDebtPageCustomer();
    QCoro::Task<void> pickDebtPageDueDate();
    QCoro::Task<void> fillNumber();
    QCoro::Task<void> save();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void render();

    QPointer<DebtPageDetailsState> m_details;
    PageEditDraft m_draft;
    ui::LabelledField* m_customerField;
    QLineEdit* m_number;
    QLineEdit* m_name;
    QLineEdit* m_limit;
    ui::BusyButton* m_autoNumber;
    QPushButton* m_autoName;
    QPushButton* m_dueButton;
    QPushButton* m_save;
};

} // namespace velto::debtbooks
