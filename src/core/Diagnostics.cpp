/*
 * Hands each line to the installed sink, or to a Qt logging category when none is set.
 */
#include "core/Diagnostics.h"

#include <QLoggingCategory>

namespace velto::diag {
namespace {

Q_LOGGING_CATEGORY(lcVelto, "velto")
Q_LOGGING_CATEGORY(lcOtp, "velto.otp")

Sink& sink()
{
    // Built at first use, so even a log call during static initialisation finds it constructed.
    static Sink s;
    return s;
}

} // namespace

void log(const QString& line)
{
    log("", line);
}

void log(const char* channel, const QString& line)
{
    const QString name = QString::fromLatin1(channel);
    if (sink()) {
        sink()(name, line);
        return;
    }
    // Any other channel name falls back to the general category.
    if (name == QLatin1String("otp"))
        qCDebug(lcOtp).noquote() << line;
    else
        qCDebug(lcVelto).noquote() << line;
}

void setSink(Sink s)
{
    sink() = std::move(s);
}

} // namespace velto::diag
