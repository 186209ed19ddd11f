/*
 * Drives one modal layer from opening to removal. open() fits the layer to its parent and runs the
 * progress to 1; mouse and key input goes through dismiss() or escape(), which respect holds,
 * while close() does not. close() completes the result first and only then runs the progress back
 * to 0, whose end emits finished. Subclasses supply the layout and the surface through virtual
 * hooks.
 */
#include "ui/OverlayLayer.h"

#include "ui/Navigator.h"
#include "ui/Page.h"

#include <QEasingCurve>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace velto::ui {

OverlayLayer::OverlayLayer(QWidget* content, QColor barrierColor, bool barrierDismissible, int durationMs,
                           QWidget* host)
    : QWidget(host), m_content(content), m_barrierColor(barrierColor),
      m_barrierDismissible(barrierDismissible), m_escapable(barrierDismissible),
      m_durationMs(std::max(0, durationMs))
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

// Starts from the current progress, so a close at 0.4 during opening runs from 0.4 to 0 without
// jumping to 1 first.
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
    // Needed besides resizeEvent(), because setGeometry() to an unchanged size sends no resize
    // event.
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
    // Set before the result completes and closing is emitted, so a reentrant close returns false
    // and the host's topLayer() already skips this layer.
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
    if (m_barrierDismissible && !isHeld())
        close(QVariant());
}

void OverlayLayer::escape()
{
    if (isHeld())
        return;
    // A page decides for itself whether to go back, so m_escapable counts only for other content.
    if (auto* page = qobject_cast<Page*>(m_content)) {
        if (!m_closing)
            page->goBack();
        return;
    }
    if (m_escapable)
        close(QVariant());
}

void OverlayLayer::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QColor barrier = m_barrierColor;
    // A curve may overshoot, so the progress is clamped: with a barrier alpha of 0.54, progress
    // 0.5 gives 0.27 and 1.1 stays at 0.54.
    barrier.setAlphaF(barrier.alphaF() * std::clamp(m_progress, 0.0, 1.0));
    painter.fillRect(rect(), barrier);
    painter.setRenderHint(QPainter::Antialiasing);
    paintSurface(painter);
}

void OverlayLayer::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    // The mouse's back button closes the overlay as Escape does, wherever it is pressed.
    if (Navigator::isBackRequest(event))
        escape();
    else if (!surfaceRect().contains(event->position().toPoint()))
        dismiss();
}

void OverlayLayer::keyPressEvent(QKeyEvent* event)
{
    // Unused keys are accepted too, or they would travel on to the parent widgets.
    event->accept();
    if (Navigator::isBackRequest(event))
        escape();
}

void OverlayLayer::resizeEvent(QResizeEvent*)
{
    relayout();
}

} // namespace velto::ui
