/*
 * Carries one link request from question to answer: approving switches the customer_links row on
 * and then reports true through closeRequested, while refusing reports false without writing
 * anything. The face is derived from m_linked and m_failureText, and `changed` follows when they
 * are updated so that the view can redraw. A failed write leaves the request open for another try.
 */
#include "portal/LinkRequestState.h"

#include "backend/BackendClient.h"
#include "common/ErrorText.h"
#include "core/Diagnostics.h"
#include "core/ResumeGuard.h"

#include <QCoro/QCoroTimer>
#include <QTimer>

namespace velto::portal {

namespace {

const QString kFailurePrefix = QStringLiteral("فشل في ربط الحساب: ");

} // namespace

LinkRequestState::LinkRequestState(BackendClient& backend, QString linkId, QString merchantName,
                                   QObject* parent)
    : QObject(parent), m_backend(backend), m_linkId(std::move(linkId)),
      m_merchantName(std::move(merchantName))
{}

LinkRequestState::Face LinkRequestState::face() const
{
    if (m_linked)
        return Face::Success;
    return m_failureText ? Face::Failure : Face::Question;
}

// Calls during a write, after success or after closing do nothing; a call after a failure is the
// retry and first clears the old text.
QCoro::Task<> LinkRequestState::approveLinkRequest()
{
    if (m_busy || m_linked || m_closed)
        co_return;
    const ResumeGuard guard(this);
    m_busy = true;
    m_failureText.reset();
    emit changed();
    const RowMap values{{QStringLiteral("is_active"), true}};
    auto updated = co_await m_backend.from(QStringLiteral("customer_links"))
                       .update(values)
                       .eq(QStringLiteral("id"), m_linkId)
                       .select(QStringLiteral("id, is_active"))
                       .execute();
    if (guard.gone())
        co_return;
    m_busy = false;
    // Only a row the store switched on counts: a request deleted meanwhile, or one that is not
    // this customer's, changes nothing and must not read as linked.
    bool switchedOn = false;
    if (updated)
        for (const RowMap& row : *updated)
            if (row.text(QStringLiteral("id")) == m_linkId && row.value(QStringLiteral("is_active")).toBool())
                switchedOn = true;
    // A failed query is logged and described, while one that worked but switched on no matching
    // row gets its own text and no log entry.
    if (!updated || !switchedOn) {
        if (!updated)
            diag::log(QStringLiteral("❌ فشل تفعيل الربط: ") + updated.error().message);
        m_failureText = kFailurePrefix + (updated ? QStringLiteral("لم يعد طلب الربط هذا متاحاً")
                                                  : errorDescription(updated.error()));
        emit changed();
        co_return;
    }
    m_linked = true;
    emit changed();
    // The success face stays up for CloseAfterLinkedMs. If finish() closes earlier, the object is
    // gone or m_closed is set, and the later close does nothing.
    co_await QCoro::sleepFor(std::chrono::milliseconds(CloseAfterLinkedMs));
    if (guard.gone())
        co_return;
    close(true);
}

void LinkRequestState::refuse()
{
    // A running write may still link the account, so a refusal now could contradict it.
    if (m_busy)
        return;
    close(false);
}

void LinkRequestState::finish()
{
    if (m_linked)
        close(true);
}

void LinkRequestState::close(bool approved)
{
    if (m_closed)
        return;
    m_closed = true;
    emit closeRequested(approved);
}

} // namespace velto::portal
