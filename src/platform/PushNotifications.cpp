/*
 * Both calls finish at once with success, so code that awaits them goes on as it would after a
 * real sign-in.
 */
#include "platform/PushNotifications.h"

#include "core/Diagnostics.h"

namespace velto {

QCoro::Task<Status> DesktopPushNotifications::login(QString externalUserId)
{
    // Only the length of the id goes into the log, not the id.
    diag::log("push", QStringLiteral("🔵 push login skipped on the desktop (%1 characters of user id)")
                          .arg(externalUserId.size()));
    co_return Status{};
}

QCoro::Task<Status> DesktopPushNotifications::logout()
{
    diag::log("push", QStringLiteral("🔵 push logout skipped on the desktop"));
    co_return Status{};
}

} // namespace velto
