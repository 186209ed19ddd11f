#include "ui/OverlayLayer.h"

#include <QEasingCurve>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace velto::ui {

namespace {

void paintShadow(QPainter& painter, const QRectF& rect, qreal radius)
{
    painter.setPen(Qt::NoPen);
    for (int i = 1; i <= 4; ++i) {
        painter.setBrush(QColor(0, 0, 0, 10));
        painter.drawRoundedRect(rect.adjusted(-i, -i + 2, i, i + 2), radius + i, radius + i);
    }
}

} // namespace

OverlayLayer::OverlayLayer(QWidget* content, QColor barrierColor, bool barrierDismissible, int durationMs,
                           QWidget* host)
    : QWidget(host), m_content(content), m_barrierColor(barrierColor),
      m_barrierDismissible(barrierDismissible), m_durationMs(std::max(0, durationMs))
{
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_NoMousePropagation);
    m_content->setParent(this);
    m_animation.setEasingCurve(QEasingCurve::OutCubic);
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_progress = value.toReal();
        progressChanged();
        update();
    });
    connect(&m_animation, &QVariantAnimation::finished, this, [this] {
        if (m_closing)
            emit finished();
    });
}

OverlayLayer::~OverlayLayer()
{
    m_result.complete(QVariant());
}

void OverlayLayer::animateTo(qreal target, int durationMs)
{
    m_animation.stop();
    if (durationMs <= 0) {
        m_progress = target;
        progressChanged();
        update();
        if (m_closing)
            // Queued, so a close never removes the layer under its caller's feet.
            QMetaObject::invokeMethod(this, &OverlayLayer::finished, Qt::QueuedConnection);
        return;
    }
    m_animation.setStartValue(m_progress);
    m_animation.setEndValue(target);
    m_animation.setDuration(durationMs);
    m_animation.start();
}

void OverlayLayer::open()
{
    m_openedAt.start();
    if (parentWidget())
        setGeometry(parentWidget()->rect());
    relayout();
    show();
    raise();
    setFocus(Qt::PopupFocusReason);
    animateTo(1, m_durationMs);
}

bool OverlayLayer::close(const QVariant& result)
{
    if (m_closing)
        return false;
    m_closing = true;
    m_result.complete(result);
    prepareClose();
    // The closing layer no longer takes the mouse, and the host moves the keyboard focus away, so
    // what lies beneath is usable at once and nothing in the content runs a second time.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    emit closing();
    animateTo(0, m_durationMs);
    return true;
}

void OverlayLayer::dismiss()
{
    if (m_barrierDismissible)
        close(QVariant());
}

void OverlayLayer::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QColor barrier = m_barrierColor;
    barrier.setAlphaF(barrier.alphaF() * std::clamp(m_progress, 0.0, 1.0));
    painter.fillRect(rect(), barrier);
    painter.setRenderHint(QPainter::Antialiasing);
    paintSurface(painter);
}

void OverlayLayer::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    if (!surfaceRect().contains(event->position().toPoint()))
        dismiss();
}

void OverlayLayer::keyPressEvent(QKeyEvent* event)
{
    event->accept();
    if (event->key() == Qt::Key_Escape)
        dismiss();
}

void OverlayLayer::resizeEvent(QResizeEvent*)
{
    relayout();
}

// --- dialogs ---

DialogLayer::DialogLayer(QWidget* content, const DialogOptions& options, QWidget* host)
    : OverlayLayer(content, options.barrierColor, options.barrierDismissible,
                   options.transition == DialogTransition::None ? 0 : options.durationMs, host),
      m_options(options)
{
    if (m_options.surface)
        m_content->setAutoFillBackground(false);
    m_content->hide();
}

void DialogLayer::relayout()
{
    const QRect available = rect().adjusted(m_options.horizontalInset, m_options.verticalInset,
                                            -m_options.horizontalInset, -m_options.verticalInset);
    m_content->ensurePolished();
    const QSize hint = m_content->sizeHint().expandedTo(m_content->minimumSizeHint());
    const int width = m_options.fillWidth ? available.width() : std::min(hint.width(), available.width());
    int height = m_content->hasHeightForWidth() ? m_content->heightForWidth(width) : hint.height();
    height = std::min(std::max(height, hint.height()), available.height());
    m_surface = QRect(0, 0, width, height);
    m_surface.moveCenter(available.center());
    m_content->setGeometry(m_surface);
    if (!m_snapshot.isNull())
        m_snapshot = m_content->grab();
    update();
}

void DialogLayer::prepareClose()
{
    if (m_snapshot.isNull() && m_content->isVisible())
        m_snapshot = m_content->grab();
}

void DialogLayer::progressChanged()
{
    const bool moving = progress() < 1.0;
    if (moving && m_snapshot.isNull())
        m_snapshot = m_content->grab();
    m_content->setVisible(!moving);
    if (!moving) {
        m_snapshot = QPixmap();
        if (!isClosing() && !m_content->isAncestorOf(focusWidget()))
            setFocus(Qt::PopupFocusReason);
    }
}

void DialogLayer::paintSurface(QPainter& painter)
{
    const qreal p = std::clamp(progress(), 0.0, 1.0);
    const bool moving = p < 1.0;
    const QRectF surface(m_surface);
    painter.save();
    if (moving) {
        switch (m_options.transition) {
        case DialogTransition::FadeScale: {
            const qreal scale = 0.85 + 0.15 * p;
            painter.translate(surface.center());
            painter.scale(scale, scale);
            painter.translate(-surface.center());
            painter.setOpacity(p);
            break;
        }
        case DialogTransition::Fade:
            painter.setOpacity(p);
            break;
        case DialogTransition::SlideUp:
            painter.translate(0, (1.0 - p) * (height() - surface.top()));
            break;
        case DialogTransition::None:
            break;
        }
    }
    if (m_options.surface) {
        paintShadow(painter, surface, m_options.cornerRadius);
        painter.setBrush(Qt::white);
        painter.drawRoundedRect(surface, m_options.cornerRadius, m_options.cornerRadius);
    }
    if (moving && !m_snapshot.isNull()) {
        if (m_options.surface) {
            QPainterPath clip;
            clip.addRoundedRect(surface, m_options.cornerRadius, m_options.cornerRadius);
            painter.setClipPath(clip, Qt::IntersectClip);
        }
        painter.drawPixmap(surface.topLeft(), m_snapshot);
    }
    painter.restore();
}

// --- bottom sheets ---

namespace {
constexpr int handleStripHeight = 24;
} // namespace

SheetLayer::SheetLayer(QWidget* content, const SheetOptions& options, QWidget* host)
    : OverlayLayer(content, options.barrierColor, options.barrierDismissible, options.durationMs, host),
      m_options(options)
{
    m_options.max = std::clamp(m_options.max, 0.0, 1.0);
    m_options.min = std::clamp(m_options.min, 0.0, m_options.max);
    m_options.initial = std::clamp(m_options.initial, m_options.min, m_options.max);
    m_fraction = m_options.initial;
    if (m_options.panel)
        m_content->setAutoFillBackground(false);
    m_settle.setEasingCurve(QEasingCurve::OutCubic);
    m_settle.setDuration(200);
    connect(&m_settle, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        if (m_options.draggable)
            setFraction(value.toReal());
        else
            setDragOffset(int(std::lround(value.toReal())));
    });
}

int SheetLayer::surfaceWidth() const
{
    return m_options.maxWidth > 0 ? std::min(width(), m_options.maxWidth) : width();
}

int SheetLayer::naturalHeight() const
{
    m_content->ensurePolished();
    const int strip = m_options.handle ? handleStripHeight : 0;
    const int width = surfaceWidth();
    const int content =
        m_content->hasHeightForWidth() ? m_content->heightForWidth(width) : m_content->sizeHint().height();
    return std::max({content, m_content->minimumSizeHint().height(), m_content->minimumHeight()}) + strip;
}

int SheetLayer::surfaceHeight() const
{
    const int full = height();
    const int h = m_options.draggable ? int(std::lround(m_fraction * full))
                                      : std::min(naturalHeight(), int(m_options.max * full));
    return std::clamp(h, 0, full);
}

int SheetLayer::restingTop() const
{
    return height() - surfaceHeight();
}

QRect SheetLayer::surfaceRect() const
{
    const int h = surfaceHeight();
    const int w = surfaceWidth();
    // Slides up from below the window while opening and back down while closing.
    const int offset = int(std::lround((1.0 - std::clamp(progress(), 0.0, 1.0)) * h));
    return QRect((width() - w) / 2, height() - h + offset + m_dragOffset, w, h);
}

QRect SheetLayer::handleRect() const
{
    if (!m_options.handle)
        return {};
    const QRect surface = surfaceRect();
    return QRect(surface.left(), surface.top(), surface.width(), handleStripHeight);
}

void SheetLayer::relayout()
{
    const QRect surface = surfaceRect();
    const int strip = m_options.handle ? handleStripHeight : 0;
    m_content->setGeometry(surface.adjusted(0, strip, 0, 0));
    m_content->show();
    update();
}

void SheetLayer::setFraction(qreal fraction)
{
    m_fraction = std::clamp(fraction, 0.0, m_options.max);
    relayout();
}

void SheetLayer::setDragOffset(int offset)
{
    m_dragOffset = std::max(0, offset);
    relayout();
}

qreal SheetLayer::settleFraction(qreal fraction) const
{
    if (fraction < m_options.min - 1e-9)
        return m_options.dismissBelowMin ? -1.0 : m_options.min;
    fraction = std::min(fraction, m_options.max);
    if (m_options.snapSizes.isEmpty())
        return fraction;
    qreal best = m_options.snapSizes.first();
    for (const qreal snap : m_options.snapSizes)
        if (std::abs(snap - fraction) < std::abs(best - fraction))
            best = snap;
    return std::clamp(best, m_options.min, m_options.max);
}

void SheetLayer::settle()
{
    if (!m_options.draggable) {
        if (m_dragOffset * 3 > surfaceHeight()) {
            close(QVariant());
            return;
        }
        m_settle.stop();
        m_settle.setStartValue(qreal(m_dragOffset));
        m_settle.setEndValue(0.0);
        m_settle.start();
        return;
    }
    const qreal target = settleFraction(m_fraction);
    if (target < 0) {
        close(QVariant());
        return;
    }
    m_settle.stop();
    m_settle.setStartValue(m_fraction);
    m_settle.setEndValue(target);
    m_settle.start();
}

void SheetLayer::paintSurface(QPainter& painter)
{
    const QRectF surface(surfaceRect());
    if (m_options.panel) {
        const qreal r = m_options.cornerRadius;
        QPainterPath path;
        // Rounded at the top only: the bottom corners extend past the window's edge.
        path.addRoundedRect(surface.adjusted(0, 0, 0, r), r, r);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        painter.drawPath(path.intersected([&] {
            QPainterPath clip;
            clip.addRect(surface);
            return clip;
        }()));
    }
    if (m_options.handle) {
        QRectF bar(QPointF(0, 0), QSizeF(m_options.handleSize));
        bar.moveCenter(QRectF(handleRect()).center());
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0xBD, 0xBD, 0xBD));
        const qreal round = bar.height() / 2;
        painter.drawRoundedRect(bar, round, round);
    }
}

void SheetLayer::mousePressEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    if (!surfaceRect().contains(pos) || isClosing()) {
        OverlayLayer::mousePressEvent(event);
        return;
    }
    event->accept();
    const bool drags = m_options.draggable || m_options.dragDownToClose;
    if (!drags || event->button() != Qt::LeftButton)
        return;
    m_settle.stop();
    m_dragging = true;
    m_dragStartY = int(event->globalPosition().y());
    m_dragStartFraction = m_fraction;
}

void SheetLayer::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
    if (!m_dragging || height() <= 0)
        return;
    const int dy = int(event->globalPosition().y()) - m_dragStartY;
    if (m_options.draggable)
        setFraction(m_dragStartFraction - qreal(dy) / height());
    else
        setDragOffset(dy);
}

void SheetLayer::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    if (!m_dragging)
        return;
    m_dragging = false;
    settle();
}

} // namespace velto::ui
