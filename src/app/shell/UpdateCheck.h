#pragma once

#include "core/RowMap.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <optional>

namespace velto {
struct AppContext;
class ExternalLinks;
} // namespace velto

namespace velto::app {

// The sign of `a` against `b`: -1, 0 or 1. Only the first three dotted parts count, each read as
// a whole number (anything else reads as 0) and missing parts as 0, so "1.2" equals "1.2.0" and
// "2.0.0-beta" equals "2.0.0".
int compareVersions(const QString& a, const QString& b);

// What the update page shows of the newest published version.
struct UpdateOffer
{
    QString latestVersion;
    QString notes;
    QString link;
};

// The offer of an `app_updates` row, or nothing when the row lacks the version or the link. The
// link is the first of `play_store_url`, `download_url`, `app_store_url` that the row holds: a
// value that is there but empty is taken (and leaves the row without a link).
std::optional<UpdateOffer> updateOfferFrom(const RowMap& row);

// Set once the merchant put the update page off; it stays set until the process ends, over every
// shell and a restart.
bool& processUpdatePromptDismissed();

// Shows the update page for `offer` and completes with true when the merchant closed it.
using ShowUpdatePage = std::function<QCoro::Task<bool>(UpdateOffer offer)>;

// Looks up the newest version for the platform and, when it is newer than the running one, shows
// the page. Never fails towards its caller: every outcome goes to the diagnostics only.
QCoro::Task<void> checkForAppUpdate(AppContext& context, bool& updatePromptDismissed,
                                    ShowUpdatePage showPage);

// Opens the update link in the outside application; false when nothing could take it.
bool openUpdateLink(ExternalLinks* links, const QString& link);

} // namespace velto::app
