#pragma once

#include "app/account/AccountIdentity.h"
#include "common/Identity.h"

#include <QCoro/QCoroTask>
#include <QObject>

#include <optional>

namespace velto {
struct AppContext;
}

namespace velto::app {

// The login-information form of the account settings, a merchant's or a portal customer's: the
// fixed login e-mail and a password change. A merchant's new password must pass the new-password
// rule (the portal's form leaves the rules to the authentication service). The sign-in secret and
// the stored digest change together in one backend operation, so the password gate never keeps
// accepting the old password.
class LoginInfoFormState : public QObject
{
    Q_OBJECT
public:
    explicit LoginInfoFormState(AppContext& context, IdentityKind identity = IdentityKind::Merchant,
                                QObject* parent = nullptr);

    const QString& email() const { return m_email; }
    const QString& currentPassword() const { return m_currentPassword; }
    void setCurrentPassword(const QString& value) { m_currentPassword = value; }
    const QString& newPassword() const { return m_newPassword; }
    void setNewPassword(const QString& value) { m_newPassword = value; }
    const QString& confirmPassword() const { return m_confirmPassword; }
    void setConfirmPassword(const QString& value) { m_confirmPassword = value; }

    bool loading() const { return m_loading; }
    bool saving() const { return m_saving; }

    QCoro::Task<void> loadLoginEmail();
    // true when the password changed (the panel then closes).
    QCoro::Task<bool> saveLoginInfo();

Q_SIGNALS:
    void changed();
    void notice(const velto::Notice& notice);
    void closeRequested();

private:
    AppContext& m_context;
    IdentityKind m_identity;
    QString m_email;
    QString m_currentPassword;
    QString m_newPassword;
    QString m_confirmPassword;
    bool m_loading = true;
    bool m_saving = false;
};

} // namespace velto::app
