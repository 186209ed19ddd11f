#pragma once

#include "ui/Animations.h"

#include <QEasingCurve>

class QVariantAnimation;
class QWidget;

namespace velto::ui {

// How a view grows into place: over `durationMs` it grows about its centre from `fromScale` to its
// size along `scaleCurve`, while it fades in along `fadeCurve`; the fade waits for the share
// `fadeFrom` of the run and comes in over the rest.
struct GrowInLook
{
    int durationMs = 800;
    qreal fromScale = 0.95;
    QEasingCurve scaleCurve = easeOutBack();
    QEasingCurve fadeCurve = QEasingCurve(QEasingCurve::InOutCubic);
    qreal fadeFrom = 0;
};

// The entrance of a view just laid out (a scroll area filled with its first figures): a picture
// of it, taken once as it starts to show, is drawn grown and faded over what lies behind it, then
// taken away, so the
// view itself is never drawn through an effect (a fade or grow effect over a whole scroll area
// comes out blank or garbled at full width). The picture stands just above `area` in its parent,
// lets every press through to the view and goes when the view is resized or hidden. A view not
// on screen yet (a page still hidden behind its loading view) grows when it is first shown.
void growInPicture(QWidget* area, const GrowInLook& look);

// The picture's clock while it runs over `area`, else null (a test holds it).
QVariantAnimation* growInPictureClock(const QWidget* area);

} // namespace velto::ui
