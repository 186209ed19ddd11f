/*
 * Holds one customer record while it is edited and moves it between the form and the backend.
 * loadCustomerForEdit must run first: m_loading starts true, and until the load ends
 * updateCustomer returns false. The setters and coroutines announce their changes with changed(),
 * so a view can redraw from the getters. Both coroutines check a ResumeGuard after their backend
 * wait, because the object may have been destroyed meanwhile. The AppContext is held by reference
 * and used in the destructor too, so it must outlive the state.
 */
#include "customers/CustomerEditState.h"

#include "backend/BackendClient.h"
#include "backend/ErrorCodes.h"
#include "common/AppContext.h"
#include "common/Identity.h"
#include "core/Diagnostics.h"
#include "core/ResumeGuard.h"
#include "customers/AttachmentImages.h"
#include "customers/CustomerRecord.h"
#include "platform/Files.h"

namespace velto::customers {

namespace {

const QString kCustomers = QStringLiteral("customers");

Notice loadFailedNotice()
{
    return Notice::failure(QStringLiteral("تعذر تحميل بيانات العميل"));
}

// All nine slots, rewritten from the list in its order: the photos fill slots 1, 2, 3 … and the
// rest are emptied. A photo that does not decode leaves its slot empty; a file that cannot be read
// fails the whole change, so no photo is lost by a half-written update.
Status putPhotoSlots(RowMap& change, const QStringList& attachments, const Files* files)
{
    // Each slot gets a null first, so slots past the new count are cleared in the store instead of
    // keeping old photos. With 3 files, slots 1 to 3 are then overwritten and the rest stay null;
    // if the second file does not decode, slot 2 stays null and the third photo still goes to slot
    // 3.
    for (const QString& column : attachmentSlotColumns())
        change.insert(column, QVariant());
    const int count = std::min<int>(int(attachments.size()), kAttachmentSlots);
    // An empty list needs no reading, so removing all the photos works even without file access.
    if (count > 0 && !files)
        return Error::of(QLatin1String("no_files"), QStringLiteral("no file access on this machine"));
    for (int i = 0; i < count; ++i) {
        const Result<QByteArray> bytes = files->readAll(attachments.at(i));
        if (!bytes)
            return bytes.error();
        if (const std::optional<QString> image = compressAttachmentImage(*bytes))
            change.insert(attachmentSlotColumn(i + 1), *image);
    }
    return {};
}

} // namespace

CustomerEditState::CustomerEditState(AppContext& context, QString customerId, QObject* parent)
    : QObject(parent), m_context(context), m_customerId(std::move(customerId))
{}

CustomerEditState::~CustomerEditState()
{
    removeTemporaryFiles();
}

void CustomerEditState::setField(const QString& column, const QString& text)
{
    m_fields.setField(column, text);
    Q_EMIT changed();
}

void CustomerEditState::setAccountType(const QString& type)
{
    m_fields.setAccountType(type);
    Q_EMIT changed();
}

void CustomerEditState::setAttachments(const QStringList& files)
{
    m_fields.setAttachments(files);
    // While this flag is false, updateCustomer leaves the photo columns out of the update.
    m_attachmentsChanged = true;
    Q_EMIT changed();
}

void CustomerEditState::removeTemporaryFiles()
{
    if (!m_context.files)
        return;
    for (const QString& path : std::as_const(m_temporaryFiles)) {
        const Status removed = m_context.files->remove(path);
        if (!removed)
            diag::log(QStringLiteral("⚠️ تعذر حذف نسخة مؤقتة من صورة: ") +
                      removed.error().toString());
    }
    // Emptied even when a removal failed: each file is tried once and a failure is only logged.
    m_temporaryFiles.clear();
}

void CustomerEditState::failLoad(const Error& error)
{
    diag::log(QStringLiteral("❌ فشل في جلب بيانات العميل: ") + error.toString());
    m_loadFailed = true;
    Q_EMIT notice(loadFailedNotice());
}

QCoro::Task<> CustomerEditState::loadCustomerForEdit()
{
    const std::optional<QString> userId = storedUserId(m_context.prefs);
    if (!userId) {
        m_loading = false;
        Q_EMIT changed();
        co_return;
    }
    const ResumeGuard guard(this);
    auto row = co_await m_context.backend.from(kCustomers)
                   .select()
                   .eq(QStringLiteral("user_id"), *userId)
                   .eq(QStringLiteral("id"), m_customerId)
                   .single();
    if (guard.gone())
        co_return;
    if (!row) {
        failLoad(row.error());
    } else {
        m_fields.fillFrom(*row);
        // Without file access the photos count as an empty list and the load still succeeds. A
        // failed copy fails the whole load, so saving is refused although the fields are already
        // filled.
        Result<QStringList> copies = m_context.files ? attachmentsToTempFiles(*m_context.files, *row)
                                                     : Result<QStringList>(QStringList());
        if (!copies) {
            failLoad(copies.error());
        } else {
            m_temporaryFiles = *copies;
            // Set on m_fields directly, not through setAttachments(), so that loading does not
            // mark the photos as changed.
            m_fields.setAttachments(*copies);
        }
    }
    m_loading = false;
    Q_EMIT changed();
}

QCoro::Task<bool> CustomerEditState::updateCustomer()
{
    if (m_saving || m_loading)
        co_return false;
    if (m_loadFailed) {
        Q_EMIT notice(loadFailedNotice());
        co_return false;
    }
    const bool named = m_fields.checkName();
    // Emitted for both outcomes of the check, so that a new message appears or an older one goes.
    Q_EMIT changed();
    if (!named)
        co_return false;
    const std::optional<QString> userId = storedUserId(m_context.prefs);
    if (!userId)
        co_return false;
    // Set before the wait, so a second press during the request is refused at the top.
    m_saving = true;
    Q_EMIT changed();

    RowMap change = m_fields.personalRow();
    const Status photos =
        m_attachmentsChanged ? putPhotoSlots(change, m_fields.attachments(), m_context.files) : Status();
    QString failure;
    if (!photos) {
        diag::log(QStringLiteral("❌ فشل في تحديث العميل: ") + photos.error().toString());
        failure = QStringLiteral("تعذر قراءة إحدى صور المرفقات");
    } else {
        const ResumeGuard guard(this);
        // Selecting the id makes the update return the rows it hit, so an empty list tells a
        // missing record from a successful write.
        auto updated = co_await m_context.backend.from(kCustomers)
                           .update(change)
                           .eq(QStringLiteral("id"), m_customerId)
                           .eq(QStringLiteral("user_id"), *userId)
                           .select(QStringLiteral("id"))
                           .execute();
        // The object is gone, so no member may be touched; the caller still gets the real outcome
        // from the local result.
        if (guard.gone())
            co_return updated.ok() && !updated->isEmpty();
        if (!updated) {
            diag::log(QStringLiteral("❌ فشل في تحديث العميل: ") + updated.error().toString());
            failure = storeErrorText(updated.error());
        } else if (updated->isEmpty()) {
            // Nothing matched: the record was deleted meanwhile (or is not this merchant's).
            diag::log(QStringLiteral("❌ فشل في تحديث العميل: no row matched ") + m_customerId);
            failure = QStringLiteral("لم يتم العثور على الحساب، ربما حُذف");
        }
    }
    m_saving = false;
    Q_EMIT changed();
    // An empty text is the mark of success, so each failing branch has to set a non-empty one.
    if (!failure.isEmpty()) {
        Q_EMIT notice(Notice::failure(QStringLiteral("فشل في تحديث البيانات: ") + failure));
        co_return false;
    }
    Q_EMIT closeRequested();
    co_return true;
}

} // namespace velto::customers
