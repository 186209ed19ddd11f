/*
 * Feeds bytes to HttpParser and checks the state it ends in, the number of bytes it took and the
 * request or refusal it holds. A Case pairs one input with its expected outcome, and parses runs
 * the table of them through one body that switches on the expected state. The parser's cycle is
 * feed until Done, then take, which hands the request over and puts the parser back at Head for
 * the next one. Two more tests cut one request at each possible byte and build a head exactly at
 * the limit and one byte past it.
 */
#include "server/http/HttpParser.h"

#include <QTest>

using namespace velto::server;

namespace {

// Small limits, so that the edges are cheap to reach.
const HttpParser::Limits kLimits{100, 256};

// Which fields count depends on state: status and code for Failed, the request fields and used for
// Done, and the input alone while the parser still waits.
struct Case
{
    QByteArray input;
    HttpParser::State state = HttpParser::State::Done;
    int status = 0;      // of a refusal
    QByteArray code;     // of a refusal
    qsizetype used = -1; // the bytes the request takes; -1: all of them
    QByteArray method;
    QString path;
    // Compared for each finished request, so a case that leaves this empty asserts that there is
    // no query.
    QList<QPair<QString, QString>> query;
    // Compared only when it is not empty, so most cases need not spell out their headers.
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    QByteArray version = "HTTP/1.1";
};

// Leaves used at -1, so the input must be exactly one request unless the caller sets used
// afterwards.
Case done(QByteArray input, QByteArray method, QString path)
{
    Case c;
    c.input = std::move(input);
    c.method = std::move(method);
    c.path = std::move(path);
    return c;
}

// A refusal is judged by state, status and code; parses does not look at how many bytes were
// taken.
Case refused(QByteArray input, int status, QByteArray code)
{
    Case c;
    c.input = std::move(input);
    c.state = HttpParser::State::Failed;
    c.status = status;
    c.code = std::move(code);
    return c;
}

// For input that stops early: state is the part the parser is still reading, Head or Body.
Case waiting(QByteArray input, HttpParser::State state)
{
    Case c;
    c.input = std::move(input);
    c.state = state;
    return c;
}

// A request with a query, headers of every form and a body, then a second one pipelined.
const QByteArray kComplex = "POST /rest/v1/rpc/save%20it?grant_type=password&q=%D8%B9%2B1 HTTP/1.1\r\n"
                            "Host: velto.example\r\n"
                            "Authorization:Bearer tok\r\n"
                            "X-Spaced: \t  padded value \t\r\n"
                            "Content-Length: 11\r\n"
                            "\r\n"
                            "{\"a\":\"b c\"}";
const QByteArray kNext = "GET /health HTTP/1.1\r\n\r\n";

// A failed QCOMPARE returns from this helper only. The test is marked as failed, but the caller
// carries on with its next line.
void compareRequest(const HttpRequest& got, const Case& want)
{
    QCOMPARE(got.method, want.method);
    QCOMPARE(got.version, want.version);
    QCOMPARE(got.path, want.path);
    QCOMPARE(got.query, want.query);
    if (!want.headers.isEmpty())
        QCOMPARE(got.headers, want.headers);
    QCOMPARE(got.body, want.body);
}

} // namespace

// Lets a Case be stored in a test table column. The macro has to stand at global scope and before
// the first use of the type as a column.
Q_DECLARE_METATYPE(Case)

class HttpParserTest : public QObject
{
    Q_OBJECT
private slots:
    void parses_data();
    void parses();
    void everySplitOfAComplexRequestReadsTheSame();
    void aHeadExactlyAtItsLimitIsTaken();
};

void HttpParserTest::parses_data()
{
    QTest::addColumn<Case>("c");
    using State = HttpParser::State;

    QTest::newRow("get") << done("GET /health HTTP/1.1\r\nHost: x\r\n\r\n", "GET", "/health");
    {
        Case c = done("GET /a HTTP/1.0\r\n\r\n", "GET", "/a");
        c.version = "HTTP/1.0";
        QTest::newRow("http/1.0") << c;
    }
    {
        // The head is 47 bytes and the body 4, so the parser must take 51 bytes and leave the
        // second request alone. The first "GET" in the input begins at that offset.
        Case c = done("POST /rest/v1/t HTTP/1.1\r\nContent-Length: 4\r\n\r\nbodyGET / HTTP/1.1\r\n\r\n",
                      "POST", "/rest/v1/t");
        c.body = "body";
        c.used = c.input.indexOf("GET");
        QTest::newRow("a body ends at its length, the rest stays") << c;
    }
    {
        Case c =
            done("GET /rest/v1/a%20b%2Fc?x=1&y=%D8%B9%2B&flag HTTP/1.1\r\n\r\n", "GET", "/rest/v1/a b/c");
        // %20 and %2F become a space and a slash in the path. %D8%B9 is one letter in two UTF-8
        // bytes, %2B is a plus, and flag without an equals sign gets an empty value.
        c.query = {{"x", "1"}, {"y", QStringLiteral("ع+")}, {"flag", ""}};
        QTest::newRow("path and query decoded") << c;
    }
    {
        Case c = done("GET / HTTP/1.1\r\nX-Mixed-Case:   v a l  \r\nEMPTY:\r\n\r\n", "GET", "/");
        // Only the ends of a value are trimmed, so the spaces inside "v a l" stay.
        c.headers = {{"x-mixed-case", "v a l"}, {"empty", ""}};
        QTest::newRow("names lower-cased, values trimmed") << c;
    }
    {
        // Repeated lengths that agree count as one, whatever the case of their names; the row "two
        // lengths" below has them disagree and is refused.
        Case c = done("PUT /x HTTP/1.1\r\nContent-Length: 2\r\ncontent-length: 2\r\n\r\nok", "PUT", "/x");
        c.body = "ok";
        QTest::newRow("the same length twice") << c;
    }
    // DELETE without a length is complete at its blank line, where the POST below is refused with
    // 411.
    QTest::newRow("a body-less method needs no length") << done("DELETE /x HTTP/1.1\r\n\r\n", "DELETE", "/x");

    // The last header line has ended but the blank line has not come, so the parser stays at Head.
    QTest::newRow("head not ended") << waiting("GET /x HTTP/1.1\r\nHost: x\r\n", State::Head);
    // Three of nine body bytes are there; they are taken, and the parser waits for the other six.
    QTest::newRow("body not all there")
        << waiting("POST /x HTTP/1.1\r\nContent-Length: 9\r\n\r\nabc", State::Body);

    QTest::newRow("unknown version") << refused("GET / HTTP/2.0\r\n\r\n", 400, "bad_request");
    QTest::newRow("no version") << refused("GET /\r\n\r\n", 400, "bad_request");
    QTest::newRow("two spaces") << refused("GET  / HTTP/1.1\r\n\r\n", 400, "bad_request");
    QTest::newRow("absolute target") << refused("GET http://h/ HTTP/1.1\r\n\r\n", 400, "bad_request");
    QTest::newRow("empty request line") << refused("\r\n\r\n", 400, "bad_request");
    QTest::newRow("method not a token") << refused("G(T / HTTP/1.1\r\n\r\n", 400, "bad_request");
    QTest::newRow("fragment") << refused("GET /a#b HTTP/1.1\r\n\r\n", 400, "bad_request");
    // The byte FF does not occur in UTF-8, so the decoded path cannot become text.
    QTest::newRow("path not utf-8") << refused("GET /%FF HTTP/1.1\r\n\r\n", 400, "bad_request");
    QTest::newRow("path with a nul") << refused("GET /a%00 HTTP/1.1\r\n\r\n", 400, "bad_request");
    QTest::newRow("folded header") << refused("GET / HTTP/1.1\r\nX-A: 1\r\n  2\r\n\r\n", 400, "bad_request");
    QTest::newRow("space before colon") << refused("GET / HTTP/1.1\r\nX-A : 1\r\n\r\n", 400, "bad_request");
    QTest::newRow("no colon") << refused("GET / HTTP/1.1\r\nX-A\r\n\r\n", 400, "bad_request");
    QTest::newRow("bare line feed") << refused("GET / HTTP/1.1\nHost: x\n\n", 400, "bad_request");
    QTest::newRow("bare carriage return")
        << refused("GET / HTTP/1.1\r\nX-A: 1\r2\r\n\r\n", 400, "bad_request");
    // The z also ends the escape: a hex digit after \x01 would be read as part of the number.
    QTest::newRow("control in a value")
        << refused("GET / HTTP/1.1\r\nX-A: a\x01z\r\n\r\n", 400, "bad_request");
    QTest::newRow("two lengths") << refused(
        "POST / HTTP/1.1\r\nContent-Length: 2\r\nContent-Length: 3\r\n\r\n", 400, "bad_request");
    QTest::newRow("two lengths in one")
        << refused("POST / HTTP/1.1\r\nContent-Length: 2, 3\r\n\r\n", 400, "bad_request");
    QTest::newRow("signed length") << refused("POST / HTTP/1.1\r\nContent-Length: +2\r\n\r\n", 400,
                                              "bad_request");
    QTest::newRow("negative length") << refused("POST / HTTP/1.1\r\nContent-Length: -1\r\n\r\n", 400,
                                                "bad_request");
    // Twenty nines are more than a 64-bit integer holds. The length counts as malformed (400), not
    // as a body over its limit (413).
    QTest::newRow("huge length") << refused("POST / HTTP/1.1\r\nContent-Length: 99999999999999999999\r\n\r\n",
                                            400, "bad_request");
    // A transfer coding is answered with 411 even when a length stands beside it or the method is
    // GET, as the next two rows show.
    QTest::newRow("chunked") << refused("POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n", 411,
                                        "length_required");
    QTest::newRow("any coding, with a length") << refused(
        "POST / HTTP/1.1\r\nContent-Length: 3\r\nTransfer-Encoding: gzip\r\n\r\n", 411, "length_required");
    QTest::newRow("a get with a coding")
        << refused("GET / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n", 411, "length_required");
    QTest::newRow("post without a length") << refused("POST /x HTTP/1.1\r\n\r\n", 411, "length_required");
    // One byte over the body limit of 100, with no body in the input: the announced length alone
    // has to bring the refusal.
    QTest::newRow("body over its limit, refused from the head")
        << refused("POST /x HTTP/1.1\r\nContent-Length: 101\r\n\r\n", 413, "payload_too_large");
    // The 300 bytes of the value already pass the header limit of 256.
    QTest::newRow("header block over its limit") << refused(
        "GET / HTTP/1.1\r\nX-Flood: " + QByteArray(300, 'a') + "\r\n\r\n", 413, "payload_too_large");
}

void HttpParserTest::parses()
{
    QFETCH(Case, c);
    HttpParser parser(kLimits);
    const qsizetype used = parser.feed(c.input);
    QCOMPARE(parser.state(), c.state);
    switch (c.state) {
    case HttpParser::State::Failed:
        QCOMPARE(parser.failure().status, c.status);
        // Copied with its explicit size, so the comparison does not rely on a terminating zero.
        QCOMPARE(QByteArray(parser.failure().code.data(), parser.failure().code.size()), c.code);
        break;
    case HttpParser::State::Done:
        QCOMPARE(used, c.used < 0 ? c.input.size() : c.used);
        compareRequest(parser.take(), c);
        // Taking the request readies the same parser for the next one.
        QCOMPARE(parser.state(), HttpParser::State::Head);
        break;
    default:
        // Still waiting: the parser keeps what it has, so it must report the whole input as taken.
        QCOMPARE(used, c.input.size());
    }
}

void HttpParserTest::everySplitOfAComplexRequestReadsTheSame()
{
    // Only the expected request matters here; the input comes from stream, so the case's own stays
    // empty.
    Case want = done({}, "POST", QStringLiteral("/rest/v1/rpc/save it"));
    want.query = {{"grant_type", "password"}, {"q", QStringLiteral("ع+1")}};
    want.headers = {{"host", "velto.example"},
                    {"authorization", "Bearer tok"},
                    {"x-spaced", "padded value"},
                    {"content-length", "11"}};
    want.body = "{\"a\":\"b c\"}";
    const QByteArray stream = kComplex + kNext;

    // Both ends are included. At split 0 the first feed is empty; at the full size it completes
    // the request, and the second feed must take nothing of the next one while the finished
    // request waits for take().
    for (qsizetype split = 0; split <= kComplex.size(); ++split) {
        HttpParser parser(kLimits);
        const qsizetype first = parser.feed(QByteArrayView(stream).first(split));
        QCOMPARE(first, split);
        QVERIFY(parser.state() != HttpParser::State::Failed);
        const qsizetype second = parser.feed(QByteArrayView(stream).sliced(split));
        QCOMPARE(first + second, kComplex.size());
        QCOMPARE(parser.state(), HttpParser::State::Done);
        const HttpRequest got = parser.take();
        compareRequest(got, want);
        QCOMPARE(got.bearer(), QByteArray("tok"));
        // What followed is the next request, whole.
        QCOMPARE(parser.feed(QByteArrayView(stream).sliced(first + second)), kNext.size());
        QCOMPARE(parser.state(), HttpParser::State::Done);
        QCOMPARE(parser.take().path, QStringLiteral("/health"));
    }

    // The harshest split: one byte per feed, so each line end, escape and header is cut somewhere.
    HttpParser bytewise(kLimits);
    qsizetype used = 0;
    for (qsizetype i = 0; i < kComplex.size(); ++i)
        used += bytewise.feed(QByteArrayView(stream).sliced(i, 1));
    QCOMPARE(used, kComplex.size());
    QCOMPARE(bytewise.state(), HttpParser::State::Done);
    compareRequest(bytewise.take(), want);
}

void HttpParserTest::aHeadExactlyAtItsLimitIsTaken()
{
    const QByteArray start = "GET / HTTP/1.1\r\nX-Fill: ";
    const QByteArray end = "\r\n\r\n";
    // The limit covers the request line and the closing blank line too: 256 - 24 - 4 leaves 228
    // bytes of filling.
    const QByteArray fill(kLimits.maxHeaderBytes - start.size() - end.size(), 'f');
    HttpParser atLimit(kLimits);
    QCOMPARE(atLimit.feed(start + fill + end), qsizetype(kLimits.maxHeaderBytes));
    QCOMPARE(atLimit.state(), HttpParser::State::Done);

    HttpParser overLimit(kLimits);
    // One more filling byte makes the head 257 bytes.
    overLimit.feed(start + fill + "f" + end);
    QCOMPARE(overLimit.state(), HttpParser::State::Failed);
    QCOMPARE(overLimit.failure().status, 413);
}

QTEST_GUILESS_MAIN(HttpParserTest)
#include "HttpParserTest.moc"
