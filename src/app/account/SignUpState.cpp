/*
 * Runs a three-page sign-up as coroutines that wait for the backend, the one-time-code client and
 * the page animation, and reports the outcomes as signals. requestCode leads to sendSignUpCode,
 * confirmOtpCode stores the verified phone with its proof, createAccount checks and presents them,
 * and autoLoginAfterSignUp takes the credentials that accountCreated handed out. The object can be
 * destroyed during a wait, so each coroutine holds a ResumeGuard and asks gone() before it touches
 * members again. The busy flags turn away a second run of the same step.
 */
#include "app/account/SignUpState.h"

#include "app/account/AccountCreation.h"
#include "backend/BackendClient.h"
#include "common/AppContext.h"
#include "common/OtpClient.h"
#include "common/SignUpRules.h"
#include "core/Diagnostics.h"
#include "core/Phone.h"
#include "core/ResumeGuard.h"
#include "platform/ImagePicker.h"

#include <QCoro/QCoroTimer>
#include <QVariantAnimation>

#include <chrono>
#include <cmath>

namespace velto::app {

namespace {
// Counted in timer ticks, which are seconds only at the 1000 ms interval set in the constructor.
constexpr int kResendWait = 60;
constexpr int kPageMoveMs = 450;
} // namespace

SignUpState::SignUpState(AppContext& context, std::unique_ptr<OtpClient> otp, IdentityKind kind,
                         QObject* parent)
    : QObject(parent), m_context(context), m_kind(kind), m_otp(std::move(otp)),
      m_pageMove(new QVariantAnimation(this))
{
    m_timer.setInterval(1000);
    connect(&m_timer, &QTimer::timeout, this, &SignUpState::resendTick);
    m_pageMove->setDuration(kPageMoveMs);
    m_pageMove->setEasingCurve(QEasingCurve::InOutCubic);
    connect(m_pageMove, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_pagePosition = value.toDouble();
        Q_EMIT pagePositionChanged(m_pagePosition);
    });
}

void SignUpState::setPageMoveDuration(int ms)
{
    m_pageMove->setDuration(ms);
}

SignUpState::SignUpState(AppContext& context, IdentityKind kind, QObject* parent)
    : SignUpState(context, OtpClient::fromSettings(context.settings, context.backend), kind, parent)
{}

// Defined here because the header only forward-declares OtpClient, and the unique_ptr needs the
// complete type to delete it.
SignUpState::~SignUpState() = default;

// The comparison uses the withCountryCode form because confirmOtpCode stores that form. Phone and
// proof are dropped together, so no proof is left over for another number; typing the verified
// number again does not bring them back.
void SignUpState::setPhoneText(const QString& value)
{
    m_phoneText = value;
    if (m_verifiedPhone && *m_verifiedPhone != withCountryCode(value)) {
        m_verifiedPhone.reset();
        m_phoneProof.clear();
    }
}

QString SignUpState::countdownText() const
{
    if (m_resendSeconds < 1)
        return QStringLiteral("يمكنك إعادة الإرسال الآن");
    return QStringLiteral("إعادة الإرسال خلال ") + QString::number(m_resendSeconds) + QStringLiteral(" ث");
}

// A missing key means that the field passed or belongs to another page. The helper drops the empty
// result of a passing rule, which keeps isEmpty() usable as the test for a valid page.
SignUpState::FieldErrors SignUpState::validatePage(SignUpStep page) const
{
    FieldErrors errors;
    const auto put = [&errors](Field field, const std::optional<QString>& message) {
        if (message)
            errors.insert(field, *message);
    };
    switch (page) {
    case SignUpStep::PhoneAndPassword:
        put(Phone, signUpPhoneRule(m_phoneText));
        put(Password, validateNewPassword(m_passwordText));
        break;
    case SignUpStep::Code:
        put(Code, otpCodeRule(m_codeText));
        break;
    case SignUpStep::Profile:
        put(FullName, signUpNameRule(m_fullName));
        put(Governorate, signUpGovernorateRule(m_governorate));
        put(District, signUpDistrictRule(m_district));
        break;
    }
    return errors;
}

std::optional<QString> SignUpState::fieldError(Field field) const
{
    // The page's whole rule set runs for one field, so its message cannot differ from the one a
    // submit reports.
    const SignUpStep page = field == Phone || field == Password ? SignUpStep::PhoneAndPassword
                            : field == Code                     ? SignUpStep::Code
                                                                : SignUpStep::Profile;
    const FieldErrors errors = validatePage(page);
    if (!errors.contains(field))
        return std::nullopt;
    return errors.value(field);
}

void SignUpState::setFlag(bool& flag, bool value)
{
    if (flag == value)
        return;
    flag = value;
    Q_EMIT changed();
}

void SignUpState::showSignUpMessage(const QString& text)
{
    Q_EMIT notice(Notice::plain(text));
}

// False covers a taken number, a failed lookup and a wizard destroyed meanwhile; the first two
// have already emitted their notice, so callers just stop. Both tables are read even after a hit
// in the first, so a failure in the second is reported as a lookup error.
QCoro::Task<bool> SignUpState::isPhoneFree(QString phone)
{
    const ResumeGuard guard(this);
    BackendClient& backend = m_context.backend;
    const QString column = QStringLiteral("phone");
    bool taken = false;
    for (const QString& table :
         {QStringLiteral("Customer_full_profile"), QStringLiteral("users_full_profile")}) {
        auto row = co_await backend.from(table).select(column).eq(column, phone).maybeSingle();
        if (guard.gone())
            co_return false;
        if (!row) {
            Q_EMIT notice(Notice::warning(QStringLiteral("حدث خطأ أثناء التحقق: ") + errorText(row.error())));
            co_return false;
        }
        // Two levels: row itself tells whether the query worked, its content whether a record
        // matched.
        taken = taken || row->has_value();
    }
    if (taken) {
        Q_EMIT notice(Notice::failure(QStringLiteral("رقم الهاتف مستخدم مسبقًا من قبل عميل أو تاجر!")));
        co_return false;
    }
    co_return true;
}

QCoro::Task<void> SignUpState::requestCode()
{
    const FieldErrors errors = validatePage(SignUpStep::PhoneAndPassword);
    // Emitted even when empty, so that a listener can clear the messages of an earlier attempt.
    Q_EMIT fieldErrors(errors);
    if (!errors.isEmpty())
        co_return;
    const ResumeGuard guard(this);
    const QString phone = QStringLiteral("+964") + m_phoneText.trimmed();
    const bool free = co_await isPhoneFree(phone);
    if (guard.gone() || !free)
        co_return;
    sendSignUpCode(); // runs on by itself
}

// Repeats the phone lookup, so a direct call that skips requestCode is checked as well. m_sending
// stays up through lookup, send and page move, and resendEnabled() is false for that long.
QCoro::Task<void> SignUpState::sendSignUpCode()
{
    if (m_sending)
        co_return;
    const ResumeGuard guard(this);
    setFlag(m_sending, true);
    const QString phone = withCountryCode(m_phoneText);
    const bool free = co_await isPhoneFree(phone);
    if (guard.gone())
        co_return;
    if (free) {
        const Status sent = co_await m_otp->sendOtp(phone);
        if (guard.gone())
            co_return;
        if (sent) {
            // Counting starts before the page move, so the code page slides in with its countdown
            // already running.
            startResendCountdown();
            co_await goToSignUpStep(SignUpStep::Code);
            if (guard.gone())
                co_return;
        } else {
            showSignUpMessage(QStringLiteral("فشل إرسال رمز التحقق: ") + errorText(sent.error()));
        }
    }
    setFlag(m_sending, false);
}

void SignUpState::startResendCountdown()
{
    m_timer.stop();
    m_resendSeconds = kResendWait;
    Q_EMIT changed();
    m_timer.start();
}

// Counting from 60, the sixtieth tick reaches 0 and the next one stops the timer, so
// countdownRunning() stays true one interval longer than the count.
void SignUpState::resendTick()
{
    if (m_resendSeconds != 0) {
        --m_resendSeconds;
        Q_EMIT changed();
    } else {
        m_timer.stop();
    }
}

QCoro::Task<void> SignUpState::confirmOtpCode()
{
    const FieldErrors errors = validatePage(SignUpStep::Code);
    Q_EMIT fieldErrors(errors);
    if (!errors.isEmpty() || m_verifying)
        co_return;
    const ResumeGuard guard(this);
    setFlag(m_verifying, true);
    // Fixed before the wait, so the result is stored for the number that was checked even if the
    // field changes meanwhile; createAccount compares it with the number typed by then.
    const QString phone = withCountryCode(m_phoneText);
    const auto checked = co_await m_otp->verifyOtp(phone, m_codeText.trimmed());
    if (guard.gone())
        co_return;
    if (!checked) {
        showSignUpMessage(QStringLiteral("فشل التحقق: ") + errorText(checked.error()));
    } else if (checked->valid) {
        m_verifiedPhone = phone;
        m_phoneProof = checked->proof;
        co_await goToSignUpStep(SignUpStep::Profile);
        if (guard.gone())
            co_return;
    } else {
        showSignUpMessage(QStringLiteral("رمز التحقق غير صحيح أو منتهي"));
    }
    setFlag(m_verifying, false);
}

// m_page changes at once while m_pagePosition glides after it, so page() names the destination
// during a move. Callers that await this keep their busy flag up until the wait is over.
QCoro::Task<void> SignUpState::goToSignUpStep(SignUpStep page)
{
    const double target = double(int(page));
    if (page != m_page) {
        m_page = page;
        Q_EMIT pageChanged(page);
        Q_EMIT changed();
    }
    if (m_pagePosition == target)
        co_return;
    m_pageMove->stop();
    const int duration = m_pageMove->duration();
    if (duration <= 0) {
        m_pagePosition = target;
        Q_EMIT pagePositionChanged(m_pagePosition);
        co_return;
    }
    // Starting from the current position avoids a jump when a move is interrupted: turned back at
    // 0.6, the view runs from 0.6 to 0 and still takes the full duration.
    m_pageMove->setStartValue(m_pagePosition);
    m_pageMove->setEndValue(target);
    m_pageMove->start();
    // A timer of the wait's own resumes it even when the wizard closes meanwhile; the animation
    // is the wizard's and goes with it.
    const ResumeGuard guard(this);
    // The wait of an interrupted move is not cut short; afterwards the animation's end value
    // differs from its target, so it leaves the newer move alone.
    co_await QCoro::sleepFor(std::chrono::milliseconds(duration));
    if (guard.gone())
        co_return;
    // The last frame may still be due: the page is reached now, unless another move took over.
    if (m_pageMove->state() == QAbstractAnimation::Running && m_pageMove->endValue().toDouble() == target)
        m_pageMove->setCurrentTime(duration);
}

// At position 1.4 rounding gives Code, so the view returns to the first page; at 1.6 it gives
// Profile, so the view returns to Code.
void SignUpState::goBack()
{
    // The page the view stands nearest to, also halfway through a move.
    switch (SignUpStep(int(std::lround(m_pagePosition)))) {
    case SignUpStep::PhoneAndPassword:
        Q_EMIT closeRequested();
        break;
    case SignUpStep::Code:
        goToSignUpStep(SignUpStep::PhoneAndPassword);
        break;
    case SignUpStep::Profile:
        goToSignUpStep(SignUpStep::Code);
        break;
    }
}

QCoro::Task<void> SignUpState::pickPhoto()
{
    const ResumeGuard guard(this);
    ImagePickOptions options;
    options.quality = 85;
    const std::optional<QByteArray> picked = co_await pickGalleryPhoto(m_context, options);
    if (guard.gone() || !picked)
        co_return;
    // Reached only with a picked image; a cancelled pick keeps the earlier photo.
    m_photo = *picked;
    Q_EMIT changed();
}

QCoro::Task<void> SignUpState::createAccount()
{
    const FieldErrors errors = validatePage(SignUpStep::Profile);
    Q_EMIT fieldErrors(errors);
    if (!errors.isEmpty() || m_creating)
        co_return;
    const QString phone = withCountryCode(m_phoneText);
    // Only the phone whose code was confirmed in this run gets an account.
    if (m_verifiedPhone != phone) {
        // Also reached when no code was confirmed at all, since an empty optional is unequal to
        // every phone.
        showSignUpMessage(QStringLiteral("تعذر إنشاء الحساب: لم يتم التحقق من رقم الهاتف"));
        co_return;
    }
    const ResumeGuard guard(this);
    setFlag(m_creating, true);
    NewAccount account;
    account.kind = m_kind;
    account.phone = phone;
    account.phoneProof = m_phoneProof;
    account.email = phoneToLoginEmail(phone, m_context.settings.loginEmailDomain);
    // accountCreated passes on this trimmed password, so the later sign-in uses exactly what was
    // registered.
    account.password = m_passwordText.trimmed();
    account.displayName = m_fullName.trimmed();
    account.city = m_governorate.value_or(QString());
    account.district = m_district.trimmed();
    account.photo = m_photo;
    const auto created = co_await registerAccount(m_context, account);
    if (guard.gone())
        co_return;
    if (created)
        Q_EMIT accountCreated(account.email, account.password);
    else
        showSignUpMessage(creationFailureText(created.error()));
    // Asked again because a listener of accountCreated may have destroyed the wizard during the
    // emission.
    if (!guard.gone())
        setFlag(m_creating, false);
}

// The unverified phone is tested first and reads the same for both kinds; a merchant's "auth"
// refusal falls through to the general error text.
QString SignUpState::creationFailureText(const Error& e) const
{
    const QString prefix = QStringLiteral("تعذر إنشاء الحساب: ");
    if (e.code == QLatin1String("phone_not_verified"))
        return prefix + QStringLiteral("لم يتم التحقق من رقم الهاتف");
    // The portal says one thing for every refusal of the authentication service: the phone holds
    // an account already (of a merchant or of a customer) under another password.
    if (m_kind == IdentityKind::PortalCustomer && e.details == QLatin1String("auth")) {
        // The message shown next hides the actual error, so the log keeps it.
        diag::log(QStringLiteral("⚠️ تعذر إنشاء الحساب: ") + e.toString());
        return prefix + QStringLiteral("لان رقم الهاتف مستخدم من قبل تاجر او زبون");
    }
    return prefix + errorText(e);
}

// Both strings are taken by value, so they live in the coroutine through the wait, whatever the
// caller does with its own.
QCoro::Task<void> SignUpState::autoLoginAfterSignUp(QString email, QString password)
{
    if (m_signingIn)
        co_return;
    const ResumeGuard guard(this);
    setFlag(m_signingIn, true);
    const auto result = co_await signInNewAccount(m_context, m_kind, email, password);
    if (guard.gone())
        co_return;
    if (result) {
        Q_EMIT signedIn();
    } else {
        showSignUpMessage(QStringLiteral("تعذر تسجيل الدخول التلقائي: ") + errorText(result.error()));
        Q_EMIT autoLoginFailed();
    }
    if (!guard.gone())
        setFlag(m_signingIn, false);
}

} // namespace velto::app
