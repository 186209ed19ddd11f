#pragma once

#include "core/Result.h"

#include <libpq-fe.h>

namespace velto::pg {

// libpq, opened at the first connection rather than at the program's start: a device on the
// embedded store never loads it (nor the TLS and Kerberos libraries it brings).
struct PgLibrary
{
    // clang-format off
#define VELTO_PQ_FUNCTIONS(X) \
    X(PQclear) \
    X(PQconnectPoll) \
    X(PQconnectStartParams) \
    X(PQconninfoFree) \
    X(PQconninfoParse) \
    X(PQconsumeInput) \
    X(PQenterPipelineMode) \
    X(PQerrorMessage) \
    X(PQexitPipelineMode) \
    X(PQfinish) \
    X(PQflush) \
    X(PQfreemem) \
    X(PQftype) \
    X(PQgetResult) \
    X(PQgetisnull) \
    X(PQgetlength) \
    X(PQgetvalue) \
    X(PQisBusy) \
    X(PQnfields) \
    X(PQnotifies) \
    X(PQntuples) \
    X(PQpipelineSync) \
    X(PQresultErrorField) \
    X(PQresultErrorMessage) \
    X(PQresultStatus) \
    X(PQsendQueryParams) \
    X(PQsetNoticeProcessor) \
    X(PQsetnonblocking) \
    X(PQsocket) \
    X(PQstatus) \
    X(PQtransactionStatus)
    // clang-format on
#define VELTO_PQ_MEMBER(name) decltype(&::name) name = nullptr;
    VELTO_PQ_FUNCTIONS(VELTO_PQ_MEMBER)
#undef VELTO_PQ_MEMBER

    // The library, loaded once; an error "network" that says why when it cannot be.
    static Result<const PgLibrary*> load();
};

} // namespace velto::pg
