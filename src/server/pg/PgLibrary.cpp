/*
 * Loads libpq on the first call, fills one shared table of function pointers, and answers later
 * calls from the stored outcome.
 */
#include "server/pg/PgLibrary.h"

#include "backend/ErrorCodes.h"
#include "core/LateLibrary.h"

namespace velto::pg {

Result<const PgLibrary*> PgLibrary::load()
{
    // The open below runs once, even with racing threads; its failure text is kept, so later calls
    // repeat the error without retrying.
    static PgLibrary api;
    // "libpq" is the name it has on Windows.
    static const QString failure = LateLibrary::open({{QStringLiteral("pq"), 5}, {QStringLiteral("libpq")}},
                                                     QStringLiteral("libpq"), [](LateLibrary& library) {
// Stringizing the member's own name keeps pointer and symbol matched.
#define VELTO_PQ_RESOLVE(name) library.resolve(api.name, #name);
                                                         VELTO_PQ_FUNCTIONS(VELTO_PQ_RESOLVE)
#undef VELTO_PQ_RESOLVE
                                                     });
    if (!failure.isEmpty())
        return Error::of(errc::Network, QStringLiteral("the PostgreSQL client library could not be loaded"),
                         failure);
    return &api;
}

} // namespace velto::pg
