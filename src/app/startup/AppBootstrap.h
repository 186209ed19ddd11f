#pragma once

#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QPushButton;

namespace velto {
class DesktopNotifications;
}

namespace velto::app {

// The process entry: the toolkit and theme, the window set-up (started without waiting), the
// configuration row, the data backend's client, then the restartable root application.
int runApplication(int argc, char** argv);

// The application's notices: the system's notification area, or, where the system has none, a
// teal snack bar over the frame shown in `window` for as long as a system message would stay.
std::unique_ptr<DesktopNotifications> makeDesktopNotifications(QWidget* window);

// What the merchant sees when start-up stops: a clear message and a button that tries again.
class StartupFailureView : public QWidget
{
    Q_OBJECT
public:
    static QString messageText()
    {
        return QStringLiteral("تعذر تشغيل التطبيق: لم نتمكن من تحميل إعدادات الاتصال.");
    }

    explicit StartupFailureView(QWidget* parent = nullptr);
    void setDetails(const QString& details);
    QPushButton* retryButton() const { return m_retry; }

Q_SIGNALS:
    void retryRequested();

private:
    QLabel* m_details;
    QPushButton* m_retry;
};

} // namespace velto::app
