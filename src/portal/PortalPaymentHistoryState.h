#pragma once

#include "core/RowMap.h"

#include <QCoro/QCoroTask>
#include <QObject>

namespace velto {
class BackendClient;
}

namespace velto::portal {

// The payments of one installment for the customer's history sheet, newest first, and their total.
// A failed read holds no payments and says it failed: the sheet tells it apart from an installment
// with none.
class PortalPaymentHistoryState : public QObject
{
    Q_OBJECT
public:
    // `installment` is a row of a linked merchant's installments.
    PortalPaymentHistoryState(BackendClient& backend, RowMap installment, QObject* parent = nullptr);

    QCoro::Task<> load();
    bool loading() const { return m_loading; }
    bool failed() const { return m_failed; }
    const RowList& payments() const { return m_payments; }
    double total() const { return m_total; }

    // A payment's date up to its first "T".
    static QString paymentDay(const RowMap& payment);

signals:
    void changed();

private:
    BackendClient& m_backend;
    RowMap m_installment;
    bool m_loading = true;
    bool m_failed = false;
    RowList m_payments;
    double m_total = 0;
};

} // namespace velto::portal
