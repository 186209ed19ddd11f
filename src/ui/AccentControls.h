#pragma once

#include <QColor>

class QAbstractButton;
class QProgressBar;

namespace velto::ui {

// The looks of choices and progress drawn in a window's accent colour rather than the primary one
// (each settings window takes its tile's colour).

// A check box or radio button whose ticked mark is filled with `colour`.
void makeAccentChoice(QAbstractButton* button, const QColor& colour);
// A thin rounded progress bar in `colour` on a pale track of it, without its own text.
void makeAccentProgress(QProgressBar* bar, const QColor& colour);

} // namespace velto::ui
