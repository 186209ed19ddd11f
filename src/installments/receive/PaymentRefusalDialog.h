#pragma once

#include "ui/DialogContent.h"

#include <QCoro/QCoroTask>
#include <QString>

class QPushButton;

namespace velto::installments {

// A payment rule refused the payment: the error figure, "تعذر حفظ القسط!", the reason and one red
// button that closes the dialog.
class PaymentRefusalDialog : public ui::DialogContent
{
    Q_OBJECT
public:
    explicit PaymentRefusalDialog(const QString& reason, QWidget* parent = nullptr);

    QPushButton* closeButton() const { return m_close; }

    // Shows it over `screen`; completes when it closes.
    static QCoro::Task<> show(const QWidget* screen, const QString& reason);

private:
    QPushButton* m_close;
};

} // namespace velto::installments
