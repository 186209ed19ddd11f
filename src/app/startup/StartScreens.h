#pragma once

#include "app/shell/MainShellState.h"
#include "app/shell/ShellTabs.h"
#include "app/startup/StartScreen.h"

class QWidget;

namespace velto {
struct AppContext;
}
namespace velto::ui {
class Page;
}

namespace velto::app {

// The page of each start-screen choice and of each shell screen, built anew every time.
ui::Page* makeStartScreen(StartScreen screen, AppContext& context);
ui::Page* makeShellScreen(ShellScreen screen, AppContext& context);

// The shell's start-up steps that belong to the update check and the connectivity guard, bound to
// `shell` (their page and dialogs open over it).
MainShellState::StartupSteps shellStartupSteps(QWidget* shell, AppContext& context);

// Screens of other parts of the sign-in road that are reached from here; null while a build has
// none (their buttons then do nothing).
ui::Page* makeSignUpFlow(AppContext& context);
ui::Page* makeAboutScreen(AppContext& context);

} // namespace velto::app
