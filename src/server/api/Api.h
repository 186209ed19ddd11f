#pragma once

#include "server/api/ServerSettings.h"
#include "server/http/HttpMessage.h"
#include "server/http/RateLimiter.h"

#include <QCoro/QCoroTask>
#include <QObject>

namespace velto::server {

class PgPool;

// velto-server's HTTP API (API.md): routes a request, holds it to the request limits, runs it as
// the caller its token names and answers what the device reads with backend/Wire.h. Nothing a
// request carries is trusted: names are checked, values bound, the caller the database's.
class Api : public QObject
{
    Q_OBJECT
public:
    Api(const ServerSettings& settings, PgPool& pool, QObject* parent = nullptr);

    QCoro::Task<HttpResponse> handle(HttpRequest request);

private:
    QCoro::Task<Result<HttpResponse>> dispatch(HttpRequest request);
    // The device's address: the peer, or from a trusted proxy the last of X-Forwarded-For.
    QHostAddress clientAddress(const HttpRequest& request) const;
    // Takes one token from the bucket of `key`: true (with the seconds to wait) when it is empty.
    bool refuse(const QString& key, const RateLimiter::Rule& rule, int* retryAfter);

    ServerSettings m_settings;
    PgPool& m_pool;
    RateLimiter m_limiter;
};

} // namespace velto::server
