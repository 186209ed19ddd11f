/*
 * Tries the library names in order and resolves functions from the first that loads. QLibrary's
 * destructor does not unload, so the resolved pointers outlive the local object.
 */
#include "core/LateLibrary.h"

namespace velto {

QString LateLibrary::open(std::initializer_list<Name> names, const QString& label,
                          const std::function<void(LateLibrary&)>& resolveAll)
{
    LateLibrary library(label);
    QString failure;
    for (const Name& name : names) {
        if (name.version >= 0)
            library.m_library.setFileNameAndVersion(name.file, name.version);
        else
            library.m_library.setFileName(name.file);
        if (library.m_library.load())
            break;
        // Overwritten by each failed attempt, so the last name's error is reported.
        failure = library.m_library.errorString();
    }
    if (!library.m_library.isLoaded())
        return failure;
    resolveAll(library);
    return library.m_failure;
}

} // namespace velto
