/*
 * Recolours what a widget paints with a gradient that moves on a looping animation. Each tick of
 * m_sweep stores the phase and calls update(), which leads to draw() tinting a picture of the
 * widget. follow() installs the event filter that pauses and resumes the sweep with the widget's
 * visibility, and applyShimmer() does the whole setup.
 */
#include "ui/ShimmerEffect.h"

#include <QEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QVariantAnimation>

namespace velto::ui {

ShimmerEffect::ShimmerEffect(QColor base, QColor highlight, int periodMs, QObject* parent)
    : QGraphicsEffect(parent), m_base(base), m_highlight(highlight), m_sweep(new QVariantAnimation(this))
{
    m_sweep->setStartValue(0.0);
    m_sweep->setEndValue(1.0);
    m_sweep->setDuration(periodMs);
    // A loop count of -1 repeats without end.
    m_sweep->setLoopCount(-1);
    connect(m_sweep, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_phase = value.toReal();
        update();
    });
    m_sweep->start();
}

bool ShimmerEffect::isSweeping() const
{
    return m_sweep->state() == QAbstractAnimation::Running;
}

void ShimmerEffect::follow(QWidget* widget)
{
    widget->installEventFilter(this);
    // The constructor has already started the sweep, and a widget that is hidden now sends no Hide
    // event to pause it.
    if (!widget->isVisible())
        m_sweep->pause();
}

bool ShimmerEffect::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show && m_sweep->state() == QAbstractAnimation::Paused)
        m_sweep->resume();
    else if (event->type() == QEvent::Hide && m_sweep->state() == QAbstractAnimation::Running)
        m_sweep->pause();
    return QGraphicsEffect::eventFilter(watched, event);
}

void ShimmerEffect::draw(QPainter* painter)
{
    QPoint origin;
    const QPixmap source = sourcePixmap(Qt::DeviceCoordinates, &origin);
    if (source.isNull())
        return;
    QImage picture = source.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const qreal width = picture.width() / picture.devicePixelRatio();
    {
        QPainter tint(&picture);
        // Keep the placeholder's shapes, replace their colour by the moving gradient.
        tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
        // The gradient's left end runs from -width to +width, so its bright middle goes from half
        // a width before the picture to half a width past it. At phase 0.5 it is centred. Both
        // ends of the loop show the plain base colour, which hides the jump back.
        const qreal left = (m_phase * 2 - 1) * width;
        QLinearGradient gradient(QPointF(left, 0), QPointF(left + width, 0));
        gradient.setColorAt(0, m_base);
        gradient.setColorAt(0.35, m_base);
        gradient.setColorAt(0.5, m_highlight);
        gradient.setColorAt(0.65, m_base);
        gradient.setColorAt(1, m_base);
        tint.fillRect(QRectF(QPointF(0, 0), picture.deviceIndependentSize()), gradient);
    }
    painter->save();
    // The picture and its origin are in device coordinates, so the painter's own transform must
    // not be applied to them again.
    painter->setWorldTransform(QTransform());
    painter->drawImage(origin, picture);
    painter->restore();
}

ShimmerEffect* applyShimmer(QWidget* widget, QColor base, QColor highlight)
{
    auto* effect = new ShimmerEffect(base, highlight);
    widget->setGraphicsEffect(effect);
    effect->follow(widget);
    return effect;
}

} // namespace velto::ui
