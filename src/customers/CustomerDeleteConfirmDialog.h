#pragma once

#include "ui/DialogContent.h"

#include <QCoro/QCoroTask>

class QPushButton;

namespace velto::customers {

// "هل أنت متأكد؟" before an account is deleted: "إلغاء" answers no, "نعم، احذف" yes.
class CustomerDeleteConfirmDialog : public ui::DialogContent
{
    Q_OBJECT
public:
    explicit CustomerDeleteConfirmDialog(QWidget* parent = nullptr);

    QPushButton* cancelButton() const { return m_cancel; }
    QPushButton* confirmButton() const { return m_confirm; }

    // Shows the dialog over `anchor`'s window (a tap beside it does not close it); true only for
    // "نعم، احذف".
    static QCoro::Task<bool> ask(const QWidget* anchor);

private:
    QPushButton* m_cancel;
    QPushButton* m_confirm;
};

} // namespace velto::customers
