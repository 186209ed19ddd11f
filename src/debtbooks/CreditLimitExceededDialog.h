#pragma once

#include "ui/DialogContent.h"

#include <QCoro/QCoroTask>

class QPushButton;

namespace velto::debtbooks {

// The question before an item takes a page past its credit limit: the limit and the total after
// adding it; "متابعة" goes on, "إلغاء" or a tap outside does not.
class CreditLimitExceededDialog : public ui::DialogContent
{
    Q_OBJECT
public:
    CreditLimitExceededDialog(double limit, double totalAfter, QWidget* parent = nullptr);

    QPushButton* continueButton() const { return m_continue; }
    QPushButton* cancelButton() const { return m_cancel; }

private:
    QPushButton* m_continue;
    QPushButton* m_cancel;
};

// Asks over `anchor`; true only for "متابعة".
QCoro::Task<bool> confirmCreditLimitExceeded(const QWidget* anchor, double limit, double totalAfter);

} // namespace velto::debtbooks
