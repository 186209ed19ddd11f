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
class InstallmentTypeChooser;

// The details of one contract, opened with its row as the opener loaded it: its type chooser,
// photo, facts with period counts, payments with their total, the last receipt and the edit.
class InstallmentDetailsScreen : public ui::Page
{
    Q_OBJECT
public:
    InstallmentDetailsScreen(AppContext& context, RowMap row, QWidget* parent = nullptr);

    InstallmentDetailsState* state() const { return m_state; }
    InstallmentTypeChooser* chooser() const { return m_chooser; }
    QPushButton* receiptButton() const { return m_receipt; }
    QPushButton* editButton() const { return m_edit; }

    // "طباعة وصل التسديد الاخير".
    QCoro::Task<> printLastPaymentReceipt();
    // "تعديل الفاتورة": the password gate, then the edit dialog.
    QCoro::Task<> openEdit();
    // The edit dialog itself (what the gate runs on the right password).
    QCoro::Task<> openInstallmentEditDialog();
    QCoro::Task<> openImageViewer();

private:
    void render();

    AppContext& m_context;
    InstallmentDetailsState* m_state;
    QStackedLayout* m_stack;
    QWidget* m_body;
    InstallmentTypeChooser* m_chooser;
    ContractPhoto* m_photo;
    QWidget* m_facts;
    QVBoxLayout* m_factsHolder;
    QVBoxLayout* m_paymentsHolder;
    QWidget* m_payments = nullptr;
    QPushButton* m_receipt;
    QPushButton* m_edit;
    bool m_entered = false;
};

} // namespace velto::installments
