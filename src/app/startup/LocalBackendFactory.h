#pragma once

#include "app/startup/BackendConnection.h"
#include "backend/local/LocalBackendClient.h"

#include <QPointer>

#include <memory>

namespace velto {
class Clock;
class DesktopNotifications;
class PreferenceStore;
} // namespace velto

namespace velto::app {

// The embedded store on the data file, or velto-server when the settings name its address
// (https://host[:port]); any other address, "postgres:" of earlier versions included, is refused
// with a clear error. The embedded store's one-time
// codes go to `notifications` (when given), which must outlive the clients made here.
//
// Both clients of start-up work on the same store file: the store opened for the configuration
// query is kept and handed over as the data client once that query's client is gone, so the file
// is opened (and its rules installed) once per start. The factory must outlive the configuration
// client it returns.
class LocalBackendFactory : public BackendFactory
{
public:
    LocalBackendFactory(PreferenceStore& prefs, const Clock& clock,
                        DesktopNotifications* notifications = nullptr);
    ~LocalBackendFactory() override;
    Result<std::unique_ptr<BackendClient>> configBackend(const BuildSettings& settings) override;
    Result<std::unique_ptr<BackendClient>> dataBackend(const AppConfig& config,
                                                       const BuildSettings& settings) override;

    // Starts opening the store the first configuration query of these settings will open, on a
    // thread of its own (local::LocalBackendClient::openAhead); nothing without the embedded
    // configuration. Called on the thread that runs the application, before its application
    // object: that thread stays Qt's main thread whichever comes first.
    static void openAhead(const BuildSettings& settings);

private:
    PreferenceStore& m_prefs;
    const Clock& m_clock;
    DesktopNotifications* m_notifications;
    // The store opened for the configuration query, waiting to become the data client, and the
    // client that query uses (the store is handed over only once that one is gone).
    std::unique_ptr<local::LocalBackendClient> m_opened;
    local::LocalBackendClient::Options m_openedOptions;
    QPointer<QObject> m_configClient;
};

// Brings a one-time code of the embedded store to the person at the machine: with no message
// service behind the store, the desktop's notices are the only way the code reaches them.
void notifyOtpCode(DesktopNotifications& notifications, const QString& phone, const QString& code);

} // namespace velto::app
