/*
 * Words errors for the merchant, stores the signed-in identity, reads a gallery photo and takes
 * the account off the device. The functions share no state: what they work on comes in through the
 * `AppContext` or the store handed to them. A null picker or push service counts as a feature the
 * device lacks, not as a failure.
 */
#include "app/account/AccountIdentity.h"

#include "backend/BackendClient.h"
#include "backend/ErrorCodes.h"
#include "common/AppContext.h"
#include "common/ErrorText.h"
#include "common/Identity.h"
#include "core/Diagnostics.h"
#include "platform/ImagePicker.h"
#include "platform/PreferenceStore.h"
#include "platform/PushNotifications.h"

#include <QHash>

namespace velto::app {

QString errorText(const Error& e)
{
    // The codes of the authentication service and of the connection; the store's own wording is
    // English and technical, so it goes to the diagnostics and the merchant reads Arabic.
    static const QHash<QString, QString> known{
        {QStringLiteral("invalid_credentials"), QStringLiteral("كلمة المرور غير صحيحة")},
        {QStringLiteral("user_already_exists"), QStringLiteral("رقم الهاتف مستخدم مسبقًا!")},
        {QStringLiteral("weak_password"), QStringLiteral("كلمة المرور ضعيفة، اختر كلمة مرور أقوى")},
        {QStringLiteral("session_not_found"), QStringLiteral("المستخدم غير مسجل دخول")},
        {QString(errc::Unauthorized), QStringLiteral("المستخدم غير مسجل دخول")},
        {QString(errc::Network), QStringLiteral("لا يوجد اتصال بالإنترنت")},
    };
    // A listed code is logged in full here, because the Arabic text that replaces it no longer
    // carries the server's wording.
    if (const auto found = known.constFind(e.code); found != known.cend()) {
        diag::log(QStringLiteral("⚠️ خطأ من الخادم: ") + e.toString());
        return *found;
    }
    return errorDescription(e);
}

Status storeMerchantIdentity(PreferenceStore& prefs, const QString& userId)
{
    return storeSignedInIdentity(prefs, userId);
}

QCoro::Task<std::optional<QByteArray>> pickGalleryPhoto(AppContext& context, ImagePickOptions options)
{
    if (!context.imagePicker)
        co_return std::nullopt;
    auto picked = co_await context.imagePicker->pickFromGallery(options);
    if (!picked) {
        diag::log(QStringLiteral("⚠️ تعذر قراءة الصورة: ") + picked.error().message);
        co_return std::nullopt;
    }
    // The result wraps an optional: a pick that succeeded without a value means no photo was
    // chosen, so nothing is logged.
    if (!picked->has_value())
        co_return std::nullopt;
    co_return (*picked)->bytes;
}

QCoro::Task<Status> signOutAndClearDevice(AppContext& context)
{
    if (context.push) {
        const Status pushed = co_await context.push->logout();
        if (!pushed)
            diag::log(
                QStringLiteral("⚠️ تعذر تسجيل الخروج من خدمة الإشعارات: ") +
                pushed.error().message);
    }
    const Status signedOut = co_await context.backend.auth().signOut();
    if (!signedOut)
        diag::log(QStringLiteral("⚠️ تعذر تسجيل الخروج من الحساب: ") +
                  signedOut.error().message);
    // Runs last and whatever the sign-outs gave; its status alone is returned, so a success does
    // not prove that either sign-out went through.
    co_return context.prefs.clear();
}

} // namespace velto::app
