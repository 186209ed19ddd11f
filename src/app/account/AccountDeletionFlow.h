#pragma once

#include "app/account/AccountIdentity.h"

#include <QCoro/QCoroTask>
#include <QObject>

namespace velto {
struct AppContext;
}

namespace velto::app {

inline const QString kDeletionPhrase = QStringLiteral("اريد حذف حسابي");

// The account deletion after the password gate: reason, warning, biometric check, phrase and
// the procedure call. Nothing reaches the backend before the phrase is typed.
class AccountDeletionFlow : public QObject
{
    Q_OBJECT
public:
    explicit AccountDeletionFlow(AppContext& context, QObject* parent = nullptr);

    // Trimmed; an empty reason is sent as null.
    void setReason(const QString& typed) { m_reason = typed.trimmed(); }
    const QString& reason() const { return m_reason; }

    QCoro::Task<bool> confirmDeletionBiometric();
    // true when the trimmed text is the phrase; otherwise a notice and false.
    bool checkPhrase(const QString& typed);
    // true when the account is gone and the device cleared.
    QCoro::Task<bool> deleteMerchantAccount();

    static QString warningText();

Q_SIGNALS:
    void notice(const velto::Notice& notice);
    // The account is gone: leave for the login screen, then show the farewell there.
    void accountDeleted(const velto::Notice& farewell);

private:
    AppContext& m_context;
    QString m_reason;
};

} // namespace velto::app
