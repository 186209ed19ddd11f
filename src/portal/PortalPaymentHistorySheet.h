#pragma once

#include "core/RowMap.h"

#include <QCoro/QCoroTask>
#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace velto {
class BackendClient;
}

namespace velto::portal {

class PortalPaymentHistoryState;

// "سجل الدفعات" of one installment: a ring while the payments load, an error when they could not be
// read, "لا توجد دفعات مسجلة" without any, else the numbered payments newest first and the total
// under them.
class PortalPaymentHistorySheet : public QWidget
{
    Q_OBJECT
public:
    PortalPaymentHistorySheet(BackendClient& backend, const RowMap& installment, QWidget* parent = nullptr);

    // Opens the sheet over `anchor`'s window (draggable between 55 % and 92 %, opening at 75 %).
    static QCoro::Task<> show(const QWidget* anchor, BackendClient& backend, RowMap installment);

    PortalPaymentHistoryState& state() const { return *m_state; }

private:
    void render();

    PortalPaymentHistoryState* m_state;
    QWidget* m_loading;
    QWidget* m_empty;
    QWidget* m_failed;
    QWidget* m_list;
    QVBoxLayout* m_rows;
    QWidget* m_totalBox;
    QLabel* m_total;
};

} // namespace velto::portal
