/*
 * Reads the stored account's profile row into editable fields and writes the edited fields back.
 * loadProfile has to find the account id first, because saveProfile does nothing without one. The
 * methods are coroutines that can outlive the form, so each checks a ResumeGuard after waiting and
 * before it touches a member again. Results travel by signal: changed asks the view to read the
 * fields anew, notice carries a message to show, and closeRequested follows a successful save.
 */
#include "app/account/ProfileFormState.h"

#include "backend/BackendClient.h"
#include "common/AppContext.h"
#include "common/SignUpRules.h"
#include "core/Diagnostics.h"
#include "core/Phone.h"
#include "core/ResumeGuard.h"
#include "platform/ImagePicker.h"
#include "platform/PreferenceStore.h"

namespace velto::app {

namespace {

Notice profileSavedNotice()
{
    return Notice::success(QStringLiteral("تم تحديث الملف الشخصي بنجاح"));
}

} // namespace

ProfileFormState::ProfileFormState(AppContext& context, IdentityKind identity, QObject* parent)
    : QObject(parent), m_context(context), m_identity(identity), m_table(profileTable(identity))
{}

// saveProfile checks and writes only the city text, never m_governorate, so a choice that did not
// reach m_cityText would not be saved.
void ProfileFormState::chooseGovernorate(const QString& value)
{
    m_governorate = value;
    m_cityText = value;
    Q_EMIT changed();
}

QCoro::Task<void> ProfileFormState::loadProfile()
{
    const auto userId = storedAccountId(m_context.prefs, m_identity);
    if (!userId) {
        Q_EMIT notice(Notice::failure(QStringLiteral("لم يتم العثور على المستخدم")));
        co_return;
    }
    // Filters the update and the phone lookup in saveProfile, which returns false while this is
    // empty.
    m_userId = *userId;
    const ResumeGuard guard(this);
    auto row =
        co_await m_context.backend.from(m_table).select().eq(QStringLiteral("id"), m_userId).maybeSingle();
    if (guard.gone())
        co_return;
    if (!row)
        diag::log(QStringLiteral("⚠️ خطأ أثناء جلب الملف الشخصي: ") +
                  row.error().toString());
    // The result has two layers: it is false on an error, and its optional is empty when no row
    // has this id. In both cases the fields keep the values they had.
    if (row && row->has_value()) {
        const RowMap& r = **row;
        m_name = r.text(QStringLiteral("display_name")).trimmed();
        m_cityText = r.text(QStringLiteral("city")).trimmed();
        m_district = r.text(QStringLiteral("district")).trimmed();
        const QVariant image = r.value(QStringLiteral("profile_image_base64"));
        // A null column becomes nullopt rather than empty text, here and for the gender and phone
        // below. saveProfile relies on the difference to decide which columns to write.
        m_photoBase64 = image.isNull() ? std::nullopt : std::optional<QString>(image.toString());
        const QVariant g = r.value(QStringLiteral("gender"));
        m_gender = g.isNull() ? std::nullopt : std::optional<QString>(g.toString());
        const QVariant phone = r.value(QStringLiteral("phone"));
        m_loadedPhone = phone.isNull() ? std::nullopt : std::optional<QString>(phone.toString());
        // The customer's form shows the phone as its account keeps it; the merchant's the
        // national number.
        m_phoneText = m_identity == IdentityKind::PortalCustomer
                          ? m_loadedPhone.value_or(QString())
                          : normalizeIraqiPhone(m_loadedPhone.value_or(QString()));
        // Cleared first so that a second load does not keep the earlier choice. A city outside the
        // list leaves nothing chosen, yet m_cityText still holds it and a save writes it back.
        m_governorate.reset();
        if (governorates().contains(m_cityText))
            m_governorate = m_cityText;
    }
    // Reached after a failed query or a missing row too, so the loading state ends either way.
    m_loading = false;
    Q_EMIT changed();
}

QCoro::Task<void> ProfileFormState::pickPhoto()
{
    const ResumeGuard guard(this);
    ImagePickOptions options;
    // The photo is stored as base64 text in the profile row, four characters for every three
    // bytes, so these limits bear on the size of each save that carries one.
    options.maxWidth = 800;
    options.quality = 70;
    const std::optional<QByteArray> picked = co_await pickGalleryPhoto(m_context, options);
    if (guard.gone() || !picked)
        co_return;
    m_photoBase64 = QString::fromLatin1(picked->toBase64());
    Q_EMIT changed();
}

// Returns true only when the update went through. An empty field, an invalid phone, a save already
// running, a taken number, a backend error or a form that has gone all give false.
QCoro::Task<bool> ProfileFormState::saveProfile()
{
    const QString n = m_name.trimmed();
    const QString p = m_phoneText.trimmed();
    const QString c = m_cityText.trimmed();
    const QString d = m_district.trimmed();
    // The trimmed copies are tested and later written, so a name made only of spaces counts as
    // missing.
    if (n.isEmpty() || p.isEmpty() || c.isEmpty() || d.isEmpty()) {
        Q_EMIT notice(Notice::failure(QStringLiteral("يرجى ملء جميع الحقول المطلوبة")));
        co_return false;
    }
    // The customer's phone is its account's: shown, never changed here, so no rule applies to it.
    const std::optional<QString> stored = m_identity == IdentityKind::PortalCustomer
                                              ? std::optional<QString>(m_loadedPhone.value_or(QString()))
                                              : toStoredIraqiPhone(p);
    if (!stored) {
        Q_EMIT notice(Notice::failure(QStringLiteral("رقم الهاتف غير صالح. اكتب 10 خانات تبدأ بـ 7.")));
        co_return false;
    }
    // m_saving is set before the first wait below, so a second press during a save ends here
    // instead of sending another update.
    if (m_saving || m_userId.isEmpty())
        co_return false;
    // For a portal customer both sides are the same value, so this is false and the phone is
    // neither looked up nor written. For a merchant it is true when the number in its stored form
    // differs from what the row held, for instance when the row kept another notation.
    const bool phoneChanged = *stored != m_loadedPhone.value_or(QString());
    const ResumeGuard guard(this);
    m_saving = true;
    Q_EMIT changed();
    BackendClient& backend = m_context.backend;
    // Failures are recorded here instead of returned at once, so that they all pass the end of the
    // method, where m_saving is cleared and the view is told.
    std::optional<QString> failure;
    bool taken = false;
    if (phoneChanged) {
        // The merchant's own row is excluded, or its own number could count as taken. The customer
        // lookup needs no such exclusion, since a portal customer never enters this branch.
        auto merchant = co_await backend.from(QStringLiteral("users_full_profile"))
                            .select(QStringLiteral("id"))
                            .eq(QStringLiteral("phone"), *stored)
                            .neq(QStringLiteral("id"), m_userId)
                            .maybeSingle();
        if (!merchant) {
            failure = errorText(merchant.error());
        } else {
            auto customer = co_await backend.from(QStringLiteral("Customer_full_profile"))
                                .select(QStringLiteral("id"))
                                .eq(QStringLiteral("phone"), *stored)
                                .maybeSingle();
            if (!customer)
                failure = errorText(customer.error());
            else
                taken = merchant->has_value() || customer->has_value();
        }
    }
    // One check covers both lookups, because after their waits only locals are used up to this
    // point.
    if (guard.gone())
        co_return false;
    if (taken) {
        Q_EMIT notice(Notice::failure(QStringLiteral("رقم الهاتف مستخدم مسبقًا!")));
    } else if (!failure) {
        RowMap values{{QStringLiteral("display_name"), n},
                      {QStringLiteral("city"), c},
                      {QStringLiteral("district"), d}};
        // The merchant's sign-up asks nothing about it: a gender is written only when the row or
        // the merchant gave one. The customer's form writes what it shows, none as null.
        if (m_gender)
            values.insert(QStringLiteral("gender"), *m_gender);
        else if (m_identity == IdentityKind::PortalCustomer)
            values.insert(QStringLiteral("gender"), QVariant());
        // Columns that are not inserted stay out of the update: an unchanged phone is not sent,
        // and without a photo the stored one is not overwritten.
        if (phoneChanged)
            values.insert(QStringLiteral("phone"), *stored);
        if (m_photoBase64)
            values.insert(QStringLiteral("profile_image_base64"), *m_photoBase64);
        auto updated =
            co_await backend.from(m_table).update(values).eq(QStringLiteral("id"), m_userId).execute();
        if (guard.gone())
            co_return false;
        // A uniqueness error is read as a taken phone only if this update wrote a phone. Otherwise
        // it is reported like any other error.
        if (!updated && phoneChanged && updated.error().code == errc::UniqueViolation) {
            // Another account took the phone after the check above; the store keeps a phone to
            // one account and says so.
            taken = true;
            Q_EMIT notice(Notice::failure(QStringLiteral("رقم الهاتف مستخدم مسبقًا!")));
        } else if (!updated) {
            failure = errorText(updated.error());
        } else {
            // Takes over the number just written, so that a further save compares equal and skips
            // the lookups.
            if (phoneChanged) {
                m_loadedPhone = *stored;
                m_phoneText = normalizeIraqiPhone(*stored);
            }
            Q_EMIT notice(profileSavedNotice());
            Q_EMIT closeRequested();
        }
    }
    if (failure)
        Q_EMIT notice(Notice::failure(QStringLiteral("حدث خطأ أثناء الحفظ: ") + *failure));
    m_saving = false;
    Q_EMIT changed();
    co_return !failure && !taken;
}

} // namespace velto::app
