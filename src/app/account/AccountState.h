#pragma once

#include "app/account/AccountIdentity.h"
#include "common/Identity.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QTimer>

#include <optional>

namespace velto {
struct AppContext;
}

namespace velto::app {

// The signed-in account's menu, a merchant's or a portal customer's: the profile card (from the
// cache, then the table of its kind), the photo change, the merchant's hidden delegate-mode
// button and logout.
class AccountState : public QObject
{
    Q_OBJECT
public:
    explicit AccountState(AppContext& context, IdentityKind identity = IdentityKind::Merchant,
                          QObject* parent = nullptr);

    IdentityKind identity() const { return m_identity; }

    const std::optional<QByteArray>& photo() const { return m_photo; }
    const QString& name() const { return m_name; }
    const QString& phone() const { return m_phone; }
    // The phone as the card shows it.
    QString displayPhone() const;
    bool delegateButtonShown() const { return m_buttonShown; }

    QCoro::Task<void> loadCachedProfile();
    QCoro::Task<void> changeProfilePhoto();
    // Signs out (best effort) and clears the device; `loggedOut` follows in every case, since a
    // half-cleared device is still best left through the login screen.
    QCoro::Task<void> logout();
    void delegateModeButtonTapped();

    // Tests shorten the second the button stays visible.
    void setDelegateButtonDelay(int ms) { m_delegateDelayMs = ms; }

    // The `cachedProfile` text for the given values (the photo as base64, or null).
    static QString cachedProfileJson(const QString& name, const QString& phone,
                                     const std::optional<QByteArray>& photo);

Q_SIGNALS:
    void changed();
    void notice(const velto::Notice& notice);
    void loggedOut();
    void openDelegateLogin();

private:
    void setProfile(const QString& name, const QString& phone, const std::optional<QByteArray>& photo);

    AppContext& m_context;
    IdentityKind m_identity;
    std::optional<QByteArray> m_photo;
    QString m_name;
    QString m_phone;
    bool m_buttonShown = false;
    bool m_delegateOpenPending = false;
    int m_delegateDelayMs = 1000;
};

} // namespace velto::app
