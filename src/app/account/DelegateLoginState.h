#pragma once

#include "app/account/AccountIdentity.h"

#include <QCoro/QCoroTask>
#include <QObject>

namespace velto {
struct AppContext;
}

namespace velto::app {

// The delegate's sign-in on the merchant's device. The store looks among the signed-in merchant's
// own active delegates only, so a delegate of another merchant can never switch this device to
// that merchant's data; the delegate's session it answers replaces the merchant's on the device.
class DelegateLoginState : public QObject
{
    Q_OBJECT
public:
    enum class Outcome
    {
        Busy,         // a sign-in is already running
        MissingInput, // a field is empty; the sheet stays open
        Refused,      // no such delegate: the sheet closes and the message shows
        Failed,       // the sign-in failed; nothing was written, the sheet stays
        SignedIn,     // the identity is a delegate's now
    };

    explicit DelegateLoginState(AppContext& context, QObject* parent = nullptr);

    bool busy() const { return m_busy; }
    QCoro::Task<Outcome> signInDelegate(QString username, QString password);

Q_SIGNALS:
    void changed();
    void notice(const velto::Notice& notice);

private:
    AppContext& m_context;
    bool m_busy = false;
};

} // namespace velto::app
