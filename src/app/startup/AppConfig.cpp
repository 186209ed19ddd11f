/*
 * Fetches the application's configuration row and turns it into an AppConfig or an Error.
 * loadAppConfig runs the query and hands the optional row to parseAppConfigRow, which checks
 * column types but not contents. startupFailureReason later maps such an Error to the text shown
 * on the screen.
 */
#include "app/startup/AppConfig.h"

#include "backend/BackendClient.h"
#include "backend/ErrorCodes.h"

namespace velto::app {

namespace {

bool isNull(const QVariant& v)
{
    return !v.isValid() || v.isNull();
}

bool isText(const QVariant& v)
{
    return v.metaType().id() == QMetaType::QString;
}

bool isBool(const QVariant& v)
{
    return v.metaType().id() == QMetaType::Bool;
}

// Names the column, the expected type and the type found: a 64-bit number in supabase_url gives
// "app_config.supabase_url: expected text, got qlonglong". An invalid variant is reported as null.
Error wrongType(const QString& column, const char* expected, const QVariant& v)
{
    const QString got = isNull(v) ? QStringLiteral("null") : QString::fromLatin1(v.metaType().name());
    return Error{
        QStringLiteral("app_config"),
        QStringLiteral("app_config.%1: expected %2, got %3").arg(column, QLatin1String(expected), got),
        {}};
}

} // namespace

Result<AppConfig> parseAppConfigRow(const std::optional<RowMap>& row)
{
    if (!row)
        return Error{QStringLiteral("app_config"), appConfigMissingMessage, {}};

    const QVariant url = row->value(QStringLiteral("supabase_url"));
    if (!isText(url))
        return wrongType(QStringLiteral("supabase_url"), "text", url);
    const QVariant key = row->value(QStringLiteral("supabase_anon_key"));
    if (!isText(key))
        return wrongType(QStringLiteral("supabase_anon_key"), "text", key);
    const QVariant minVersion = row->value(QStringLiteral("min_app_version"));
    if (!isNull(minVersion) && !isText(minVersion))
        return wrongType(QStringLiteral("min_app_version"), "text or null", minVersion);
    const QVariant forceUpdate = row->value(QStringLiteral("force_update"));
    // Null passes, but there is no conversion: the text "true" is refused with "expected boolean
    // or null, got QString".
    if (!isNull(forceUpdate) && !isBool(forceUpdate))
        return wrongType(QStringLiteral("force_update"), "boolean or null", forceUpdate);

    return AppConfig{url.toString(), key.toString()};
}

QString startupFailureReason(const Error& error)
{
    if (error.code == errc::Network)
        return QStringLiteral("تعذر الوصول إلى خادم البيانات. تحقق من الاتصال ثم أعد المحاولة.");
    // Compared by message because a missing row and a wrong column type share the code
    // "app_config". Only the missing-row text is already fit to show.
    if (error.message == appConfigMissingMessage)
        return error.message;
    return QStringLiteral("تعذر قراءة إعدادات الاتصال. أعد المحاولة أو تواصل مع الدعم.");
}

QCoro::Task<Result<AppConfig>> loadAppConfig(BackendClient& configBackend, const QString& appKey)
{
    auto row = co_await configBackend.from(QStringLiteral("app_config"))
                   .select(QStringLiteral("*"))
                   .eq(QStringLiteral("app_name"), QString::fromLatin1(configAppName))
                   .eq(QStringLiteral("env"), QString::fromLatin1(configEnvironment))
                   .header(QStringLiteral("x-app-key"), appKey)
                   .maybeSingle();
    // A failed query ends here. A query that matched no row is a success holding an empty
    // optional, which parseAppConfigRow turns into the missing-row error.
    if (!row)
        co_return row.error();
    co_return parseAppConfigRow(*row);
}

} // namespace velto::app
