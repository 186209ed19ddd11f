#include "platform/DesktopNotifications.h"

#include <QApplication>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QTimer>

namespace velto {

SystemTrayNotifications::SystemTrayNotifications(InWindowNotice inWindow) : m_inWindow(std::move(inWindow)) {}

SystemTrayNotifications::~SystemTrayNotifications() = default;

bool SystemTrayNotifications::notificationAreaAvailable()
{
    return QSystemTrayIcon::isSystemTrayAvailable() && QSystemTrayIcon::supportsMessages();
}

void SystemTrayNotifications::notify(const QString& title, const QString& body)
{
    if (!notificationAreaAvailable()) {
        if (m_inWindow)
            m_inWindow(title, body);
        return;
    }
    if (!m_tray) {
        // A tray icon needs an icon to show its message at all.
        QIcon icon = QApplication::windowIcon();
        if (icon.isNull())
            icon = QApplication::style()->standardIcon(QStyle::SP_MessageBoxInformation);
        m_tray = std::make_unique<QSystemTrayIcon>(icon);
        m_tray->setToolTip(QApplication::applicationDisplayName());
        // The icon is there for the message only: it leaves the tray when the message is gone.
        m_hide = std::make_unique<QTimer>();
        m_hide->setSingleShot(true);
        QObject::connect(m_hide.get(), &QTimer::timeout, m_tray.get(), &QSystemTrayIcon::hide);
    }
    m_tray->show();
    m_tray->showMessage(title, body, QSystemTrayIcon::Information, DisplayMs);
    m_hide->start(DisplayMs);
}

} // namespace velto
