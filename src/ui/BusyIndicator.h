#pragma once

#include <QColor>
#include <QTimer>
#include <QWidget>

namespace velto::ui {

// The circular busy indicator: an arc that turns while the widget is shown.
class BusyIndicator : public QWidget
{
    Q_OBJECT
public:
    explicit BusyIndicator(QWidget* parent = nullptr, int diameter = 36, QColor color = QColor());

    void setColor(const QColor& color);
    void setStrokeWidth(qreal width);
    bool isSpinning() const { return m_timer.isActive(); }
    QSize sizeHint() const override { return {m_diameter, m_diameter}; }

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    int m_diameter;
    QColor m_color;
    qreal m_strokeWidth = 4;
    int m_angle = 0;
    QTimer m_timer;
};

} // namespace velto::ui
