#pragma once

#include "ui/Completer.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

#include <algorithm>

namespace velto::ui {

// One modal overlay inside an OverlayHost: the dim barrier over the whole host, and the content on
// its surface. The layer takes the mouse everywhere, so nothing under it can be used while it is
// open; a tap on the barrier dismisses it (null result) when the barrier is dismissible, and
// Escape or the mouse's back button when it is escapable (by default, when the barrier is); neither
// while a write of its content runs (see `WriteHold`).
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
    // A tap on the barrier.
    void dismiss();
    // Escape, Alt+Left or the mouse's back button: a page shown in the layer goes back as its back
    // arrow would; other content closes with a null result when the layer is escapable.
    void escape();
    void setEscapable(bool escapable) { m_escapable = escapable; }
    bool isEscapable() const { return m_escapable; }

    // While held, nothing the merchant does closes the layer (barrier, Escape, the back button, a
    // drag): a write its content started runs to its end and the content reports it. Only close()
    // closes it. Holds nest; `WriteHold` takes one for a scope.
    void hold() { ++m_holds; }
    void release() { m_holds = std::max(0, m_holds - 1); }
    bool isHeld() const { return m_holds > 0; }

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
    // The curve the progress follows in time (ease-out cubic unless a layer draws its own).
    void setProgressCurve(const QEasingCurve& curve) { m_animation.setEasingCurve(curve); }

    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent*) override;

    QWidget* m_content;

private:
    QColor m_barrierColor;
    bool m_barrierDismissible;
    bool m_escapable;
    int m_durationMs;
    bool m_closing = false;
    int m_holds = 0;
    qreal m_progress = 0;
    QElapsedTimer m_openedAt;
    QVariantAnimation m_animation;
    Completer<QVariant> m_result;
};

} // namespace velto::ui
