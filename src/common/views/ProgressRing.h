#pragma once

#include <QColor>
#include <QWidget>

class QTimer;

namespace velto {

// A small turning arc, the circular progress indicator of busy buttons and waiting pages.
class ProgressRing : public QWidget
{
    Q_OBJECT
public:
    explicit ProgressRing(int diameter, int stroke, QColor color, QWidget* parent = nullptr);

    QSize sizeHint() const override { return {m_diameter, m_diameter}; }

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    int m_diameter;
    int m_stroke;
    QColor m_color;
    int m_angle = 0;
    QTimer* m_timer;
};

} // namespace velto
