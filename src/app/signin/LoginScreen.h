#pragma once

#include "app/signin/LoginState.h"
#include "ui/Page.h"

#include <QCoro/QCoroTask>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace velto {
struct AppContext;
class ProgressRing;
} // namespace velto

namespace velto::ui {
class LabelledField;
}

namespace velto::app {

// The sign-in of a merchant or of a portal customer: phone and password in a card, the sign-up row
// and the support button. The merchant's also leads to the customers' sign-in.
class LoginScreen : public ui::Page
{
    Q_OBJECT
public:
    explicit LoginScreen(AppContext& context, IdentityKind kind = IdentityKind::Merchant,
                         QWidget* parent = nullptr);

    LoginState* state() const { return m_state; }
    QLineEdit* phoneField() const { return m_phone; }
    QLineEdit* passwordField() const { return m_password; }
    QPushButton* loginButton() const { return m_login; }
    QLabel* phoneErrorLabel() const { return m_phoneError; }
    QLabel* passwordErrorLabel() const { return m_passwordError; }
    // The merchant's link to the customers' sign-in; null on the customers' own.
    QPushButton* portalLink() const { return m_portalLink; }
    // The way back to the page under it: on the customers' sign-in pushed over another page (the
    // merchant's), never on a sign-in that is the root nor on the merchant's.
    QToolButton* backArrow() const { return m_back; }

    // The login button: validates, then signs in.
    QCoro::Task<void> submit();

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void showEvent(QShowEvent*) override;

private:
    void render();
    void showErrors();

    AppContext& m_context;
    LoginState* m_state;
    QWidget* m_card;
    QToolButton* m_back;
    QLineEdit* m_phone;
    QLineEdit* m_password;
    ui::LabelledField* m_passwordField;
    QToolButton* m_eye;
    QLabel* m_phoneError;
    QLabel* m_passwordError;
    QPushButton* m_login;
    ProgressRing* m_ring;
    QPushButton* m_portalLink = nullptr;
};

// The portal customer's sign-in, as the only page (after logout) or pushed over the merchant's.
ui::Page* makeCustomerLoginScreen(AppContext& context);

} // namespace velto::app
