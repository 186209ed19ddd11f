#pragma once

#include "core/RowMap.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

class QLabel;

namespace velto {
struct AppContext;
}
namespace velto::installments {
class ReceiveAmountCard;
class ReceiveDateField;
class ReceiveNoteFields;
} // namespace velto::installments
namespace velto::ui {
class BusyButton;
}

namespace velto::debtbooks {

class ReceiveDebtPaymentState;

// Receives a cash payment on one page over `screen`: completes when the sheet has closed, with
// true when a payment was saved (the saved dialog is then showing over `screen`).
QCoro::Task<bool> showReceiveDebtPaymentSheet(QWidget* screen, AppContext& context, RowMap page);

// The receive sheet of a debt page: who pays for what, the page's total and remaining, the payment
// date, the amount (the remaining proposed), an optional note and the confirm button.
class ReceiveDebtPaymentSheet : public QWidget
{
    Q_OBJECT
public:
    ReceiveDebtPaymentSheet(QWidget* screen, AppContext& context, RowMap page, QWidget* parent = nullptr);

    ReceiveDebtPaymentState* state() const { return m_state; }
    QLabel* title() const { return m_title; }
    installments::ReceiveDateField* dateField() const { return m_date; }
    installments::ReceiveAmountCard* amountCard() const { return m_amount; }
    installments::ReceiveNoteFields* notes() const { return m_notes; }
    ui::BusyButton* confirmButton() const { return m_confirm; }

    // "تأكيد استلام المبلغ": saves and tells the outcome.
    QCoro::Task<> confirm();
    // The date picker, opened on today whatever the field shows.
    QCoro::Task<> pickDebtPaymentDate();

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    QWidget* buildParties();
    QWidget* buildSums();
    void showBusy();

    QPointer<QWidget> m_screen;
    ReceiveDebtPaymentState* m_state;
    QLabel* m_title;
    installments::ReceiveDateField* m_date = nullptr;
    installments::ReceiveAmountCard* m_amount = nullptr;
    installments::ReceiveNoteFields* m_notes = nullptr;
    ui::BusyButton* m_confirm = nullptr;
};

} // namespace velto::debtbooks
