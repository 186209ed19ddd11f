#pragma once

#include "common/Notice.h"
#include "core/RowMap.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>

namespace velto {
struct AppContext;
} // namespace velto

namespace velto::accounts {

class PaymentsLogState;

// One deletion of a payment of the log, once the password was confirmed: the bin way (the store
// archives and deletes in one step, only for a paid-off contract) or the refund way (the store
// deletes and adds the amount back to the contract). One way at a time: while either runs both
// are closed, so a payment can never be archived and refunded at once. The screen's refund flag
// also keeps a second refund of another dialog from starting.
//
// Every outcome comes as a notice; a success reloads the log first and then asks to close.
class PaymentDeletion : public QObject
{
    Q_OBJECT
public:
    PaymentDeletion(AppContext& context, PaymentsLogState* log, RowMap payment, QObject* parent = nullptr);

    // The contract's remaining amount, read once before the dialog opens; 0 when the contract or
    // its value is missing, or when the read fails (the store checks again in any case).
    QCoro::Task<> readRemaining();
    double remaining() const { return m_remaining; }
    const RowMap& payment() const { return m_payment; }

    bool deleting() const { return m_deleting; }
    bool restoring() const { return m_restoring; }
    bool busy() const { return m_deleting || m_restoring; }
    bool canMoveToTrash() const { return !busy(); }
    bool canRefund() const;

    QCoro::Task<> movePaymentToTrash();
    QCoro::Task<> deletePaymentWithRefund();

    static QString owesText() { return QStringLiteral("لا يمكن حذف الدفعة لأن هناك مبلغًا متبقيًا"); }

signals:
    void changed();
    void notice(const velto::Notice& notice);
    void closeRequested();

private:
    void setDeleting(bool on);
    void setRestoring(bool on);

    AppContext& m_context;
    QPointer<PaymentsLogState> m_log;
    RowMap m_payment;
    double m_remaining = 0;
    bool m_deleting = false;
    bool m_restoring = false;
};

} // namespace velto::accounts
