#pragma once

#include "common/Identity.h"
#include "common/Notice.h"
#include "common/PreferenceKeys.h"
#include "core/Result.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>

namespace velto {
struct AppContext;
class PreferenceStore;
struct ImagePickOptions;
} // namespace velto

namespace velto::app {

// An error as an Arabic message for the merchant: the authentication service's known codes by
// their meaning, any other as `errorDescription` gives it. The error itself is written to the
// diagnostics.
QString errorText(const Error& e);

// Stores the merchant's identity (`UserID`, then `isLoggedIn`); a failure leaves none of it.
Status storeMerchantIdentity(PreferenceStore& prefs, const QString& userId);

// Lets the user pick one photo from the pictures: its bytes, or nothing when the pick was cancelled,
// the file could not be read (logged) or the device has no picker.
QCoro::Task<std::optional<QByteArray>> pickGalleryPhoto(AppContext& context, ImagePickOptions options);

// Leaves the account on this device: signs out of the push service and the backend's
// authentication (both best effort, failures only logged), then clears the whole preference
// store, which also removes the backend's stored sign-in. Without the sign-out the running
// client would stay signed in as the merchant after the store was cleared.
QCoro::Task<Status> signOutAndClearDevice(AppContext& context);

} // namespace velto::app
