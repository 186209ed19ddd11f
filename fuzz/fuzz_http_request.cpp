// The bytes a connection brings the shared server, cut into pieces where the input says: read by
// the server's request parser, which takes each request whole or refuses it. Fed in any pieces, the
// same bytes read the same requests (what one read of a connection would give, many give too), a
// parser never takes a byte past its request, and a body is never longer than its limit.

#include "server/http/HttpParser.h"

#include <cstdlib>
#include <fuzzer/FuzzedDataProvider.h>
#include <vector>

using namespace velto::server;

namespace {

struct Reading
{
    std::vector<QByteArray> requests; // method, path and body of each request read
    bool failed = false;
};

Reading readAll(const QByteArray& bytes, const std::vector<qsizetype>& cuts)
{
    const HttpParser::Limits limits{4096, 2048};
    HttpParser parser(limits);
    Reading out;
    qsizetype at = 0;
    std::size_t cut = 0;
    while (at < bytes.size() && !out.failed) {
        const qsizetype piece = cut < cuts.size() ? cuts[cut++] : bytes.size() - at;
        QByteArrayView view(bytes.constData() + at, qMin(piece, bytes.size() - at));
        while (!view.isEmpty()) {
            const qsizetype taken = parser.feed(view);
            if (taken < 0 || taken > view.size())
                std::abort();
            at += taken;
            view = view.sliced(taken);
            if (parser.state() == HttpParser::State::Failed) {
                out.failed = true;
                break;
            }
            if (parser.state() == HttpParser::State::Done) {
                const HttpRequest r = parser.take();
                if (r.body.size() > limits.maxBodyBytes)
                    std::abort();
                out.requests.push_back(r.method + ' ' + r.path.toUtf8() + ' ' + r.body);
            } else if (taken == 0) {
                // A parser that takes nothing more waits for bytes that are not there.
                if (cut >= cuts.size())
                    return out;
                break;
            }
        }
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    std::vector<qsizetype> cuts;
    const int pieces = in.ConsumeIntegralInRange(0, 16);
    for (int i = 0; i < pieces; ++i)
        cuts.push_back(in.ConsumeIntegralInRange<qsizetype>(1, 64));
    const std::string rest = in.ConsumeRemainingBytesAsString();
    const QByteArray bytes(rest.data(), qsizetype(rest.size()));

    const Reading whole = readAll(bytes, {});
    const Reading cutUp = readAll(bytes, cuts);
    if (whole.failed != cutUp.failed || whole.requests != cutUp.requests)
        std::abort();
    return 0;
}
