#pragma once

#include "core/Diagnostics.h"

#include <QStringList>

namespace velto::test {

// Keeps the diagnostic lines written while it lives, with the channel of each.
struct DiagCapture
{
    QStringList lines;
    QStringList channels;
    DiagCapture()
    {
        diag::setSink([this](const QString& channel, const QString& line) {
            channels.append(channel);
            lines.append(line);
        });
    }
    ~DiagCapture() { diag::setSink({}); }
    DiagCapture(const DiagCapture&) = delete;
    DiagCapture& operator=(const DiagCapture&) = delete;
    QString text() const { return lines.join(QLatin1Char('\n')); }
};

} // namespace velto::test
