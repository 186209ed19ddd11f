#pragma once

class QWidget;

namespace velto::app {

// Fades `widget` in from transparent over `durationMs`, then removes the effect.
void fadeIn(QWidget* widget, int durationMs);

} // namespace velto::app
