#include "ui/ToggleSwitch.h"

#include <QPainter>
#include <QVariantAnimation>

namespace velto::ui {

namespace {

// The standard measures: the whole control, its track and its thumb.
constexpr qreal controlWidth = 52;
constexpr qreal controlHeight = 32;
constexpr qreal trackWidth = 36;
constexpr qreal trackHeight = 14;
constexpr qreal thumbDiameter = 20;

} // namespace

ToggleSwitch::ToggleSwitch(QWidget* parent, qreal scale, QColor accent)
    : QAbstractButton(parent), m_scale(scale), m_accent(std::move(accent)),
      m_slide(new QVariantAnimation(this))
{
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_slide->setDuration(150);
    m_slide->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_slide, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_position = value.toReal();
        update();
    });
    connect(this, &QAbstractButton::toggled, this, [this](bool on) {
        m_slide->stop();
        if (!isVisible()) {
            m_position = on ? 1 : 0;
            update();
            return;
        }
        m_slide->setStartValue(m_position);
        m_slide->setEndValue(on ? 1.0 : 0.0);
        m_slide->start();
    });
}

QSize ToggleSwitch::sizeHint() const
{
    return QSize(qRound(controlWidth * m_scale), qRound(controlHeight * m_scale));
}

bool ToggleSwitch::hitButton(const QPoint& pos) const
{
    return rect().contains(pos);
}

void ToggleSwitch::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = m_scale;
    const QPointF centre = QRectF(rect()).center();
    const QRectF track(centre.x() - trackWidth * s / 2, centre.y() - trackHeight * s / 2, trackWidth * s,
                       trackHeight * s);
    const bool enabled = isEnabled();
    const QColor on = enabled ? m_accent : Theme::outline;
    const QColor off = enabled ? Theme::mutedSurface : Theme::lightGrey;
    // The track takes the accent's colour as the thumb slides over.
    p.setPen(Qt::NoPen);
    p.setBrush(Theme::blend(Theme::shade(0x61), Theme::tint(on, 0x80), m_position));
    p.drawRoundedRect(track, track.height() / 2, track.height() / 2);

    // On sits at the reading end: the right in a left-to-right window, the left in a right-to-left one.
    const qreal travel = track.width() - trackHeight * s;
    const qreal along = layoutDirection() == Qt::RightToLeft ? 1 - m_position : m_position;
    const QPointF thumbCentre(track.left() + trackHeight * s / 2 + travel * along, centre.y());
    const qreal r = thumbDiameter * s / 2;
    p.setBrush(Theme::shade(0x33));
    p.drawEllipse(thumbCentre + QPointF(0, 1), r, r);
    p.setBrush(Theme::blend(off, on, m_position));
    p.drawEllipse(thumbCentre, r, r);
}

} // namespace velto::ui
