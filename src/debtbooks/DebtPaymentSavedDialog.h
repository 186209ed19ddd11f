#pragma once

#include "ui/DialogContent.h"

#include <QCoro/QCoroTask>

class QPushButton;

namespace velto::debtbooks {

// A cash payment on a page is recorded: the success figure, "تم حفظ الدفعة بنجاح", a line to the
// merchant and one button that closes the dialog.
class DebtPaymentSavedDialog : public ui::DialogContent
{
    Q_OBJECT
public:
    explicit DebtPaymentSavedDialog(QWidget* parent = nullptr);

    QPushButton* closeButton() const { return m_close; }

    // Shows it over `screen`; completes when it closes.
    static QCoro::Task<> show(const QWidget* screen);

private:
    QPushButton* m_close;
};

} // namespace velto::debtbooks
