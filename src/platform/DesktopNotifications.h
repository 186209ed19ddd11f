#pragma once

#include <QString>

#include <functional>
#include <memory>

class QSystemTrayIcon;
class QTimer;

namespace velto {

// Short notices for the person at the machine, outside any screen (a one-time code, for one).
class DesktopNotifications
{
public:
    virtual ~DesktopNotifications() = default;
    // `body` is the whole message on its own; `title` heads it where the system shows a heading.
    virtual void notify(const QString& title, const QString& body) = 0;
};

// The desktop's notification area (a message of the tray icon). A system without one (no tray,
// as under a bare X server) gets the notice inside the application's window instead, so that
// it always reaches the person. Lives in the platform's widgets library (the tray icon is a
// widgets class).
class SystemTrayNotifications : public DesktopNotifications
{
public:
    // How long a message stays; the in-window notice is given the same time.
    static constexpr int DisplayMs = 10000;

    using InWindowNotice = std::function<void(const QString& title, const QString& body)>;
    explicit SystemTrayNotifications(InWindowNotice inWindow);
    ~SystemTrayNotifications() override;

    void notify(const QString& title, const QString& body) override;

    // Whether the system has a notification area that shows messages.
    static bool notificationAreaAvailable();

private:
    InWindowNotice m_inWindow;
    std::unique_ptr<QSystemTrayIcon> m_tray;
    std::unique_ptr<QTimer> m_hide;
};

} // namespace velto
