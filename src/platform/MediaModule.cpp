#include "platform/MediaModule.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>

namespace velto::media {

namespace {

struct Opened
{
    Media* media = nullptr;
    QString why;
};

Opened open()
{
    // Installed next to the program; in a build, where the build wrote it.
    QStringList places{QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("velto_media"))};
#ifdef VELTO_MEDIA_MODULE
    places << QStringLiteral(VELTO_MEDIA_MODULE);
#endif
    Opened opened;
    for (const QString& place : std::as_const(places)) {
        // Never unloaded: the players and windows it made may outlive any one user.
        auto* library = new QLibrary(place);
        library->setLoadHints(QLibrary::PreventUnloadHint);
        if (!library->load()) {
            opened.why += library->errorString() + QLatin1Char('\n');
            delete library;
            continue;
        }
        const auto entry = reinterpret_cast<Entry>(library->resolve(EntryName));
        if (entry && (opened.media = entry()))
            return opened;
        opened.why += place + QStringLiteral(": no media entry\n");
        delete library;
    }
    opened.why = opened.why.trimmed();
    return opened;
}

} // namespace

Media* loadMedia(QString* why)
{
    static const Opened opened = open();
    if (!opened.media && why)
        *why = opened.why;
    return opened.media;
}

} // namespace velto::media
