/*
 * Turns stored preferences into the first screen and the text scale. The two treat a failed read
 * differently: the screen choice passes the error on, while the text scale takes it as unknown,
 * which ends as the fixed scale.
 */
#include "app/startup/StartScreen.h"

#include "common/PreferenceKeys.h"
#include "platform/PreferenceStore.h"

namespace velto::app {

namespace {

// true only for a stored true; absent is false; another type is an error.
Result<bool> isTrue(const PreferenceStore& prefs, const QString& key)
{
    auto value = prefs.getBool(key);
    if (!value)
        return value.error();
    return value->value_or(false);
}

} // namespace

Result<StartScreen> chooseStartScreen(const PreferenceStore& prefs)
{
    struct Step
    {
        const QString& key;
        bool wanted; // the screen is chosen when the key's truth equals this
        StartScreen screen;
    };
    const Step steps[] = {
        {prefkey::onboardingComplete, false, StartScreen::Onboarding},
        {prefkey::isCustomerLoggedIn, true, StartScreen::PortalHome},
        {prefkey::isDelegate, true, StartScreen::DelegateWindow},
        {prefkey::isLoggedIn, true, StartScreen::MainShell},
    };
    // The first matching row wins, so the order of the rows is the priority: with onboarding
    // complete, no customer logged in, and isDelegate and isLoggedIn both true, the delegate
    // window is chosen. Keys after the match are not read, so a wrongly typed one there cannot
    // fail the choice.
    for (const Step& step : steps) {
        auto value = isTrue(prefs, step.key);
        if (!value)
            return value.error();
        if (*value == step.wanted)
            return step.screen;
    }
    return StartScreen::Login;
}

TextScale textScaleFor(const std::optional<bool>& useAppFontSize)
{
    // An empty optional does not equal false, so an unknown setting gives Fixed.
    return useAppFontSize == false ? TextScale::System : TextScale::Fixed;
}

std::optional<bool> readUseAppFontSize(const PreferenceStore& prefs)
{
    auto value = prefs.getBool(prefkey::useAppFontSize);
    return value ? *value : std::nullopt;
}

} // namespace velto::app
