#pragma once

#include "app/startup/BackendConnection.h"

namespace velto {
class Clock;
class DesktopNotifications;
class PreferenceStore;
} // namespace velto

namespace velto::app {

// The embedded store on the data file. The remote client is not part of this build: any address
// other than the embedded one is refused with a clear error. The data store's one-time codes go
// to `notifications` (when given), which must outlive the clients made here.
class LocalBackendFactory : public BackendFactory
{
public:
    LocalBackendFactory(PreferenceStore& prefs, const Clock& clock,
                        DesktopNotifications* notifications = nullptr)
        : m_prefs(prefs), m_clock(clock), m_notifications(notifications)
    {}
    Result<std::unique_ptr<BackendClient>> configBackend(const BuildSettings& settings) override;
    Result<std::unique_ptr<BackendClient>> dataBackend(const AppConfig& config,
                                                       const BuildSettings& settings) override;

private:
    PreferenceStore& m_prefs;
    const Clock& m_clock;
    DesktopNotifications* m_notifications;
};

// Brings a one-time code of the embedded store to the person at the machine: with no message
// service behind the store, the desktop's notices are the only way the code reaches them.
void notifyOtpCode(DesktopNotifications& notifications, const QString& phone, const QString& code);

} // namespace velto::app
