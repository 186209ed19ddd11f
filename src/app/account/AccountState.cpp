/*
 * Holds an account's name, phone and photo and runs the actions of its menu. A load fills the
 * three values from the preference store and then from the backend row; a photo change goes the
 * other way, from the backend to the values to the cache. Both hand their values to setProfile,
 * which announces them through `changed`. The coroutines create a ResumeGuard before they wait,
 * since this object may be destroyed meanwhile, and ask it before they touch a member again.
 */
#include "app/account/AccountState.h"

#include "backend/BackendClient.h"
#include "common/AppContext.h"
#include "core/Diagnostics.h"
#include "core/Phone.h"
#include "core/ResumeGuard.h"
#include "platform/ImagePicker.h"
#include "platform/PreferenceStore.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace velto::app {

namespace {

const QString kNoConnection = QStringLiteral("لا يوجد اتصال بالإنترنت");

// Null, invalid and empty values come back as nullopt, so "no photo" has one form for the callers.
// fromBase64 skips characters outside its alphabet by default, so other text gives bytes that may
// still not be an image; circularPhoto finds that out when it draws.
std::optional<QByteArray> decodePhoto(const QVariant& value)
{
    if (value.isNull() || !value.isValid())
        return std::nullopt;
    const QString text = value.toString();
    if (text.isEmpty())
        return std::nullopt;
    return QByteArray::fromBase64(text.toLatin1());
}

} // namespace

AccountState::AccountState(AppContext& context, IdentityKind identity, QObject* parent)
    : QObject(parent), m_context(context), m_identity(identity)
{}

QString AccountState::displayPhone() const
{
    return phoneForDisplay(m_phone);
}

// The keys must match those loadCachedProfile reads back. A missing photo becomes JSON null, which
// decodePhoto turns into nullopt again. Name "A", phone "1" and the photo bytes "Hi" give
// {"display_name":"A","phone":"1","profile_image_base64":"SGk="}.
QString AccountState::cachedProfileJson(const QString& name, const QString& phone,
                                        const std::optional<QByteArray>& photo)
{
    QJsonObject object;
    object.insert(QStringLiteral("display_name"), name);
    object.insert(QStringLiteral("phone"), phone);
    object.insert(QStringLiteral("profile_image_base64"),
                  photo ? QJsonValue(QString::fromLatin1(photo->toBase64())) : QJsonValue(QJsonValue::Null));
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// The three values are replaced before the one signal, so a listener doesn't meet a new name
// beside an old photo. The signal goes out even when nothing differs.
void AccountState::setProfile(const QString& name, const QString& phone,
                              const std::optional<QByteArray>& photo)
{
    m_name = name;
    m_phone = phone;
    m_photo = photo;
    Q_EMIT changed();
}

QCoro::Task<void> AccountState::loadCachedProfile()
{
    const auto userId = storedAccountId(m_context.prefs, m_identity);
    if (!userId)
        co_return;
    const QString cache = m_context.prefs.text(prefkey::cachedProfile);
    // Becomes true once the cached text parses as an object; it decides below whether a failed
    // fetch is announced.
    bool hadCache = false;
    if (!cache.isEmpty()) {
        const QJsonDocument document = QJsonDocument::fromJson(cache.toUtf8());
        if (document.isObject()) {
            const QJsonObject o = document.object();
            hadCache = true;
            setProfile(o.value(QStringLiteral("display_name")).toString(),
                       o.value(QStringLiteral("phone")).toString(),
                       decodePhoto(o.value(QStringLiteral("profile_image_base64")).toVariant()));
        }
    }
    const ResumeGuard guard(this);
    auto row = co_await m_context.backend.from(profileTable(m_identity))
                   .select(QStringLiteral("display_name, phone, profile_image_base64"))
                   .eq(QStringLiteral("id"), *userId)
                   .single();
    if (guard.gone())
        co_return;
    Status written;
    if (row) {
        setProfile(row->text(QStringLiteral("display_name")), row->text(QStringLiteral("phone")),
                   decodePhoto(row->value(QStringLiteral("profile_image_base64"))));
        // Built from the members just set, so the next load starts with what the card shows now.
        written =
            m_context.prefs.setText(prefkey::cachedProfile, cachedProfileJson(m_name, m_phone, m_photo));
    }
    // The row's error comes first: without a row, `written` was not assigned and has nothing to
    // report.
    if (!row || !written) {
        const Error& e = !row ? row.error() : written.error();
        diag::log(QStringLiteral("⚠️ خطأ أثناء جلب بيانات المستخدم: ") +
                  e.toString());
        // With a cached card on screen the failure stays in the log; without one the card may be
        // empty, so the user is told.
        if (!hadCache)
            Q_EMIT notice(Notice::plain(kNoConnection));
    }
}

QCoro::Task<void> AccountState::changeProfilePhoto()
{
    const ResumeGuard guard(this);
    // No size limit and no compression: the file's bytes as they are.
    const ImagePickOptions asIs;
    const std::optional<QByteArray> picked = co_await pickGalleryPhoto(m_context, asIs);
    if (guard.gone() || !picked)
        co_return;
    const QByteArray bytes = *picked;
    // Read after the pick, so the update goes to the id stored now and not to the one from before
    // the picker opened.
    const auto userId = storedAccountId(m_context.prefs, m_identity);
    if (!userId)
        co_return;
    const RowMap values{{QStringLiteral("profile_image_base64"), QString::fromLatin1(bytes.toBase64())}};
    auto updated = co_await m_context.backend.from(profileTable(m_identity))
                       .update(values)
                       .eq(QStringLiteral("id"), *userId)
                       .execute();
    if (guard.gone())
        co_return;
    // The members are still untouched here, so a failed update leaves the old photo on the card.
    if (!updated) {
        diag::log(QStringLiteral("⚠️ خطأ أثناء تحديث صورة الملف الشخصي: ") +
                  updated.error().toString());
        Q_EMIT notice(Notice::plain(kNoConnection));
        co_return;
    }
    setProfile(m_name, m_phone, bytes);
    // The table has the photo; a cache that did not take it is still a failure the merchant hears
    // of, as any other of this change.
    if (auto s = m_context.prefs.setText(prefkey::cachedProfile, cachedProfileJson(m_name, m_phone, m_photo));
        !s) {
        diag::log(QStringLiteral("⚠️ خطأ أثناء تحديث صورة الملف الشخصي: ") +
                  s.error().toString());
        Q_EMIT notice(Notice::plain(kNoConnection));
    }
}

QCoro::Task<void> AccountState::logout()
{
    const ResumeGuard guard(this);
    const Status cleared = co_await signOutAndClearDevice(m_context);
    // The log line uses no member, so it needs no guard; the signal below does.
    if (!cleared)
        diag::log(QStringLiteral("❌ تعذر مسح بيانات الجهاز: ") + cleared.error().toString());
    if (!guard.gone())
        Q_EMIT loggedOut();
}

void AccountState::delegateModeButtonTapped()
{
    // Hiding the button does not stop a pending opening. With a delay of 1000 ms, a first tap
    // shows the button and starts the timer, a second at 300 ms hides it, a third at 600 ms shows
    // it without a new timer, and the one opening still comes at 1000 ms.
    m_buttonShown = !m_buttonShown;
    Q_EMIT changed();
    if (!m_buttonShown || m_delegateOpenPending)
        return;
    // One opening per shown period, however often the button is tapped meanwhile.
    m_delegateOpenPending = true;
    // `this` as the context object drops the call if the state is destroyed first. The flag is
    // cleared before the signals, so a tap made while they are handled can start a new period.
    QTimer::singleShot(m_delegateDelayMs, this, [this] {
        m_delegateOpenPending = false;
        m_buttonShown = false;
        Q_EMIT changed();
        Q_EMIT openDelegateLogin();
    });
}

} // namespace velto::app
