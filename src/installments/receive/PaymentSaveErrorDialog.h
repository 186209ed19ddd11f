#pragma once

#include "ui/DialogContent.h"

#include <QCoro/QCoroTask>

class QPushButton;

namespace velto::installments {

// The save itself failed: the error figure, "فشل في حفظ القسط هذا !", the advice to wait a few
// seconds before trying again, and one red button that closes the dialog.
class PaymentSaveErrorDialog : public ui::DialogContent
{
    Q_OBJECT
public:
    explicit PaymentSaveErrorDialog(QWidget* parent = nullptr);

    QPushButton* closeButton() const { return m_close; }

    static QCoro::Task<> show(const QWidget* screen);

private:
    QPushButton* m_close;
};

} // namespace velto::installments
