/*
 * Answers contact requests on a machine without an address book, keeping "nothing chosen" apart
 * from real errors.
 */
#include "platform/Contacts.h"

namespace velto {

QCoro::Task<Result<ContactsPermission>> DesktopContacts::permissionStatus()
{
    co_return ContactsPermission::Unavailable;
}

QCoro::Task<Result<ContactsPermission>> DesktopContacts::requestPermission()
{
    co_return ContactsPermission::Denied;
}

Status DesktopContacts::openAppSettings()
{
    return Error::of(QLatin1String("unavailable"), QStringLiteral("no contacts settings on this machine"));
}

QCoro::Task<Result<std::optional<QString>>> DesktopContacts::pickPhoneNumber()
{
    // Success with no number inside, so the caller sees no pick rather than a failure.
    co_return std::optional<QString>{};
}

} // namespace velto
