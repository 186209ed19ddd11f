/*
 * Declares the password form, a view over the LoginInfoFormState it creates as its child. The
 * fields and the save button are open to callers through accessors but belong to the form.
 */
#pragma once

#include "app/account/LoginInfoFormState.h"

#include <QWidget>

#include <functional>

namespace velto::ui {
class BusyButton;
class LabelledField;
} // namespace velto::ui

namespace velto::app {

// Changing the password: the fixed login e-mail and three password fields.
class LoginInfoForm : public QWidget
{
    Q_OBJECT
public:
    // The close callback is kept in a signal connection, so whatever it refers to must stay valid
    // as long as the form exists.
    LoginInfoForm(AppContext& context, IdentityKind identity, std::function<void()> close,
                  QWidget* parent = nullptr);
    LoginInfoFormState* state() const { return m_state; }
    ui::LabelledField* currentField() const { return m_current; }
    ui::LabelledField* newField() const { return m_new; }
    ui::LabelledField* confirmField() const { return m_confirm; }
    ui::BusyButton* saveButton() const { return m_save; }

private:
    void render();
    LoginInfoFormState* m_state;
    QWidget* m_loading;
    QWidget* m_form;
    ui::LabelledField* m_email;
    ui::LabelledField* m_current;
    ui::LabelledField* m_new;
    ui::LabelledField* m_confirm;
    ui::BusyButton* m_save;
};

} // namespace velto::app
