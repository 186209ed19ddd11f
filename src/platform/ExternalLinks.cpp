/*
 * Hands links and files to the desktop through QDesktopServices; an invalid URL returns false
 * without reaching it.
 */
#include "platform/ExternalLinks.h"

#include <QDesktopServices>

namespace velto {

bool DesktopExternalLinks::openUrl(const QUrl& url)
{
    return url.isValid() && QDesktopServices::openUrl(url);
}

bool DesktopExternalLinks::openFile(const QString& path)
{
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

} // namespace velto
