#pragma once

#include "ui/DialogContent.h"

#include <QCoro/QCoroTask>

class QLabel;
class QPushButton;

namespace velto::views {

// "تأكيد الإرسال" before a message goes to a customer, with the question asked: "إلغاء" answers no,
// "نعم" yes; closing it any other way answers no.
class SendConfirmDialog : public ui::DialogContent
{
    Q_OBJECT
public:
    explicit SendConfirmDialog(const QString& question, QWidget* parent = nullptr);

    QPushButton* cancelButton() const { return m_cancel; }
    QPushButton* yesButton() const { return m_yes; }
    QString question() const;

    // Shows `dialog` over `anchor`'s window; true only for "نعم".
    static QCoro::Task<bool> ask(const QWidget* anchor, SendConfirmDialog* dialog);

private:
    QLabel* m_question;
    QPushButton* m_cancel;
    QPushButton* m_yes;
};

} // namespace velto::views
