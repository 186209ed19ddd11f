#pragma once

#include "app/startup/AppConfig.h"
#include "core/BuildSettings.h"
#include "core/Result.h"

#include <QCoro/QCoroTask>

#include <memory>

namespace velto {
class BackendClient;
class Clock;
class DesktopNotifications;
class PreferenceStore;
} // namespace velto

namespace velto::app {

// The address under which a configuration row names the embedded data backend.
inline constexpr auto embeddedDataBackendUrl = "local:default";

// Makes the two clients of start-up: the one-query client of the configuration backend and the
// data backend's client that every screen then uses.
class BackendFactory
{
public:
    virtual ~BackendFactory() = default;
    virtual Result<std::unique_ptr<BackendClient>> configBackend(const BuildSettings& settings) = 0;
    virtual Result<std::unique_ptr<BackendClient>> dataBackend(const AppConfig& config,
                                                               const BuildSettings& settings) = 0;
};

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

// The first label of the backend's host, which names the stored session
// ("sb-" + label + "-auth-token"); "local" for the embedded store.
QString sessionStorageLabel(const QString& backendUrl);

// Start-up steps 4 and 5: reads the configuration row and makes the data backend's client from
// it, writing the diagnostic lines of each outcome.
QCoro::Task<Result<std::unique_ptr<BackendClient>>> connectDataBackend(BackendFactory& factory,
                                                                       const BuildSettings& settings);

} // namespace velto::app
