#pragma once

#include "ui/DialogContent.h"

#include <QCoro/QCoroTask>
#include <QTimer>

class QPushButton;

namespace velto {

// The last word before something is deleted for good: the question, what will go, and a
// confirm button that waits. The count starts at 5 and a periodic timer starts when the dialog
// is shown; each tick lowers the count by one while it is above 0, and the tick that finds it at
// 0 stops the timer and makes the button ready. The button therefore shows 5 … 0 at one-tick
// steps and is ready at the sixth tick. "إلغاء" answers no at any time; the ready red button
// answers yes. A tap beside the dialog does not close it.
class DeleteCountdownDialog : public ui::DialogContent
{
    Q_OBJECT
public:
    static constexpr int StartCount = 5;
    static constexpr int TickMs = 1000;

    // `message` may be rich text (a name in colour); `title` stands above it.
    explicit DeleteCountdownDialog(const QString& message, int tickMs = TickMs, QWidget* parent = nullptr,
                                   const QString& title = defaultTitle());

    static QString defaultTitle() { return QStringLiteral("هل أنت متأكد؟"); }

    // Shows the dialog over `anchor`'s window; true only for the ready confirm button.
    static QCoro::Task<bool> ask(const QWidget* anchor, const QString& message,
                                 QString title = defaultTitle());

    int count() const { return m_count; }
    bool isReady() const { return m_ready; }
    bool isCounting() const { return m_timer.isActive(); }
    QPushButton* confirmButton() const { return m_confirm; }
    QPushButton* cancelButton() const { return m_cancel; }

    // One tick of the count (the timer calls it).
    void tick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void redrawConfirm();

    QPushButton* m_cancel;
    QPushButton* m_confirm;
    QTimer m_timer;
    int m_count = StartCount;
    bool m_ready = false;
    bool m_started = false;
};

} // namespace velto
