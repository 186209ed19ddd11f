#pragma once

#include "app/account/DelegateLoginState.h"

#include <QCoro/QCoroTask>
#include <QWidget>

namespace velto::ui {
class BusyButton;
class LabelledField;
class Page;
} // namespace velto::ui

namespace velto::app {

// The delegate's user name and password, in a sheet over the account screen.
class DelegateLoginDialog : public QWidget
{
    Q_OBJECT
public:
    DelegateLoginDialog(AppContext& context, QWidget* messages, QWidget* parent = nullptr);

    DelegateLoginState* signIn() const { return m_signIn; }
    ui::LabelledField* usernameField() const { return m_username; }
    ui::LabelledField* passwordField() const { return m_password; }
    ui::BusyButton* loginButton() const { return m_login; }

    // Opens the sheet over `anchor`; true once a delegate is signed in (the caller then opens the
    // delegate's window), false when the sheet was dismissed or the sign-in refused.
    static QCoro::Task<bool> open(QWidget* anchor, AppContext& context);

private:
    QCoro::Task<> submit();

    DelegateLoginState* m_signIn;
    ui::LabelledField* m_username;
    ui::LabelledField* m_password;
    ui::BusyButton* m_login;
};

// The delegate's own window, which replaces everything after a delegate sign-in.
ui::Page* makeDelegateWindow(AppContext& context);

} // namespace velto::app
