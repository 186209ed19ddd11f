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

QCoro::Task<DelegateLoginState::Outcome> DelegateLoginState::signInDelegate(QString username,
                                                                            QString password)
{
    if (m_busy)
        co_return Outcome::Busy;
    const QString name = username.trimmed();
    const QString secret = password.trimmed();
    if (name.isEmpty() || secret.isEmpty()) {
        Q_EMIT notice(
            Notice::warning(QStringLiteral("⚠️ الرجاء إدخال جميع الحقول")));
        co_return Outcome::MissingInput;
    }
    const auto merchantId = storedUserId(m_context.prefs);
    if (!merchantId) {
        Q_EMIT notice(Notice::failure(QStringLiteral("❌ تعذر تسجيل دخول المندوب، سجّل دخول التاجر أولاً")));
        co_return Outcome::Failed;
    }

    const ResumeGuard guard(this);
    m_busy = true;
    Q_EMIT changed();
    // Two rows are enough to tell "exactly one" from "ambiguous".
    auto rows = co_await m_context.backend.from(QStringLiteral("delegates"))
                    .select(QStringLiteral("id, username, user_id"))
                    .eq(QStringLiteral("username"), name)
                    .eq(QStringLiteral("password"), passwordDigest(secret))
                    .eq(QStringLiteral("user_id"), *merchantId)
                    .eq(QStringLiteral("isactive"), true)
                    .limit(2)
                    .execute();
    if (guard.gone())
        co_return Outcome::Failed;
    m_busy = false;
    Q_EMIT changed();

    if (!rows || rows->size() > 1) {
        diag::log(!rows ? QStringLiteral("❌ فشل البحث عن المندوب: ") + rows.error().toString()
                        : QStringLiteral("❌ أكثر من مندوب بنفس البيانات"));
        Q_EMIT notice(Notice::failure(QStringLiteral("❌ تعذر تسجيل دخول المندوب، حاول مرة أخرى")));
        co_return Outcome::Failed;
    }
    if (rows->isEmpty()) {
        Q_EMIT notice(Notice::failure(QStringLiteral("❌ اسم المستخدم أو كلمة المرور خاطئة")));
        co_return Outcome::Refused;
    }
    const RowMap& row = rows->first();
    const Status written = storeSignedInIdentity(m_context.prefs, row.text(QStringLiteral("user_id")),
                                                 row.text(QStringLiteral("id")));
    if (!written) {
        diag::log(QStringLiteral("❌ تعذر حفظ هوية المندوب: ") + written.error().toString());
        Q_EMIT notice(Notice::failure(QStringLiteral("❌ تعذر تسجيل دخول المندوب، حاول مرة أخرى")));
        co_return Outcome::Failed;
    }
    diag::log(QStringLiteral("✅ تم تسجيل دخول المندوب"));
    co_return Outcome::SignedIn;
}

} // namespace velto::app
