/*
 * Draws a picture fetched from an address, cropped to fill the widget, and shows a progress ring
 * while it loads or a note when it fails. The constructor starts the load; the outcome sits in
 * m_picture and m_failed, which paintEvent() reads to choose what to draw. While a request runs,
 * m_spin and the progress callback change m_angle and m_share and ask for repaints. The request
 * may outlast the widget, so both the callback and the coroutine check a QPointer before touching
 * it.
 */
#include "portal/NewsPicture.h"

#include "core/ResumeGuard.h"
#include "platform/NetworkModule.h"
#include "ui/Icons.h"
#include "ui/PortalPalette.h"
#include "ui/Theme.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QUrl>
#include <QVariantAnimation>

namespace velto::portal {

namespace {

constexpr auto kTimeout = std::chrono::seconds(30);
const QString kFailedText = QStringLiteral("تعذر تحميل الصورة");

} // namespace

NewsPicture::NewsPicture(const QString& address, int radius, Corners corners, bool fade, QWidget* parent)
    : QWidget(parent), m_radius(radius), m_corners(corners), m_fade(fade), m_spin(new QVariantAnimation(this))
{
    setCursor(Qt::PointingHandCursor);
    m_spin->setStartValue(0);
    m_spin->setEndValue(360);
    m_spin->setDuration(1000);
    // -1 repeats without end; load() starts the animation only once a request is to be made, and
    // the answer stops it.
    m_spin->setLoopCount(-1);
    connect(m_spin, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_angle = v.toInt();
        update();
    });
    load(address.trimmed());
}

bool NewsPicture::fetchable(const QString& address)
{
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
                             scheme == QLatin1String("data"));
}

void NewsPicture::load(const QString& address)
{
    // A refused address and an unavailable network end alike: no request is made and the widget
    // shows its failure look from the first paint.
    net::Network* network = fetchable(address) ? net::loadNetwork() : nullptr;
    if (!network) {
        m_failed = true;
        return;
    }
    m_spin->start();
    const QPointer<NewsPicture> self(this);
    const auto progress = [self](qint64 received, qint64 total) {
        // Without a known total m_share stays empty, which is what makes paintEvent() draw the
        // turning arc.
        if (!self || total <= 0)
            return;
        self->m_share = qreal(received) / qreal(total);
        self->update();
    };
    // The lambda captures nothing and takes its values as parameters, since those are copied into
    // the coroutine's frame. Captures would live in the temporary lambda object, which is
    // destroyed at the end of this statement while the request is still running.
    [](QPointer<NewsPicture> self, net::Network* network, QUrl url,
       std::function<void(qint64, qint64)> progress) -> QCoro::Task<> {
        auto answer = co_await network->get(url, progress, MaxBytes, kTimeout);
        if (!self)
            co_return;
        self->m_spin->stop();
        QPixmap picture;
        if (answer && answer->status >= 200 && answer->status < 300)
            picture.loadFromData(answer->body);
        // One test covers a request without an answer, a status outside 200 to 299 and a body that
        // does not decode: each leaves the pixmap null.
        self->m_failed = picture.isNull();
        self->m_picture = picture;
        self->update();
    }(self, network, QUrl(address), progress);
}

void NewsPicture::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit tapped();
    QWidget::mouseReleaseEvent(event);
}

void NewsPicture::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF area = rect();
    QPainterPath shape;
    if (m_corners == Corners::All) {
        shape.addRoundedRect(area, m_radius, m_radius);
    } else {
        // The rounded shape is made taller by the radius and then cut back to the widget, which
        // leaves the lower corners square. At a height of 200 and a radius of 16, the lower curves
        // start at 200 and fall outside.
        shape.addRoundedRect(area.adjusted(0, 0, 0, m_radius), m_radius, m_radius);
        shape = shape.intersected([&] {
            QPainterPath clip;
            clip.addRect(area);
            return clip;
        }());
    }
    p.setClipPath(shape);
    if (!m_picture.isNull()) {
        // Cover: the picture scaled to fill, its middle kept.
        const QSizeF size = QSizeF(m_picture.size()).scaled(area.size(), Qt::KeepAspectRatioByExpanding);
        // An 800 x 600 picture in a 560 x 200 widget scales to 560 x 420, so the target starts
        // about 110 pixels above the widget and the clip cuts as much off at the bottom.
        const QRectF target(area.center().x() - size.width() / 2, area.center().y() - size.height() / 2,
                            size.width(), size.height());
        p.drawPixmap(target, m_picture, QRectF(m_picture.rect()));
        if (m_fade) {
            QLinearGradient veil(area.bottomLeft(), area.topLeft());
            veil.setColorAt(0, ui::Theme::shade(51));
            veil.setColorAt(1, ui::Theme::shade(0));
            p.fillRect(area, veil);
        }
        return;
    }
    p.fillRect(area, ui::PortalPalette::pictureBox);
    const QPointF centre = area.center();
    if (m_failed) {
        const QPixmap icon = ui::iconPixmap(QStringLiteral("broken_image"), ui::Theme::secondaryText, 36);
        p.drawPixmap(QPointF(centre.x() - 18, centre.y() - 34), icon);
        p.setPen(ui::Theme::secondaryText);
        p.setFont(ui::Theme::pixelFont(14));
        p.drawText(QRectF(area.left(), centre.y() + 6, area.width(), 24), Qt::AlignCenter, kFailedText);
        return;
    }
    // The ring: the share received when it is known, else a turning arc.
    const QRectF ring(centre.x() - 16, centre.y() - 16, 32, 32);
    p.setPen(QPen(ui::Theme::tint(ui::Theme::primary, 50), 3));
    p.drawEllipse(ring);
    p.setPen(QPen(ui::Theme::primary, 3, Qt::SolidLine, Qt::RoundCap));
    // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock. The
    // arc starts at the top and its negative span runs clockwise: a share of 0.25 gives -1440, a
    // quarter turn. The bound keeps it to one full circle if more arrives than was announced.
    if (m_share)
        p.drawArc(ring, 90 * 16, -int(360 * 16 * qBound(0.0, *m_share, 1.0)));
    else
        p.drawArc(ring, -m_angle * 16, 100 * 16);
}

} // namespace velto::portal
