/*
 * Parses a link strictly and hands it to the platform, with one error code for a text that does
 * not parse, an empty one included, and another for a link nobody opened.
 */
#include "common/ExternalUrl.h"

#include "platform/ExternalLinks.h"

#include <QUrl>

namespace velto {

Status openExternalUrl(ExternalLinks* links, const QString& link)
{
    const QUrl url(link, QUrl::StrictMode);
    if (!url.isValid())
        return Error::of(kLinkInvalid, url.errorString());
    if (!links || !links->openUrl(url))
        return Error::of(kLinkNotOpened, QStringLiteral("❌ تعذر فتح الرابط: ") + link);
    return {};
}

} // namespace velto
