/*
 * Builds the form for changing the password: a read-only e-mail, three password fields and a save
 * button, with a loading view in their place at first. Each edit goes into LoginInfoFormState,
 * which also does the loading and saving. Its signals lead back here: changed() redraws, notice()
 * shows a message and closeRequested() runs the callback given by the caller. The form checks no
 * input itself; the line about eight characters is only a text.
 */
#include "app/account/LoginInfoForm.h"

#include "app/account/SettingsFormParts.h"
#include "common/AppContext.h"
#include "common/views/NoticeSnackBar.h"
#include "ui/BusyButton.h"
#include "ui/LabelledField.h"
#include "ui/Style.h"
#include "ui/TextLabel.h"
#include "ui/Theme.h"
#include "ui/WriteHold.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace velto::app {

LoginInfoForm::LoginInfoForm(AppContext& context, IdentityKind identity, std::function<void()> close,
                             QWidget* parent)
    : QWidget(parent), m_state(new LoginInfoFormState(context, identity, this))
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // The loading view and the form share one layout, and render() shows exactly one of them at a
    // time.
    m_loading = loadingView(this);
    outer->addWidget(m_loading);
    m_form = new QWidget(this);
    outer->addWidget(m_form);
    auto* layout = new QVBoxLayout(m_form);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addLayout(formHeader(QStringLiteral("تعديل معلومات الدخول"), close, m_form));
    // The merchant's form names the e-mail the account was given, the portal's the one it has.
    const QString emailLabel = identity == IdentityKind::PortalCustomer
                                   ? QStringLiteral("البريد الإلكتروني الحالي")
                                   : QStringLiteral("البريد الإلكتروني الافتراضي");
    m_email = new ui::LabelledField(emailLabel, QStringLiteral("email"), m_form);
    m_email->edit()->setReadOnly(true);
    m_email->setMuted(true);
    layout->addWidget(m_email);
    // Creates one password field and links it to the setter passed as a member pointer, which runs
    // at every change of the text. The field is added to the layout at once, so the order of the
    // calls below is the order on screen: current, new, confirm.
    const auto password = [this](const QString& label, void (LoginInfoFormState::*target)(const QString&)) {
        auto* field = new ui::LabelledField(label, QStringLiteral("lock"), m_form);
        field->makePassword();
        connect(field->edit(), &QLineEdit::textChanged, m_state,
                [this, target](const QString& t) { (m_state->*target)(t); });
        // This is the same layout object as the local `layout`, reached through m_form because the
        // lambda captures only `this`.
        m_form->layout()->addWidget(field);
        return field;
    };
    m_current = password(QStringLiteral("كلمة المرور الحالية"), &LoginInfoFormState::setCurrentPassword);
    m_new = password(QStringLiteral("كلمة المرور الجديدة"), &LoginInfoFormState::setNewPassword);
    m_confirm =
        password(QStringLiteral("تأكيد كلمة المرور الجديدة"), &LoginInfoFormState::setConfirmPassword);
    auto* hint = ui::textLabel(QStringLiteral("يجب أن تحتوي كلمة المرور على 8 أحرف على الأقل"), 12,
                               QFont::Normal, m_form);
    ui::setTextColour(hint, ui::Theme::grey);
    layout->addWidget(hint);
    m_save = makeSaveButton(m_form);
    m_save->setAction([this]() -> QCoro::Task<> {
        // It needs a name: an unnamed temporary would be destroyed at the end of its line and not
        // last through the co_await.
        const ui::WriteHold hold(this);
        co_await m_state->saveLoginInfo();
    });
    layout->addWidget(m_save);
    layout->addStretch();

    connect(m_state, &LoginInfoFormState::changed, this, &LoginInfoForm::render);
    connect(m_state, &LoginInfoFormState::notice, this, [this](const Notice& n) { showNotice(this, n); });
    // The same callback was handed to the header above, so both ways of closing end in the
    // caller's code.
    connect(m_state, &LoginInfoFormState::closeRequested, this, close);
    render();
    // Called after the connections, so the changed() of even a very quick load is not missed.
    m_state->loadLoginEmail();
}

// Writes back only the e-mail. The password fields are left alone, so a redraw while the user is
// typing does not disturb them.
void LoginInfoForm::render()
{
    m_loading->setVisible(m_state->loading());
    m_form->setVisible(!m_state->loading());
    m_email->edit()->setText(m_state->email());
}

} // namespace velto::app
