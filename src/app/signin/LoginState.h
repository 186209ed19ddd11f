#pragma once

#include "common/Identity.h"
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

// The sign-in with a phone number and a password, of a merchant or of a portal customer: the
// phone's login e-mail from the store's procedure of that kind, the password sign-in, the
// profile of that kind, the push service and the identity on the device. A failure after the
// password sign-in signs out again, so no session is left that the device does not know of.
class LoginState : public QObject
{
    Q_OBJECT
public:
    static QString noAccountReason() { return QStringLiteral("لم يتم العثور على حساب مرتبط بهذا الرقم."); }
    static QString noUserReason() { return QStringLiteral("فشل تسجيل الدخول، بيانات خاطئة أو غير صحيحة."); }
    static QString notMerchantReason() { return QStringLiteral("هذا الحساب غير مسجل كتاجر."); }
    static QString notCustomerReason() { return QStringLiteral("لا يوجد ملف عميل لهذا الحساب."); }
    static QString checkFieldsMessage() { return QStringLiteral("تحقق من الحقول"); }
    static QString passwordRequiredMessage() { return QStringLiteral("أدخل كلمة المرور"); }
    static QString emptyFieldsMessage()
    {
        return QStringLiteral("يرجى ادخال جميع الحقول المطلوبة : البريد الالكتروني و كلمة المرور");
    }

    // Signs the device in to the push service under the user id (by default the context's push
    // service); a failure is only logged.
    using PushLogin = std::function<QCoro::Task<Status>(const QString& userId)>;

    explicit LoginState(AppContext& context, IdentityKind kind = IdentityKind::Merchant,
                        QObject* parent = nullptr);

    IdentityKind kind() const { return m_kind; }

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
        TooManyAttempts, // refused for a while after repeated tries (common/ErrorText.h)
        EmptyFields,     // the phone or the password is empty: nothing was looked up
        AlreadyBusy
    };
    // Never raises: a failure is logged (reason and code, never the password) and answered as
    // Failed, or TooManyAttempts while the account or the server refuses tries for a while. On
    // success the identity of the kind is stored (`isLoggedIn` and `UserID`, or
    // `isCustomerLoggedIn`, `CustomerUserID` and `CustomerID`).
    QCoro::Task<Outcome> loginWithPhone();

    // The account's login e-mail for the phone as typed, or nothing (failures are logged):
    // `get_email_by_phone` for a merchant, `get_customer_email_by_phone` for a portal customer.
    QCoro::Task<std::optional<QString>> emailByPhone(const QString& phone);
    static QCoro::Task<std::optional<QString>> emailByPhone(AppContext& context, IdentityKind kind,
                                                            QString phone);

Q_SIGNALS:
    void changed();

private:
    // Runs on after the screen is gone, so it holds no reference into this object.
    static QCoro::Task<Result<QString>> signIn(AppContext& context, IdentityKind kind, PushLogin pushLogin,
                                               QString phone, QString password);

    AppContext& m_context;
    IdentityKind m_kind;
    PushLogin m_pushLogin;
    QString m_phone;
    QString m_password;
    bool m_passwordHidden = true;
    bool m_busy = false;
};

} // namespace velto::app
