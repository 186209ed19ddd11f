/*
 * Opens the shared daily installments sheet with the due-today kind and waits for it.
 */
#include "home/lists/DueTodayCustomersSheet.h"

#include "home/lists/DailyInstallmentsSheet.h"

namespace velto::home {

QCoro::Task<> showDueTodayCustomersSheet(QWidget* anchor, AppContext& context)
{
    co_await showDailyInstallmentsSheet(anchor, context, DailyListKind::DueToday);
}

} // namespace velto::home
