#pragma once

#include "ui/DialogContent.h"

#include <QCoro/QCoroTask>

class QPushButton;

namespace velto::receipts {

// A failed print told in a dialog: its title, its message and "موافق", which closes it.
class PrintErrorDialog : public ui::DialogContent
{
    Q_OBJECT
public:
    PrintErrorDialog(const QString& title, const QString& message, QWidget* parent = nullptr);

    QPushButton* okButton() const { return m_ok; }

    // Shows the dialog over `anchor`'s window; completes once it has closed.
    static QCoro::Task<> showError(const QWidget* anchor, QString title, QString message);

private:
    QPushButton* m_ok;
};

} // namespace velto::receipts
