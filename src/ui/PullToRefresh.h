#pragma once

#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QObject>

#include <functional>
#include <optional>

class QAbstractScrollArea;
class QShortcut;
class QWidget;

namespace velto::ui {

// Pulling a scrolling view down past its top reloads what it shows: the wheel turned up while the
// view is at its top, a drag down that starts on the view's background at its top, or F5 while
// the view is on screen. A ring turns over the top of the view while the reload runs; a pull
// while it runs starts nothing. The piece is a child of the view and goes with it.
class PullToRefresh : public QObject
{
    Q_OBJECT
public:
    using Reload = std::function<QCoro::Task<>()>;

    PullToRefresh(QAbstractScrollArea* area, Reload reload);

    bool isRefreshing() const { return m_refreshing; }
    // The ring shown while the reload runs.
    QWidget* ring() const { return m_ring; }

    // Runs the reload as a pull does: nothing when one already runs.
    QCoro::Task<> refresh();

    // How far the wheel is turned up past the top (in eighths of a degree: one notch is 120) and
    // how far a drag goes down (in pixels) before the view reloads.
    static constexpr int wheelPull = 240;
    static constexpr int dragPull = 80;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool atTop() const;
    void placeRing();

    QAbstractScrollArea* m_area;
    Reload m_reload;
    QWidget* m_ring;
    QShortcut* m_key;
    int m_wheel = 0;
    QElapsedTimer m_lastWheel;
    std::optional<qreal> m_dragFrom;
    bool m_refreshing = false;
};

} // namespace velto::ui
