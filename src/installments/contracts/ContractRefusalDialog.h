#pragma once

#include "ui/DialogContent.h"

#include <QCoro/QCoroTask>

class QLabel;
class QPushButton;

namespace velto::installments {

// Why a new contract was not saved: an error figure, "تعذر حفظ القسط!", the reason, and one red
// button that closes it. A tap outside does not close it; the form stays open beneath.
class ContractRefusalDialog : public ui::DialogContent
{
    Q_OBJECT
public:
    explicit ContractRefusalDialog(const QString& reason, QWidget* parent = nullptr);

    QLabel* reasonLabel() const { return m_reason; }
    QPushButton* closeButton() const { return m_close; }

private:
    QLabel* m_reason;
    QPushButton* m_close;
};

// Shows the refusal over `anchor`'s window; completes when the merchant closes it.
QCoro::Task<> showContractRefusal(const QWidget* anchor, const QString& reason);

} // namespace velto::installments
