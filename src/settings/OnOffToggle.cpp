/*
 * Draws a sliding two-state switch whose value is set from outside. The logical value m_on changes
 * at once, while m_position travels between 0 and 1 and drives the knob's place and the track's
 * colour. The busy ring is a child widget, not painted here, so it is moved to the knob's centre
 * whenever the position, the size or the busy state changes.
 */
#include "settings/OnOffToggle.h"

#include "ui/BusyIndicator.h"
#include "ui/Icons.h"
#include "ui/Theme.h"

#include <QPainter>
#include <QVariantAnimation>

namespace velto::settings {

namespace {

constexpr int kSlideMs = 200;
constexpr qreal kInset = 3;

} // namespace

OnOffToggle::OnOffToggle(bool on, QString knobIcon, QWidget* parent)
    : QAbstractButton(parent), m_on(on), m_icon(std::move(knobIcon)), m_position(on ? 1 : 0),
      m_slide(new QVariantAnimation(this)), m_ring(new ui::BusyIndicator(this, 16, ui::Theme::white))
{
    setObjectName(QStringLiteral("onOffToggle"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_ring->setStrokeWidth(2);
    m_ring->hide();
    m_slide->setDuration(kSlideMs);
    m_slide->setEasingCurve(QEasingCurve::InOutCubic);
    connect(m_slide, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_position = value.toReal();
        // The ring is 16 px wide, so half of that is taken off to centre it on the knob.
        m_ring->move(knobRect().center().toPoint() - QPoint(8, 8));
        update();
    });
}

void OnOffToggle::setOn(bool on)
{
    if (m_on == on)
        return;
    m_on = on;
    m_slide->stop();
    // A hidden switch jumps to its end, so it does not appear in the middle of a slide.
    if (!isVisible()) {
        m_position = on ? 1 : 0;
        update();
        return;
    }
    // Starts from the present position, so a reversal half way does not jump. Both ends are
    // doubles because QVariantAnimation interpolates only between values of one type.
    m_slide->setStartValue(m_position);
    m_slide->setEndValue(on ? 1.0 : 0.0);
    m_slide->start();
}

void OnOffToggle::setBusy(bool busy)
{
    m_busy = busy;
    // Disabling the button is what blocks taps and keys while busy.
    setEnabled(!busy);
    m_ring->move(knobRect().center().toPoint() - QPoint(8, 8));
    m_ring->setVisible(busy);
    update();
}

void OnOffToggle::resizeEvent(QResizeEvent*)
{
    m_ring->move(knobRect().center().toPoint() - QPoint(8, 8));
}

QRectF OnOffToggle::knobRect() const
{
    const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
    const qreal d = track.height() - 2 * kInset;
    // Right when on, left when off, whatever the reading direction.
    const qreal left = track.left() + kInset + (track.width() - d - 2 * kInset) * m_position;
    return QRectF(left, track.top() + kInset, d, d);
}

void OnOffToggle::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
    p.setPen(Qt::NoPen);
    p.setBrush(ui::Theme::blend(ui::Theme::red, ui::Theme::green, m_position));
    p.drawRoundedRect(track, track.height() / 2, track.height() / 2);
    if (hasFocus()) {
        p.setPen(QPen(ui::Theme::shade(60), 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(track, track.height() / 2, track.height() / 2);
        p.setPen(Qt::NoPen);
    }
    const QRectF knob = knobRect();
    if (m_busy)
        return; // the white ring stands in the knob's place
    p.setBrush(ui::Theme::shade(40));
    p.drawEllipse(knob.translated(0, 1));
    p.setBrush(ui::Theme::white);
    p.drawEllipse(knob);
    if (!m_icon.isEmpty()) {
        const int size = int(knob.height() * 0.65);
        // The icon's colour follows m_on and switches at once, while the track blends along with
        // the slide.
        const QPixmap glyph = ui::iconPixmap(m_icon, m_on ? ui::Theme::green : ui::Theme::red, size);
        p.drawPixmap(QPointF(knob.center().x() - size / 2.0, knob.center().y() - size / 2.0), glyph);
    }
}

} // namespace velto::settings
