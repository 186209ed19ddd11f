#pragma once

#include "app/account/AccountDeletionFlow.h"
#include "common/views/NoticeSnackBar.h"

#include <QCoro/QCoroTask>

#include <optional>

class QWidget;

namespace velto {
struct AppContext;
}

namespace velto::app {

// The chain after the password gate: reason, warning, biometric check, phrase, deletion. The
// messages show over `anchor`. Gives the farewell to show over the login screen when the
// account is gone, nothing when the chain ended early or failed.
QCoro::Task<std::optional<Notice>> runAccountDeletion(QWidget* anchor, AppContext& context);

} // namespace velto::app
