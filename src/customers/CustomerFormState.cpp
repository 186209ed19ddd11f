/*
 * Holds what the merchant has entered for a new account and stores it as one customer row. The
 * setters update the fields and announce the change, and a phone picked from the contacts takes
 * the same path as a typed one. Saving checks the name, finds the stored user, builds the row with
 * its photos and then waits for the insert. The saving flag covers that whole stretch and blocks a
 * second save.
 */
#include "customers/CustomerFormState.h"

#include "backend/BackendClient.h"
#include "common/AppContext.h"
#include "common/Identity.h"
#include "core/Clock.h"
#include "core/Diagnostics.h"
#include "core/ResumeGuard.h"
#include "customers/AttachmentImages.h"
#include "customers/ContactPicking.h"
#include "customers/CustomerRecord.h"
#include "platform/Files.h"

namespace velto::customers {

namespace {

// The photos of a new record by list position: a file that is gone or does not convert leaves its
// slot out, and the photos after it keep their own slots.
void addPhotoSlots(RowMap& row, const QStringList& attachments, const Files* files)
{
    if (!files)
        return;
    const int count = std::min<int>(int(attachments.size()), kAttachmentSlots);
    // Slots count from 1. With three photos and the second file gone, slots 1 and 3 are filled and
    // slot 2 gets no column in the row.
    for (int i = 0; i < count; ++i) {
        const QString& path = attachments.at(i);
        if (!files->exists(path))
            continue;
        const Result<QByteArray> bytes = files->readAll(path);
        if (!bytes) {
            diag::log(QStringLiteral("⚠️ تعذر قراءة المرفق: ") + bytes.error().toString());
            continue;
        }
        if (const std::optional<QString> image = compressAttachmentImage(*bytes))
            row.insert(attachmentSlotColumn(i + 1), *image);
    }
}

} // namespace

CustomerFormState::CustomerFormState(AppContext& context, QObject* parent)
    : QObject(parent), m_context(context), m_contacts(new ContactPicking(context, this))
{
    // Set on the fields directly: nothing can be connected to changed() while the object is being
    // built.
    m_fields.setAccountType(kCustomerAccount);
    connect(m_contacts, &ContactPicking::phonePicked, this,
            [this](const QString& phone) { setField(QStringLiteral("cust_phone"), phone); });
}

void CustomerFormState::setField(const QString& column, const QString& text)
{
    m_fields.setField(column, text);
    Q_EMIT changed();
}

void CustomerFormState::setAccountType(const QString& type)
{
    m_fields.setAccountType(type);
    Q_EMIT changed();
}

void CustomerFormState::setAttachments(const QStringList& files)
{
    m_fields.setAttachments(files);
    Q_EMIT changed();
}

QCoro::Task<bool> CustomerFormState::saveNewCustomer()
{
    if (m_saving)
        co_return false;
    const bool named = m_fields.checkName();
    // Sent before the result is looked at, so the page redraws whether the name passed or not.
    Q_EMIT changed();
    if (!named)
        co_return false;
    const std::optional<QString> userId = storedUserId(m_context.prefs);
    if (!userId)
        co_return false;
    // The early returns above leave the flag untouched. There is no suspension between the test of
    // m_saving and this line, so a second press cannot slip in between.
    m_saving = true;
    Q_EMIT changed();

    RowMap row = m_fields.personalRow();
    row.insert(QStringLiteral("user_id"), *userId);
    // The device's local time without a zone: Qt's ISO form of a local time would add the offset.
    row.insert(QStringLiteral("created_at"),
               m_context.clock.now().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz")));
    addPhotoSlots(row, m_fields.attachments(), m_context.files);

    // The object may be destroyed while the insert is under way. After that no member may be
    // touched, but the caller still gets the insert's real outcome.
    const ResumeGuard guard(this);
    auto inserted = co_await m_context.backend.from(QStringLiteral("customers")).insert(row).execute();
    if (guard.gone())
        co_return inserted.ok();
    m_saving = false;
    if (!inserted) {
        diag::log(QStringLiteral("❌ فشل في حفظ العميل: ") + inserted.error().toString());
        Q_EMIT notice(
            Notice::failure(QStringLiteral("فشل في حفظ البيانات: ") + storeErrorText(inserted.error())));
        Q_EMIT changed();
        co_return false;
    }
    // The flag is already down when listeners redraw, and the close request goes last because it
    // makes the page finish.
    Q_EMIT changed();
    Q_EMIT closeRequested();
    co_return true;
}

} // namespace velto::customers
