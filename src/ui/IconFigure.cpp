/*
 * Draws an icon on a tinted disc, with one animation supplying the phase for both kinds of motion.
 * Each new value is stored and triggers a repaint, and painting derives every size from that
 * phase. Showing the widget starts the run, while a still figure keeps the full scale.
 */
#include "ui/IconFigure.h"

#include "ui/Animations.h"
#include "ui/Icons.h"
#include "ui/Theme.h"

#include <QPainter>

#include <cmath>
#include <numbers>

namespace velto::ui {

IconFigure::IconFigure(const QString& icon, const QColor& colour, int size, Motion motion, QWidget* parent)
    : QWidget(parent), m_icon(icon), m_colour(colour), m_motion(motion)
{
    setFixedSize(size, size);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_animation.setStartValue(0.0);
    m_animation.setEndValue(1.0);
    if (m_motion == Motion::Repeat) {
        m_animation.setDuration(1800);
        m_animation.setLoopCount(-1);
    } else {
        m_animation.setDuration(700);
        m_animation.setEasingCurve(easeOutBack());
    }
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_phase = v.toReal();
        update();
    });
}

void IconFigure::showEvent(QShowEvent*)
{
    // The flag keeps a single run from replaying on later shows; a repeating one starts afresh
    // each time.
    if (m_motion == Motion::Repeat || (m_motion == Motion::Once && !m_played)) {
        m_played = true;
        m_phase = 0;
        m_animation.start();
    }
}

void IconFigure::hideEvent(QHideEvent*)
{
    if (m_motion == Motion::Repeat)
        m_animation.stop();
}

void IconFigure::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF centre = QRectF(rect()).center();
    const qreal full = std::min(width(), height()) / 2.0;
    qreal scale = 1;
    if (m_motion == Motion::Once)
        scale = std::max(0.0, m_phase);
    else if (m_motion == Motion::Repeat)
        scale = 0.92 + 0.06 * (1 - std::cos(2 * std::numbers::pi * m_phase)) / 2;
    // The cosine makes the scale equal at phase 0 and 1 (0.92), so the loop has no jump. For size
    // 100 at phase 0.5, scale 0.98 gives a disc radius of 40.18 and a ring at 45.09.
    const qreal disc = full * 0.82 * scale;

    if (m_motion == Motion::Repeat) {
        // The ring spreads out from the disc and fades as it goes.
        QColor ring = m_colour;
        ring.setAlphaF(0.35 * (1 - m_phase));
        p.setPen(QPen(ring, 2));
        p.setBrush(Qt::NoBrush);
        const qreal r = disc + (full - disc) * m_phase;
        p.drawEllipse(centre, r - 1, r - 1);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(Theme::tint(m_colour, 40));
    p.drawEllipse(centre, disc, disc);
    // At phase 0 the disc has no radius, so the glyph is held to at least one pixel, keeping font
    // and pixmap sizes valid.
    const int glyph = std::max(1, int(std::lround(disc * 1.1)));
    const QPixmap picture = iconPixmap(m_icon, m_colour, glyph, devicePixelRatioF());
    p.drawPixmap(QRectF(centre.x() - glyph / 2.0, centre.y() - glyph / 2.0, glyph, glyph), picture,
                 picture.rect());
}

} // namespace velto::ui
