/*
 * Fills a table of libxlsxwriter function pointers at the first call and hands out that same
 * table, or the same error, at each later call; a failed load is not tried again.
 */
#include "settings/export/XlsxLibrary.h"

#include "backend/ErrorCodes.h"
#include "core/LateLibrary.h"

namespace velto::settings {

Result<const XlsxLibrary*> XlsxLibrary::load()
{
    static XlsxLibrary api;
    // A build without the version in its file name comes second.
    static const QString failure =
        LateLibrary::open({{QStringLiteral("xlsxwriter"), 4}, {QStringLiteral("xlsxwriter")}},
                          QStringLiteral("libxlsxwriter"), [](LateLibrary& library) {
// The name serves twice: as the member to fill and, turned into text, as the symbol to look up.
#define VELTO_XLSX_RESOLVE(name) library.resolve(api.name, #name);
                              VELTO_XLSX_FUNCTIONS(VELTO_XLSX_RESOLVE)
#undef VELTO_XLSX_RESOLVE
                          });
    if (!failure.isEmpty())
        return Error::of(errc::Internal, QStringLiteral("تعذر كتابة الملف"),
                         QStringLiteral("libxlsxwriter could not be loaded: ") + failure);
    return &api;
}

} // namespace velto::settings
