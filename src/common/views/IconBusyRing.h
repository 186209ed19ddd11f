#pragma once

#include <QColor>
#include <QIcon>
#include <QObject>
#include <QPointer>

namespace velto::ui {
class PushButton;
}

namespace velto {

class ProgressRing;

// A small progress ring drawn where a button shows its icon while the button's action runs; the
// label stays (the caller sets its busy text). A button without an icon gets the room of one
// while busy, so the ring stands beside the label in the same way.
class IconBusyRing : public QObject
{
    Q_OBJECT
public:
    explicit IconBusyRing(ui::PushButton* button, const QColor& colour = Qt::white);

    void setBusy(bool busy);
    bool isBusy() const { return m_busy; }
    ProgressRing* ring() const { return m_ring; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();

    QPointer<ui::PushButton> m_button;
    ProgressRing* m_ring;
    QIcon m_icon;
    bool m_busy = false;
};

} // namespace velto
