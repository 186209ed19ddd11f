#pragma once

#include "core/RowMap.h"
#include "ui/DialogContent.h"

#include <QCoro/QCoroTask>

class QLabel;
class QPushButton;

namespace velto::home {

// "تأكيد الإرسال" before a due message goes to a customer: "إلغاء" answers no, "نعم" yes; closing
// it any other way answers no.
class DueMessageConfirmDialog : public ui::DialogContent
{
    Q_OBJECT
public:
    explicit DueMessageConfirmDialog(const RowMap& row, QWidget* parent = nullptr);

    QPushButton* cancelButton() const { return m_cancel; }
    QPushButton* yesButton() const { return m_yes; }
    QString question() const;

    // Shows it over `anchor`'s window; true only for "نعم".
    static QCoro::Task<bool> ask(const QWidget* anchor, const RowMap& row);

private:
    QLabel* m_question;
    QPushButton* m_cancel;
    QPushButton* m_yes;
};

// The row's customer as the list names it: `cust_name`, or "العميل".
QString dueCustomerName(const RowMap& row);

} // namespace velto::home
