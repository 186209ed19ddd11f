/*
 * Places the banner pages side by side according to a fractional position and slides them by
 * animation or by drag. place() turns m_position and m_dragShift into page geometry, and both the
 * slide animation and the mouse handlers go through it. moveTo sets m_index at once, while
 * m_position catches up during the animation. A release folds the drag into m_position before it
 * calls moveTo, so the slide starts where the finger left the pages. The dots lie on a layer of
 * their own above the pages, with widths that are animated separately.
 */
#include "portal/PortalNewsCarousel.h"

#include "portal/NewsPicture.h"
#include "ui/Theme.h"

#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>

namespace velto::portal {

namespace {

constexpr int kSideInset = 33;
constexpr int kVerticalInset = 10;
constexpr int kDotHeight = 8;
constexpr int kDotWide = 18;
constexpr int kDotGap = 6;
constexpr int kDotsAboveBottom = 12;
// How far a drag must go before it is a swipe rather than a tap.
constexpr int kSwipeStart = 12;

// The dots over the pages: the mouse goes through them to the pages.
class DotsLayer : public QWidget
{
public:
    explicit DotsLayer(PortalNewsCarousel* carousel) : QWidget(carousel), m_carousel(carousel)
    {
        // The layer covers the whole carousel, so without this attribute it would take every press
        // meant for a page.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        m_carousel->paintDots(p);
    }

private:
    PortalNewsCarousel* m_carousel;
};

} // namespace

PortalNewsCarousel::PortalNewsCarousel(QWidget* parent)
    : QWidget(parent), m_slide(new QVariantAnimation(this)), m_dots(new QVariantAnimation(this)),
      m_dotsLayer(new DotsLayer(this))
{
    setObjectName(QStringLiteral("portalNewsCarousel"));
    setFixedHeight(Height);
    m_slide->setDuration(500);
    m_slide->setEasingCurve(QEasingCurve::InOutCubic);
    connect(m_slide, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_position = v.toReal();
        place();
    });
    m_dots->setDuration(400);
    m_dots->setStartValue(0.0);
    m_dots->setEndValue(1.0);
    connect(m_dots, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        const qreal t = v.toReal();
        // Each tick covers the share t of the distance still left, so a dot of 8 going to 18 is at
        // 13 after a tick with t = 0.5 and at 16 after one with t = 0.6. The last tick has t = 1
        // and lands on the target. The widths continue from their present values when m_index
        // changes midway.
        for (int i = 0; i < m_dotWidths.size(); ++i) {
            const qreal target = i == m_index ? kDotWide : kDotHeight;
            m_dotWidths[i] += (target - m_dotWidths[i]) * t;
        }
        m_dotsLayer->update();
    });
}

void PortalNewsCarousel::setBanners(const RowList& banners, int index)
{
    qDeleteAll(m_pages);
    m_pages.clear();
    m_dotWidths.clear();
    for (int i = 0; i < banners.size(); ++i) {
        auto* page = new NewsPicture(banners.at(i).text(QStringLiteral("image_url")), 18,
                                     NewsPicture::Corners::All, true, this);
        page->setObjectName(QStringLiteral("newsBanner%1").arg(i));
        page->installEventFilter(this);
        // A child added to a parent that is already visible stays hidden until it is shown.
        page->show();
        m_pages.append(page);
    }
    // An empty list is handled apart because its upper bound would be -1, below the lower one.
    // With three banners an index of 9 becomes 2.
    m_index = banners.isEmpty() ? 0 : qBound(0, index, int(banners.size()) - 1);
    for (int i = 0; i < banners.size(); ++i)
        m_dotWidths.append(i == m_index ? kDotWide : kDotHeight);
    // A slide still running would overwrite the new position at its next tick.
    m_slide->stop();
    m_position = m_index;
    place();
}

void PortalNewsCarousel::moveTo(int index)
{
    if (m_pages.isEmpty())
        return;
    index = qBound(0, index, int(m_pages.size()) - 1);
    m_index = index;
    m_slide->stop();
    // The start is the present position, which is fractional after a drag or an interrupted slide.
    m_slide->setStartValue(m_position);
    m_slide->setEndValue(qreal(index));
    m_slide->start();
    m_dots->stop();
    m_dots->start();
}

void PortalNewsCarousel::resizeEvent(QResizeEvent*)
{
    place();
}

// With a width of 400 and position 1, page 2 has a shift of 400. Read right to left its x is -400
// + 33 = -367 and its width 334, so it ends at -33, outside the view. A positive m_dragShift moves
// the pages as a higher position would.
void PortalNewsCarousel::place()
{
    const int pageWidth = width();
    const bool rightToLeft = layoutDirection() == Qt::RightToLeft;
    for (int i = 0; i < m_pages.size(); ++i) {
        // The first page stands at the reading side; the next ones follow it.
        const qreal shift = (i - m_position) * pageWidth - m_dragShift;
        const qreal x = rightToLeft ? -shift : shift;
        m_pages.at(i)->setGeometry(int(x) + kSideInset, kVerticalInset, pageWidth - 2 * kSideInset,
                                   Height - 2 * kVerticalInset);
    }
    m_dotsLayer->setGeometry(rect());
    // Pages made by setBanners are stacked above the older layer, so it has to be raised again.
    m_dotsLayer->raise();
    m_dotsLayer->update();
}

void PortalNewsCarousel::paintDots(QPainter& p) const
{
    if (m_pages.size() < 2)
        return;
    p.setRenderHint(QPainter::Antialiasing);
    // Three dots at rest take 18 + 8 + 8 + 2 * 6 = 46, so at a width of 400 the row starts at 177.
    // Summing the current widths keeps it centred during the animation.
    qreal total = kDotGap * (m_dotWidths.size() - 1);
    for (const qreal w : m_dotWidths)
        total += w;
    qreal x = (width() - total) / 2;
    const qreal y = Height - kDotsAboveBottom - kDotHeight;
    const bool rightToLeft = layoutDirection() == Qt::RightToLeft;
    p.setPen(Qt::NoPen);
    for (int n = 0; n < m_dotWidths.size(); ++n) {
        // The first banner's dot stands at the reading side.
        const int i = rightToLeft ? int(m_dotWidths.size()) - 1 - n : n;
        p.setBrush(i == m_index ? ui::Theme::white : ui::Theme::tint(ui::Theme::white, 128));
        p.drawRoundedRect(QRectF(x, y, m_dotWidths.at(i), kDotHeight), kDotHeight / 2.0, kDotHeight / 2.0);
        x += m_dotWidths.at(i) + kDotGap;
    }
}

// Returning true keeps press, move and release from the page's own handlers; other events go on to
// it.
bool PortalNewsCarousel::eventFilter(QObject* watched, QEvent* event)
{
    // The pages take the mouse; the carousel reads the drags from them.
    auto* page = qobject_cast<NewsPicture*>(watched);
    if (!page)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        mousePressEvent(static_cast<QMouseEvent*>(event));
        return true;
    case QEvent::MouseMove:
        mouseMoveEvent(static_cast<QMouseEvent*>(event));
        return true;
    case QEvent::MouseButtonRelease:
        mouseReleaseEvent(static_cast<QMouseEvent*>(event));
        return true;
    default:
        return false;
    }
}

void PortalNewsCarousel::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_slide->stop();
    // The position is taken relative to the carousel, because the page under the pointer moves
    // with the drag. A value of -1 in m_dragFrom means that no press is being followed.
    m_dragFrom = mapFromGlobal(event->globalPosition()).x();
    m_dragShift = 0;
    m_dragged = false;
}

void PortalNewsCarousel::mouseMoveEvent(QMouseEvent* event)
{
    if (m_dragFrom < 0 || m_pages.size() < 2)
        return;
    const qreal moved = mapFromGlobal(event->globalPosition()).x() - m_dragFrom;
    // A movement of 11 still counts as a tap and 12 starts a swipe. Once started, the drag also
    // follows smaller distances, so the pages can be pulled back.
    if (!m_dragged && qAbs(moved) < kSwipeStart)
        return;
    m_dragged = true;
    // Dragging towards the reading side brings the next page.
    m_dragShift = layoutDirection() == Qt::RightToLeft ? moved : -moved;
    place();
}

void PortalNewsCarousel::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_dragFrom < 0 || event->button() != Qt::LeftButton)
        return;
    m_dragFrom = -1;
    if (!m_dragged) {
        m_dragShift = 0;
        emit bannerTapped(m_index);
        return;
    }
    const qreal pages = m_dragShift / qMax(1, width());
    // Moving the shift into the position leaves the pages where they are. At a width of 400 a
    // shift of 80 is 0.2 pages and goes on to the next page, while 40 is 0.1 and slides back. One
    // swipe moves by one page at most.
    m_position += pages;
    m_dragShift = 0;
    int target = m_index;
    if (pages > 0.15)
        target = qMin(m_index + 1, int(m_pages.size()) - 1);
    else if (pages < -0.15)
        target = qMax(m_index - 1, 0);
    const bool changed = target != m_index;
    // This also runs for an unchanged target, to bring the pages back to rest. By the time swiped
    // is emitted, index() already gives the new page.
    moveTo(target);
    if (changed)
        emit swiped(target);
}

} // namespace velto::portal
