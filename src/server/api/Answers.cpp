#include "server/api/Answers.h"

#include "backend/ErrorCodes.h"
#include "backend/Wire.h"
#include "server/api/AuthRoutes.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonParseError>

namespace velto::server {

HttpResponse jsonAnswer(QByteArray body)
{
    HttpResponse response;
    response.body = std::move(body);
    return response;
}

int statusFor(const QString& code)
{
    if (code == errc::Unauthorized)
        return 401;
    if (code == errc::PermissionDenied)
        return 403;
    if (code == errc::UndefinedTable || code == errc::UndefinedFunction || code == apierr::NotFound)
        return 404;
    if (code == apierr::MethodNotAllowed)
        return 405;
    if (code == errc::UniqueViolation)
        return 409;
    if (code == apierr::RateLimited)
        return 429;
    if (code == errc::Network || code == apierr::Unavailable)
        return 503;
    // The request's own faults: its shape (PGRST…), its values (22…), a rule of the data (23…),
    // a name or a statement the database refused (42…), a refusal a procedure raised (P0001) or
    // a refused sign-in.
    if (auth::isRefusal(code) || code.startsWith(QLatin1String("PGRST")) ||
        code.startsWith(QLatin1String("22")) || code.startsWith(QLatin1String("23")) ||
        code.startsWith(QLatin1String("42")) || code == QLatin1String("P0001"))
        return 400;
    return 500;
}

HttpResponse errorAnswer(const Error& error)
{
    Error sent = error;
    if (error.code == errc::Network) {
        sent = Error::of(apierr::Unavailable, QStringLiteral("the database cannot be reached"));
        // Once a minute at most: while the database is away every request fails so.
        static QElapsedTimer lastSaid;
        if (!lastSaid.isValid() || lastSaid.elapsed() > 60'000) {
            lastSaid.start();
            qWarning("velto-server: database unavailable: %s %s", qPrintable(error.message),
                     qPrintable(error.details));
        }
    } else if (error.code == errc::Internal) {
        sent = Error::of(errc::Internal, QStringLiteral("internal error"));
        qWarning("velto-server: internal error: %s", qPrintable(error.message));
    }
    HttpResponse response;
    response.status = statusFor(sent.code);
    response.body = wire::encodeError(sent);
    return response;
}

Result<QJsonObject> bodyObject(const QByteArray& body)
{
    QJsonParseError parsed;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parsed);
    if (parsed.error != QJsonParseError::NoError || !document.isObject())
        return Error::of(errc::ParseError, QStringLiteral("the body is not a JSON object"));
    return document.object();
}

} // namespace velto::server
