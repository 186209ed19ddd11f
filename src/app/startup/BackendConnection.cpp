/*
 * Connects to the data backend in two stages: a short-lived client reads the configuration row,
 * and that row then decides which data client the factory makes. An error at either stage is
 * logged and returned to the caller.
 */
#include "app/startup/BackendConnection.h"

#include "backend/BackendClient.h"
#include "core/Diagnostics.h"

#include <QUrl>

namespace velto::app {

QString sessionStorageLabel(const QString& backendUrl)
{
    // The database reached directly (earlier versions) kept the sign-in under the embedded
    // store's key.
    if (backendUrl.startsWith(QLatin1String("local:")) || backendUrl.startsWith(QLatin1String("postgres:")))
        return QStringLiteral("local");
    // A port is not part of host(), and a URL without a host gives an empty label, which is why
    // "local:default" is handled above.
    return QUrl(backendUrl).host().section(QLatin1Char('.'), 0, 0);
}

QCoro::Task<Result<std::unique_ptr<BackendClient>>> connectDataBackend(BackendFactory& factory,
                                                                       const BuildSettings& settings)
{
    Result<AppConfig> config = Error{};
    {
        // The configuration client serves this one query and goes with it.
        auto configClient = factory.configBackend(settings);
        // A client that could not be made and a row that could not be read both end in config, so
        // one branch below reports either.
        if (!configClient)
            config = configClient.error();
        else
            config = co_await loadAppConfig(**configClient, settings.appKey);
    }
    if (!config) {
        diag::log(QStringLiteral("❌ فشل في تحميل الكونفيگ من الجدول الوسيط: ") + config.error().message);
        diag::log(
            QStringLiteral("    at loadAppConfig [%1] %2").arg(config.error().code, config.error().details));
        co_return config.error();
    }
    diag::log(QStringLiteral("✅ تم تحميل إعدادات Supabase من الجدول الوسيط: ") + config->url);

    auto data = factory.dataBackend(*config, settings);
    if (!data)
        diag::log(QStringLiteral("❌ ") + data.error().toString());
    co_return data;
}

} // namespace velto::app
