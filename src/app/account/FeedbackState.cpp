/*
 * Loads an account's earlier complaints and suggestions and inserts new ones. The identity given
 * at construction fixes the table and the author column, while the author's id is read from the
 * preferences at each request. After each co_await the code first checks that the state still
 * exists, and only then touches its members or emits signals.
 */
#include "app/account/FeedbackState.h"

#include "backend/BackendClient.h"
#include "common/AppContext.h"
#include "core/Diagnostics.h"
#include "core/ResumeGuard.h"
#include "platform/PreferenceStore.h"

namespace velto::app {

// A missing or null value means still pending, a boolean true means accepted, and everything else
// means rejected. The type counts too: the number 1 or the text "true" is not a Bool and gives
// rejected.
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

FeedbackState::FeedbackState(AppContext& context, IdentityKind identity, QObject* parent)
    : QObject(parent), m_context(context), m_identity(identity),
      m_table(identity == IdentityKind::Merchant ? QStringLiteral("User_feedback")
                                                 : QStringLiteral("customer_feedback")),
      m_authorColumn(identity == IdentityKind::Merchant ? QStringLiteral("user_id")
                                                        : QStringLiteral("customer_id"))
{}

std::optional<QString> FeedbackState::authorId() const
{
    return m_identity == IdentityKind::Merchant ? storedUserId(m_context.prefs)
                                                : storedCustomerId(m_context.prefs);
}

QCoro::Task<void> FeedbackState::loadFeedback()
{
    const auto userId = authorId();
    if (!userId)
        co_return;
    // Taken before the request, because the state can be deleted together with its sheet while the
    // request runs. m_rows must not be written after that.
    const ResumeGuard guard(this);
    auto rows = co_await m_context.backend.from(m_table)
                    .select()
                    .eq(m_authorColumn, *userId)
                    .order(QStringLiteral("created_at"), SortOrder::Desc)
                    .execute();
    if (guard.gone())
        co_return;
    // A failed load is only logged: the rows loaded before stay, and no changed() is emitted.
    if (!rows) {
        diag::log(QStringLiteral("⚠️ خطأ أثناء جلب الشكاوى والاقتراحات: ") +
                  rows.error().toString());
        co_return;
    }
    m_rows = *rows;
    Q_EMIT changed();
}

QCoro::Task<FeedbackState::SendOutcome> FeedbackState::sendFeedback()
{
    // A text made only of spaces counts as empty. The checks from here to the Busy one change
    // nothing in the state, so their early returns have nothing to undo.
    const QString content = m_text.trimmed();
    if (content.isEmpty()) {
        Q_EMIT notice(Notice::plain(QStringLiteral("يرجى كتابة محتوى الشكوى أو المقترح")));
        co_return SendOutcome::Empty;
    }
    const auto userId = authorId();
    if (!userId)
        co_return SendOutcome::NoIdentity;
    if (m_sending)
        co_return SendOutcome::Busy;
    const ResumeGuard guard(this);
    // No suspension lies between the check of m_sending and this line, so a second call on the
    // same thread cannot slip in between.
    m_sending = true;
    Q_EMIT changed();
    // The row is complete before the insert is awaited, so changing the kind or the text meanwhile
    // does not alter what is sent.
    const RowMap row{{m_authorColumn, *userId},
                     {QStringLiteral("type"), feedbackKindText(m_kind)},
                     {QStringLiteral("content"), content}};
    auto inserted = co_await m_context.backend.from(m_table).insert(row).execute();
    // The state no longer exists here, so only the local result is used to answer the caller.
    if (guard.gone())
        co_return inserted ? SendOutcome::Sent : SendOutcome::Failed;
    // Cleared before the result is looked at, so that a send is possible again after a failure
    // too.
    m_sending = false;
    Q_EMIT changed();
    if (!inserted) {
        diag::log(QStringLiteral("❌ فشل إرسال الشكوى أو المقترح: ") + inserted.error().toString());
        Q_EMIT notice(Notice::failure(QStringLiteral("❌ تعذر الإرسال: ") + errorText(inserted.error())));
        co_return SendOutcome::Failed;
    }
    co_return SendOutcome::Sent;
}

} // namespace velto::app
