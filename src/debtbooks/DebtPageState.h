#pragma once

#include "common/Notice.h"
#include "common/RequestKey.h"
#include "core/RowMap.h"
#include "debtbooks/DebtInvoiceDocument.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace velto {
struct AppContext;
}

namespace velto::debtbooks {

// What the page screen is opened with; fixed while it is open.
struct DebtPageArgs
{
    QString pageId;
    QString pageName;
    QString customerName;
    QString clientId;
    // 0 or less: the page has no credit limit.
    double creditLimit = 0;
};

// One page's items sold on credit and their total: loading them, adding one (with the question
// when it takes the page past its credit limit) and deleting one; the sales invoice's content.
class DebtPageState : public QObject
{
    Q_OBJECT
public:
    DebtPageState(AppContext& context, DebtPageArgs args, QObject* parent = nullptr);

    const DebtPageArgs& args() const { return m_args; }
    const RowList& items() const { return m_items; }
    double total() const { return m_total; }
    bool isLoading() const { return m_loading; }
    bool loadFailed() const { return m_loadFailed; }
    bool isSending() const { return m_sending; }
    void setSending(bool sending);
    const std::optional<QString>& userId() const { return m_userId; }

    // The signed-in merchant, written into every new item.
    void loadDebtPageUserId();
    // The page's items of the signed-in merchant, as the store returns them; a failure keeps what
    // was shown and says so.
    QCoro::Task<void> loadDebtEntries();

    // Asked when an item takes the page past its limit: the limit and the total after adding it;
    // true to go on.
    using ConfirmLimit = std::function<QCoro::Task<bool>(double limit, double totalAfter)>;
    enum class AddOutcome
    {
        Saved,
        Refused,  // no item name or no price above 0
        Declined, // the merchant kept within the credit limit
        Failed,
        Busy, // an add is running already
    };
    // Adds the item typed and appends the stored row; the view clears its fields on `Saved` only.
    // The item carries a request key kept from the first press until it is saved, so a retry after
    // a lost reply answers the first row instead of writing a second.
    QCoro::Task<AddOutcome> addDebtEntry(QString itemText, QString priceText, ConfirmLimit confirm);
    // Deletes one item (after the password was confirmed) and loads the items again.
    QCoro::Task<bool> deleteDebtEntry(QString entryId);

    // The sales invoice of the page as it stands, built at `moment`.
    DebtInvoice invoice(const QDateTime& moment) const;

Q_SIGNALS:
    void changed();
    void notice(const velto::Notice& notice);

private:
    AppContext& m_context;
    DebtPageArgs m_args;
    std::optional<QString> m_userId;
    RowList m_items;
    double m_total = 0;
    bool m_loading = true;
    bool m_loadFailed = false;
    bool m_sending = false;
    bool m_adding = false;
    RequestKey m_requestKey;
};

} // namespace velto::debtbooks
