/*
 * Loads the payments of an installment and adds up their amounts for the view that listens to
 * changed(). Each load emits the signal at its start and again when the result is in place, with
 * flags, payments and total already consistent.
 */
#include "portal/PortalPaymentHistoryState.h"

#include "backend/BackendClient.h"
#include "core/Diagnostics.h"
#include "core/ResumeGuard.h"
#include "portal/PortalHomeData.h"

namespace velto::portal {

PortalPaymentHistoryState::PortalPaymentHistoryState(BackendClient& backend, RowMap installment,
                                                     QObject* parent)
    : QObject(parent), m_backend(backend), m_installment(std::move(installment))
{}

QCoro::Task<> PortalPaymentHistoryState::load()
{
    const ResumeGuard guard(this);
    m_loading = true;
    emit changed();
    // The installment's own customer row too: the payments asked for are the linked row's, not
    // whatever else an id might match.
    auto rows = co_await m_backend.from(QStringLiteral("payments"))
                    .select(QStringLiteral("payment_date, amount_paid"))
                    .eq(QStringLiteral("installment_id"), m_installment.text(QStringLiteral("id")))
                    .eq(QStringLiteral("customer_id"), m_installment.text(QStringLiteral("customer_id")))
                    .order(QStringLiteral("payment_date"), SortOrder::Desc, Nulls::Last)
                    .execute();
    // The object may be deleted while the query runs, so no member may be touched after the wait
    // until this check has passed.
    if (guard.gone())
        co_return;
    m_loading = false;
    m_failed = !rows;
    // Clearing before the result is examined leaves a failed reload with no payments and a total
    // of 0, not the earlier ones.
    m_payments.clear();
    m_total = 0;
    if (rows) {
        m_payments = std::move(rows).value();
        for (const RowMap& payment : std::as_const(m_payments))
            m_total += amountValue(payment.value(QStringLiteral("amount_paid")));
    } else {
        diag::log(QStringLiteral("❌ تعذر تحميل سجل الدفعات: ") + rows.error().message);
    }
    emit changed();
}

QString PortalPaymentHistoryState::paymentDay(const RowMap& payment)
{
    const QString date = payment.text(QStringLiteral("payment_date"));
    // With the "T" at index 10 the first 10 characters remain; a text without one is returned
    // whole.
    const qsizetype t = date.indexOf(QLatin1Char('T'));
    return t < 0 ? date : date.left(t);
}

} // namespace velto::portal
