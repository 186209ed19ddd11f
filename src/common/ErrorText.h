#pragma once

#include "core/Result.h"

#include <QString>

namespace velto {

// What the merchant reads of an error after a screen's own words ("فشل الحفظ: " …). The store's
// and the system's wording is English and technical: a message one of our own services wrote in
// Arabic for the merchant stands as it is, a known code says what happened in Arabic, and anything
// else reads as a general failure. The error itself goes to the diagnostics.
QString errorDescription(const Error& error);

// Whether `error` refuses a try for a while: an account that waits after repeated wrong
// passwords, or a request over one of the server's limits. The merchant reads
// tooManyAttemptsText() for it.
bool isTooManyAttempts(const Error& error);
QString tooManyAttemptsText();

} // namespace velto
