/*
 * Switches a button between its idle label and icon and a working text with a ring laid over a
 * blank icon. setWorking swaps the contents and then calls placeRing, which resizeEvent calls too.
 * The ring is a child widget positioned by hand, so each of these changes has to move it.
 */
#include "common/views/WorkingButton.h"

#include "common/views/ProgressRing.h"

#include <QPixmap>
#include <QStyleOptionButton>

namespace velto::views {

namespace {
// The room the toolkit's button leaves between its icon and its label.
constexpr int iconSpacing = 8;
} // namespace

WorkingButton::WorkingButton(const QString& text, const QString& workingText, const QIcon& icon,
                             const QColor& ringColour, QWidget* parent)
    : ui::PushButton(text, parent), m_text(text), m_workingText(workingText), m_icon(icon),
      m_ring(new ProgressRing(18, 2, ringColour, this))
{
    setIcon(icon);
    setIconSize(QSize(20, 20));
    m_ring->hide();
}

QWidget* WorkingButton::ring() const
{
    return m_ring;
}

void WorkingButton::setIdleText(const QString& text)
{
    m_text = text;
    // While working, the new text is only stored; setWorking(false) shows it later.
    if (!m_working)
        setText(text);
}

void WorkingButton::setWorking(bool working)
{
    if (m_working == working)
        return;
    m_working = working;
    setText(working ? m_workingText : m_text);
    // While working the icon's place stays, empty, for the ring.
    QPixmap blank(iconSize());
    // A new QPixmap holds undefined pixels until it is filled.
    blank.fill(Qt::transparent);
    setIcon(working ? QIcon(blank) : m_icon);
    m_ring->setVisible(working);
    // Comes last: placeRing returns early unless m_working is set, and it measures the text now
    // shown.
    placeRing();
}

void WorkingButton::resizeEvent(QResizeEvent* event)
{
    ui::PushButton::resizeEvent(event);
    placeRing();
}

void WorkingButton::placeRing()
{
    if (!m_working)
        return;
    QStyleOptionButton option;
    initStyleOption(&option);
    const QRect contents = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
    const int textWidth = fontMetrics().horizontalAdvance(text()) + 1;
    const LabelPlaces places = labelPlaces(contents, iconSize(), textWidth, iconSpacing, layoutDirection());
    m_ring->move(places.icon.center() - QPoint(m_ring->width() / 2, m_ring->height() / 2));
    m_ring->raise();
}

} // namespace velto::views
