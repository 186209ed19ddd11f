#include "ui/BusyButton.h"

#include "core/ResumeGuard.h"
#include "ui/BusyIndicator.h"

#include <QPointer>

namespace velto::ui {

BusyButton::BusyButton(const QString& text, QWidget* parent) : BusyButton(text, 22, Qt::white, parent) {}

BusyButton::BusyButton(const QString& text, int spinnerDiameter, const QColor& spinnerColour, QWidget* parent)
    : PushButton(text, parent), m_spinner(new BusyIndicator(this, spinnerDiameter, spinnerColour))
{
    m_spinner->setStrokeWidth(spinnerDiameter > 20 ? 3 : 2);
    m_spinner->hide();
    connect(this, &QPushButton::clicked, this, [this] { trigger(); });
}

void BusyButton::setAction(Action action)
{
    m_action = std::move(action);
}

QCoro::Task<> BusyButton::trigger()
{
    if (m_busy || !m_action)
        co_return;
    const ResumeGuard guard(this);
    // The action runs from a copy: it may replace the button's action or delete the button.
    const Action action = m_action;
    setBusy(true);
    co_await action();
    if (!guard.gone())
        setBusy(false);
}

void BusyButton::setBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    if (busy) {
        // Keep the button's size while the label gives way to the spinner.
        m_minimumBefore = minimumSize();
        setMinimumSize(size().expandedTo(m_minimumBefore));
        m_label = text();
        setText(QString());
    } else {
        setText(m_label);
        setMinimumSize(m_minimumBefore);
    }
    setEnabled(!busy);
    m_spinner->setVisible(busy);
    m_spinner->raise();
    emit busyChanged(busy);
}

void BusyButton::resizeEvent(QResizeEvent* event)
{
    PushButton::resizeEvent(event);
    const QSize s = m_spinner->sizeHint();
    m_spinner->setGeometry(QRect(QPoint((width() - s.width()) / 2, (height() - s.height()) / 2), s));
}

} // namespace velto::ui
