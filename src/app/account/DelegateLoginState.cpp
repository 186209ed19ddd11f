/*
 * Signs a delegate in on a device that already has a stored user id, and answers with an Outcome.
 * The input is checked first, then the stored id, then the backend is asked, and last the new
 * identity is stored; the first step that fails ends the run. Failures found while this object
 * lives also send a notice, whereas Busy and SignedIn send none. m_busy covers the sign-in request
 * and turns away a second call meanwhile.
 */
#include "app/account/DelegateLoginState.h"

#include "backend/BackendClient.h"
#include "common/AppContext.h"
#include "common/Identity.h"
#include "common/PasswordGate.h"
#include "core/Diagnostics.h"
#include "core/ResumeGuard.h"
#include "platform/PreferenceStore.h"

namespace velto::app {

DelegateLoginState::DelegateLoginState(AppContext& context, QObject* parent)
    : QObject(parent), m_context(context)
{}

// The strings are taken by value, so the coroutine owns them whatever the caller does during a
// wait.
QCoro::Task<DelegateLoginState::Outcome> DelegateLoginState::signInDelegate(QString username,
                                                                            QString password)
{
    if (m_busy)
        co_return Outcome::Busy;
    // Spaces around both texts are dropped: " ab " is sent as "ab", and a field of spaces alone
    // counts as empty.
    const QString name = username.trimmed();
    const QString secret = password.trimmed();
    if (name.isEmpty() || secret.isEmpty()) {
        Q_EMIT notice(
            Notice::warning(QStringLiteral("⚠️ الرجاء إدخال جميع الحقول")));
        co_return Outcome::MissingInput;
    }
    // Only its presence is tested here; the id is not passed to the sign-in call.
    const auto merchantId = storedUserId(m_context.prefs);
    if (!merchantId) {
        Q_EMIT notice(Notice::failure(QStringLiteral("❌ تعذر تسجيل دخول المندوب، سجّل دخول التاجر أولاً")));
        co_return Outcome::Failed;
    }

    const ResumeGuard guard(this);
    m_busy = true;
    Q_EMIT changed();
    // The store checks the name and password among this merchant's active delegates and answers
    // the delegate's own session, which takes the merchant's place on this device.
    AppContext& context = m_context;
    const Result<AuthSession> session = co_await context.backend.auth().signInDelegate(name, secret);
    if (guard.gone())
        co_return Outcome::Failed;
    // Reset after the guard's check, since the member is gone with the object, and before the
    // result is examined, so every outcome below leaves the state free for another try.
    m_busy = false;
    Q_EMIT changed();

    if (!session) {
        // This one code means Refused, which closes the sheet. Other errors, such as a lost
        // connection, are Failed and keep it open.
        if (session.error().code == QLatin1String("invalid_credentials")) {
            Q_EMIT notice(Notice::failure(QStringLiteral("❌ اسم المستخدم أو كلمة المرور خاطئة")));
            co_return Outcome::Refused;
        }
        diag::log(QStringLiteral("❌ فشل تسجيل دخول المندوب: ") + session.error().toString());
        Q_EMIT notice(Notice::failure(QStringLiteral("❌ تعذر تسجيل دخول المندوب، حاول مرة أخرى")));
        co_return Outcome::Failed;
    }
    // Both ids are stored, since the delegate's session has a user of its own besides the delegate
    // id.
    const Status written = storeSignedInIdentity(m_context.prefs, session->user.id, session->delegateId);
    if (!written) {
        diag::log(QStringLiteral("❌ تعذر حفظ هوية المندوب: ") + written.error().toString());
        // The device keeps no session it could not name: the delegate's ends here too.
        const Status ended = co_await context.backend.auth().signOut();
        // A failed sign-out is only logged; the answer is Failed either way. Logging needs no
        // member, so the guard is asked just before the notice.
        if (!ended)
            diag::log(QStringLiteral("⚠️ تعذر إنهاء جلسة المندوب: ") +
                      ended.error().toString());
        if (guard.gone())
            co_return Outcome::Failed;
        Q_EMIT notice(Notice::failure(QStringLiteral("❌ تعذر تسجيل دخول المندوب، حاول مرة أخرى")));
        co_return Outcome::Failed;
    }
    diag::log(QStringLiteral("✅ تم تسجيل دخول المندوب"));
    co_return Outcome::SignedIn;
}

} // namespace velto::app
