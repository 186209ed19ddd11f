#pragma once

#include <QColor>
#include <QPointer>
#include <QWidget>

namespace velto::ui {

// A soft shadow drawn behind a widget by a layer of its own: a sibling placed just under the
// widget in its parent, following the widget's place, size, visibility and stacking. In place of
// a graphics effect on the widget itself, which paints the widget through a pixmap of its own and
// so loses a styled push button's centring in a right-to-left window (the label goes to one edge,
// the icon to the middle), and redraws and blurs that pixmap at each repaint of the widget.
//
// The layer takes no mouse; it goes with its widget.
class ShadowLayer : public QWidget
{
    Q_OBJECT
public:
    struct Look
    {
        int radius = 12; // the widget's own corner radius
        int blur = 12;   // how far the shadow fades out
        int alpha = 60;  // how dark it is (0–255) at its darkest
        int dy = 2;      // how far down it falls
        int dx = 0;
        QColor colour = Qt::black; // its alpha is replaced by `alpha`
        bool operator==(const Look&) const = default;
    };

    // The layer behind `widget` (made once; later calls change its look).
    static ShadowLayer* behind(QWidget* widget, const Look& look);
    // The layer behind `widget`, or null.
    static ShadowLayer* of(const QWidget* widget);

    QWidget* target() const { return m_target; }
    Look look() const { return m_look; }
    void setLook(const Look& look);
    // A shadow that is off draws nothing (a disabled button lies flat).
    void setOn(bool on);
    bool isOn() const { return m_on; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent*) override;

private:
    ShadowLayer(QWidget* target, const Look& look);
    void follow();
    int margin() const;

    QPointer<QWidget> m_target;
    Look m_look;
    bool m_on = true;
};

// The shadow of a button or card, drawn behind it: `alpha` (0–255) dark, `dy` pixels down, fading
// over `blur` pixels around its `radius`-round outline.
ShadowLayer* shadowBehind(QWidget* widget, int radius, int blur, int alpha, int dy = 2);

} // namespace velto::ui
