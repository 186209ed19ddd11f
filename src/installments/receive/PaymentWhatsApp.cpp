/*
 * Both text functions return an empty string, and the coroutine completes without suspending and
 * yields no notice.
 */
#include "installments/receive/PaymentWhatsApp.h"

namespace velto::installments {

QString builtInPaymentMessage()
{
    return {};
}

QString paymentWhatsAppText(const QString&, const PaymentReceipt&, double)
{
    return {};
}

QCoro::Task<std::optional<Notice>> sendPaymentWhatsApp(AppContext&, PaymentReceipt, double)
{
    co_return std::nullopt;
}

} // namespace velto::installments
