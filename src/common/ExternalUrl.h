#pragma once

#include "core/Result.h"

#include <QLatin1StringView>
#include <QString>

namespace velto {

class ExternalLinks;

// The codes of openExternalUrl's failures.
inline constexpr QLatin1StringView kLinkInvalid{"link_invalid"};
inline constexpr QLatin1StringView kLinkNotOpened{"link_not_opened"};

// Opens a link in the outside application. Fails with the parser's words for a text that is no
// link, and with "❌ تعذر فتح الرابط: " and the link when no application took it (or the machine
// has no way to open links). Shows nothing: callers say it their own way.
Status openExternalUrl(ExternalLinks* links, const QString& link);

} // namespace velto
