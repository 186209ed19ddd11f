#pragma once

#include "core/Result.h"

#include <QString>

#include <optional>

namespace velto {

class PreferenceStore;

// Stores who is signed in on this device: a merchant (`UserID`, `isLoggedIn`) or a delegate
// working for that merchant (also `DelegateID`, `isDelegate`). The ids are written before the
// flags the start-screen choice reads, and a failed write removes what was written, so a failure
// never leaves a flag set without its id.
Status storeSignedInIdentity(PreferenceStore& prefs, const QString& userId,
                             const std::optional<QString>& delegateId = std::nullopt);

} // namespace velto
