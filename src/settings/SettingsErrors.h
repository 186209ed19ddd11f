#pragma once

#include "core/Result.h"

#include <QString>

namespace velto::settings {

// What the merchant reads when a write of the settings fails: the store's own wording is English
// and technical, so it goes to the diagnostics and the screen says what happened in Arabic.
QString writeFailureText(const Error& error);

} // namespace velto::settings
