/*
 * Shows a content widget as a sheet resting on the bottom edge and lets the mouse drag it. A
 * draggable sheet takes its height from m_fraction; the other kind takes it from its content and
 * is pushed down by m_dragOffset. Mouse moves write one of those two values, and the release calls
 * settle(), which either closes the sheet or animates the value to its resting place through
 * m_settle. Each of these changes ends in relayout(), and surfaceRect() is the one source of
 * geometry for the content, the painting and the hit test.
 */
#include "ui/SheetLayer.h"

#include <QEasingCurve>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace velto::ui {

namespace {
constexpr int handleStripHeight = 24;
} // namespace

SheetLayer::SheetLayer(QWidget* content, const SheetOptions& options, QWidget* host)
    : OverlayLayer(content, options.barrierColor, options.barrierDismissible, options.durationMs, host),
      m_options(options)
{
    // Without an explicit choice for Escape, the key follows the barrier: a sheet that a click
    // outside closes also closes on Escape.
    setEscapable(options.escapeDismissible.value_or(options.barrierDismissible));
    // The order matters, since std::clamp needs its low bound not above its high one: max is fixed
    // first, then min against it, then initial. With min 0.5 and max 0.3, min becomes 0.3 and so
    // does initial.
    m_options.max = std::clamp(m_options.max, 0.0, 1.0);
    m_options.min = std::clamp(m_options.min, 0.0, m_options.max);
    m_options.initial = std::clamp(m_options.initial, m_options.min, m_options.max);
    m_fraction = m_options.initial;
    // paintSurface() draws the panel, and a fill by the content could cover its rounded corners.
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
    // In a window 800 pixels high, a draggable sheet at fraction 0.5 is 400 high, while a
    // content-sized one with max 0.9 stops at 720 however tall its content is.
    const int h = m_options.draggable ? int(std::lround(m_fraction * full))
                                      : std::min(naturalHeight(), int(m_options.max * full));
    return std::clamp(h, 0, full);
}

int SheetLayer::restingTop() const
{
    // Leaves out the opening progress and the drag offset, so the answer is the same while the
    // sheet is still moving.
    return height() - surfaceHeight();
}

QRect SheetLayer::surfaceRect() const
{
    const int h = surfaceHeight();
    const int w = surfaceWidth();
    // Slides up from below the window while opening and back down while closing.
    const int offset = int(std::lround((1.0 - std::clamp(progress(), 0.0, 1.0)) * h));
    // At progress 0 the offset equals h, which puts the top on the window's bottom edge; at 0.25 a
    // sheet 400 high is still 300 too low.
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

bool SheetLayer::event(QEvent* event)
{
    // The content asks for another size once open (a field that grows a frame, a line that
    // appears): a sheet of its content's height follows it.
    if (event->type() == QEvent::LayoutRequest && !m_options.draggable)
        relayout();
    return OverlayLayer::event(event);
}

void SheetLayer::setFraction(qreal fraction)
{
    // The lower limit is 0 and not m_options.min: a drag must be able to go below min for
    // settleFraction() to see it and dismiss.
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
    // The small tolerance keeps a fraction that rounding left just under min from counting as a
    // dismissal.
    if (fraction < m_options.min - 1e-9)
        return m_options.dismissBelowMin ? -1.0 : m_options.min;
    fraction = std::min(fraction, m_options.max);
    if (m_options.snapSizes.isEmpty())
        return fraction;
    // The nearest snap size wins and a tie keeps the earlier one: with 0.25, 0.5 and 0.9, a
    // release at 0.6 goes to 0.5.
    qreal best = m_options.snapSizes.first();
    for (const qreal snap : m_options.snapSizes)
        if (std::abs(snap - fraction) < std::abs(best - fraction))
            best = snap;
    return std::clamp(best, m_options.min, m_options.max);
}

void SheetLayer::settle()
{
    // A held sheet springs back to its place: its write has not ended.
    if (!m_options.draggable) {
        // Closing takes a drag of more than a third of the height: for 300 pixels, 101 closes and
        // 100 springs back.
        if (m_dragOffset * 3 > surfaceHeight() && !isHeld()) {
            close(QVariant());
            return;
        }
        m_settle.stop();
        // Converted to qreal because QVariantAnimation needs start and end values of one type, and
        // the end is a double.
        m_settle.setStartValue(qreal(m_dragOffset));
        m_settle.setEndValue(0.0);
        m_settle.start();
        return;
    }
    qreal target = settleFraction(m_fraction);
    // A held sheet can't close, so it returns to the fraction it had when the drag began.
    if (target < 0 && isHeld())
        target = m_dragStartFraction;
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
    // A settle still running would keep writing the position and fight the drag.
    m_settle.stop();
    m_dragging = true;
    // Global coordinates, so the distance doesn't depend on any widget's position.
    m_dragStartY = int(event->globalPosition().y());
    m_dragStartFraction = m_fraction;
}

void SheetLayer::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
    if (!m_dragging || height() <= 0)
        return;
    // Downward is positive and shrinks a draggable sheet: from 0.5 in a window 800 high, 80 pixels
    // down gives 0.4. The height check above keeps the division from meeting zero.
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
