#pragma once

#include "ui/Overlays.h"

#include <QTimer>
#include <QWidget>

class QGraphicsOpacityEffect;
class QLabel;
class QVariantAnimation;

namespace velto::ui {

// The short message bar at the bottom of the window. It fades in, stays for its duration and fades
// out; hide() starts the fade out early. It deletes itself once gone.
class SnackBar : public QWidget
{
    Q_OBJECT
public:
    SnackBar(const SnackBarOptions& options, QWidget* covered);

    const SnackBarOptions& options() const { return m_options; }
    QString text() const { return m_options.text; }
    bool isHiding() const { return m_hiding; }

    void present();
    void dismiss();
    // Places the bar for the covered widget's current size. Its bottom goes `bottomEdge` pixels from
    // the covered widget's top (its bottom edge when negative); without room above that line the
    // bar goes to the top of the window.
    void reposition();
    void setBottomEdge(int bottomEdge);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void fade(qreal to);

    SnackBarOptions m_options;
    QTimer m_timer;
    QGraphicsOpacityEffect* m_opacity;
    QVariantAnimation* m_fade;
    bool m_hiding = false;
    int m_bottomEdge = -1;
};

} // namespace velto::ui
