#pragma once

#include "core/RowMap.h"
#include "installments/receive/ReceiveInstallmentFlow.h"
#include "ui/Page.h"

#include <QCoro/QCoroTask>

class QPushButton;
class QStackedLayout;
class QVBoxLayout;

namespace velto {
struct AppContext;
}

namespace velto::installments {

class ContractPhoto;
class InstallmentDetailsState;

// What the two pages of one contract share: the bar "تفاصيل الفاتورة", the loading placeholder
// until the payments arrive, then the scrolling body entering with its animation, the photo that
// opens the viewer, and the button of the last payment's receipt. A page lays its parts into
// `column()` and draws what changes in `renderContent`.
class ContractPage : public ui::Page
{
    Q_OBJECT
public:
    InstallmentDetailsState* state() const { return m_state; }
    QPushButton* receiptButton() const { return m_receipt; }

    // "طباعة وصل التسديد الاخير".
    QCoro::Task<> printLastPaymentReceipt();
    QCoro::Task<> openImageViewer();

protected:
    ContractPage(AppContext& context, RowMap row, const QString& name, QWidget* parent);

    AppContext& context() const { return m_context; }
    QWidget* body() const { return m_body; }
    QVBoxLayout* column() const { return m_column; }
    ContractPhoto* photo() const { return m_photo; }

    // Hands the fresh receipt of the last payment on: the handheld receipt screen.
    virtual QCoro::Task<> handReceipt(PaymentReceipt receipt);
    // Shows the first state and starts the loads; the page calls it once its parts are laid out.
    void begin();
    virtual void renderContent() = 0;
    // Puts `next` in the place of `current` inside `holder` and deletes `current`.
    static void swapIn(QVBoxLayout* holder, QWidget*& current, QWidget* next);

private:
    void refresh();

    AppContext& m_context;
    InstallmentDetailsState* m_state;
    QStackedLayout* m_stack;
    QWidget* m_body;
    QVBoxLayout* m_column;
    ContractPhoto* m_photo;
    QPushButton* m_receipt;
    bool m_entered = false;
};

} // namespace velto::installments
