/*
 * Holds the values of one debt payment while its sheet is open and writes them as one row. The
 * constructor takes the totals, names and proposals from the page row, the sheet then edits the
 * public text fields, and saveDebtPayment checks and sends them. A saving flag, announced through
 * the changed signal, keeps a second save from starting while one is running.
 */
#include "debtbooks/ReceiveDebtPaymentState.h"

#include "backend/BackendClient.h"
#include "backend/ErrorCodes.h"
#include "common/AppContext.h"
#include "common/Identity.h"
#include "core/Clock.h"
#include "core/Diagnostics.h"
#include "core/ResumeGuard.h"
#include "debtbooks/DebtBookRules.h"
#include "debtbooks/DebtPageRules.h"

namespace velto::debtbooks {

// The members are initialised in the order they are declared, so m_page must stay declared before
// the totals and the name, which are read from it after the move.
ReceiveDebtPaymentState::ReceiveDebtPaymentState(AppContext& context, RowMap page, QObject* parent)
    : QObject(parent), m_context(context), m_page(std::move(page)),
      m_totalDebt(debtAmount(m_page.value(QStringLiteral("total_debt")))),
      m_remaining(debtAmount(m_page.value(QStringLiteral("remaining")))),
      m_pageName(m_page.text(QStringLiteral("page_name")))
{
    const RowMap customer = m_page.embedded(QStringLiteral("customers"));
    // The fallback word covers a missing or null name. A name stored as empty text is kept empty.
    m_customerName = customer.contains(QStringLiteral("cust_name")) &&
                             !customer.value(QStringLiteral("cust_name")).isNull()
                         ? customer.text(QStringLiteral("cust_name"))
                         : QStringLiteral("عميل");
    paymentDate = context.clock.today().toString(QStringLiteral("yyyy-MM-dd"));
    // The whole remaining amount is proposed; the merchant types over it.
    amountText = formatSheetAmount(m_remaining);
}

QDate ReceiveDebtPaymentState::today() const
{
    return m_context.clock.today();
}

QCoro::Task<ReceiveDebtPaymentState::SaveOutcome> ReceiveDebtPaymentState::saveDebtPayment()
{
    // Tested before anything else, so a second press neither sends a row nor changes the flag of
    // the running save.
    if (m_saving)
        co_return SaveOutcome::Busy;
    diag::log(QStringLiteral("💬 amountText: \"") + amountText.trimmed() + QLatin1Char('"'));
    const double amount = parseDebtPaymentAmount(amountText);
    // Written as a negation so that NaN is refused too, since every comparison with NaN is false.
    // Refusing here happens before the flag is set, so the button doesn't flicker.
    if (!(amount > 0))
        co_return SaveOutcome::Refused;
    const ResumeGuard guard(this);
    m_saving = true;
    emit changed();
    const std::optional<QString> uid = storedUserId(m_context.prefs);
    if (!uid) {
        m_saving = false;
        emit changed();
        co_return SaveOutcome::NoUser;
    }
    // The page's own client_id comes first and the embedded customer's id second. With neither,
    // the row carries a null rather than an empty text.
    QString clientId = m_page.text(QStringLiteral("client_id"));
    if (clientId.isEmpty())
        clientId = m_page.embedded(QStringLiteral("customers")).text(QStringLiteral("id"));
    const QString note = noteText.trimmed();
    RowMap row;
    row.insert(QStringLiteral("page_id"), m_page.text(QStringLiteral("id")));
    row.insert(QStringLiteral("user_id"), *uid);
    row.insert(QStringLiteral("client_id"), clientId.isEmpty() ? QVariant() : QVariant(clientId));
    row.insert(QStringLiteral("amount_paid"), amount);
    row.insert(QStringLiteral("payment_method"), QStringLiteral("نقدي"));
    // An empty note is no note.
    row.insert(QStringLiteral("payment_note"), note.isEmpty() ? QVariant() : QVariant(note));
    row.insert(QStringLiteral("payment_date"), paymentDate.trimmed());
    row.insert(QStringLiteral("request_key"), m_requestKey.current());
    QueryBuilder request = m_context.backend.from(QStringLiteral("debt_payments"));
    request.insert(row);
    const Result<RowList> written = co_await request.execute();
    // With this object destroyed during the request, no member may be touched and no signal sent.
    // The answer comes from the local result alone.
    if (guard.gone())
        co_return written.ok() ? SaveOutcome::Saved : SaveOutcome::Failed;
    m_saving = false;
    emit changed();
    if (!written.ok()) {
        diag::log(QStringLiteral("❌ خطأ أثناء الحفظ: ") + written.error().toString());
        // The store refuses an amount of 0 or less by itself: the sheet's own refusal.
        if (written.error().code == errc::CheckViolation)
            co_return SaveOutcome::Refused;
        co_return SaveOutcome::Failed;
    }
    // Reached after a successful write only. A refused or failed save returns earlier and leaves
    // the key in place for the retry.
    m_requestKey.settle();
    co_return SaveOutcome::Saved;
}

} // namespace velto::debtbooks
