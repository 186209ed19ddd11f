#pragma once

#include <QCoro/QCoroTask>
#include <QString>

class QWidget;

namespace velto {
struct AppContext;
}

namespace velto::receipts {

// "خيارات المشاركة": the receipt shown on `screen` (inside `boundary`) sent as a picture to the
// customer's WhatsApp or handed to another application. The picture is rendered at `pixelRatio`
// (3 on the handheld screen, 5 on the desktop ones). Completes when the dialog has closed.
QCoro::Task<> showReceiptShareDialog(QWidget* screen, AppContext& context, QString customerId,
                                     QWidget* boundary, qreal pixelRatio);

} // namespace velto::receipts
