#pragma once

#include "ui/DialogContent.h"

class QPushButton;

namespace velto::app {

// Shown once the account exists; its button starts the first sign-in.
class SignUpSuccessDialog : public ui::DialogContent
{
    Q_OBJECT
public:
    explicit SignUpSuccessDialog(QWidget* parent = nullptr);
    QPushButton* continueButton() const { return m_continue; }

private:
    QPushButton* m_continue;
};

} // namespace velto::app
