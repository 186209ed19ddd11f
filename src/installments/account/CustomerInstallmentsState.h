#pragma once

#include "common/Notice.h"
#include "core/Result.h"
#include "core/RowMap.h"
#include "installments/account/CustomerCardFigures.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace velto {
struct AppContext;
}

namespace velto::installments {

class ReceiveInstallmentFlow;

// The data of one customer's installments page: the customer's record and contracts as the last
// load brought them, the item search, and the receive flow of its cards. Each load replaces the
// previous one; while one runs nothing of an earlier load is shown, and only the newest load's
// result counts.
class CustomerInstallmentsState : public QObject
{
    Q_OBJECT
public:
    enum class LoadState
    {
        Pending,
        Failed,
        Done,
    };

    CustomerInstallmentsState(AppContext& context, QString customerId, QObject* parent = nullptr);

    AppContext& context() const { return m_context; }
    const QString& customerId() const { return m_customerId; }

    LoadState loadState() const { return m_loadState; }
    // The error of a failed load.
    const QString& errorText() const { return m_error; }
    // None until a load is done, and when the id names none of the merchant's customers.
    const std::optional<RowMap>& customer() const { return m_customer; }
    const RowList& installments() const { return m_installments; }

    // The search text, lower-cased as typed and not trimmed.
    const QString& itemQuery() const { return m_itemQuery; }
    void setItemQuery(const QString& typed);
    // Positions in installments() of the cards the search keeps, in the load's order.
    QList<qsizetype> shownIndexes() const;

    // What a card works out from its row now.
    CustomerCardFigures figures(const RowMap& row) const;
    QDateTime now() const;

    // The receive flow of the cards: its reload starts a new load without waiting.
    ReceiveInstallmentFlow& receiveFlow() const { return *m_receiveFlow; }
    // A copy of a card's row for the receive, details and delete flows: its `customers` is the
    // page's own customer record; the card's row stays as it is.
    RowMap handOverRow(const RowMap& row) const;

    // Calls the customer: a "tel:" link of the stored phone's digits (and its leading "+") handed
    // to the machine. Fails when there is no phone or the machine took no such link.
    Status callCustomer() const;

    // A new load of the customer and its contracts.
    QCoro::Task<> loadCustomerInstallments();
    // The same, started and not awaited.
    void reload();
    // The payments of one contract of the page.
    QCoro::Task<Result<RowList>> loadPayments(const QString& installmentId) const;

    // One statement at a time for the whole page: every card's statement button shows it.
    bool isPrintingStatement() const { return m_printingStatement; }
    // The contract's statement as a PDF opened outside, in `fontFamilies`; the flag is set for
    // the whole run and cleared on every end. Gives what to tell the merchant; nothing while
    // another statement runs or when the page went meanwhile.
    QCoro::Task<std::optional<Notice>> printStatement(RowMap contract, QStringList fontFamilies);

signals:
    // A load started or ended.
    void changed();
    // The search text changed: the shown cards change, nothing is reloaded.
    void queryChanged();
    // A statement started or ended.
    void statementPrintingChanged(bool printing);

private:
    AppContext& m_context;
    const QString m_customerId;
    LoadState m_loadState = LoadState::Pending;
    QString m_error;
    std::optional<RowMap> m_customer;
    RowList m_installments;
    QString m_itemQuery;
    quint64 m_loadNumber = 0;
    ReceiveInstallmentFlow* m_receiveFlow;
    bool m_printingStatement = false;
};

} // namespace velto::installments
