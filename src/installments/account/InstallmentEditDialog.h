#pragma once

#include "installments/account/InstallmentEditState.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QWidget>

class QPlainTextEdit;
class QPushButton;
class QStackedLayout;

namespace velto::ui {
class BusyButton;
class DropDown;
class LabelledField;
} // namespace velto::ui

namespace velto::installments {

class ContractPhoto;
class InstallmentDetailsState;

// The form that edits one contract, over the details screen's state: the photo, item, guarantor,
// group, the amounts that keep one another consistent, the dates and the notes. A tap outside
// does not close it; "إلغاء" always does.
class InstallmentEditDialog : public QWidget
{
    Q_OBJECT
public:
    using Field = InstallmentEditState::Field;

    explicit InstallmentEditDialog(InstallmentDetailsState& details, QWidget* parent = nullptr);

    // Opens the dialog over `anchor`'s window, reading the contract again first; completes when it
    // has closed.
    static QCoro::Task<> showEditDialog(QWidget* anchor, InstallmentDetailsState& details);

    InstallmentEditState* state() const { return m_state; }
    ui::LabelledField* field(Field f) const { return m_fields.value(f); }
    ui::DropDown* groupChoice() const { return m_group; }
    ui::BusyButton* saveButton() const { return m_save; }
    QPushButton* cancelButton() const { return m_cancel; }

    // The dialog stands as high as the window allows; its form scrolls inside it.
    QSize sizeHint() const override { return {QWidget::sizeHint().width(), QWIDGETSIZE_MAX}; }

    // The date picker of the start or the due day.
    QCoro::Task<> pickEditDate(Field f);

private:
    void render();
    ui::LabelledField* addField(Field f, const QString& label, const QString& icon, bool readOnly,
                                QWidget* parent);

    InstallmentDetailsState& m_details;
    InstallmentEditState* m_state;
    QStackedLayout* m_stack;
    ContractPhoto* m_photo;
    QWidget* m_photoEmpty;
    QHash<Field, ui::LabelledField*> m_fields;
    ui::DropDown* m_group;
    QPlainTextEdit* m_notes;
    ui::BusyButton* m_save;
    QPushButton* m_cancel;
    bool m_filling = false;
};

} // namespace velto::installments
