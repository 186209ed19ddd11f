/*
 * Loads libpq at run time and fills one table of function pointers that callers share. The first
 * call does the work under a once flag; later calls get the same table or the same stored failure,
 * so a failed load is not tried again within the process.
 */
#include "backend/postgres/PgLibrary.h"

#include "backend/ErrorCodes.h"

#include <QLibrary>

#include <mutex>

namespace velto::pg {

Result<const PgLibrary*> PgLibrary::load()
{
    static PgLibrary api;
    static QString failure;
    static std::once_flag once;
    std::call_once(once, [] {
        QLibrary library(QStringLiteral("pq"), 5);
        if (!library.load()) {
            library.setFileName(QStringLiteral("libpq")); // the name it has on Windows
            if (!library.load()) {
                failure = library.errorString();
                return;
            }
        }
// The failure keeps the first missing name only, while the remaining names are still looked up.
#define VELTO_PQ_RESOLVE(name)                                                                               \
    api.name = reinterpret_cast<decltype(api.name)>(library.resolve(#name));                                 \
    if (!api.name && failure.isEmpty())                                                                      \
        failure = QStringLiteral("libpq has no ") + QLatin1String(#name);
        VELTO_PQ_FUNCTIONS(VELTO_PQ_RESOLVE)
#undef VELTO_PQ_RESOLVE
    });
    if (!failure.isEmpty())
        return Error::of(errc::Network, QStringLiteral("the PostgreSQL client library could not be loaded"),
                         failure);
    return &api;
}

} // namespace velto::pg
