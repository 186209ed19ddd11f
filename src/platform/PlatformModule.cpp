/*
 * Finds a module's shared library, loads it and resolves one symbol from it. The first place that
 * yields the symbol wins, and the reasons of the failed places are reported only when none does.
 */
#include "platform/PlatformModule.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>

namespace velto {

void* openModuleEntry(const QString& baseName, const char* builtAt, const char* entryName, QString* why)
{
    // The base name has no prefix or suffix; QLibrary tries the platform's own, so velto_net can
    // match libvelto_net.so on Linux.
    QStringList places{QDir(QCoreApplication::applicationDirPath()).filePath(baseName)};
    if (builtAt && *builtAt)
        places << QString::fromUtf8(builtAt);
    QStringList reasons;
    for (const QString& place : std::as_const(places)) {
        // Never unloaded: what the module made may outlive any one user.
        auto* library = new QLibrary(place);
        library->setLoadHints(QLibrary::PreventUnloadHint);
        if (!library->load()) {
            reasons << library->errorString();
            delete library;
            continue;
        }
        if (void* entry = reinterpret_cast<void*>(library->resolve(entryName)))
            return entry;
        reasons << place + QStringLiteral(": no ") + QLatin1String(entryName);
        delete library;
    }
    if (why)
        *why = reasons.join(QLatin1Char('\n'));
    return nullptr;
}

} // namespace velto
