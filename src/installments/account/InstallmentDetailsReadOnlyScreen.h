#pragma once

#include "installments/account/ContractPage.h"

namespace velto::installments {

// The details of one contract for a delegate, opened with its row as the opener loaded it: the
// facts with month counts, the payments newest recorded first and the last receipt; it changes
// nothing.
class InstallmentDetailsReadOnlyScreen : public ContractPage
{
    Q_OBJECT
public:
    InstallmentDetailsReadOnlyScreen(AppContext& context, RowMap row, QWidget* parent = nullptr);

private:
    void renderContent() override;

    QVBoxLayout* m_contentHolder;
    QWidget* m_content = nullptr;
};

} // namespace velto::installments
