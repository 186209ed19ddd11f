#pragma once

#include <QCoro/QCoroTask>

class QWidget;

namespace velto {
struct AppContext;
}

namespace velto::home {

// The four installment reports, in the reports sheet over `anchor`'s window; completes when it closes.
QCoro::Task<> showPrintReportsSheet(QWidget* anchor, AppContext& context);

} // namespace velto::home
