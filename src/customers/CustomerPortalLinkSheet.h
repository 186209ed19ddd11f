#pragma once

#include <QCoro/QCoroTask>
#include <QString>

class QWidget;

namespace velto {
struct AppContext;
}

namespace velto::customers {

// Reads the account's phone, its link and the last portal session, then shows the link sheet
// over `anchor`'s window; completes when the sheet closes (or at once when it cannot open).
QCoro::Task<> openPortalLinkSheet(QWidget* anchor, AppContext& context, QString customerId);

} // namespace velto::customers
