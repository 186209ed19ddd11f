/*
 * Keeps the contracts of one customer for a page to draw. A load empties the held data, awaits a
 * fresh set and announces the outcome through changed(), while the search only picks positions in
 * the list already held. Loads are numbered, so they may overlap and the late answer of an older
 * one is dropped. Statement printing runs apart from loading, under its own flag and signal.
 */
#include "installments/account/CustomerInstallmentsState.h"

#include "common/AppContext.h"
#include "common/ErrorText.h"
#include "common/ExternalUrl.h"
#include "core/Clock.h"
#include "core/ResumeGuard.h"
#include "installments/account/CustomerInstallmentsData.h"
#include "installments/receive/ReceiveInstallmentFlow.h"
#include "receipts/documents/InstallmentStatements.h"

namespace velto::installments {

CustomerInstallmentsState::CustomerInstallmentsState(AppContext& context, QString customerId, QObject* parent)
    : QObject(parent), m_context(context), m_customerId(std::move(customerId)),
      m_receiveFlow(new ReceiveInstallmentFlow(context, ReceiveHost::CustomerPage, this))
{
    // The co_return makes this lambda a coroutine that gives the task its signature asks for. It
    // finishes as soon as the load is started, so whoever awaits it is not held up until the
    // contracts arrive.
    m_receiveFlow->setReload([this]() -> QCoro::Task<> {
        reload();
        co_return;
    });
}

void CustomerInstallmentsState::setItemQuery(const QString& typed)
{
    const QString query = typed.toLower();
    if (query == m_itemQuery)
        return;
    m_itemQuery = query;
    emit queryChanged();
}

QList<qsizetype> CustomerInstallmentsState::shownIndexes() const
{
    // The positions index the present m_installments and go stale with the next load. With four
    // contracts of which the first and the last match, the result is 0 and 3.
    QList<qsizetype> shown;
    for (qsizetype i = 0; i < m_installments.size(); ++i) {
        if (itemMatches(m_installments.at(i), m_itemQuery))
            shown.append(i);
    }
    return shown;
}

CustomerCardFigures CustomerInstallmentsState::figures(const RowMap& row) const
{
    return customerCardFigures(row, now());
}

QDateTime CustomerInstallmentsState::now() const
{
    return m_context.clock.now();
}

RowMap CustomerInstallmentsState::handOverRow(const RowMap& row) const
{
    RowMap copy = row;
    // Overwrites the `customers` value the row carried; without a loaded customer the copy gets an
    // empty record.
    copy.insert(QStringLiteral("customers"), QVariant::fromValue(m_customer.value_or(RowMap())));
    return copy;
}

Status CustomerInstallmentsState::callCustomer() const
{
    const QString phone = m_customer ? m_customer->text(QStringLiteral("cust_phone")) : QString();
    const QString link = phoneCallLink(phone);
    if (link.isEmpty())
        return Error::of(kLinkInvalid, QStringLiteral("no phone to call"));
    return openExternalUrl(m_context.links, link);
}

QCoro::Task<> CustomerInstallmentsState::loadCustomerInstallments()
{
    // If load 1 is waiting when load 2 starts, m_loadNumber becomes 2. The answer to load 1 still
    // carries 1 and is dropped below, which leaves the state Pending until load 2 ends.
    const quint64 number = ++m_loadNumber;
    m_loadState = LoadState::Pending;
    m_error.clear();
    m_customer.reset();
    m_installments.clear();
    emit changed();

    const ResumeGuard guard(this);
    Result<CustomerInstallmentsData> data =
        co_await installments::loadCustomerInstallments(m_context, m_customerId);
    if (guard.gone() || number != m_loadNumber)
        co_return;
    if (!data) {
        m_loadState = LoadState::Failed;
        m_error = errorDescription(data.error());
    } else {
        m_loadState = LoadState::Done;
        m_customer = data.value().customer;
        m_installments = data.value().installments;
    }
    emit changed();
}

void CustomerInstallmentsState::reload()
{
    loadCustomerInstallments();
}

QCoro::Task<Result<RowList>> CustomerInstallmentsState::loadPayments(const QString& installmentId) const
{
    return loadInstallmentPayments(m_context, installmentId);
}

QCoro::Task<std::optional<Notice>> CustomerInstallmentsState::printStatement(RowMap contract,
                                                                             QStringList fontFamilies)
{
    // The flag is tested and set with no await in between, so a second click cannot slip in before
    // it is up.
    if (m_printingStatement)
        co_return std::nullopt;
    const ResumeGuard guard(this);
    m_printingStatement = true;
    emit statementPrintingChanged(true);
    const std::optional<Notice> notice =
        co_await receipts::printInstallmentStatement(m_context, std::move(fontFamilies), std::move(contract));
    if (guard.gone())
        co_return std::nullopt;
    m_printingStatement = false;
    emit statementPrintingChanged(false);
    co_return notice;
}

} // namespace velto::installments
