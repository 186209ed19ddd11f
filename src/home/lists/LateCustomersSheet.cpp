/*
 * Opens the shared daily installments sheet with the late kind and waits for it.
 */
#include "home/lists/LateCustomersSheet.h"

#include "home/lists/DailyInstallmentsSheet.h"

namespace velto::home {

QCoro::Task<> showLateCustomersSheet(QWidget* anchor, AppContext& context)
{
    co_await showDailyInstallmentsSheet(anchor, context, DailyListKind::Late);
}

} // namespace velto::home
