#pragma once

#include <QAbstractButton>
#include <QString>

class QVariantAnimation;

namespace velto::ui {
class BusyIndicator;
}

namespace velto::settings {

// The switch of the settings cards: a pill, green when on and red when off, whose knob sits on the
// right when on and on the left when off and slides there in 200 ms; the knob may carry an icon.
// It does not flip itself: a tap runs the owner's action, and the owner shows the new value. While
// busy it takes no taps and its knob holds a small white progress ring.
class OnOffToggle : public QAbstractButton
{
    Q_OBJECT
public:
    explicit OnOffToggle(bool on, QString knobIcon = {}, QWidget* parent = nullptr);

    bool isOn() const { return m_on; }
    void setOn(bool on);
    bool isBusy() const { return m_busy; }
    void setBusy(bool busy);
    // 0 at the left (off), 1 at the right (on); between while it slides.
    qreal knobPosition() const { return m_position; }

    QSize sizeHint() const override { return {64, 32}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }

private:
    QRectF knobRect() const;

    bool m_on;
    bool m_busy = false;
    QString m_icon;
    qreal m_position;
    QVariantAnimation* m_slide;
    ui::BusyIndicator* m_ring;
};

} // namespace velto::settings
