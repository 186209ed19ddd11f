#pragma once

#include "core/RowMap.h"
#include "ui/DialogContent.h"

#include <QCoro/QCoroTask>

class QPushButton;

namespace velto::installments {

// "تأكيد الحذف" before a finished contract is deleted with its payments: the customer and the item,
// then the question. "إلغاء" answers no, the red "حذف" yes; a tap beside the dialog answers no.
class InstallmentDeleteConfirmDialog : public ui::DialogContent
{
    Q_OBJECT
public:
    explicit InstallmentDeleteConfirmDialog(const RowMap& row, QWidget* parent = nullptr);

    QPushButton* cancelButton() const { return m_cancel; }
    QPushButton* confirmButton() const { return m_confirm; }
    QString bodyText() const;

    // Shows the dialog over `anchor`'s window; true only for "حذف".
    static QCoro::Task<bool> ask(const QWidget* anchor, const RowMap& row);

private:
    QStringList m_lines;
    QPushButton* m_cancel;
    QPushButton* m_confirm;
};

} // namespace velto::installments
