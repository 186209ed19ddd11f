#pragma once

#include <QVariantAnimation>
#include <QWidget>

namespace velto::installments {

// The receive sheet's handle: a short rounded bar that pulses. A drag that starts on it is its
// own, so the sheet does not follow it; one movement of more than 10 pixels downwards (a flick)
// emits flicked(), and the sheet closes.
class SheetDragHandle : public QWidget
{
    Q_OBJECT
public:
    explicit SheetDragHandle(QWidget* parent = nullptr);

signals:
    void flicked();

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    QVariantAnimation m_pulse;
    qreal m_scale = 1;
    bool m_dragging = false;
    qreal m_lastY = 0;
};

} // namespace velto::installments
