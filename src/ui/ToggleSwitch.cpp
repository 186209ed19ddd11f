#include "ui/ToggleSwitch.h"

#include "ui/Theme.h"

#include <QPainter>

#include <cmath>

namespace velto::ui {

namespace {

// The switch at full size: the track and the thumb over it, with room for the thumb's shadow.
constexpr qreal kTrackWidth = 34;
constexpr qreal kTrackHeight = 14;
constexpr qreal kThumb = 20;
constexpr qreal kWidth = 40;
constexpr qreal kHeight = 24;

} // namespace

ToggleSwitch::ToggleSwitch(QWidget* parent, qreal scale, const QColor& colour)
    : QAbstractButton(parent), m_scale(scale), m_colour(colour.isValid() ? colour : Theme::primary)
{
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusPolicy(Qt::TabFocus);
}

QSize ToggleSwitch::sizeHint() const
{
    return {int(std::ceil(kWidth * m_scale)), int(std::ceil(kHeight * m_scale))};
}

void ToggleSwitch::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = m_scale;
    const QPointF centre = QRectF(rect()).center();
    const QRectF track(centre.x() - kTrackWidth * s / 2, centre.y() - kTrackHeight * s / 2, kTrackWidth * s,
                       kTrackHeight * s);
    const bool on = isChecked();
    const bool enabled = isEnabled();
    p.setPen(Qt::NoPen);
    p.setBrush(on && enabled ? Theme::tint(m_colour, 128) : Theme::outline);
    p.drawRoundedRect(track, track.height() / 2, track.height() / 2);

    // On sits at the reading end: the right in a left-to-right window, the left in a right-to-left one.
    const bool atRight = on != isRightToLeft();
    const qreal radius = kThumb * s / 2;
    const qreal x = atRight ? track.right() - radius + 2 * s : track.left() + radius - 2 * s;
    const QPointF thumb(x, centre.y());
    p.setBrush(Theme::shade(40));
    p.drawEllipse(thumb + QPointF(0, 1 * s), radius, radius);
    p.setBrush(on && enabled ? m_colour : Theme::mutedSurface);
    p.drawEllipse(thumb, radius, radius);
    if (hasFocus()) {
        p.setBrush(Theme::tint(m_colour, 40));
        p.drawEllipse(thumb, radius + 3 * s, radius + 3 * s);
    }
}

} // namespace velto::ui
