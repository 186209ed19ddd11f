#pragma once

#include <QAbstractButton>
#include <QColor>

namespace velto::ui {

// An on/off switch: a rounded track with a round thumb that stands at the reading end when on,
// thumb and track in `colour` then, grey and white when off. `scale` sizes the whole switch (0.9
// draws it at 90 %). A click toggles it, as any checkable button.
class ToggleSwitch : public QAbstractButton
{
    Q_OBJECT
public:
    explicit ToggleSwitch(QWidget* parent = nullptr, qreal scale = 1.0, const QColor& colour = {});

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    qreal m_scale;
    QColor m_colour;
};

} // namespace velto::ui
