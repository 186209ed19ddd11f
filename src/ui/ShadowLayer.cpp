/*
 * Keeps a sibling widget under a target and paints the target's soft shadow in it. A dynamic
 * property on the target holds the layer, so behind() finds an existing one instead of adding a
 * second. follow() sets parent, geometry, visibility and stacking together; the constructor, the
 * setters and the event filter all go through it.
 */
#include "ui/ShadowLayer.h"

#include "ui/SoftShadow.h"

#include <QEvent>
#include <QPainter>

#include <algorithm>
#include <cstdlib>

namespace velto::ui {

namespace {

const char* const layerProperty = "velto_shadowLayer";

} // namespace

ShadowLayer::ShadowLayer(QWidget* target, const Look& look)
    : QWidget(target->parentWidget()), m_target(target), m_look(look)
{
    setObjectName(QStringLiteral("shadowLayer"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    target->setProperty(layerProperty, QVariant::fromValue(static_cast<QObject*>(this)));
    target->installEventFilter(this);
    // The layer is not a child of the target, so its deletion has to be tied to the target's by
    // hand.
    connect(target, &QObject::destroyed, this, &QObject::deleteLater);
    follow();
}

ShadowLayer* ShadowLayer::behind(QWidget* widget, const Look& look)
{
    if (!widget)
        return nullptr;
    if (ShadowLayer* layer = of(widget)) {
        layer->setLook(look);
        return layer;
    }
    return new ShadowLayer(widget, look);
}

ShadowLayer* ShadowLayer::of(const QWidget* widget)
{
    return widget ? qobject_cast<ShadowLayer*>(widget->property(layerProperty).value<QObject*>()) : nullptr;
}

void ShadowLayer::setLook(const Look& look)
{
    if (m_look == look)
        return;
    m_look = look;
    // A new blur or offset changes the margin and so the geometry; a new colour changes neither
    // and relies on the repaint below.
    follow();
    update();
}

void ShadowLayer::setOn(bool on)
{
    if (m_on == on)
        return;
    m_on = on;
    follow();
}

int ShadowLayer::margin() const
{
    // Room for the blur and the larger offset, plus one pixel: blur 12, dx 0 and dy 2 give 15,
    // used on all four sides.
    return m_look.blur + std::max(std::abs(m_look.dx), std::abs(m_look.dy)) + 1;
}

void ShadowLayer::follow()
{
    // The pointer turns null once the target is destroyed, while the layer lives on until its
    // deferred deletion.
    if (!m_target)
        return;
    QWidget* parent = m_target->parentWidget();
    if (parent != parentWidget()) {
        // A widget moved to another parent takes its shadow along.
        setParent(parent);
        // setParent has hidden the layer, which would otherwise be a window of its own; it waits
        // for the next ParentChange.
        if (!parent)
            return;
    }
    if (!parent)
        return;
    const int m = margin();
    setGeometry(m_target->geometry().adjusted(-m, -m, m, m));
    // isVisibleTo is true for a shown target even while the parent is still hidden, where
    // isVisible would be false.
    setVisible(m_on && m_target->isVisibleTo(parent));
    stackUnder(m_target);
}

bool ShadowLayer::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_target) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
        // Sent whenever the widget is shown or hidden in its parent, also before the window first
        // shows, where Show and Hide are not.
        case QEvent::ShowToParent:
        case QEvent::HideToParent:
        case QEvent::ZOrderChange:
        case QEvent::ParentChange:
            follow();
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ShadowLayer::paintEvent(QPaintEvent*)
{
    if (!m_target)
        return;
    QPainter painter(this);
    QColor colour = m_look.colour;
    colour.setAlpha(std::clamp(m_look.alpha, 0, 255));
    const int m = margin();
    // The layer reaches m pixels past the target on each side, so the target's outline starts at
    // (m, m) here.
    paintSoftShadow(painter, QRectF(m, m, m_target->width(), m_target->height()), m_look.radius, colour,
                    m_look.blur, QPointF(m_look.dx, m_look.dy));
}

ShadowLayer* shadowBehind(QWidget* widget, int radius, int blur, int alpha, int dy)
{
    ShadowLayer::Look look;
    look.radius = radius;
    look.blur = blur;
    look.alpha = alpha;
    look.dy = dy;
    return ShadowLayer::behind(widget, look);
}

} // namespace velto::ui
