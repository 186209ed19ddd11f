#include "app/account/AccountIdentity.h"

#include "backend/BackendClient.h"
#include "common/AppContext.h"
#include "common/Identity.h"
#include "core/Diagnostics.h"
#include "platform/ImagePicker.h"
#include "platform/PreferenceStore.h"
#include "platform/PushNotifications.h"

namespace velto::app {

QString errorText(const Error& e)
{
    return e.message.isEmpty() ? e.toString() : e.message;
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
    co_return context.prefs.clear();
}

} // namespace velto::app
