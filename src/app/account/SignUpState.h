#pragma once

#include "app/account/AccountIdentity.h"
#include "common/Identity.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QMap>
#include <QObject>
#include <QTimer>

class QVariantAnimation;

#include <memory>
#include <optional>

namespace velto {
struct AppContext;
class OtpClient;
} // namespace velto

namespace velto::app {

// The wizard's pages, in the order it shows them.
enum class SignUpStep
{
    PhoneAndPassword,
    Code,
    Profile
};

// The sign-up wizard's state, for a merchant or a portal customer: three pages (phone and new
// password, the one-time code, personal data), the code's send and check, the resend countdown,
// the account creation and the sign-in after it. The two kinds differ only in the account made
// at the end. The view renders it and forwards input; every message and every way out is a
// signal.
class SignUpState : public QObject
{
    Q_OBJECT
public:
    enum Field
    {
        Phone,
        Password,
        Code,
        FullName,
        Governorate,
        District
    };
    using FieldErrors = QMap<Field, QString>;

    SignUpState(AppContext& context, std::unique_ptr<OtpClient> otp,
                IdentityKind kind = IdentityKind::Merchant, QObject* parent = nullptr);
    // The client named by the build settings.
    explicit SignUpState(AppContext& context, IdentityKind kind = IdentityKind::Merchant,
                         QObject* parent = nullptr);

    IdentityKind kind() const { return m_kind; }
    ~SignUpState() override;

    const QString& phoneText() const { return m_phoneText; }
    // Another phone than the one verified forgets the verification and its proof.
    void setPhoneText(const QString& value);
    const QString& passwordText() const { return m_passwordText; }
    void setPasswordText(const QString& value) { m_passwordText = value; }
    const QString& codeText() const { return m_codeText; }
    void setCodeText(const QString& value) { m_codeText = value; }
    const QString& fullName() const { return m_fullName; }
    void setFullName(const QString& value) { m_fullName = value; }
    const QString& district() const { return m_district; }
    void setDistrict(const QString& value) { m_district = value; }
    const std::optional<QString>& governorate() const { return m_governorate; }
    void setGovernorate(const std::optional<QString>& value) { m_governorate = value; }
    const std::optional<QByteArray>& photo() const { return m_photo; }

    SignUpStep page() const { return m_page; }
    // Where the page view stands: the page's number at rest, a fraction while it moves.
    double pagePosition() const { return m_pagePosition; }
    bool sending() const { return m_sending; }
    bool verifying() const { return m_verifying; }
    bool creating() const { return m_creating; }
    bool signingIn() const { return m_signingIn; }
    int resendSeconds() const { return m_resendSeconds; }
    bool resendEnabled() const { return m_resendSeconds < 1 && !m_sending; }
    QString countdownText() const;
    // The phone whose code was confirmed in this run, if any, and the proof its check answered,
    // which the sign-up presents.
    const std::optional<QString>& verifiedPhone() const { return m_verifiedPhone; }
    const QString& phoneProof() const { return m_phoneProof; }

    // The messages of the page's rules; empty when the page validates.
    FieldErrors validatePage(SignUpStep page) const;
    // The message of one field's rule, or nothing when it passes.
    std::optional<QString> fieldError(Field field) const;

    // --- steps ---
    QCoro::Task<bool> isPhoneFree(QString phone);
    // The first page's button: validate, check the phone, then send without waiting.
    QCoro::Task<void> requestCode();
    QCoro::Task<void> sendSignUpCode();
    QCoro::Task<void> confirmOtpCode();
    void startResendCountdown();
    // Moves the page view to `page` (450 ms, easing in and out) and completes when it is there.
    QCoro::Task<void> goToSignUpStep(SignUpStep page);
    // The back arrow: one page back from where the view stands, or closing the wizard from the
    // first.
    void goBack();
    QCoro::Task<void> pickPhoto();
    QCoro::Task<void> createAccount();
    QCoro::Task<void> autoLoginAfterSignUp(QString email, QString password);

    // Tests run the countdown and the page moves faster.
    void setTickInterval(int ms) { m_timer.setInterval(ms); }
    void setPageMoveDuration(int ms);
    bool countdownRunning() const { return m_timer.isActive(); }

Q_SIGNALS:
    void changed();
    void pageChanged(velto::app::SignUpStep page);
    void pagePositionChanged(double position);
    void fieldErrors(velto::app::SignUpState::FieldErrors errors);
    void notice(const velto::Notice& notice);
    // The account exists: show the success dialog, which hands both back to autoLoginAfterSignUp.
    void accountCreated(const QString& email, const QString& password);
    void signedIn();
    void autoLoginFailed();
    void closeRequested();

private:
    void resendTick();
    void showSignUpMessage(const QString& text);
    QString creationFailureText(const Error& e) const;
    void setFlag(bool& flag, bool value);

    AppContext& m_context;
    IdentityKind m_kind;
    QString m_phoneText;
    QString m_passwordText;
    QString m_codeText;
    QString m_fullName;
    QString m_district;
    std::optional<QString> m_governorate;
    std::optional<QByteArray> m_photo;
    std::unique_ptr<OtpClient> m_otp;
    QTimer m_timer;
    SignUpStep m_page = SignUpStep::PhoneAndPassword;
    double m_pagePosition = 0;
    QVariantAnimation* m_pageMove;
    int m_resendSeconds = 60;
    bool m_sending = false;
    bool m_verifying = false;
    bool m_creating = false;
    bool m_signingIn = false;
    std::optional<QString> m_verifiedPhone;
    QString m_phoneProof;
};

} // namespace velto::app
