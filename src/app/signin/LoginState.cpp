/*
 * Turns a phone number and a password into a signed-in session. The server signs in by email, so
 * emailByPhone first looks up the address; signIn then opens the session, checks that the address
 * has a row in the kind's own profile table, informs the push service and stores the user id on
 * the device. loginWithPhone wraps this for the page: it holds the busy flag, copies the input and
 * reduces the result to an Outcome.
 */
#include "app/signin/LoginState.h"

#include "backend/BackendClient.h"
#include "common/AppContext.h"
#include "common/ErrorText.h"
#include "common/Identity.h"
#include "core/Diagnostics.h"
#include "core/Phone.h"
#include "core/ResumeGuard.h"
#include "platform/PreferenceStore.h"
#include "platform/PushNotifications.h"

namespace velto::app {

LoginState::LoginState(AppContext& context, IdentityKind kind, QObject* parent)
    : QObject(parent), m_context(context), m_kind(kind)
{
    // Without a push service m_pushLogin stays empty and signIn skips that step. The lambda holds
    // the bare pointer, so the service must outlive this state and any sign-in still using a copy.
    if (PushNotifications* push = context.push)
        m_pushLogin = [push](const QString& userId) { return push->login(userId); };
}

void LoginState::togglePasswordHidden()
{
    m_passwordHidden = !m_passwordHidden;
    Q_EMIT changed();
}

std::optional<QString> LoginState::phoneError() const
{
    return loginPhoneRule(m_phone);
}

std::optional<QString> LoginState::passwordError() const
{
    // Only emptiness is refused; a password of blanks passes, as nothing is trimmed here.
    if (m_password.isEmpty())
        return passwordRequiredMessage();
    return std::nullopt;
}

QCoro::Task<std::optional<QString>> LoginState::emailByPhone(const QString& phone)
{
    // This is no coroutine itself: the overload takes the phone by value, so the text survives the
    // wait even if the caller's string does not.
    return emailByPhone(m_context, m_kind, phone);
}

QCoro::Task<std::optional<QString>> LoginState::emailByPhone(AppContext& context, IdentityKind kind,
                                                             QString phone)
{
    const QVariantMap params{{QStringLiteral("p_raw"), phone}};
    const QString procedure = kind == IdentityKind::Merchant ? QStringLiteral("get_email_by_phone")
                                                             : QStringLiteral("get_customer_email_by_phone");
    auto answer = co_await context.backend.rpc(procedure, params);
    // A failed call gives the same empty result as an unknown number; only the log tells them
    // apart, and signIn reports both as no account.
    if (!answer) {
        diag::log(QStringLiteral("RPC error: ") + answer.error().toString());
        co_return std::nullopt;
    }
    // An answer that is not a string, such as a null, counts as no account, and so does an empty
    // one.
    if (answer->metaType().id() != QMetaType::QString || answer->toString().isEmpty())
        co_return std::nullopt;
    co_return answer->toString();
}

// Gives the user id or the error of the first step that fails. A failed push login is the
// exception: it is logged and the sign-in goes on.
QCoro::Task<Result<QString>> LoginState::signIn(AppContext& context, IdentityKind kind, PushLogin pushLogin,
                                                QString phone, QString password)
{
    auto fail = [](const QString& reason) { return Error{QStringLiteral("login"), reason, {}}; };

    diag::log(QStringLiteral("📞 [STEP 2] البحث عن الإيميل بواسطة رقم الهاتف..."));
    const std::optional<QString> email = co_await emailByPhone(context, kind, phone);
    if (!email) {
        diag::log(QStringLiteral("❌ لم يتم العثور على أي إيميل لهذا الرقم."));
        co_return fail(noAccountReason());
    }
    diag::log(QStringLiteral("✅ تم العثور على الإيميل من قاعدة البيانات: ") + *email);
    diag::log(QStringLiteral("🔐 [STEP 3] تسجيل الدخول باستخدام:"));
    diag::log(QStringLiteral("   Email: ") + *email);

    AuthClient& auth = context.backend.auth();
    auto session = co_await auth.signInWithPassword(*email, password);
    // The sign-up keeps the password it was given without the blanks around it: typed again with
    // them, it is the account's own password as the sign-up took it.
    const QString trimmed = password.trimmed();
    // The password as typed goes first, so one that really holds blanks works. "abc " refused as
    // invalid is tried once more as "abc"; other errors, such as a refusal for too many tries, do
    // not cause a second request.
    if (!session && session.error().code == QLatin1String("invalid_credentials") && trimmed != password &&
        !trimmed.isEmpty())
        session = co_await auth.signInWithPassword(*email, trimmed);
    // Passed on unchanged, because loginWithPhone looks into it to recognise too many attempts.
    if (!session)
        co_return session.error();
    const QString userId = session->user.id;
    // Stops here, since an empty id would otherwise be stored as the signed-in identity.
    if (userId.isEmpty()) {
        diag::log(QStringLiteral("❌ فشل تسجيل الدخول: authRes.user = null"));
        co_return fail(noUserReason());
    }
    diag::log(QStringLiteral("✅ تسجيل الدخول ناجح. UserID=") + userId);
    diag::log(QStringLiteral("🗂️ [STEP 4] التحقق من وجود بيانات إضافية في ") +
              profileTable(kind) + QStringLiteral("..."));

    // The password proves the account but not its kind, so a row in this kind's table is required
    // as well.
    auto profile = co_await context.backend.from(profileTable(kind))
                       .select(QStringLiteral("id"))
                       .eq(QStringLiteral("email"), *email)
                       .maybeSingle();
    // Two cases meet here: the request failed, or it worked and found no row. Both end the
    // session, and a failing signOut is only logged so that the first reason stays the result.
    if (!profile || !profile->has_value()) {
        // The other kind's credentials reach this point signed in: leave no session of an
        // account that may not use this side behind.
        if (Status out = co_await auth.signOut(); !out)
            diag::log(QStringLiteral("⚠️ signOut: ") + out.error().toString());
        if (!profile)
            co_return profile.error();
        diag::log(QStringLiteral("❌ لم يتم العثور على أي بيانات في جدول ") + profileTable(kind) +
                  QStringLiteral("."));
        co_return fail(kind == IdentityKind::Merchant ? notMerchantReason() : notCustomerReason());
    }
    diag::log(QStringLiteral("✅ تم العثور على السجل في ") + profileTable(kind) + QStringLiteral(": ") +
              (*profile)->text(QStringLiteral("id")));

    // Comes after the profile check, so an account of the wrong kind is not registered for
    // notifications.
    if (pushLogin) {
        if (Status pushed = co_await pushLogin(userId); !pushed)
            diag::log(QStringLiteral("⚠️ خطأ في OneSignal login (تم تجاهله): ") +
                      pushed.error().toString());
        else
            diag::log(QStringLiteral("🔔 OneSignal login ناجح."));
    }

    diag::log(QStringLiteral("💾 [STEP 6] حفظ حالة تسجيل الدخول محلياً..."));

    // Stored last, so a failure in an earlier step leaves no new identity on the device.
    const Status stored = kind == IdentityKind::Merchant ? storeSignedInIdentity(context.prefs, userId)
                                                         : storeCustomerIdentity(context.prefs, userId);
    if (!stored) {
        // The device would not know who is signed in: end the session with the attempt.
        if (Status out = co_await auth.signOut(); !out)
            diag::log(QStringLiteral("⚠️ signOut: ") + out.error().toString());
        co_return stored.error();
    }
    co_return userId;
}

QCoro::Task<LoginState::Outcome> LoginState::loginWithPhone()
{
    // Tested and set with no wait in between, so two calls on the same thread cannot both get past
    // it.
    if (m_busy)
        co_return Outcome::AlreadyBusy;
    m_busy = true;
    Q_EMIT changed();
    diag::log(QStringLiteral("🚀 بدء عملية تسجيل الدخول..."));

    const ResumeGuard guard(this);
    // Both texts are copied before the wait, so typing during the sign-in does not change the
    // attempt. Only the phone is trimmed: blanks alone count as an empty phone.
    const QString phone = m_phone.trimmed();
    const QString password = m_password; // as typed; `signIn` also tries it as the sign-up kept it
    // The phone as the customer typed it; the password never reaches the log.
    diag::log(QStringLiteral("📥 [STEP 1] البيانات المدخلة:"));
    diag::log(QStringLiteral("   رقم الهاتف (raw): \"") + phone + QLatin1Char('"'));
    if (phone.isEmpty() || password.isEmpty()) {
        diag::log(QStringLiteral("⚠️ خطأ: واحد من الحقول فارغ."));
        // This early way out has to lower the flag itself, or the button would stay disabled.
        m_busy = false;
        Q_EMIT changed();
        diag::log(QStringLiteral("🏁 تسجيل الدخول انتهى."));
        co_return Outcome::EmptyFields;
    }
    const Result<QString> signedIn = co_await signIn(m_context, m_kind, m_pushLogin, phone, password);
    if (!signedIn)
        diag::log(QStringLiteral("🔴 [ERROR] حدث خطأ أثناء تسجيل الدخول: ") + signedIn.error().toString());
    // Only the flag and the signal need the object. The outcome comes from locals, so it is still
    // returned when the state is gone.
    if (!guard.gone()) {
        m_busy = false;
        Q_EMIT changed();
    }
    diag::log(QStringLiteral("🏁 تسجيل الدخول انتهى."));
    if (signedIn)
        co_return Outcome::SignedIn;
    // Too many attempts is kept apart because the page then says why it was refused; other errors
    // become Failed.
    co_return isTooManyAttempts(signedIn.error()) ? Outcome::TooManyAttempts : Outcome::Failed;
}

} // namespace velto::app
