#pragma once

#include "common/RequestKey.h"
#include "core/RowMap.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QObject>
#include <QString>

namespace velto {
struct AppContext;
}

namespace velto::debtbooks {

// A cash payment on one page, as the receive sheet holds it from its opening: the page's total and
// remaining, today's date, the remaining amount proposed, an optional note; the save writes one
// `debt_payments` row paid in cash.
class ReceiveDebtPaymentState : public QObject
{
    Q_OBJECT
public:
    // `page` is a row of the pages list (with `total_debt`, `remaining` and the embedded customer).
    ReceiveDebtPaymentState(AppContext& context, RowMap page, QObject* parent = nullptr);

    const RowMap& page() const { return m_page; }
    double totalDebt() const { return m_totalDebt; }
    // May be below zero: a page paid beyond its items.
    double remaining() const { return m_remaining; }
    const QString& pageName() const { return m_pageName; }
    const QString& customerName() const { return m_customerName; }
    bool isSaving() const { return m_saving; }
    // Where the date picker opens, whatever the field shows.
    QDate today() const;

    QString paymentDate;
    QString amountText;
    QString noteText;

    enum class SaveOutcome
    {
        Saved,
        Refused, // the amount is 0, below 0 or no number (here or by the store)
        NoUser,
        Failed,
        Busy,
    };
    // The payment carries the sheet's request key: every retry while the sheet is open sends the
    // same one, so a save whose reply was lost is not written twice.
    QCoro::Task<SaveOutcome> saveDebtPayment();
    // The key the sheet's save sends (made at the first press).
    const QString& requestKey() { return m_requestKey.current(); }

Q_SIGNALS:
    void changed();

private:
    AppContext& m_context;
    RowMap m_page;
    double m_totalDebt;
    double m_remaining;
    QString m_pageName;
    QString m_customerName;
    bool m_saving = false;
    RequestKey m_requestKey;
};

} // namespace velto::debtbooks
