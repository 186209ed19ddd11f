#include "app/startup/LocalBackendFactory.h"

#include "backend/local/LocalBackendClient.h"
#include "core/Phone.h"
#include "platform/DesktopNotifications.h"

namespace velto::app {

namespace {

Result<std::unique_ptr<BackendClient>> openLocal(local::LocalBackendClient::Options options,
                                                 PreferenceStore& prefs, const Clock& clock,
                                                 DesktopNotifications* notifications = nullptr)
{
    auto client = std::make_unique<local::LocalBackendClient>(std::move(options), prefs, clock);
    if (Status opened = client->open(); !opened)
        return opened.error();
    if (notifications)
        client->setOtpDelivery([notifications](const QString& phone, const QString& code) {
            notifyOtpCode(*notifications, phone, code);
        });
    return std::unique_ptr<BackendClient>(std::move(client));
}

Error noRemoteClient(const QString& url)
{
    return Error{
        QStringLiteral("backend"),
        QStringLiteral("this build has no client for the remote backend at %1; only the embedded store "
                       "(%2) is available")
            .arg(url, QLatin1String(embeddedDataBackendUrl)),
        {}};
}

} // namespace

Result<std::unique_ptr<BackendClient>> LocalBackendFactory::configBackend(const BuildSettings& settings)
{
    if (!settings.usesEmbeddedConfig())
        return noRemoteClient(settings.configBackendUrl);
    return openLocal({settings.resolvedDataFile(), settings.appKey, settings.configBackendKey,
                      sessionStorageLabel(settings.configBackendUrl)},
                     m_prefs, m_clock);
}

Result<std::unique_ptr<BackendClient>> LocalBackendFactory::dataBackend(const AppConfig& config,
                                                                        const BuildSettings& settings)
{
    if (config.url != QLatin1String(embeddedDataBackendUrl))
        return noRemoteClient(config.url);
    return openLocal(
        {settings.resolvedDataFile(), settings.appKey, config.anonKey, sessionStorageLabel(config.url)},
        m_prefs, m_clock, m_notifications);
}

void notifyOtpCode(DesktopNotifications& notifications, const QString& phone, const QString& code)
{
    notifications.notify(QStringLiteral("رمز التحقق"),
                         QStringLiteral("رمز التحقق لرقم %1 هو: %2").arg(phoneForDisplay(phone), code));
}

} // namespace velto::app
