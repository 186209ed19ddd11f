#pragma once

#include "core/Result.h"
#include "installments/InstallmentsViewKind.h"

#include <QCoro/QCoroTask>

namespace velto {
struct AppContext;
class PreferenceStore;
} // namespace velto

namespace velto::installments {

// The view the shell opens for the installments tab, as this device stores it (detailed when
// none is stored).
InstallmentsViewKind storedInstallmentView(const PreferenceStore& prefs);

// Stores the chosen view on the device first, then in the merchant's row of
// `installment_view_preferences` (a new row has equal creation and update times). Without a
// signed-in merchant only the device keeps it. A failure of the backend step comes back with the
// device already holding the choice. The context must outlive the task.
QCoro::Task<Status> saveInstallmentViewPreference(AppContext& context, InstallmentsViewKind view);

} // namespace velto::installments
