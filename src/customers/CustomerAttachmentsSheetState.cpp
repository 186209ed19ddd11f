/*
 * Holds the list of photo paths behind the attachments sheet and enforces its limit. Additions and
 * removals that succeed emit the whole new list. pickAndAdd() waits for the device's picker and
 * then goes through add(), so picked files meet the same checks as others.
 */
#include "customers/CustomerAttachmentsSheetState.h"

#include "common/AppContext.h"
#include "core/Diagnostics.h"
#include "core/ResumeGuard.h"
#include "customers/CustomerRecord.h"

namespace velto::customers {

CustomerAttachmentsSheetState::CustomerAttachmentsSheetState(AppContext& context, QStringList attachments,
                                                             QObject* parent)
    : QObject(parent), m_context(context), m_attachments(std::move(attachments))
{}

bool CustomerAttachmentsSheetState::isFull() const
{
    // The constructor does not trim the list it is given, so a longer one also counts as full.
    return m_attachments.size() >= kAttachmentSlots;
}

bool CustomerAttachmentsSheetState::add(const QString& path)
{
    if (isFull() || path.isEmpty())
        return false;
    m_attachments.append(path);
    Q_EMIT attachmentsChanged(m_attachments);
    return true;
}

bool CustomerAttachmentsSheetState::removeAt(int index)
{
    if (index < 0 || index >= m_attachments.size())
        return false;
    m_attachments.removeAt(index);
    Q_EMIT attachmentsChanged(m_attachments);
    return true;
}

QCoro::Task<CustomerAttachmentsSheetState::PickOutcome>
CustomerAttachmentsSheetState::pickAndAdd(ImageSource source)
{
    if (isFull())
        co_return PickOutcome::Full;
    // m_picking is set just before the wait and cleared after it, so a second call in between ends
    // here.
    if (m_picking)
        co_return PickOutcome::Busy;
    ImagePicker* picker = m_context.imagePicker;
    if (!picker) {
        diag::log(QStringLiteral("❌ فشل في اختيار الصورة: لا توجد أداة لاختيار الصور"));
        co_return PickOutcome::Failed;
    }
    const ResumeGuard guard(this);
    m_picking = true;
    auto picked = co_await picker->pickImageFile(source);
    // Once this object is gone, even clearing m_picking would touch freed memory, so the check
    // comes first.
    if (guard.gone())
        co_return PickOutcome::Cancelled;
    m_picking = false;
    if (!picked) {
        diag::log(QStringLiteral("❌ فشل في اختيار الصورة: ") + picked.error().toString());
        // The merchant should know why the camera gave nothing; other failures leave the sheet as
        // it was.
        if (picked.error().code == QLatin1String("no_camera"))
            Q_EMIT notice(Notice::plain(QStringLiteral("لا توجد كاميرا على هذا الجهاز")));
        co_return PickOutcome::Failed;
    }
    if (!picked->has_value())
        co_return PickOutcome::Cancelled;
    // add() tests the limit again because the list may have changed while the picker was open.
    co_return add(**picked) ? PickOutcome::Added : PickOutcome::Full;
}

} // namespace velto::customers
