#pragma once

#include "ui/Page.h"

#include <QCoro/QCoroTask>

class QPushButton;

namespace velto {
struct AppContext;
}

namespace velto::delegates {

// The delegate's window. Until its installments are built it shows its title bar, whose logout is
// the delegate's way out of the device's delegate mode.
class DelegateInstallmentsScreen : public ui::Page
{
    Q_OBJECT
public:
    explicit DelegateInstallmentsScreen(AppContext& context, QWidget* parent = nullptr);

    QPushButton* logoutButton() const { return m_logout; }
    // Asks for confirmation; `logoutConfirmed` follows a yes.
    QCoro::Task<void> askLogout();

Q_SIGNALS:
    // The delegate confirmed: whoever opened the window clears the device and shows the login.
    void logoutConfirmed();

private:
    QPushButton* m_logout;
};

} // namespace velto::delegates
