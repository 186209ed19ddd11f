/*
 * Decides whether a newer version should be offered and, if so, hands the offer to a page supplied
 * by the caller. The check passes through a series of early exits: page dismissed, running version
 * unknown, failed query, no row, incomplete row, version not newer. Only then is the page awaited,
 * and its answer is written back to the caller's flag, which stops later checks at the first step.
 */
#include "app/shell/UpdateCheck.h"

#include "backend/BackendClient.h"
#include "common/AppContext.h"
#include "core/Diagnostics.h"
#include "platform/AppInfo.h"
#include "platform/ExternalLinks.h"

#include <QUrl>

namespace velto::app {

namespace {

// Gives at least three numbers, so compareVersions can index 0 to 2 without checking. An empty
// string splits into one empty part and becomes 0, 0, 0; a number too large for an int also reads
// as 0.
QList<int> versionParts(const QString& version)
{
    QList<int> parts;
    for (const QString& part : version.split(QLatin1Char('.'))) {
        bool ok = false;
        const int n = part.toInt(&ok);
        parts.append(ok ? n : 0);
    }
    while (parts.size() < 3)
        parts.append(0);
    return parts;
}

const QString platform = QStringLiteral("windows");

} // namespace

// Parts compare as numbers and the first difference decides: "1.10.0" against "1.9.5" is equal at
// 1, then 10 beats 9, so the result is 1, where comparing the text would say the opposite.
int compareVersions(const QString& a, const QString& b)
{
    const QList<int> left = versionParts(a);
    const QList<int> right = versionParts(b);
    for (int i = 0; i < 3; ++i)
        if (left[i] != right[i])
            return left[i] < right[i] ? -1 : 1;
    return 0;
}

std::optional<UpdateOffer> updateOfferFrom(const RowMap& row)
{
    // Tests for null and not for emptiness. With an empty play_store_url and a filled
    // download_url, the loop stops at the first, the link stays empty and there is no offer.
    const auto present = [&row](const char* column) { return !row.value(QLatin1String(column)).isNull(); };
    QString link;
    for (const char* column : {"play_store_url", "download_url", "app_store_url"})
        if (present(column)) {
            link = row.text(QLatin1String(column));
            break;
        }
    // Trimming makes a version of blanks count as missing.
    UpdateOffer offer{row.text(QStringLiteral("latest_version")).trimmed(),
                      row.text(QStringLiteral("changelog")), link};
    if (offer.latestVersion.isEmpty() || offer.link.isEmpty())
        return std::nullopt;
    return offer;
}

// Returns a reference to one flag per process, so a caller can hand it to checkForAppUpdate and
// have the dismissal remembered there.
bool& processUpdatePromptDismissed()
{
    static bool dismissed = false;
    return dismissed;
}

// Both the context and the flag are held by reference across suspensions, so they must outlive the
// task; the flag is written only after the page has closed.
QCoro::Task<void> checkForAppUpdate(AppContext& context, bool& updatePromptDismissed, ShowUpdatePage showPage)
{
    if (updatePromptDismissed) {
        diag::log(QStringLiteral("🛑 تم تعطيل نافذة التحديث لهذه الجلسة."));
        co_return;
    }
    if (!context.appInfo) {
        diag::log(QStringLiteral("🔴 خطأ فحص التحديث: the running version is unknown\n"));
        co_return;
    }
    const QString running = context.appInfo->version();
    // Takes the row created last, not the one with the highest version: if 1.2 was entered before
    // 1.1, only 1.1 is compared.
    auto found = co_await context.backend.from(QStringLiteral("app_updates"))
                     .select(QStringLiteral("*"))
                     .eq(QStringLiteral("platform"), platform)
                     .order(QStringLiteral("created_at"), SortOrder::Desc)
                     .limit(1)
                     .execute();
    if (!found) {
        diag::log(QStringLiteral("🔴 خطأ فحص التحديث: ") + found.error().toString() + QLatin1Char('\n') +
                  found.error().details);
        co_return;
    }
    if (found->isEmpty()) {
        diag::log(QStringLiteral("ℹ️ لا يوجد سجل تحديث لمنصة: ") + platform);
        co_return;
    }
    const std::optional<UpdateOffer> offer = updateOfferFrom(found->first());
    if (!offer) {
        diag::log(
            QStringLiteral("⚠️ سجل التحديث ناقص (latest_version/updateUrl) للمنصة ") +
            platform);
        co_return;
    }
    // An equal version is no update either, hence <= 0.
    if (compareVersions(offer->latestVersion, running) <= 0) {
        diag::log(QStringLiteral("✅ لا يوجد تحديث أحدث. الحالي: ") + running + QStringLiteral("، المتاح: ") +
                  offer->latestVersion);
        co_return;
    }
    // Calling an empty std::function would throw, so without a page the check ends here and leaves
    // the flag as it was.
    if (!showPage)
        co_return;
    // Suspends until the page is done. A result of false leaves the flag clear, so a later check
    // may offer the update again.
    const bool closed = co_await showPage(*offer);
    if (closed) {
        updatePromptDismissed = true;
        diag::log(QStringLiteral("🔕 تم تعطيل نافذة التحديث حتى إعادة تشغيل التطبيق."));
    }
}

// The tests run left to right and stop at the first failure, so a null service is not called and a
// link without a scheme is refused before it reaches the system.
bool openUpdateLink(ExternalLinks* links, const QString& link)
{
    const QUrl url(link);
    return links && url.isValid() && !url.scheme().isEmpty() && links->openUrl(url);
}

} // namespace velto::app
