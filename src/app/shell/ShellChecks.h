#pragma once

#include "app/shell/MainShellState.h"

class QWidget;

namespace velto {
struct AppContext;
}

namespace velto::app {

// The update check and the connectivity guard as steps of the shell's start-up sequence, bound to
// `shell`: their page and dialogs open over it, and the process-wide flags carry over from one
// shell to the next.
MainShellState::StartupSteps shellChecks(QWidget* shell, AppContext& context);

} // namespace velto::app
