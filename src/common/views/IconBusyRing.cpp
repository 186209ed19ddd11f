/*
 * Swaps a button's icon for a transparent one and lays a ring over the same spot while work runs.
 * setBusy() saves and restores the icon, while an event filter on the button calls place() so that
 * the ring follows the icon when the layout changes. The button is the parent of both this object
 * and the ring.
 */
#include "common/views/IconBusyRing.h"

#include "common/views/ProgressRing.h"
#include "ui/PushButton.h"

#include <QEvent>
#include <QPixmap>

#include <algorithm>

namespace velto {

namespace {
constexpr int kIconSide = 20;
constexpr int kStroke = 2;
} // namespace

IconBusyRing::IconBusyRing(ui::PushButton* button, const QColor& colour)
    : QObject(button), m_button(button),
      m_ring(new ProgressRing(std::min(button->iconSize().height(), kIconSide), kStroke, colour, button))
{
    m_ring->hide();
    button->installEventFilter(this);
}

void IconBusyRing::setBusy(bool busy)
{
    // A repeated busy call must stop here, or the transparent icon would be saved over the real
    // one.
    if (!m_button || busy == m_busy)
        return;
    m_busy = busy;
    if (busy) {
        // The icon gives way to an empty one of its size: the label keeps its place and the
        // ring is drawn where the icon was.
        m_icon = m_button->icon();
        if (m_icon.isNull())
            m_button->setIconSize(QSize(kIconSide, kIconSide));
        QPixmap blank(m_button->iconSize());
        blank.fill(Qt::transparent);
        m_button->setIcon(QIcon(blank));
    } else {
        m_button->setIcon(m_icon);
    }
    m_ring->setVisible(busy);
    m_ring->raise();
    place();
}

bool IconBusyRing::eventFilter(QObject* watched, QEvent* event)
{
    if (m_busy && watched == m_button &&
        (event->type() == QEvent::Resize || event->type() == QEvent::Show ||
         event->type() == QEvent::FontChange || event->type() == QEvent::LayoutDirectionChange ||
         event->type() == QEvent::Paint))
        place();
    // The button's events are only observed, and the button still handles them itself.
    return QObject::eventFilter(watched, event);
}

void IconBusyRing::place()
{
    if (!m_button || !m_busy)
        return;
    const QRect icon = m_button->iconRect();
    // With no room for an icon the ring hides; a later event that brings place() back shows it
    // again.
    if (icon.isEmpty()) {
        m_ring->hide();
        return;
    }
    const QSize ring = m_ring->size();
    // QRect::center() rounds down, which the added 1 makes up for: with a 20-pixel icon at 0 and a
    // ring as wide, 9 - 10 + 1 = 0.
    const QPoint at = icon.center() - QPoint(ring.width() / 2, ring.height() / 2) + QPoint(1, 1);
    if (m_ring->pos() != at)
        m_ring->move(at);
    if (!m_ring->isVisible())
        m_ring->show();
}

} // namespace velto
