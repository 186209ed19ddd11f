/*
 * Reads and writes the ids and sign-in flags that the preference store keeps for merchants,
 * delegates and customers. Reading goes mostly through storedId, and both sign-in writers go
 * through storeKeys, which sets the ids before the flags and removes them again on failure.
 */
#include "common/Identity.h"

#include "common/PreferenceKeys.h"
#include "platform/PreferenceStore.h"

#include <QStringList>

namespace velto {

namespace {

std::optional<QString> storedId(const PreferenceStore& prefs, const QString& key)
{
    // A failed read, a missing key and an empty text all give no id. Whoever must tell a failing
    // store from nobody signed in needs readStoredUserId.
    const auto value = prefs.getText(key);
    if (!value || !value->has_value() || (*value)->isEmpty())
        return std::nullopt;
    return **value;
}

} // namespace

std::optional<QString> storedUserId(const PreferenceStore& prefs)
{
    return storedId(prefs, prefkey::UserID);
}

Result<std::optional<QString>> readStoredUserId(const PreferenceStore& prefs)
{
    Result<std::optional<QString>> value = prefs.getText(prefkey::UserID);
    if (!value)
        return value.error();
    // An empty text is turned into no id, while a failure was passed on above.
    if (!value->has_value() || (*value)->isEmpty())
        return std::optional<QString>();
    return value;
}

std::optional<QString> storedDelegateId(const PreferenceStore& prefs)
{
    return storedId(prefs, prefkey::DelegateID);
}

std::optional<QString> storedCustomerUserId(const PreferenceStore& prefs)
{
    return storedId(prefs, prefkey::CustomerUserID);
}

QString profileTable(IdentityKind kind)
{
    return kind == IdentityKind::Merchant ? QStringLiteral("users_full_profile")
                                          : QStringLiteral("Customer_full_profile");
}

std::optional<QString> storedAccountId(const PreferenceStore& prefs, IdentityKind kind)
{
    return kind == IdentityKind::Merchant ? storedUserId(prefs) : storedCustomerUserId(prefs);
}

std::optional<QString> storedCustomerId(const PreferenceStore& prefs)
{
    return storedId(prefs, prefkey::CustomerID);
}

namespace {

// Writes the texts, then the flag; a failure removes what was written.
Status storeKeys(PreferenceStore& prefs, const QList<std::pair<QString, QString>>& texts,
                 const QStringList& flags)
{
    // Holds the keys set so far. If the third write fails, the first two are removed and the
    // third, never listed, is left alone.
    QStringList written;
    const auto undo = [&](const Status& failure) {
        // A failing removal is ignored, so the caller gets the error that stopped the writing.
        for (const QString& key : std::as_const(written))
            (void)prefs.remove(key);
        return failure;
    };
    for (const auto& [key, value] : texts) {
        if (Status s = prefs.setText(key, value); !s)
            return undo(s);
        written.append(key);
    }
    // Flags come after the texts, so a flag written here has its ids already in place.
    for (const QString& key : flags) {
        if (Status s = prefs.setBool(key, true); !s)
            return undo(s);
        written.append(key);
    }
    return {};
}

} // namespace

Status storeCustomerIdentity(PreferenceStore& prefs, const QString& userId)
{
    return storeKeys(prefs, {{prefkey::CustomerUserID, userId}, {prefkey::CustomerID, userId}},
                     {prefkey::isCustomerLoggedIn});
}

Status storeSignedInIdentity(PreferenceStore& prefs, const QString& userId,
                             const std::optional<QString>& delegateId)
{
    QList<std::pair<QString, QString>> texts{{prefkey::UserID, userId}};
    QStringList flags;
    if (delegateId) {
        texts.append({prefkey::DelegateID, *delegateId});
        flags.append(prefkey::isDelegate);
    }
    // Appended last, after isDelegate: an interruption between the writes then leaves no new
    // isLoggedIn flag without the delegate's entries.
    flags.append(prefkey::isLoggedIn);
    return storeKeys(prefs, texts, flags);
}

} // namespace velto
