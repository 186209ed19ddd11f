#pragma once

#include "core/Result.h"
#include "server/http/HttpMessage.h"

#include <QJsonObject>

namespace velto::server {

// The server's own error codes, besides the database's and the query errors.
namespace apierr {
inline constexpr QLatin1StringView NotFound{"not_found"};
inline constexpr QLatin1StringView MethodNotAllowed{"method_not_allowed"};
inline constexpr QLatin1StringView RateLimited{"rate_limited"};
inline constexpr QLatin1StringView Unavailable{"unavailable"};
} // namespace apierr

// A 200 answer with a JSON body.
HttpResponse jsonAnswer(QByteArray body);

// The HTTP status an error answers with. The device reads the code; the status only says which
// kind of failure it was (the request's, the caller's rights, the server's).
int statusFor(const QString& code);

// An error's answer: its status and the body wire::encodeError writes. A lost database becomes
// "unavailable" and the server's own faults "internal", their details kept for the server's log.
HttpResponse errorAnswer(const Error& error);

// A request body that must be a JSON object; anything else is the error PGRST100.
Result<QJsonObject> bodyObject(const QByteArray& body);

} // namespace velto::server
