#pragma once

#include <QCoro/QCoroTask>

class QWidget;

namespace velto {
struct AppContext;
}

namespace velto::home {

// The payments of a chosen day (today first), in a list sheet over `anchor`'s window; completes when it
// closes.
QCoro::Task<> showDailyPaymentsSheet(QWidget* anchor, AppContext& context);

} // namespace velto::home
