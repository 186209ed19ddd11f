#include "platform/NetworkModule.h"

#include "platform/PlatformModule.h"

// Where the build writes the module; an installed program finds it next to itself.
#ifndef VELTO_NETWORK_MODULE
#define VELTO_NETWORK_MODULE ""
#endif

velto::net::Network* velto::net::loadNetwork(QString* why)
{
    return velto::loadModuleService<velto::net::Network>(QStringLiteral("velto_net"), VELTO_NETWORK_MODULE,
                                                         velto::net::EntryName, why);
}
