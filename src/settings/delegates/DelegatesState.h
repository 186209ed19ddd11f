#pragma once

#include "common/Notice.h"
#include "core/Result.h"
#include "core/RowMap.h"

#include <QCoro/QCoroTask>
#include <QObject>

#include <optional>

namespace velto {
struct AppContext;
}

namespace velto::settings {

// The form in which a delegate's password is kept: the lowercase hexadecimal SHA-256 of the
// trimmed password. The sign-in compares it inside the store; it never comes back to a device.
QString hashDelegatePassword(const QString& password);

// Why a delegate's name cannot be used, or nothing when it can. `username` is already trimmed.
std::optional<QString> delegateUsernameRefusal(const QString& username);

// The delegates manager: the merchant's delegates, newest first, and the actions on them. Every
// write names the delegate and the merchant together; the password digest is never read.
class DelegatesState : public QObject
{
    Q_OBJECT
public:
    enum class Outcome
    {
        Done,
        Refused, // a check said no; its message was shown and nothing was written
        Failed,  // the store could not be asked or refused the write; its message was shown
        Ignored, // busy, or nobody signed in
    };

    explicit DelegatesState(AppContext& context, QObject* parent = nullptr);

    // The list as last read; none until the first answer (the list shows its ring).
    const std::optional<RowList>& delegates() const { return m_delegates; }
    bool busy() const { return m_busy; }

    QCoro::Task<> loadDelegates();
    QCoro::Task<Outcome> addDelegate(QString username, QString password);
    // An empty password keeps the stored one.
    QCoro::Task<Outcome> updateDelegate(QString id, QString username, QString password);
    QCoro::Task<Outcome> setDelegateActive(QString id, bool active);
    QCoro::Task<Outcome> deleteDelegate(QString id);

Q_SIGNALS:
    void changed();
    void notice(const velto::Notice& notice);
    // The switch's confirmation, shown for 2 seconds rather than 4.
    void switchNotice(const velto::Notice& notice);

private:
    // The refusal of a name, checked against the merchant's other delegates; nothing when free.
    QCoro::Task<Result<std::optional<QString>>> usernameRefusal(QString userId, QString username,
                                                                std::optional<QString> except);
    Outcome fail(const QString& what, const Error& error);

    AppContext& m_context;
    std::optional<RowList> m_delegates;
    bool m_busy = false;
};

} // namespace velto::settings
