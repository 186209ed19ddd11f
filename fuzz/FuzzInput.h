#pragma once

// What every fuzz target shares: texts made from the fuzzer's bytes, and a quiet log.

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <cstdlib>
#include <fuzzer/FuzzedDataProvider.h>

namespace velto::fuzz {

// A text from the bytes: as UTF-8 (what files and the network bring), or as raw UTF-16 units
// (what the keyboard and the clipboard can bring, lone surrogates included), chosen by the input.
inline QString text(FuzzedDataProvider& in, std::size_t maxBytes = 4096)
{
    const bool utf16 = in.ConsumeBool();
    const std::string bytes = in.ConsumeRandomLengthString(maxBytes);
    if (!utf16)
        return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
    return QString(reinterpret_cast<const QChar*>(bytes.data()), qsizetype(bytes.size() / 2));
}

inline QString rest(FuzzedDataProvider& in)
{
    const std::string bytes = in.ConsumeRemainingBytesAsString();
    return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
}

// The store and the formatters log their steps; at thousands of runs a second that is all the
// fuzzer would do.
inline void quietLog()
{
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
        if (type == QtFatalMsg) {
            fprintf(stderr, "%s\n", qPrintable(message));
            std::abort();
        }
    });
}

// A property the target checks failed: report it as the crash it is.
#define FUZZ_CHECK(condition, what)                                                                          \
    do {                                                                                                     \
        if (!(condition)) {                                                                                  \
            fprintf(stderr, "fuzz check failed: %s (%s)\n", #condition, what);                               \
            std::abort();                                                                                    \
        }                                                                                                    \
    } while (false)

} // namespace velto::fuzz
