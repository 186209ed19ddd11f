/*
 * Watches a scroll area and its viewport and turns wheel steps, downward drags and F5 into calls
 * of refresh(). Wheel steps add up until they reach a threshold, while a drag is measured once,
 * from its press to its release. refresh() shows the ring, awaits the reload and hides the ring
 * again, with m_refreshing turning away calls made meanwhile.
 */
#include "ui/PullToRefresh.h"

#include "core/ResumeGuard.h"
#include "ui/BusyIndicator.h"
#include "ui/ShadowLayer.h"
#include "ui/Theme.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QShortcut>
#include <QWheelEvent>

namespace velto::ui {

namespace {

constexpr int kRingSize = 40;
constexpr int kRingTop = 12;
// Wheel steps further apart than this start a new pull.
constexpr int kWheelPauseMs = 800;

// The turning ring on a white disc.
class RefreshRing : public QWidget
{
public:
    explicit RefreshRing(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("refreshRing"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFixedSize(kRingSize, kRingSize);
        auto* spinner = new BusyIndicator(this, 24, Theme::primary);
        spinner->setStrokeWidth(3);
        // Centred: (40 − 24) / 2 leaves 8 pixels on each side.
        spinner->setGeometry((kRingSize - 24) / 2, (kRingSize - 24) / 2, 24, 24);
        ShadowLayer::Look look;
        look.radius = kRingSize / 2;
        look.blur = 8;
        look.alpha = 50;
        ShadowLayer::behind(this, look);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Theme::white);
        painter.drawEllipse(rect());
    }
};

} // namespace

PullToRefresh::PullToRefresh(QAbstractScrollArea* area, Reload reload)
    : QObject(area), m_area(area), m_reload(std::move(reload)), m_ring(new RefreshRing(area)),
      m_key(new QShortcut(QKeySequence(Qt::Key_F5), area))
{
    m_ring->hide();
    // F5 while the view is on screen, wherever the focus is in its window.
    m_key->setContext(Qt::WindowShortcut);
    // The returned task is dropped: a QCoro task starts at once and runs on without its handle.
    connect(m_key, &QShortcut::activated, this, [this] { refresh(); });
    area->viewport()->installEventFilter(this);
    area->installEventFilter(this);
}

bool PullToRefresh::atTop() const
{
    const QScrollBar* bar = m_area->verticalScrollBar();
    // A view too short to scroll has its value at the minimum and so counts as at its top.
    return bar->value() <= bar->minimum();
}

void PullToRefresh::placeRing()
{
    m_ring->move((m_area->width() - m_ring->width()) / 2, kRingTop);
    // The viewport is a sibling of the ring, which has to be raised to show above it.
    m_ring->raise();
}

QCoro::Task<> PullToRefresh::refresh()
{
    if (m_refreshing || !m_reload)
        co_return;
    const ResumeGuard guard(this);
    m_refreshing = true;
    placeRing();
    m_ring->show();
    co_await m_reload();
    // The view, and this object with it, can be deleted during the await, so no member is touched
    // before this check.
    if (guard.gone())
        co_return;
    m_refreshing = false;
    m_ring->hide();
}

bool PullToRefresh::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_area) {
        if (event->type() == QEvent::Resize)
            placeRing();
        return false;
    }
    switch (event->type()) {
    case QEvent::Wheel: {
        const auto* wheel = static_cast<QWheelEvent*>(event);
        const int up = wheel->angleDelta().y();
        // A turn down, or one made away from the top, drops the sum and scrolls the view as usual.
        if (up <= 0 || !atTop()) {
            m_wheel = 0;
            return false;
        }
        // Two notches of 120 within 800 ms of each other reach 240 and reload; after a longer
        // pause the second counts as a first.
        if (!m_lastWheel.isValid() || m_lastWheel.elapsed() > kWheelPauseMs)
            m_wheel = 0;
        m_lastWheel.start();
        m_wheel += up;
        if (m_wheel >= wheelPull) {
            m_wheel = 0;
            refresh();
        }
        // Nothing above the top to scroll to.
        return true;
    }
    case QEvent::MouseButtonPress: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton && atTop())
            m_dragFrom = mouse->globalPosition().y();
        else
            m_dragFrom.reset();
        return false;
    }
    case QEvent::MouseButtonRelease: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // The view must still be at its top on release. A press at y 300 reloads when released at
        // 380 or further down.
        if (m_dragFrom && mouse->button() == Qt::LeftButton && atTop() &&
            mouse->globalPosition().y() - *m_dragFrom >= dragPull)
            refresh();
        m_dragFrom.reset();
        return false;
    }
    default:
        return false;
    }
}

} // namespace velto::ui
