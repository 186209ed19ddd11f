#pragma once

#include <QString>

#include <functional>

namespace velto::diag {

// One line per step to the debug log. Callers write the full line with its sign
// ("❌ ", "⚠️ ", "✅ ", "🔵 "); never pass a password, token, key or digest.
void log(const QString& line);

// Lines of a named channel (for example "otp") go to their own logging category.
void log(const char* channel, const QString& line);

// Tests capture the lines; pass an empty function to restore the default sink.
using Sink = std::function<void(const QString& channel, const QString& line)>;
void setSink(Sink sink);

} // namespace velto::diag
