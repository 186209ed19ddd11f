#include "platform/AppInfo.h"

namespace velto {

QString BuildAppInfo::version() const
{
    return QStringLiteral(VELTO_VERSION);
}

QString BuildAppInfo::platformName() const
{
    // The product ships on Windows; builds for other desktops share its update channel.
    return QStringLiteral("windows");
}

} // namespace velto
