#pragma once

#include <QCoro/QCoroTask>

class QWidget;

namespace velto {
struct AppContext;
}

namespace velto::home {

// The contracts opened today, in a list sheet over `anchor`'s window; completes when it closes.
QCoro::Task<> showTodaysInvoicesSheet(QWidget* anchor, AppContext& context);

} // namespace velto::home
