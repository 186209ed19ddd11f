/*
 * Feeds a side panel from two sources: the stored preferences, shown at once, and then the backend
 * row, which replaces them where it differs. loadProfileHeader() reads the user id and builds the
 * three preference keys first, because both the cached load and the refresh depend on them. The
 * refresh compares the row with what is shown, writes the differences back to the preferences and
 * updates the members last. The version text and the hovered index are separate state that share
 * only the changed() signal.
 */
#include "common/SideNavigationState.h"

#include "backend/BackendClient.h"
#include "common/AppContext.h"
#include "common/Identity.h"
#include "common/PreferenceKeys.h"
#include "core/Clock.h"
#include "core/Diagnostics.h"
#include "core/ResumeGuard.h"
#include "platform/AppInfo.h"
#include "platform/PreferenceStore.h"

namespace velto {

std::optional<QByteArray> decodeBase64Picture(const QString& text)
{
    auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // Empty text decodes without an error to an empty array, so it needs its own test to give
    // nothing.
    if (!decoded || text.isEmpty())
        return std::nullopt;
    return *decoded;
}

SideNavigationState::SideNavigationState(AppContext& context, QObject* parent)
    : QObject(parent), m_context(context)
{}

void SideNavigationState::start()
{
    // The returned task is not awaited: it runs up to its first real wait, so cached values are in
    // place before the version is read.
    loadProfileHeader();
    loadAppVersionText();
}

void SideNavigationState::loadAppVersionText()
{
    const QString version = m_context.appInfo ? m_context.appInfo->version() : QString();
    if (version.isEmpty()) {
        diag::log(QStringLiteral("Error fetching app version: no version"));
        return;
    }
    m_versionText = version;
    Q_EMIT changed();
}

QCoro::Task<void> SideNavigationState::loadProfileHeader()
{
    // Without a stored id the keys stay unset and neither the cache nor the backend is asked.
    m_userId = storedUserId(m_context.prefs).value_or(QString());
    if (m_userId.isEmpty())
        co_return;
    m_nameKey = prefkey::profileDisplayName(m_userId);
    m_imageKey = prefkey::profileImageBase64(m_userId);
    m_timeKey = prefkey::profileCacheUpdatedAt(m_userId);
    loadCachedProfileHeader();
    co_await refreshProfileHeader();
}

void SideNavigationState::loadCachedProfileHeader()
{
    PreferenceStore& prefs = m_context.prefs;
    auto cachedName = prefs.getText(m_nameKey);
    // A failed read and a missing entry both count as no name.
    const std::optional<QString> name = cachedName ? *cachedName : std::nullopt;
    const QString pictureText = prefs.text(m_imageKey);

    std::optional<QByteArray> picture;
    if (!pictureText.isEmpty()) {
        picture = decodeBase64Picture(pictureText);
        if (!picture)
            (void)prefs.remove(m_imageKey); // a damaged cache entry is dropped
    }

    const bool newName = name && name != m_name;
    const bool newPicture = picture && picture != m_photo;
    if (!newName && !newPicture)
        return;
    // A missing value leaves the member as it is; only a found one replaces it.
    if (name)
        m_name = name;
    if (picture)
        m_photo = picture;
    Q_EMIT changed();
}

QCoro::Task<void> SideNavigationState::refreshProfileHeader()
{
    const ResumeGuard guard(this);
    // Everything needed after the wait is copied to locals here, since this object may be gone
    // when the reply comes. The context itself must outlive the request.
    AppContext& context = m_context;
    const QString userId = m_userId;
    const QString nameKey = m_nameKey, imageKey = m_imageKey, timeKey = m_timeKey;
    // What the panel shows now; the cached values were applied just before.
    const QString shownName = m_name.value_or(QString());
    const std::optional<QByteArray> shownPhoto = m_photo;

    auto row = co_await context.backend.from(QStringLiteral("users_full_profile"))
                   .select(QStringLiteral("display_name, profile_image_base64"))
                   .eq(QStringLiteral("id"), userId)
                   .maybeSingle();
    if (!row) {
        diag::log(QStringLiteral("Error fetching user profile: ") + row.error().toString());
        co_return;
    }
    if (!row->has_value())
        co_return;

    QString name = (*row)->text(QStringLiteral("display_name"));
    if (name.isEmpty())
        name = defaultDisplayName();
    const QString pictureText = (*row)->text(QStringLiteral("profile_image_base64"));
    const std::optional<QByteArray> picture = decodeBase64Picture(pictureText);

    // With no name shown, shownName is empty while the fallback keeps name filled, so the first
    // row read counts as a change.
    const bool nameChanged = name != shownName;
    const bool pictureChanged = picture != shownPhoto;

    PreferenceStore& prefs = context.prefs;
    auto report = [](const Status& s) {
        if (!s)
            diag::log(QStringLiteral("Error fetching user profile: ") + s.error().toString());
    };
    if (nameChanged)
        report(prefs.setText(nameKey, name));
    if (pictureChanged)
        report(pictureText.isEmpty() ? prefs.remove(imageKey) : prefs.setText(imageKey, pictureText));
    if (nameChanged || pictureChanged)
        report(prefs.setInt(timeKey, context.clock.nowMs()));

    // The preferences above are written even when the panel has gone; members may be touched only
    // while it still exists.
    if (!guard.gone() && (nameChanged || pictureChanged)) {
        m_name = name;
        m_photo = picture;
        Q_EMIT changed();
    }
}

void SideNavigationState::hover(int index, bool entered)
{
    if (entered && m_hoveredIndex != index) {
        m_hoveredIndex = index;
        // Entering 2 while 1 is hovered sets 2 directly; a late leave of 1 then matches nothing
        // and is ignored, so the new highlight stays.
        Q_EMIT changed();
    } else if (!entered && m_hoveredIndex == index) {
        m_hoveredIndex = -1;
        Q_EMIT changed();
    }
}

} // namespace velto
