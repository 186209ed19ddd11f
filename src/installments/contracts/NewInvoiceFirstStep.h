#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;
class QPushButton;

namespace velto::ui {
class LabelledField;
}

namespace velto::installments {

class NewInvoiceFormState;

// The first step of the new-contract form: who buys what. The customer and the group are chosen
// in their pickers (a tap anywhere on the field), the guarantor, the item and the notes typed, and
// the photo tile tells whether an item photo was chosen.
class NewInvoiceFirstStep : public QWidget
{
    Q_OBJECT
public:
    NewInvoiceFirstStep(NewInvoiceFormState& form, QWidget* parent = nullptr);

    ui::LabelledField* customerField() const { return m_customer; }
    ui::LabelledField* guarantorField() const { return m_guarantor; }
    ui::LabelledField* groupField() const { return m_group; }
    ui::LabelledField* itemField() const { return m_item; }
    ui::LabelledField* notesField() const { return m_notes; }
    QPushButton* photoTile() const { return m_photo; }
    QLabel* photoText() const { return m_photoText; }

    // Shows the form's values (a picker wrote them, or the form was opened again).
    void render();

Q_SIGNALS:
    void customerTapped();
    void groupTapped();
    void photoTapped();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<NewInvoiceFormState> m_form;
    ui::LabelledField* m_customer;
    ui::LabelledField* m_guarantor;
    ui::LabelledField* m_group;
    ui::LabelledField* m_item;
    ui::LabelledField* m_notes;
    QPushButton* m_photo;
    QLabel* m_photoIcon;
    QLabel* m_photoText;
};

} // namespace velto::installments
