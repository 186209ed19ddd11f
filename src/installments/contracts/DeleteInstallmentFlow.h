#pragma once

#include "core/RowMap.h"

#include <QCoro/QCoroTask>

#include <functional>

class QWidget;

namespace velto {
struct AppContext;
}

namespace velto::installments {

// The installments window's delete of a contract card: the guard, the confirmation dialog, the
// archive and delete, then the window's reload, awaited. `reload` runs only while `screen` is shown.
QCoro::Task<> deleteFromInstallmentsWindow(QWidget* screen, AppContext& context, RowMap row,
                                           std::function<QCoro::Task<>()> reload);

// The customer page's delete: the guard, the account password, the countdown, the archive and
// delete, then the page's reload, started and not awaited.
QCoro::Task<> deleteFromCustomerPage(QWidget* screen, AppContext& context, RowMap row,
                                     std::function<void()> reload);

} // namespace velto::installments
