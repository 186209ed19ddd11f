#pragma once

#include "core/Result.h"
#include "core/RowMap.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

namespace velto {
class BackendClient;
}

namespace velto::app {

// Which configuration row belongs to this application.
inline constexpr auto configAppName = "velto";
inline constexpr auto configEnvironment = "production";

// Where the data lives: the data backend's address and public key, as the configuration
// backend's row names them. Lives only during start-up.
struct AppConfig
{
    QString url;
    QString anonKey;
};

inline const QString appConfigMissingMessage =
    QStringLiteral("لم يتم العثور على إعدادات التطبيق من جدول app_config");

// Checks the row's column types: the two texts the application uses, and the two update
// columns, whose values are unused but whose types must still be right.
Result<AppConfig> parseAppConfigRow(const std::optional<RowMap>& row);

// The reason the start-up failure screen gives under its headline, in the merchant's words: the
// error's own text (a server's or the library's, in English) stays in the debug log.
QString startupFailureReason(const Error& error);

// Reads the one configuration row through `configBackend`, sending `appKey` as "x-app-key".
QCoro::Task<Result<AppConfig>> loadAppConfig(BackendClient& configBackend, const QString& appKey);

} // namespace velto::app
