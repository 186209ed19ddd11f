#include "ui/DialogLayer.h"

#include "ui/Animations.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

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

DialogLayer::DialogLayer(QWidget* content, const DialogOptions& options, QWidget* host)
    : OverlayLayer(content, options.barrierColor, options.barrierDismissible,
                   options.transition == DialogTransition::None ? 0 : options.durationMs, host),
      m_options(options)
{
    setEscapable(options.escapeDismissible.value_or(options.barrierDismissible));
    if (m_options.surface)
        m_content->setAutoFillBackground(false);
    // These two draw their own curves over the plain passing of time.
    if (m_options.transition == DialogTransition::ZoomIn ||
        m_options.transition == DialogTransition::GrowBack)
        setProgressCurve(QEasingCurve::Linear);
    m_content->hide();
}

void DialogLayer::relayout()
{
    const QRect available = rect().adjusted(m_options.horizontalInset, m_options.verticalInset,
                                            -m_options.horizontalInset, -m_options.verticalInset);
    m_content->ensurePolished();
    // A minimum size the content sets on itself (the date picker's width) counts as well: the
    // content is never laid out smaller, so the surface must not be either.
    const QSize hint =
        m_content->sizeHint().expandedTo(m_content->minimumSizeHint()).expandedTo(m_content->minimumSize());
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
        case DialogTransition::ZoomIn:
        case DialogTransition::GrowBack: {
            const bool zoom = m_options.transition == DialogTransition::ZoomIn;
            const qreal scale = zoom ? emphasized().valueForProgress(p) : easeOutBack().valueForProgress(p);
            painter.translate(surface.center());
            painter.scale(scale, scale);
            painter.translate(-surface.center());
            if (zoom)
                painter.setOpacity(std::min(1.0, p * 4));
            break;
        }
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

} // namespace velto::ui
