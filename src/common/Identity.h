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

// Stores who is signed in on this device: a merchant (`UserID`, `isLoggedIn`) or a delegate
// working for that merchant (also `DelegateID`, `isDelegate`). The ids are written before the
// flags the start-screen choice reads, and a failed write removes what was written, so a failure
// never leaves a flag set without its id.
Status storeSignedInIdentity(PreferenceStore& prefs, const QString& userId,
                             const std::optional<QString>& delegateId = std::nullopt);

} // namespace velto
