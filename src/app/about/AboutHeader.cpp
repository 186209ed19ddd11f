/*
 * Paints the current video frame across the header, or the plain background with a progress ring
 * while the video is not ready. A change in the video and a new scroll position both lead to a
 * repaint, which reads the frame afresh.
 */
#include "app/about/AboutHeader.h"

#include "app/about/SplashVideo.h"
#include "common/views/ProgressRing.h"
#include "ui/Theme.h"

#include <QPainter>

namespace velto::app {

AboutHeader::AboutHeader(SplashVideo* video, QWidget* parent)
    : QWidget(parent), m_video(video), m_indicator(new ProgressRing(36, 4, ui::Theme::primary, this))
{
    setObjectName(QStringLiteral("aboutHeader"));
    setFixedHeight(fullHeight);
    // Promises Qt that paintEvent covers the whole area, which its first fill does.
    setAttribute(Qt::WA_OpaquePaintEvent);
    connect(video, &SplashVideo::changed, this, &AboutHeader::render);
    render();
}

void AboutHeader::setScrolled(int pixels)
{
    if (pixels == m_scrolled)
        return;
    m_scrolled = pixels;
    update();
}

void AboutHeader::render()
{
    m_indicator->setVisible(!m_video->isReady());
    update();
}

void AboutHeader::resizeEvent(QResizeEvent*)
{
    m_indicator->move((width() - m_indicator->width()) / 2, (height() - m_indicator->height()) / 2);
}

void AboutHeader::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), ui::Theme::background);
    const QImage frame = m_video->frame();
    if (m_video->isReady() && !frame.isNull()) {
        // Fill the whole area, cropping what overflows, and lag behind the scroll by half.
        const QSizeF scaled = QSizeF(frame.size()).scaled(size(), Qt::KeepAspectRatioByExpanding);
        // A 640 by 360 frame in an 800 by 330 header grows to 800 by 450 and starts at -60.
        // Scrolled by 100, it starts at -10: the header has risen 100, the picture only 50.
        const QRectF target(
            QPointF((width() - scaled.width()) / 2, (height() - scaled.height()) / 2 + m_scrolled / 2.0),
            scaled);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(target, frame);
    }
    p.fillRect(rect(), ui::Theme::shade(26));
}

} // namespace velto::app
