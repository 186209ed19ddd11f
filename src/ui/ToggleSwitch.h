#pragma once

#include "ui/Theme.h"

#include <QAbstractButton>
#include <QColor>

class QVariantAnimation;

namespace velto::ui {

// An on/off switch: a rounded track with a round thumb that slides to the reading end when on,
// the thumb and track in `accent` then, grey when off. `scale` draws it smaller or larger than
// its standard size. A click toggles it (it is a checkable button: `toggled` reports the change).
class ToggleSwitch : public QAbstractButton
{
    Q_OBJECT
public:
    explicit ToggleSwitch(QWidget* parent = nullptr, qreal scale = 1.0, QColor accent = Theme::primary);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;
    bool hitButton(const QPoint& pos) const override;

private:
    qreal m_scale;
    QColor m_accent;
    // 0 off, 1 on; follows the checked state with a short slide.
    qreal m_position = 0;
    QVariantAnimation* m_slide;
};

} // namespace velto::ui
