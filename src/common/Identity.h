#pragma once

#include "core/Result.h"

#include <QString>

#include <optional>

namespace velto {

class PreferenceStore;

// The signed-in merchant's id (for a delegate: the merchant the delegate works for), or nothing
// when none is stored (or it is not a text).
std::optional<QString> storedUserId(const PreferenceStore& prefs);
// The same id for a caller that tells a store it cannot read from one that holds no id: the
// store's error when the key cannot be read (a failing store, or another type under the key),
// nothing when no id is stored.
Result<std::optional<QString>> readStoredUserId(const PreferenceStore& prefs);
// The id of the delegate signed in on this device for that merchant, in the same way.
std::optional<QString> storedDelegateId(const PreferenceStore& prefs);
// The signed-in customer's id on the portal, in the same way.
std::optional<QString> storedCustomerUserId(const PreferenceStore& prefs);

// The two kinds of account a phone can hold, and whose password a gate asks for. The account
// screens (sign-up, login, the account page and its settings) serve both; the kind names the
// profile table and the device's keys.
enum class IdentityKind
{
    Merchant,
    PortalCustomer
};
// "users_full_profile" or "Customer_full_profile".
QString profileTable(IdentityKind kind);
// The signed-in account's id of that kind: `UserID` or `CustomerUserID`.
std::optional<QString> storedAccountId(const PreferenceStore& prefs, IdentityKind kind);
// The portal customer's `CustomerID` (the same id as `CustomerUserID`, under the feedback's key).
std::optional<QString> storedCustomerId(const PreferenceStore& prefs);

// Stores the signed-in portal customer (`CustomerUserID`, `CustomerID`, then
// `isCustomerLoggedIn`), all or nothing as below.
Status storeCustomerIdentity(PreferenceStore& prefs, const QString& userId);

// Stores who is signed in on this device: a merchant (`UserID`, `isLoggedIn`) or a delegate
// working for that merchant (also `DelegateID`, `isDelegate`). The ids are written before the
// flags the start-screen choice reads, and a failed write removes what was written, so a failure
// never leaves a flag set without its id.
Status storeSignedInIdentity(PreferenceStore& prefs, const QString& userId,
                             const std::optional<QString>& delegateId = std::nullopt);

} // namespace velto
