/*
 * Fetches the account's login e-mail and carries out a password change for it. loadLoginEmail()
 * fills m_email, and saveLoginInfo() signs in with that address, so the load has to finish before
 * a save can succeed. A save checks the typed fields first, then the session and stored identity,
 * and only then calls the backend. Both coroutines report through signals and touch no member
 * after an await until the guard shows that the form still exists.
 */
#include "app/account/LoginInfoFormState.h"

#include "backend/BackendClient.h"
#include "common/AppContext.h"
#include "common/SignUpRules.h"
#include "core/Diagnostics.h"
#include "core/Phone.h"
#include "core/ResumeGuard.h"
#include "platform/ImagePicker.h"
#include "platform/PreferenceStore.h"

namespace velto::app {

namespace {

Notice loginInfoSavedNotice()
{
    return Notice::success(QStringLiteral("تم تحديث معلومات الدخول بنجاح"));
}

} // namespace

LoginInfoFormState::LoginInfoFormState(AppContext& context, IdentityKind identity, QObject* parent)
    : QObject(parent), m_context(context), m_identity(identity)
{}

QCoro::Task<void> LoginInfoFormState::loadLoginEmail()
{
    const ResumeGuard guard(this);
    const auto userId = storedAccountId(m_context.prefs, m_identity);
    if (userId) {
        auto row = co_await m_context.backend.from(profileTable(m_identity))
                       .select(QStringLiteral("email"))
                       .eq(QStringLiteral("id"), *userId)
                       .maybeSingle();
        if (guard.gone())
            co_return;
        // A failed query is only logged; the user sees an empty e-mail rather than a notice.
        if (!row)
            diag::log(QStringLiteral("⚠️ خطأ أثناء جلب البريد الإلكتروني: ") +
                      row.error().toString());
        // The outer test covers a failed query and the inner one a query that found no row; both
        // leave the e-mail empty.
        m_email = row && row->has_value() ? (*row)->text(QStringLiteral("email")) : QString();
    }
    // Reached without a stored id too, so the form leaves its loading state in that case as well.
    m_loading = false;
    Q_EMIT changed();
}

QCoro::Task<bool> LoginInfoFormState::saveLoginInfo()
{
    const QString current = m_currentPassword.trimmed();
    const QString fresh = m_newPassword.trimmed();
    const QString confirmation = m_confirmPassword.trimmed();
    if (current.isEmpty() || fresh.isEmpty() || confirmation.isEmpty()) {
        Q_EMIT notice(Notice::failure(QStringLiteral("يرجى ملء جميع الحقول")));
        co_return false;
    }
    if (fresh != confirmation) {
        Q_EMIT notice(Notice::failure(QStringLiteral("كلمة المرور الجديدة غير متطابقة")));
        co_return false;
    }
    // The rule is evaluated for both identities, but its refusal stops only a merchant.
    if (const auto refused = validateNewPassword(fresh); refused && m_identity == IdentityKind::Merchant) {
        Q_EMIT notice(Notice::failure(*refused));
        co_return false;
    }
    // Nothing suspends between this test and setting m_saving, so a second call during a save ends
    // here.
    if (m_saving)
        co_return false;
    const ResumeGuard guard(this);
    m_saving = true;
    Q_EMIT changed();

    const auto fail = [&](const QString& text) {
        if (!guard.gone())
            Q_EMIT notice(Notice::failure(QStringLiteral("حدث خطأ: ") + text));
    };
    bool done = false;
    AuthClient& auth = m_context.backend.auth();
    const QString loginEmail = m_email.trimmed();
    // Each branch runs only when the ones before it passed, so updatePassword() is reached only
    // after the current password has signed in.
    if (!auth.currentUser()) {
        fail(QStringLiteral("المستخدم غير مسجل دخول"));
    } else if (!storedAccountId(m_context.prefs, m_identity)) {
        // Checked before anything changes, so a missing identity never leaves half a change.
        fail(m_identity == IdentityKind::Merchant ? QStringLiteral("لم يتم العثور على UserID")
                                                  : QStringLiteral("لم يتم العثور على CustomerUserID"));
    } else if (auto signedIn = co_await auth.signInWithPassword(loginEmail, current); !signedIn) {
        fail(errorText(signedIn.error()));
    } else if (auto updated = co_await auth.updatePassword(current, fresh); !updated) {
        // The backend changes the sign-in secret and the profile's digest in one operation, for
        // the holder of the current password only.
        fail(errorText(updated.error()));
    } else {
        done = true;
    }
    // The password may have changed although the form is gone, so the caller still gets the real
    // outcome.
    if (guard.gone())
        co_return done;
    m_saving = false;
    Q_EMIT changed();
    if (done) {
        Q_EMIT notice(loginInfoSavedNotice());
        Q_EMIT closeRequested();
    }
    co_return done;
}

} // namespace velto::app
