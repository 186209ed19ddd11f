#pragma once

#include "core/Result.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

namespace velto {

// The answer of the contacts permission, as the system gives it.
enum class ContactsPermission
{
    Granted,
    Denied,            // refused this time; asking again may be answered
    PermanentlyDenied, // refused for good: only the system's settings can grant it
    Unavailable        // the machine keeps no contacts
};

// The device's address book: its permission and the system's picker of one phone number.
class Contacts
{
public:
    virtual ~Contacts() = default;
    virtual QCoro::Task<Result<ContactsPermission>> permissionStatus() = 0;
    virtual QCoro::Task<Result<ContactsPermission>> requestPermission() = 0;
    // Opens this application's page in the system's settings.
    virtual Status openAppSettings() = 0;
    // One phone number of one contact, as the address book holds it; nothing when the user cancels.
    virtual QCoro::Task<Result<std::optional<QString>>> pickPhoneNumber() = 0;
};

// A desktop keeps no address book of the user's phone: the permission is never granted, and asking
// for it is answered as a refusal.
class DesktopContacts : public Contacts
{
public:
    QCoro::Task<Result<ContactsPermission>> permissionStatus() override;
    QCoro::Task<Result<ContactsPermission>> requestPermission() override;
    Status openAppSettings() override;
    QCoro::Task<Result<std::optional<QString>>> pickPhoneNumber() override;
};

} // namespace velto
