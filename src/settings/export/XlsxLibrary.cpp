#include "settings/export/XlsxLibrary.h"

#include "backend/ErrorCodes.h"

#include <QLibrary>

#include <mutex>

namespace velto::settings {

Result<const XlsxLibrary*> XlsxLibrary::load()
{
    static XlsxLibrary api;
    static QString failure;
    static std::once_flag once;
    std::call_once(once, [] {
        QLibrary library(QStringLiteral("xlsxwriter"), 4);
        if (!library.load()) {
            library.setFileName(QStringLiteral("xlsxwriter")); // a build without the version
            if (!library.load()) {
                failure = library.errorString();
                return;
            }
        }
#define VELTO_XLSX_RESOLVE(name)                                                                             \
    api.name = reinterpret_cast<decltype(api.name)>(library.resolve(#name));                                 \
    if (!api.name && failure.isEmpty())                                                                      \
        failure = QStringLiteral("libxlsxwriter has no ") + QLatin1String(#name);
        VELTO_XLSX_FUNCTIONS(VELTO_XLSX_RESOLVE)
#undef VELTO_XLSX_RESOLVE
    });
    if (!failure.isEmpty())
        return Error::of(errc::Internal, QStringLiteral("تعذر كتابة الملف"),
                         QStringLiteral("libxlsxwriter could not be loaded: ") + failure);
    return &api;
}

} // namespace velto::settings
