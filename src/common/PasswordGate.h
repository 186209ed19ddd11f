#pragma once

#include "common/Identity.h"
#include "core/Result.h"

#include <QCoro/QCoroTask>
#include <QString>

namespace velto {

struct AppContext;

// Lowercase hexadecimal SHA-256 of the UTF-8 bytes of the trimmed password: the form in which
// the profile tables keep it.
QString passwordDigest(const QString& password);

enum class PasswordCheck
{
    Confirmed,  // the typed password is the account's
    Wrong,      // no row matched
    NoIdentity, // nobody of that kind is signed in on this device; nothing was asked
};

// Asks the backend whether the typed password is the signed-in user's. The digest is compared
// by the backend inside the query, and only the row's id comes back. A failed query is an error.
QCoro::Task<Result<PasswordCheck>> verifyUserPassword(const AppContext& context, const QString& typed,
                                                      IdentityKind kind);

} // namespace velto
