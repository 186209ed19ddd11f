#pragma once

#include "core/RowMap.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

class QPushButton;

namespace velto {
class IconBusyRing;
}

namespace velto {
struct AppContext;
}

namespace velto::accounts {

class PaymentDeletion;
class PaymentsLogState;

// The choice between the two ways of deleting a payment: "حذف الدفعة!" into the bin,
// "حذف و أسترجاع المبلغ!" with the amount given back, and "اغلاق النافذة". While one way runs
// both are closed; a failed way leaves the dialog open for another try.
class PaymentDeleteDialog : public QWidget
{
    Q_OBJECT
public:
    PaymentDeleteDialog(PaymentDeletion* deletion, QWidget* parent = nullptr);

    QPushButton* trashButton() const { return m_trash; }
    QPushButton* refundButton() const { return m_refund; }
    QPushButton* closeButton() const { return m_close; }
    // The overlay sizes its surface by the hint: keep it at the fixed width.
    QSize sizeHint() const override { return QWidget::sizeHint().expandedTo(minimumSize()); }

    // The card's "حذف": the password, the contract's remaining amount, then this dialog over
    // `screen`. Results are told on the screen, also after the dialog was closed.
    static QCoro::Task<> startPaymentDeletion(QWidget* screen, AppContext& context, PaymentsLogState* state,
                                              RowMap payment);

private:
    void render();

    QPointer<PaymentDeletion> m_deletion;
    QPushButton* m_trash;
    QPushButton* m_refund;
    QPushButton* m_close;
    IconBusyRing* m_trashRing;
    IconBusyRing* m_refundRing;
};

} // namespace velto::accounts
