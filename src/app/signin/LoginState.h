#pragma once

#include "core/Result.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace velto {
struct AppContext;
}

namespace velto::app {

// The merchant's sign-in with a phone number and a password.
class LoginState : public QObject
{
    Q_OBJECT
public:
    static QString noAccountReason() { return QStringLiteral("لم يتم العثور على حساب مرتبط بهذا الرقم."); }
    static QString noUserReason() { return QStringLiteral("فشل تسجيل الدخول، بيانات خاطئة أو غير صحيحة."); }
    static QString notMerchantReason() { return QStringLiteral("هذا الحساب غير مسجل كتاجر."); }
    static QString checkFieldsMessage() { return QStringLiteral("تحقق من الحقول"); }
    static QString passwordRequiredMessage() { return QStringLiteral("أدخل كلمة المرور"); }

    // Signs the device in to the push service under the user id (by default the context's push
    // service); a failure is only logged.
    using PushLogin = std::function<QCoro::Task<Status>(const QString& userId)>;

    explicit LoginState(AppContext& context, QObject* parent = nullptr);

    QString phone() const { return m_phone; }
    QString password() const { return m_password; }
    void setPhone(const QString& text) { m_phone = text; }
    void setPassword(const QString& text) { m_password = text; }

    bool passwordHidden() const { return m_passwordHidden; }
    void togglePasswordHidden();
    bool busy() const { return m_busy; }

    // The fields' rules: a message under the field, or nothing.
    std::optional<QString> phoneError() const;
    std::optional<QString> passwordError() const;
    bool validate() const { return !phoneError() && !passwordError(); }

    void setPushLogin(PushLogin pushLogin) { m_pushLogin = std::move(pushLogin); }

    enum class Outcome
    {
        SignedIn,
        Failed,
        AlreadyBusy
    };
    // Never raises: a failure is logged (reason and code, never the password) and answered as
    // Failed. On success `isLoggedIn` and `UserID` are stored.
    QCoro::Task<Outcome> loginWithPhone();

    // The account's login e-mail for the phone as typed, or nothing (failures are logged).
    QCoro::Task<std::optional<QString>> merchantEmailByPhone(const QString& phone);
    static QCoro::Task<std::optional<QString>> merchantEmailByPhone(AppContext& context, QString phone);

Q_SIGNALS:
    void changed();

private:
    // Runs on after the screen is gone, so it holds no reference into this object.
    static QCoro::Task<Result<QString>> signIn(AppContext& context, PushLogin pushLogin, QString phone,
                                               QString password);

    AppContext& m_context;
    PushLogin m_pushLogin;
    QString m_phone;
    QString m_password;
    bool m_passwordHidden = true;
    bool m_busy = false;
};

} // namespace velto::app
