#pragma once

class QVariantAnimation;
class QWidget;

namespace velto::ui {

// Cross-fades what `area` shows: called just before the area changes (another view of a stack, a
// list of another length), it lays a picture of the area as it stands over it and fades that
// picture out over `durationMs`, so the old face dissolves into the new one. The picture lets
// every press through and is gone at the end. An area not on screen changes at once.
void crossFade(QWidget* area, int durationMs);

// The fading picture's clock while a cross-fade runs on `area`, else null (a test holds it).
QVariantAnimation* crossFadeClock(const QWidget* area);

} // namespace velto::ui
