/*
 * Runs the way from a button press to a phone number: permission status, a request if it is not
 * granted yet, the picker, then phonePicked with the cleaned number. Permission outcomes other
 * than a grant leave as a notice, while a failed pick is only logged. The steps are coroutines, so
 * other events run between them; m_requesting keeps a second request out, and a ResumeGuard is
 * asked after each wait.
 */
#include "customers/ContactPicking.h"

#include "common/AppContext.h"
#include "core/Diagnostics.h"
#include "core/ResumeGuard.h"
#include "platform/Contacts.h"

namespace velto::customers {

namespace {

Notice refusedNotice()
{
    return Notice::plain(QStringLiteral("يجب منح إذن الوصول إلى جهات الاتصال للاستمرار"));
}

Notice permanentlyDeniedNotice()
{
    return Notice::plain(QStringLiteral("تم رفض إذن الوصول إلى جهات الاتصال بشكل دائم.\n"
                                        "يرجى تفعيله من إعدادات التطبيق."));
}

Notice failedNotice()
{
    return Notice::plain(QStringLiteral("حدث خطأ أثناء الوصول إلى جهات الاتصال"));
}

} // namespace

QString cleanContactPhone(const QString& number)
{
    QString digits = number;
    // Separators go first so that the prefix tests see the bare number: "(+964) 770 123-4567"
    // becomes "+9647701234567" and then "7701234567". A local "0770…" keeps its zero.
    digits.remove(QLatin1Char(' '));
    digits.remove(QLatin1Char('-'));
    digits.remove(QLatin1Char('('));
    digits.remove(QLatin1Char(')'));
    if (digits.startsWith(QLatin1String("+964")))
        return digits.mid(4);
    if (digits.startsWith(QLatin1String("00964")))
        return digits.mid(5);
    return digits;
}

ContactPicking::ContactPicking(AppContext& context, QObject* parent) : QObject(parent), m_context(context) {}

QCoro::Task<> ContactPicking::requestContactsPermission()
{
    if (m_requesting)
        co_return;
    Contacts* contacts = m_context.contacts;
    if (!contacts) {
        // A machine without an address book answers as one that refuses.
        Q_EMIT notice(refusedNotice(), ContactsNoticeAction::None);
        co_return;
    }
    // Set only after the early returns above, which would otherwise leave it true and block later
    // requests.
    m_requesting = true;
    const ResumeGuard guard(this);
    auto status = co_await contacts->permissionStatus();
    // The object may have been destroyed during the wait, so no member, m_requesting included, may
    // be touched before this test.
    if (guard.gone())
        co_return;
    // Gathers the outcome of three paths (already granted, asked just now, status failed), so that
    // the reporting below is written once.
    std::optional<Result<ContactsPermission>> answer;
    if (status && *status == ContactsPermission::Granted) {
        answer.emplace(ContactsPermission::Granted);
    } else if (status) {
        // Denied and unavailable alike: ask once; a machine that keeps no contacts says no.
        answer.emplace(co_await contacts->requestPermission());
        if (guard.gone())
            co_return;
    } else {
        answer.emplace(status.error());
    }
    if (!answer->ok()) {
        diag::log(QStringLiteral("❌ خطأ أثناء طلب الإذن: ") + answer->error().toString());
        Q_EMIT notice(failedNotice(), ContactsNoticeAction::None);
    } else if (answer->value() == ContactsPermission::Granted) {
        // Awaited rather than just started, which keeps m_requesting true until the picker is
        // done.
        co_await pickContactPhone();
        if (guard.gone())
            co_return;
    } else if (answer->value() == ContactsPermission::PermanentlyDenied) {
        Q_EMIT notice(permanentlyDeniedNotice(), ContactsNoticeAction::OpenSettings);
    } else {
        Q_EMIT notice(refusedNotice(), ContactsNoticeAction::None);
    }
    m_requesting = false;
}

// Does not look at m_requesting itself, so the one-at-a-time rule holds for calls that come
// through requestContactsPermission.
QCoro::Task<> ContactPicking::pickContactPhone()
{
    Contacts* contacts = m_context.contacts;
    if (!contacts)
        co_return;
    const ResumeGuard guard(this);
    auto picked = co_await contacts->pickPhoneNumber();
    if (guard.gone())
        co_return;
    if (!picked) {
        diag::log(QStringLiteral("❌ فشل في اختيار جهة الاتصال: ") + picked.error().toString());
        co_return;
    }
    // A pick without a number, or with an empty one, ends quietly and leaves the phone field's
    // owner uninformed.
    if (!picked->has_value() || (*picked)->isEmpty())
        co_return;
    Q_EMIT phonePicked(cleanContactPhone(**picked));
}

void ContactPicking::openAppSettings()
{
    if (!m_context.contacts)
        return;
    const Status opened = m_context.contacts->openAppSettings();
    if (!opened)
        diag::log(QStringLiteral("⚠️ تعذر فتح إعدادات التطبيق: ") +
                  opened.error().toString());
}

} // namespace velto::customers
