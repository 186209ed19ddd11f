#include "app/account/AccountDeletionFlow.h"

#include "backend/BackendClient.h"
#include "common/AppContext.h"
#include "core/Diagnostics.h"
#include "core/ResumeGuard.h"
#include "platform/Biometrics.h"
#include "platform/PreferenceStore.h"

namespace velto::app {

namespace {

// What went wrong with the deletion call's answer, or nothing when the account is gone: only a
// map whose `success` is the boolean true says so.
std::optional<QString> deletionFailure(const Result<QVariant>& reply)
{
    const QString failed = QStringLiteral("حدث خطأ أثناء حذف الحساب: ");
    if (!reply)
        return failed + errorText(reply.error());
    const bool isMap = reply->typeId() == QMetaType::QVariantMap;
    if (!isMap && !reply->isNull())
        diag::log(QStringLiteral("⚠️ رد غير متوقع من حذف الحساب: ") +
                  QString::fromLatin1(reply->typeName()));
    const QVariant success = reply->toMap().value(QStringLiteral("success"));
    if (!isMap || success.typeId() != QMetaType::Bool || !success.toBool())
        return QStringLiteral("فشل حذف الحساب، يرجى المحاولة مرة أخرى.");
    return std::nullopt;
}

} // namespace

AccountDeletionFlow::AccountDeletionFlow(AppContext& context, QObject* parent)
    : QObject(parent), m_context(context)
{}

QString AccountDeletionFlow::warningText()
{
    const QString q = QStringLiteral("\"");
    return QStringList{
        QStringLiteral("⚠️ يرجى القراءة بعناية قبل المتابعة:"),
        QString(),
        QStringLiteral("• سيتم حذف حسابك نهائيًا من تطبيق فيلتو ."),
        QStringLiteral("• سيتم حذف جميع بياناتك المرتبطة بالحساب، بما في ذلك:"),
        QStringLiteral("   - بيانات الزبائن المسجّلين بالحساب."),
        QStringLiteral("   - الأقساط، التسديدات، الديون، والملاحظات."),
        QStringLiteral("   - إعدادات الحساب والمجموعات المرتبطة بك."),
        QString(),
        QStringLiteral("• لن تتمكن من تسجيل الدخول مرة أخرى بنفس هذا الحساب بعد الحذف."),
        QStringLiteral("• لا يمكن استرجاع البيانات من داخل التطبيق بعد تنفيذ عملية الحذف."),
        QString(),
        QStringLiteral("✅ استمرارك بالضغط على زر ") + q + QStringLiteral("متابعة الحذف النهائي") + q +
            QStringLiteral(
                " بعد انتهاء العد التنازلي يُعتبر موافقة قانونية منك على حذف جميع بياناتك المرتبطة بهذا "
                "الحساب من التطبيق."),
        QString(),
        QStringLiteral("إذا لم تكن متأكدًا ١٠٠٪ من رغبتك بحذف الحساب، يُفضّل الضغط على ") + q +
            QStringLiteral("رجوع") + q + QStringLiteral("."),
    }
        .join(QLatin1Char('\n'));
}

QCoro::Task<bool> AccountDeletionFlow::confirmDeletionBiometric()
{
    Biometrics* biometrics = m_context.biometrics;
    if (!biometrics)
        co_return true;
    const ResumeGuard guard(this);
    const bool canCheck = co_await biometrics->canCheckBiometrics();
    const bool supported = co_await biometrics->isDeviceSupported();
    if (!canCheck || !supported)
        co_return true; // no usable biometrics: the step is passed over
    BiometricCheckOptions options;
    options.biometricOnly = true;
    options.stickyAuth = true;
    options.useErrorDialogs = true;
    const auto passed = co_await biometrics->authenticate(
        QStringLiteral("للاستمرار في حذف الحساب، يرجى تأكيد هويتك بالبصمة."), options);
    if (!passed) {
        diag::log(QStringLiteral("Biometric error: ") + passed.error().toString());
        co_return true;
    }
    if (!*passed) {
        if (!guard.gone())
            Q_EMIT notice(Notice::plain(QStringLiteral("لم يتم تأكيد الهوية بالبصمة، تم إلغاء العملية.")));
        co_return false;
    }
    co_return true;
}

bool AccountDeletionFlow::checkPhrase(const QString& typed)
{
    if (typed.trimmed() == kDeletionPhrase)
        return true;
    Q_EMIT notice(Notice::plain(QStringLiteral("يجب كتابة العبارة بالضبط: اريد حذف حسابي")));
    return false;
}

QCoro::Task<bool> AccountDeletionFlow::deleteMerchantAccount()
{
    // The context outlives every screen; the flow goes when its screen is closed, which may
    // happen while the call runs. Past the first wait only these locals are used.
    AppContext& context = m_context;
    const auto userId = storedUserId(context.prefs);
    if (!userId) {
        Q_EMIT notice(Notice::plain(QStringLiteral("تعذر تحديد حساب المستخدم. يرجى تسجيل الدخول من جديد.")));
        co_return false;
    }
    const ResumeGuard guard(this);
    const QVariantMap params{
        {QStringLiteral("p_user_id"), *userId},
        {QStringLiteral("p_reason"), m_reason.isEmpty() ? QVariant() : QVariant(m_reason)}};
    const auto reply = co_await context.backend.rpc(QStringLiteral("delete_user_account"), params);
    std::optional<QString> failure = deletionFailure(reply);
    if (!failure) {
        // The account is gone in the store, so the device is left even when the screen was closed
        // meanwhile: the next start must not open the shell of an account that no longer exists.
        const Status cleared = co_await signOutAndClearDevice(context);
        if (!cleared)
            failure = QStringLiteral("حدث خطأ أثناء حذف الحساب: ") + errorText(cleared.error());
    }
    if (guard.gone())
        co_return !failure;
    if (failure) {
        Q_EMIT notice(Notice::plain(*failure));
        co_return false;
    }
    Q_EMIT accountDeleted(Notice::plain(QStringLiteral("تم حذف حسابك نهائياً. شكراً لاستخدامك تطبيقنا.")));
    co_return true;
}

} // namespace velto::app
