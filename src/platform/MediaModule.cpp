#include "platform/MediaModule.h"

#include "platform/PlatformModule.h"

// Where the build writes the module; an installed program finds it next to itself.
#ifndef VELTO_MEDIA_MODULE
#define VELTO_MEDIA_MODULE ""
#endif

velto::media::Media* velto::media::loadMedia(QString* why)
{
    return velto::loadModuleService<velto::media::Media>(QStringLiteral("velto_media"), VELTO_MEDIA_MODULE,
                                                         velto::media::EntryName, why);
}
