#pragma once

#include "ui/Completer.h"
#include "ui/Overlays.h"

#include <QElapsedTimer>
#include <QPixmap>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

namespace velto::ui {

// One modal overlay inside an OverlayHost: the dim barrier over the whole host, and the content on
// its surface. The layer takes the mouse everywhere, so nothing under it can be used while it is
// open; a tap on the barrier or Escape dismisses it (null result) when the barrier is dismissible.
// Its progress runs 0 → 1 on opening and back to 0 on closing; at 0 after closing it is removed.
class OverlayLayer : public QWidget
{
    Q_OBJECT
public:
    OverlayLayer(QWidget* content, QColor barrierColor, bool barrierDismissible, int durationMs,
                 QWidget* host);
    // A layer deleted before it closed (its host went away) completes with a null result.
    ~OverlayLayer() override;

    QWidget* content() const { return m_content; }
    bool isClosing() const { return m_closing; }
    qreal progress() const { return m_progress; }
    int msSinceOpened() const { return m_openedAt.isValid() ? int(m_openedAt.elapsed()) : -1; }
    Completer<QVariant> result() const { return m_result; }

    void open();
    // Completes the result at once and runs the closing transition; false when already closing.
    bool close(const QVariant& result);
    // A tap on the barrier or Escape.
    void dismiss();

    // Where the content's surface lies, in layer coordinates (a tap outside it hits the barrier).
    virtual QRect surfaceRect() const = 0;

signals:
    // close() was called: the result is complete and the closing transition starts.
    void closing();
    // The closing transition ended; the host removes the layer.
    void finished();

protected:
    virtual void relayout() = 0;
    virtual void progressChanged() {}
    virtual void prepareClose() {}
    virtual void paintSurface(QPainter&) {}
    void animateTo(qreal target, int durationMs);

    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent*) override;

    QWidget* m_content;

private:
    QColor m_barrierColor;
    bool m_barrierDismissible;
    int m_durationMs;
    bool m_closing = false;
    qreal m_progress = 0;
    QElapsedTimer m_openedAt;
    QVariantAnimation m_animation;
    Completer<QVariant> m_result;
};

// A dialog centred in the window, entering with the chosen transition.
class DialogLayer : public OverlayLayer
{
    Q_OBJECT
public:
    DialogLayer(QWidget* content, const DialogOptions& options, QWidget* host);
    QRect surfaceRect() const override { return m_surface; }

protected:
    void relayout() override;
    void progressChanged() override;
    void prepareClose() override;
    void paintSurface(QPainter& painter) override;

private:
    DialogOptions m_options;
    QRect m_surface;
    // The content drawn as a picture while it moves, since widgets cannot be scaled or faded as a
    // whole; the live content is shown once the transition ends.
    QPixmap m_snapshot;
};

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
