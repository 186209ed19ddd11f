#pragma once

#include "ui/OverlayLayer.h"
#include "ui/Overlays.h"

#include <QVariantAnimation>

namespace velto::ui {

// A bottom sheet across the window's width whose height is a fraction of the window's height.
class SheetLayer : public OverlayLayer
{
    Q_OBJECT
public:
    SheetLayer(QWidget* content, const SheetOptions& options, QWidget* host);
    QRect surfaceRect() const override;

    // The sheet's current height as a fraction of the window's height.
    qreal fraction() const { return m_fraction; }
    // How far a sheet of its content's height is dragged down from its place, in pixels.
    int dragOffset() const { return m_dragOffset; }
    // The fraction the sheet settles at when released at `fraction`; below the smallest size of a
    // sheet that dismisses there, a negative value (the sheet closes).
    qreal settleFraction(qreal fraction) const;
    // The strip at the sheet's top that holds the handle bar (empty without a handle).
    QRect handleRect() const;
    // The top of the sheet once it has opened, where a snack bar shown over it goes.
    int restingTop() const;
    const SheetOptions& options() const { return m_options; }

protected:
    void relayout() override;
    bool event(QEvent* event) override;
    void progressChanged() override { relayout(); }
    void paintSurface(QPainter& painter) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void setFraction(qreal fraction);
    void setDragOffset(int offset);
    void settle();
    int naturalHeight() const;
    int surfaceHeight() const;
    int surfaceWidth() const;

    SheetOptions m_options;
    qreal m_fraction = 0;
    bool m_dragging = false;
    int m_dragStartY = 0;
    qreal m_dragStartFraction = 0;
    int m_dragOffset = 0;
    QVariantAnimation m_settle;
};

} // namespace velto::ui
