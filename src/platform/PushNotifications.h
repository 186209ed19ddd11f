#pragma once

#include "core/Result.h"

#include <QCoro/QCoroTask>
#include <QString>

namespace velto {

// The push-notification service: the device is signed in under a user id after a merchant or
// portal sign-in, and out at logout. Callers log a failure and go on; a push problem never stops
// a sign-in.
class PushNotifications
{
public:
    virtual ~PushNotifications() = default;
    virtual QCoro::Task<Status> login(QString externalUserId) = 0;
    virtual QCoro::Task<Status> logout() = 0;
};

// The desktop has no push service of its own: the calls only leave a trace in the log.
class DesktopPushNotifications : public PushNotifications
{
public:
    QCoro::Task<Status> login(QString externalUserId) override;
    QCoro::Task<Status> logout() override;
};

} // namespace velto
