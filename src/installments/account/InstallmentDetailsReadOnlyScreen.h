#pragma once

#include "core/RowMap.h"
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

// The details of one contract for a delegate, opened with its row as the opener loaded it: the
// facts with month counts, the payments newest recorded first and the last receipt; it changes
// nothing.
class InstallmentDetailsReadOnlyScreen : public ui::Page
{
    Q_OBJECT
public:
    InstallmentDetailsReadOnlyScreen(AppContext& context, RowMap row, QWidget* parent = nullptr);

    InstallmentDetailsState* state() const { return m_state; }
    QPushButton* receiptButton() const { return m_receipt; }

    // "طباعة وصل التسديد الاخير".
    QCoro::Task<> openLastPaymentReceipt();

private:
    void render();

    AppContext& m_context;
    InstallmentDetailsState* m_state;
    QStackedLayout* m_stack;
    QWidget* m_body;
    ContractPhoto* m_photo;
    QVBoxLayout* m_dynamicHolder;
    QWidget* m_dynamic = nullptr;
    QPushButton* m_receipt;
    bool m_entered = false;
};

} // namespace velto::installments
