/*
 * Loads a user's earlier complaints and suggestions from the backend, newest first, and inserts
 * new ones under the same user id. Both operations take that id from the stored preferences and do
 * nothing on the server without it. Results reach the view through changed and notice, while
 * sendMerchantFeedback() also answers an outcome that the caller can act on.
 */
#include "app/account/MerchantFeedbackState.h"

#include "backend/BackendClient.h"
#include "common/AppContext.h"
#include "core/Diagnostics.h"
#include "core/ResumeGuard.h"
#include "platform/PreferenceStore.h"

namespace velto::app {

namespace {
const QString kTable = QStringLiteral("User_feedback");
}

// Three states come from one nullable field: null or missing is pending, the bool true is
// accepted, and anything else is rejected. The null test has to come first, or an undecided entry
// would fall through to rejected.
FeedbackStatus feedbackStatus(const QVariant& isgood)
{
    if (!isgood.isValid() || isgood.isNull())
        return {QStringLiteral("قيد الانتظار ⏳"), FeedbackStatus::Tone::Pending};
    if (isgood.typeId() == QMetaType::Bool && isgood.toBool())
        return {QStringLiteral("تم القبول ✅"), FeedbackStatus::Tone::Accepted};
    return {QStringLiteral("تم الرفض ❌"), FeedbackStatus::Tone::Rejected};
}

QString feedbackKindText(FeedbackKind kind)
{
    return kind == FeedbackKind::Complaint ? kFeedbackComplaint : kFeedbackSuggestion;
}

MerchantFeedbackState::MerchantFeedbackState(AppContext& context, QObject* parent)
    : QObject(parent), m_context(context)
{}

QCoro::Task<void> MerchantFeedbackState::loadMerchantFeedback()
{
    const auto userId = storedUserId(m_context.prefs);
    if (!userId)
        co_return;
    const ResumeGuard guard(this);
    auto rows = co_await m_context.backend.from(kTable)
                    .select()
                    .eq(QStringLiteral("user_id"), *userId)
                    .order(QStringLiteral("created_at"), SortOrder::Desc)
                    .execute();
    if (guard.gone())
        co_return;
    // On a failure the rows already held stay as they are, and changed is not emitted.
    if (!rows) {
        diag::log(QStringLiteral("⚠️ خطأ أثناء جلب الشكاوى والاقتراحات: ") +
                  rows.error().toString());
        co_return;
    }
    m_rows = *rows;
    Q_EMIT changed();
}

QCoro::Task<MerchantFeedbackState::SendOutcome> MerchantFeedbackState::sendMerchantFeedback()
{
    // The trimmed copy is both tested and stored, so text of blanks only counts as empty.
    const QString content = m_text.trimmed();
    if (content.isEmpty()) {
        Q_EMIT notice(Notice::plain(QStringLiteral("يرجى كتابة محتوى الشكوى أو المقترح")));
        co_return SendOutcome::Empty;
    }
    const auto userId = storedUserId(m_context.prefs);
    if (!userId)
        co_return SendOutcome::NoIdentity;
    // One insert at a time: a second call during a send would add the same entry twice.
    if (m_sending)
        co_return SendOutcome::Busy;
    const ResumeGuard guard(this);
    m_sending = true;
    Q_EMIT changed();
    const RowMap row{{QStringLiteral("user_id"), *userId},
                     {QStringLiteral("type"), feedbackKindText(m_kind)},
                     {QStringLiteral("content"), content}};
    auto inserted = co_await m_context.backend.from(kTable).insert(row).execute();
    // The state is gone, so the answer comes from the local result and no member is touched.
    if (guard.gone())
        co_return inserted ? SendOutcome::Sent : SendOutcome::Failed;
    m_sending = false;
    Q_EMIT changed();
    if (!inserted) {
        diag::log(QStringLiteral("❌ فشل إرسال الشكوى أو المقترح: ") + inserted.error().toString());
        Q_EMIT notice(Notice::failure(QStringLiteral("❌ تعذر الإرسال: ") + errorText(inserted.error())));
        co_return SendOutcome::Failed;
    }
    // The new entry is not added to m_rows; it appears with the next load.
    co_return SendOutcome::Sent;
}

} // namespace velto::app
