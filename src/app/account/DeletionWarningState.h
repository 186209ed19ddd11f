#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

namespace velto::app {

// The wait of the final warning before the account can be deleted: 10 seconds in 1-second steps.
class DeletionWarningState : public QObject
{
    Q_OBJECT
public:
    explicit DeletionWarningState(QObject* parent = nullptr);

    int seconds() const { return m_seconds; }
    bool ready() const { return m_ready; }
    bool running() const { return m_timer.isActive(); }
    // "انتظر N ثانية" while waiting, then "متابعة الحذف النهائي".
    QString buttonText() const;

    // From 10 again, whatever ran before.
    void start();
    void stop() { m_timer.stop(); }
    void setTickInterval(int ms) { m_timer.setInterval(ms); }

Q_SIGNALS:
    void changed();

private:
    void tick();

    QTimer m_timer;
    int m_seconds = 10;
    bool m_ready = false;
};

} // namespace velto::app
