/*
 * Cuts one request at a time out of a byte stream that may arrive in pieces of whatever size.
 * feed() collects the head byte by byte through feedHead(), which calls parseHead() at the blank
 * line; that checks the whole head, fills m_request and decides from Content-Length whether a body
 * follows. feed() then appends body bytes until the count is met. A refusal goes through fail(),
 * after which feed() takes nothing more. take() hands the request out and resets the state for the
 * next one.
 */
#include "server/http/HttpParser.h"

#include <QStringDecoder>
#include <QUrl>
#include <QUrlQuery>

namespace velto::server {

namespace {

// Failure codes; HttpConnection::pump() puts them in the body of the error answer.
const QLatin1StringView BadRequest("bad_request");
const QLatin1StringView TooLarge("payload_too_large");
const QLatin1StringView LengthRequired("length_required");

// RFC 9110's tchar: the bytes of a method or a header name.
bool isTokenChar(char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    switch (c) {
    case '!':
    case '#':
    case '$':
    case '%':
    case '&':
    case '\'':
    case '*':
    case '+':
    case '-':
    case '.':
    case '^':
    case '_':
    case '`':
    case '|':
    case '~':
        return true;
    default:
        return false;
    }
}

bool isToken(QByteArrayView text)
{
    if (text.isEmpty())
        return false;
    for (const char c : text)
        if (!isTokenChar(c))
            return false;
    return true;
}

// A field value's bytes: visible characters, spaces, tabs and bytes past ASCII; no control.
bool isFieldValue(QByteArrayView text)
{
    for (const char c : text) {
        // Where char is signed, a byte past ASCII is negative and would pass for a control
        // character without this cast.
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 ? u != '\t' : u == 0x7f)
            return false;
    }
    return true;
}

// An origin-form target: "/" then visible ASCII; no fragment.
bool isOriginTarget(QByteArrayView text)
{
    if (!text.startsWith('/'))
        return false;
    // Bytes past ASCII fail whether char is signed (below 0x20) or unsigned (above 0x7f), so they
    // can come only percent-encoded.
    for (const char c : text)
        if (c <= 0x20 || c >= 0x7f || c == '#')
            return false;
    return true;
}

QByteArrayView trimmed(QByteArrayView text)
{
    while (!text.isEmpty() && (text.front() == ' ' || text.front() == '\t'))
        text = text.sliced(1);
    while (!text.isEmpty() && (text.back() == ' ' || text.back() == '\t'))
        text.chop(1);
    return text;
}

// A Content-Length value: digits only, small enough to add to; -1 when it is not one.
qint64 lengthOf(QByteArrayView text)
{
    // 18 digits stay below the largest qint64 (about 9.2e18), so the sum below cannot overflow.
    // Signs and inner spaces are refused, leading zeros are not.
    if (text.isEmpty() || text.size() > 18)
        return -1;
    qint64 n = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return -1;
        n = n * 10 + (c - '0');
    }
    return n;
}

// Methods that must state a length. Others may leave it out and then have no body; if they give
// one, their body is read all the same.
bool hasBody(const QByteArray& method)
{
    return method == "POST" || method == "PUT" || method == "PATCH";
}

} // namespace

void HttpParser::fail(int status, QLatin1StringView code, const QString& message)
{
    m_state = State::Failed;
    m_failure = Failure{status, code, message};
}

qsizetype HttpParser::feed(QByteArrayView bytes)
{
    qsizetype used = 0;
    if (m_state == State::Head)
        used = feedHead(bytes);
    if (m_state == State::Body) {
        // With a length of 10, 4 bytes held and 9 arriving, wanted is 6: 6 are taken and the last
        // 3 are left to the caller for the next request.
        const qsizetype wanted = qsizetype(m_bodyLength - m_request.body.size());
        const qsizetype taken = qMin(wanted, bytes.size() - used);
        m_request.body.append(bytes.sliced(used, taken));
        used += taken;
        if (m_request.body.size() == m_bodyLength)
            m_state = State::Done;
    }
    return used;
}

qsizetype HttpParser::feedHead(QByteArrayView bytes)
{
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        // Tested before the byte is added: a head of exactly maxHeaderBytes still passes, one byte
        // more is refused.
        if (m_head.size() >= m_limits.maxHeaderBytes) {
            fail(413, TooLarge, QStringLiteral("the request's header block is over its limit"));
            return i;
        }
        const char c = bytes[i];
        m_head.append(c);
        if (c != '\n')
            continue;
        // Lines end with CR LF; a bare line feed is read as a line end by some and not by others.
        if (m_head.size() < 2 || m_head[m_head.size() - 2] != '\r') {
            fail(400, BadRequest, QStringLiteral("a line ends without a carriage return"));
            return i + 1;
        }
        // Looked for in m_head, not in `bytes`, so a blank line split between two calls is found
        // too. Returning right after it leaves the body's bytes to feed().
        if (m_head.endsWith("\r\n\r\n")) {
            parseHead();
            return i + 1;
        }
    }
    return bytes.size();
}

void HttpParser::parseHead()
{
    m_request = HttpRequest{};
    // The lines are views into m_head, which must not change until parsing ends; what m_request
    // keeps is copied out.
    const QByteArrayView head = QByteArrayView(m_head).chopped(4);
    QList<QByteArrayView> lines;
    // "GET / HTTP/1.1\r\nhost: a" gives a line up to 14, then one from 16 to the end. At least one
    // line results, even from an empty head, so lines.first() below is valid.
    for (qsizetype from = 0;;) {
        const qsizetype end = head.indexOf("\r\n", from);
        lines.append(head.sliced(from, (end < 0 ? head.size() : end) - from));
        if (end < 0)
            break;
        from = end + 2;
    }
    // feedHead() looked only at the byte before each line feed; a carriage return elsewhere shows
    // up here.
    for (const QByteArrayView line : std::as_const(lines)) {
        if (line.contains('\r'))
            return fail(400, BadRequest, QStringLiteral("a carriage return inside a line"));
    }

    // The request line: method SP target SP version, one space each.
    const QByteArrayView requestLine = lines.first();
    // In "GET / HTTP/1.1" the spaces are at 3 and 5, so the target is the one byte at 4. A further
    // space falls inside the target, where isOriginTarget() refuses it.
    const qsizetype firstSpace = requestLine.indexOf(' ');
    const qsizetype lastSpace = requestLine.lastIndexOf(' ');
    if (firstSpace <= 0 || lastSpace <= firstSpace + 1)
        return fail(400, BadRequest, QStringLiteral("a malformed request line"));
    const QByteArrayView method = requestLine.first(firstSpace);
    const QByteArrayView target = requestLine.sliced(firstSpace + 1, lastSpace - firstSpace - 1);
    const QByteArrayView version = requestLine.sliced(lastSpace + 1);
    if (!isToken(method) || !isOriginTarget(target))
        return fail(400, BadRequest, QStringLiteral("a malformed request line"));
    if (version != "HTTP/1.1" && version != "HTTP/1.0")
        return fail(400, BadRequest, QStringLiteral("an HTTP version other than 1.1 and 1.0"));
    m_request.method = method.toByteArray();
    m_request.version = version.toByteArray();

    // Split before decoding, so an escaped question mark stays in the path: "/a%3Fb?c=1" has the
    // path "/a?b" and the query c=1.
    const qsizetype question = target.indexOf('?');
    const QByteArray rawPath = (question < 0 ? target : target.first(question)).toByteArray();
    // Stateless makes a sequence cut short at the path's end an error too. hasError() means
    // something only after the conversion on the next line.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    m_request.path = utf8(QByteArray::fromPercentEncoding(rawPath));
    if (utf8.hasError() || m_request.path.contains(QChar(0)))
        return fail(400, BadRequest, QStringLiteral("the path is not text"));
    if (question >= 0) {
        const QUrlQuery query(QString::fromLatin1(target.sliced(question + 1)));
        m_request.query = query.queryItems(QUrl::FullyDecoded);
    }

    std::optional<qint64> length;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArrayView line = lines[i];
        if (line.startsWith(' ') || line.startsWith('\t'))
            return fail(400, BadRequest, QStringLiteral("a folded header line"));
        const qsizetype colon = line.indexOf(':');
        // No space may come between a name and its colon.
        if (colon <= 0 || !isToken(line.first(colon)))
            return fail(400, BadRequest, QStringLiteral("a malformed header line"));
        const QByteArrayView value = trimmed(line.sliced(colon + 1));
        if (!isFieldValue(value))
            return fail(400, BadRequest, QStringLiteral("a control character in a header"));
        const QByteArray name = line.first(colon).toByteArray().toLower();
        // Chunks are not read here: without this their bytes would be taken for the next request.
        if (name == "transfer-encoding")
            return fail(411, LengthRequired, QStringLiteral("a body is taken with a Content-Length only"));
        if (name == "content-length") {
            // "5, 5" is two headers in one: every length given must be the same.
            for (const QByteArrayView part : QByteArrayView(value).toByteArray().split(',')) {
                // "5, 6" fails at the 6, and "5," at its empty part. `length` outlives the header
                // line, so separate Content-Length lines must agree as well.
                const qint64 n = lengthOf(trimmed(part));
                if (n < 0 || (length && *length != n))
                    return fail(400, BadRequest, QStringLiteral("a malformed or repeated Content-Length"));
                length = n;
            }
        }
        m_request.headers.append({name, value.toByteArray()});
    }
    // Taken as a length of 0, the body would be read as the next request.
    if (!length && hasBody(m_request.method))
        return fail(411, LengthRequired, QStringLiteral("the request's body has no Content-Length"));
    m_bodyLength = length.value_or(0);
    // Refused on the stated length, before a byte of the body is stored.
    if (m_bodyLength > m_limits.maxBodyBytes)
        return fail(413, TooLarge, QStringLiteral("the request's body is over its limit"));
    m_state = m_bodyLength > 0 ? State::Body : State::Done;
}

// Clearing m_head also restarts the header limit, which thus counts per request and not per
// connection.
HttpRequest HttpParser::take()
{
    HttpRequest out = std::move(m_request);
    m_request = HttpRequest{};
    m_head.clear();
    m_bodyLength = 0;
    m_state = State::Head;
    return out;
}

} // namespace velto::server
