#pragma once

#include "backend/Query.h"
#include "core/Result.h"
#include "server/http/HttpMessage.h"

#include <QCoro/QCoroTask>

namespace velto::server {

class PgPool;

// The data requests: a table request compiled to one parameterised statement, a procedure of
// the public schema called by its parameters' names, and an edge function through the database's
// router. Each runs as the caller `token` names.
namespace data {

// POST /rest/v1/<table>. A select answers at most `maxRows` rows; when more are there the answer
// says where the next page starts (X-Velto-Next-Offset).
QCoro::Task<Result<HttpResponse>> table(PgPool& pool, QString token, Query query, int maxRows);
// POST /rest/v1/rpc/<name> with wire::encodeArguments; answers wire::encodeValue.
QCoro::Task<Result<HttpResponse>> procedure(PgPool& pool, QString token, QString name, QByteArray body);
// POST /functions/v1/<name><subPath> with the function's JSON object; answers
// {"status","body"} as the function gave them.
QCoro::Task<Result<HttpResponse>> function(PgPool& pool, QString token, QString name, QString subPath,
                                           QByteArray body);

} // namespace data

} // namespace velto::server
