/*
 * Counts down on a repeating timer and emits changed() after the start and after each tick, upon
 * which listeners read buttonText() and ready() again.
 */
#include "app/account/DeletionWarningState.h"

namespace velto::app {

DeletionWarningState::DeletionWarningState(QObject* parent) : QObject(parent)
{
    m_timer.setInterval(1000);
    connect(&m_timer, &QTimer::timeout, this, &DeletionWarningState::tick);
}

QString DeletionWarningState::buttonText() const
{
    if (m_ready)
        return QStringLiteral("متابعة الحذف النهائي");
    return QStringLiteral("انتظر ") + QString::number(m_seconds) + QStringLiteral(" ثانية");
}

void DeletionWarningState::start()
{
    m_seconds = 10;
    m_ready = false;
    m_timer.start();
    Q_EMIT changed();
}

void DeletionWarningState::tick()
{
    // The count never shows 0 while waiting: from 10, nine ticks lead down to 1 and the tenth
    // stops the timer and sets ready.
    if (m_seconds > 1) {
        --m_seconds;
    } else {
        m_timer.stop();
        m_seconds = 0;
        m_ready = true;
    }
    Q_EMIT changed();
}

} // namespace velto::app
