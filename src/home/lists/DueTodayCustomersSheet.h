#pragma once

#include <QCoro/QCoroTask>

class QWidget;

namespace velto {
struct AppContext;
}

namespace velto::home {

// The installments due today, in a list sheet over `anchor`'s window; completes when it closes.
QCoro::Task<> showDueTodayCustomersSheet(QWidget* anchor, AppContext& context);

} // namespace velto::home
