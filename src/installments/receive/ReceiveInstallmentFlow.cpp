#include "installments/receive/ReceiveInstallmentFlow.h"

#include "common/AppContext.h"

namespace velto::installments {

ReceiveInstallmentFlow::ReceiveInstallmentFlow(AppContext& context, ReceiveHost host, QObject* parent)
    : QObject(parent), m_context(context), m_host(host)
{}

QCoro::Task<bool> ReceiveInstallmentFlow::prepare(RowMap row)
{
    m_row = row;
    co_return false;
}

QCoro::Task<PaymentOutcome> ReceiveInstallmentFlow::savePayment()
{
    co_return PaymentOutcome{};
}

QCoro::Task<> ReceiveInstallmentFlow::notifyLinkedCustomer(RowMap, double, double)
{
    co_return;
}

void ReceiveInstallmentFlow::setSaving(bool saving)
{
    m_saving = saving;
    emit changed();
}

} // namespace velto::installments
