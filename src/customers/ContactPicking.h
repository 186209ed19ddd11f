#pragma once

#include "common/Notice.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

namespace velto {
struct AppContext;
}

namespace velto::customers {

// A number as the address book holds it, in the form the phone field takes: spaces, hyphens and
// brackets removed, then a leading "+964" or else a leading "00964" dropped. Nothing else changes.
QString cleanContactPhone(const QString& number);

// What a contacts message offers besides its text.
enum class ContactsNoticeAction
{
    None,
    OpenSettings // the system's settings page of this application
};

// Fills the customer's phone from the device's contacts: asks for the permission, then lets the
// merchant pick one number. One question at a time: a press while one runs is ignored.
class ContactPicking : public QObject
{
    Q_OBJECT
public:
    explicit ContactPicking(AppContext& context, QObject* parent = nullptr);

    // True while a permission question, or the picking that follows it, runs.
    bool requesting() const { return m_requesting; }

    QCoro::Task<> requestContactsPermission();
    QCoro::Task<> pickContactPhone();
    // The action of the permanently-denied message.
    void openAppSettings();

Q_SIGNALS:
    void phonePicked(const QString& phone);
    void notice(const velto::Notice& notice, velto::customers::ContactsNoticeAction action);

private:
    AppContext& m_context;
    bool m_requesting = false;
};

} // namespace velto::customers
