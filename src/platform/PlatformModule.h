#pragma once

#include <QString>

namespace velto {

// Opens the module `baseName` of this program (next to the program, else at `builtAt`, where the
// build wrote it) and returns its function `entryName`; nothing, with the reasons in `why`, when
// neither place has it. A module stays open for the life of the process.
void* openModuleEntry(const QString& baseName, const char* builtAt, const char* entryName, QString* why);

// The service a module's entry, a function `Service* entryName()`, returns, opened once per
// process (one module per service type); nothing, with the reasons in `why`, when it cannot be.
template <typename Service>
Service* loadModuleService(const QString& baseName, const char* builtAt, const char* entryName, QString* why)
{
    static QString missing;
    static Service* const service = [&]() -> Service* {
        if (void* entry = openModuleEntry(baseName, builtAt, entryName, &missing))
            return reinterpret_cast<Service* (*)()>(entry)();
        return nullptr;
    }();
    if (!service && why)
        *why = missing;
    return service;
}

} // namespace velto
