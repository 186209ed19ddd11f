#pragma once

#include "customers/CustomerPortalLinkState.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

namespace velto {
struct AppContext;
}

namespace velto::customers {

// Reads the account's phone, its link and the last portal session, then shows the link sheet
// over `anchor`'s window; completes when the sheet closes (or at once when it cannot open).
QCoro::Task<> openPortalLinkSheet(QWidget* anchor, AppContext& context, QString customerId);

// The link sheet of one customer account, built once from the state read before it opens: the
// phone, then the link with the last session and the unlink button, or the link button.
class CustomerPortalLinkSheet : public QWidget
{
    Q_OBJECT
public:
    // Takes `state` over; the sheet's messages show over `messages`, which stays when it closes.
    CustomerPortalLinkSheet(CustomerPortalLinkState* state, QWidget* messages, QWidget* parent = nullptr);

    CustomerPortalLinkState* state() const { return m_state; }
    // The link or the unlink button, whichever the sheet shows; and the close button.
    QWidget* actionButton() const { return m_action; }
    QWidget* closeButton() const { return m_close; }

    static QCoro::Task<> open(QWidget* anchor, CustomerPortalLinkState* state);

private:
    QWidget* linkedPanel();
    // Runs one of the state's actions; the sheet closes once it has linked or unlinked.
    QCoro::Task<> closeWhenDone(QCoro::Task<CustomerPortalLinkState::Outcome> action);

    CustomerPortalLinkState* m_state;
    QWidget* m_action = nullptr;
    QWidget* m_close = nullptr;
};

// The snack bar of one of the sheet's messages: 4 seconds, red failures, orange warnings and
// the sheet's teal for success.
void showPortalLinkNotice(const QWidget* anchor, const Notice& notice);

} // namespace velto::customers
