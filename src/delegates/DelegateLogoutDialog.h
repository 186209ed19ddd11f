#pragma once

#include "ui/DialogContent.h"

class QPushButton;

namespace velto::delegates {

// Asks the delegate to confirm leaving: after the logout only the merchant can let the delegate
// in again. Closes with true on "تسجيل الخروج", with nothing on "إغلاق".
class DelegateLogoutDialog : public ui::DialogContent
{
    Q_OBJECT
public:
    explicit DelegateLogoutDialog(QWidget* parent = nullptr);

    QPushButton* logoutButton() const { return m_logout; }
    QPushButton* closeButton() const { return m_close; }

private:
    QPushButton* m_logout;
    QPushButton* m_close;
};

} // namespace velto::delegates
