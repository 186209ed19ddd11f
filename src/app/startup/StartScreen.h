#pragma once

#include "core/Result.h"

#include <optional>

namespace velto {
class PreferenceStore;
}

namespace velto::app {

enum class StartScreen
{
    Onboarding,
    PortalHome,
    DelegateWindow,
    MainShell,
    Login
};

// The first screen, from the identity stored on the device. A key holding a value that is not a
// boolean fails the choice (the waiting page then stays).
Result<StartScreen> chooseStartScreen(const PreferenceStore& prefs);

// The text scale under the whole application: fixed at 1.0 unless `useAppFontSize` is false,
// which gives the system's own scale. A value not yet read, absent or not a boolean is "fixed".
enum class TextScale
{
    Fixed,
    System
};
TextScale textScaleFor(const std::optional<bool>& useAppFontSize);
// Reads `useAppFontSize`; a value of another type counts as unknown.
std::optional<bool> readUseAppFontSize(const PreferenceStore& prefs);

} // namespace velto::app
