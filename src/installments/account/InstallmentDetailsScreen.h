#pragma once

#include "installments/account/ContractPage.h"

namespace velto::installments {

class InstallmentTypeChooser;

// The details of one contract, opened with its row as the opener loaded it: its type chooser,
// photo, facts with period counts, payments with their total, the last receipt and the edit.
class InstallmentDetailsScreen : public ContractPage
{
    Q_OBJECT
public:
    InstallmentDetailsScreen(AppContext& context, RowMap row, QWidget* parent = nullptr);

    InstallmentTypeChooser* chooser() const { return m_chooser; }
    QPushButton* editButton() const { return m_edit; }

    // "تعديل الفاتورة": the password gate, then the edit dialog.
    QCoro::Task<> openEdit();
    // The edit dialog itself (what the gate runs on the right password).
    QCoro::Task<> openInstallmentEditDialog();

protected:
    // The merchant's printer choice decides the receipt.
    QCoro::Task<> handReceipt(PaymentReceipt receipt) override;

private:
    void renderContent() override;

    InstallmentTypeChooser* m_chooser;
    QVBoxLayout* m_factsHolder;
    QWidget* m_facts = nullptr;
    QVBoxLayout* m_paymentsHolder;
    QWidget* m_payments = nullptr;
    QPushButton* m_edit;
};

} // namespace velto::installments
