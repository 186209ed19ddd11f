/*
 * Checks a typed password by hashing it and asking the backend for a profile row that has both the
 * signed-in id and that digest.
 */
#include "common/PasswordGate.h"

#include "backend/BackendClient.h"
#include "common/AppContext.h"
#include "common/Identity.h"
#include "platform/PreferenceStore.h"

#include <QCryptographicHash>

namespace velto {

QString passwordDigest(const QString& password)
{
    // Trimming comes first, so " abc " and "abc" give the same 64 characters.
    return QString::fromLatin1(
        QCryptographicHash::hash(password.trimmed().toUtf8(), QCryptographicHash::Sha256).toHex());
}

QCoro::Task<Result<PasswordCheck>> verifyUserPassword(const AppContext& context, const QString& typed,
                                                      IdentityKind kind)
{
    const QString table = profileTable(kind);
    const std::optional<QString> stored = storedAccountId(context.prefs, kind);
    if (!stored)
        co_return PasswordCheck::NoIdentity;
    const QString userId = *stored;

    auto row = co_await context.backend.from(table)
                   .select(QStringLiteral("id"))
                   .eq(QStringLiteral("id"), userId)
                   .eq(QStringLiteral("password_hash"), passwordDigest(typed))
                   .maybeSingle();
    // A failed query stays an error, so an outage is not reported as a wrong password.
    if (!row)
        co_return row.error();
    // An id with no profile row also ends as `Wrong`.
    co_return row->has_value() ? PasswordCheck::Confirmed : PasswordCheck::Wrong;
}

} // namespace velto
