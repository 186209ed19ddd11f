#pragma once

#include "installments/receive/ReceiveInstallmentFlow.h"
#include "ui/DialogContent.h"

#include <QCoro/QCoroTask>
#include <QPointer>

class QPushButton;

namespace velto::installments {

// The payment is recorded: the success figure, "تم حفظ القسط بنجاح !", the question whether to
// print a receipt, "نعم، اطبع" and "إغلاق", and under them "إرسال رسالة واتساب", which leaves the
// dialog open so the merchant can still print afterwards.
class PaymentSavedDialog : public ui::DialogContent
{
    Q_OBJECT
public:
    // `screen` is the screen the dialog stands over (the receipt is printed from it); `flow` the
    // flow that saved the payment, whose field map holds the note as it stands now.
    PaymentSavedDialog(QWidget* screen, ReceiveInstallmentFlow& flow, PaymentReceipt receipt,
                       QWidget* parent = nullptr);

    QPushButton* printButton() const { return m_print; }
    QPushButton* closeButton() const { return m_close; }
    QPushButton* whatsAppButton() const { return m_whatsApp; }

    static QCoro::Task<> show(QWidget* screen, ReceiveInstallmentFlow& flow, PaymentReceipt receipt);

private:
    void print();
    QCoro::Task<> sendWhatsApp();

    QPointer<QWidget> m_screen;
    QPointer<ReceiveInstallmentFlow> m_flow;
    PaymentReceipt m_receipt;
    QPushButton* m_print;
    QPushButton* m_close;
    QPushButton* m_whatsApp;
};

} // namespace velto::installments
