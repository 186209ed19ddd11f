#pragma once

#include <QCoro/QCoroTask>

class QWidget;

namespace velto {
struct AppContext;
}

namespace velto::home {

// The late installments, in a list sheet over `anchor`'s window; completes when it closes.
QCoro::Task<> showLateCustomersSheet(QWidget* anchor, AppContext& context);

} // namespace velto::home
