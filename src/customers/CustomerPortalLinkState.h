#pragma once

#include "common/Notice.h"
#include "core/Result.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace velto {
struct AppContext;
}

namespace velto::customers {

// Linking one customer account to the customer portal: what the link sheet shows (the phone, the
// link for this merchant, the customer's last portal session, read through an approved link
// only) and its two actions. A phone whose portal account (the merchant's own: the store shows no
// other) already has a code gets a pending link that the customer approves in the portal;
// otherwise the merchant sets a 4-digit code, which becomes the account's password, and the link
// is active at once. A phone whose account another merchant prepared is learnt of when the store
// refuses a second account for it: its link waits for the customer too. The store decides the
// link's state in the end; what is sent here is what the merchant may claim.
class CustomerPortalLinkState : public QObject
{
    Q_OBJECT
public:
    enum class Opening
    {
        Ready,      // the sheet may open
        NoMerchant, // nobody is signed in: nothing happens
        Refused,    // a notice says why the sheet does not open
    };
    enum class Outcome
    {
        Busy,      // another action is running: nothing was done
        Done,      // linked or unlinked: the sheet closes
        Cancelled, // no code was given: nothing was written, the sheet stays
        Failed,    // a notice says what went wrong; earlier writes stay, the sheet stays
    };
    // Asks the merchant for the 4-digit code; nothing when the merchant cancels.
    using CodeRequest = std::function<QCoro::Task<std::optional<QString>>()>;

    explicit CustomerPortalLinkState(AppContext& context, QObject* parent = nullptr);

    // The reads before the sheet opens: the merchant, the customer's phone, the link and, for a
    // linked customer, the newest portal session.
    QCoro::Task<Opening> load(QString customerId);

    QString customerId() const { return m_customerId; }
    QString userId() const { return m_userId; }
    QString phone() const { return m_phone; }
    bool hasLink() const { return m_linkId.has_value(); }
    bool linkActive() const { return m_linkActive; }
    bool hasSession() const { return m_sessionCreatedAt.has_value(); }
    // The newest session's time exactly as the store holds it.
    QString lastSessionAt() const { return m_sessionCreatedAt.value_or(QString()); }

    void setCodeRequest(CodeRequest request) { m_codeRequest = std::move(request); }
    bool busy() const { return m_busy; }

    QCoro::Task<Outcome> linkCustomerPortalAccount();
    QCoro::Task<Outcome> unlinkCustomerPortal();

Q_SIGNALS:
    void changed();
    // Every message of the sheet; a success is shown in the sheet's teal.
    void notice(const velto::Notice& notice);

private:
    enum class Linking
    {
        Cancelled, // no code was given: nothing was written
        Linked,    // with the merchant's code, or pending on the account's code
        Requested, // the phone's account is another merchant's: the link waits for the customer
    };
    // The reads and writes of linking, one after another. It works on copies, so the writes it
    // has begun go on when the sheet has gone meanwhile.
    static QCoro::Task<Result<Linking>> writeLink(AppContext& context, CodeRequest askCode, QString userId,
                                                  QString customerId, QString phone);
    void setBusy(bool busy);

    AppContext& m_context;
    CodeRequest m_codeRequest;
    QString m_customerId;
    QString m_userId;
    QString m_phone;
    std::optional<QString> m_linkId;
    bool m_linkActive = false;
    std::optional<QString> m_sessionCreatedAt;
    bool m_busy = false;
};

} // namespace velto::customers
