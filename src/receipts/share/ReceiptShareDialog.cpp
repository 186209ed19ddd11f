#include "receipts/share/ReceiptShareDialog.h"

#include <QWidget>

namespace velto::receipts {

// To be written.
QCoro::Task<> showReceiptShareDialog(QWidget*, AppContext&, QString, QWidget*, qreal)
{
    co_return;
}

} // namespace velto::receipts
