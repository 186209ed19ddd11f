#pragma once

#include "core/RowMap.h"

#include <QList>
#include <QWidget>

class QPainter;
class QVariantAnimation;

namespace velto::portal {

class NewsPicture;

// The news banners, one page each, 170 high: the page on show fills the width less 33 at each
// side; pages move to another index in 500 ms (ease in and out) and follow a horizontal swipe.
// With two or more banners a row of dots 12 above the bottom edge marks the page on show.
class PortalNewsCarousel : public QWidget
{
    Q_OBJECT
public:
    static constexpr int Height = 170;

    explicit PortalNewsCarousel(QWidget* parent = nullptr);

    // New banners: the pages are built anew at `index` (kept within the new list).
    void setBanners(const RowList& banners, int index);
    // Moves to `index` with the 500 ms animation.
    void moveTo(int index);
    int index() const { return m_index; }
    int pageCount() const { return int(m_pages.size()); }
    NewsPicture* page(int i) const { return m_pages.value(i); }
    // The dots of the pages, drawn over them.
    void paintDots(QPainter& painter) const;

signals:
    // The customer tapped the page of banner `index`.
    void bannerTapped(int index);
    // The customer swiped to page `index`.
    void swiped(int index);

protected:
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void place();
    bool eventFilter(QObject* watched, QEvent* event) override;

    QList<NewsPicture*> m_pages;
    int m_index = 0;
    qreal m_position = 0; // the page on show, fractional while moving
    qreal m_dragFrom = -1;
    qreal m_dragShift = 0;
    bool m_dragged = false;
    QList<qreal> m_dotWidths;
    QVariantAnimation* m_slide;
    QVariantAnimation* m_dots;
    QWidget* m_dotsLayer;
};

} // namespace velto::portal
