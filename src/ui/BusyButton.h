#pragma once

#include "ui/PushButton.h"

#include <QCoro/QCoroTask>

#include <functional>

namespace velto::ui {

class BusyIndicator;

// A button whose action is a task: while the task runs the button is disabled and shows a spinner
// in place of its label, so a second press cannot start the action again.
class BusyButton : public PushButton
{
    Q_OBJECT
public:
    using Action = std::function<QCoro::Task<>()>;

    explicit BusyButton(const QString& text, QWidget* parent = nullptr);
    // A spinner of its own size and colour (a light button's, say, where a white one would not
    // show).
    BusyButton(const QString& text, int spinnerDiameter, const QColor& spinnerColour,
               QWidget* parent = nullptr);

    // The action a click runs.
    void setAction(Action action);
    // Runs the action now unless it is already running; completes when it ends.
    QCoro::Task<> trigger();

    bool isBusy() const { return m_busy; }
    const BusyIndicator* spinner() const { return m_spinner; }
    // For callers that run the work themselves (the busy flag of a screen's state object).
    void setBusy(bool busy);

signals:
    void busyChanged(bool busy);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    Action m_action;
    bool m_busy = false;
    QString m_label;
    // The minimum size the caller gave, back in place once the spinner goes.
    QSize m_minimumBefore;
    BusyIndicator* m_spinner;
};

} // namespace velto::ui
