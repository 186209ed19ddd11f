/*
 * Carries HTTP/1.1 requests over TCP or TLS and keeps finished connections for later requests to
 * the same scheme, host and port. exchange() turns the call into bytes, takes an idle connection
 * or opens one, and hands both to an AnswerReader made for that attempt. The reader is driven by
 * the socket's signals and one timer, and ends once. exchange() then stores or drops the socket
 * and returns the reply, an error, or goes round once more. The idle connections in m_idle are
 * shared by the exchanges of one link and are checked when taken out.
 */
#include "platform/net/HttpLink.h"

#include <QCoro/QCoroSignal>
#include <QSslError>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <sys/socket.h>
#endif

namespace velto::net {

namespace {

// True for a non-empty run of letters, digits and the listed signs: "X-Id" passes, while "X Id" or
// "X:Id" fails, as a space or colon would split the line elsewhere.
bool isToken(QByteArrayView text)
{
    if (text.isEmpty())
        return false;
    for (const char c : text) {
        const bool plain = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!plain && !QByteArrayView("!#$%&'*+-.^_`|~").contains(c))
            return false;
    }
    return true;
}

// Has the same "network" code as an exchange that got no answer; the message and details tell that
// nothing was sent.
Error refusedRequest(const QString& why)
{
    return Error::of(QLatin1StringView("network"), QStringLiteral("the request cannot be sent"), why);
}

// The bytes of the request; the framing headers (Host, Content-Length, Connection, Transfer-Encoding)
// are the link's own. A method or header that could end its line early is refused.
Result<QByteArray> requestBytes(const HttpExchange& call)
{
    if (!isToken(call.method))
        return refusedRequest(QStringLiteral("not a method: ") + QString::fromLatin1(call.method.left(32)));
    QByteArray target = call.url.path(QUrl::FullyEncoded).toLatin1();
    if (!target.startsWith('/'))
        target.prepend('/');
    if (call.url.hasQuery())
        target += '?' + call.url.query(QUrl::FullyEncoded).toLatin1();
    QByteArray host = call.url.host(QUrl::FullyEncoded).toLatin1();
    // QUrl gives an IPv6 host without its brackets; they go back on so that the port can be told
    // apart, as in "[::1]:8080".
    if (host.contains(':'))
        host = '[' + host + ']';
    // QUrl answers -1 when the address names no port; the scheme's default is then left unsaid.
    if (call.url.port() != -1)
        host += ':' + QByteArray::number(call.url.port());

    QByteArray out;
    out.reserve(256 + call.body.size());
    out += call.method + ' ' + target + " HTTP/1.1\r\nHost: " + host + "\r\n";
    for (const auto& [name, value] : call.headers) {
        if (!isToken(name))
            return refusedRequest(QStringLiteral("not a header name: ") + QString::fromLatin1(name.left(32)));
        if (value.contains('\r') || value.contains('\n') || value.contains('\0'))
            return refusedRequest(
                QStringLiteral("the header %1 holds a line break").arg(QString::fromLatin1(name)));
        // A caller's framing header is left out without an error, since a second length or host
        // beside the link's own would contradict it. The checks above still apply to it.
        const bool framing = name.compare("Host", Qt::CaseInsensitive) == 0 ||
                             name.compare("Content-Length", Qt::CaseInsensitive) == 0 ||
                             name.compare("Connection", Qt::CaseInsensitive) == 0 ||
                             name.compare("Transfer-Encoding", Qt::CaseInsensitive) == 0;
        if (!framing)
            out += name + ": " + value + "\r\n";
    }
    // A POST with an empty body says "Content-Length: 0", so the server does not wait for one; a
    // GET or HEAD without a body has no such line.
    if (!call.body.isEmpty() || (call.method != "GET" && call.method != "HEAD"))
        out += "Content-Length: " + QByteArray::number(call.body.size()) + "\r\n";
    out += "\r\n";
    out += call.body;
    return out;
}

// True while the peer has neither closed the connection nor sent anything unasked: a kept
// connection the server closed meanwhile is found before the request is written to it.
bool stillOpen(QTcpSocket* socket)
{
    if (socket->state() != QAbstractSocket::ConnectedState || socket->bytesAvailable() > 0)
        return false;
    if (auto* tls = qobject_cast<QSslSocket*>(socket); tls && !tls->isEncrypted())
        return false;
#ifdef Q_OS_UNIX
    // Asks the system itself, as Qt's state may lag until the event loop runs. The peek leaves the
    // byte unread and does not block: 0 means closed, 1 means something is waiting, and only
    // "would block" means open and quiet. On TLS it sees raw records, so even one that carries no
    // answer rules the connection out.
    char byte = 0;
    const auto seen = ::recv(int(socket->socketDescriptor()), &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    if (seen >= 0 || (errno != EAGAIN && errno != EWOULDBLOCK))
        return false;
#endif
    return true;
}

// Compares whole parts without regard to case: "keep-alive, Close" holds "close", but "closed"
// does not.
bool hasToken(QByteArrayView list, QByteArrayView token)
{
    for (const QByteArray& part : list.toByteArray().split(','))
        if (part.trimmed().compare(token, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace

// One request on one connection and its answer, read as it arrives. It writes the request once
// the connection is up, and ends once: answered, failed or out of time.
class AnswerReader : public QObject
{
    Q_OBJECT
public:
    // Leaves Running once, in finish(), and does not change afterwards.
    enum class End
    {
        Running,
        Answered,
        Failed,
        TimedOut
    };

    AnswerReader(QTcpSocket* socket, QByteArray request, bool head, QDeadlineTimer deadline)
        : m_socket(socket), m_request(std::move(request)), m_head(head)
    {
        m_timer.setSingleShot(true);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            // Ended first: the abort's own signals find the reader done.
            const QPointer<QTcpSocket> socket = m_socket;
            finish(End::TimedOut);
            if (socket)
                socket->abort();
        });
        // Gets what is left of the whole call's time, so a second attempt starts no new count:
        // with 10 s allowed and 4 s spent, it has 6 s. A deadline already past gives 0, which
        // fires as soon as the event loop runs.
        m_timer.start(std::max<qint64>(deadline.remainingTime(), 0));
    }

    void start()
    {
        QTcpSocket* socket = m_socket;
        auto* tls = qobject_cast<QSslSocket*>(socket);
        // Connected before anything is written. A failing write can end the reader inside start(),
        // so the caller has to look at end() before it waits for finished().
        connect(socket, &QIODevice::readyRead, this, &AnswerReader::onRead);
        connect(socket, &QAbstractSocket::disconnected, this, &AnswerReader::onClosed);
        connect(socket, &QAbstractSocket::errorOccurred, this, &AnswerReader::onClosed);
        if (tls) {
            // The errors are only noted, not ignored, so Qt still breaks off the handshake;
            // onClosed() then adds these texts to the reason.
            connect(tls, &QSslSocket::sslErrors, this, [this](const QList<QSslError>& errors) {
                for (const QSslError& error : errors)
                    m_tlsErrors.append(error.errorString());
            });
            // A kept connection is already encrypted and will not signal it again. A new one waits
            // for `encrypted` rather than `connected`, which comes before the handshake.
            if (tls->isEncrypted())
                send();
            else
                connect(tls, &QSslSocket::encrypted, this, &AnswerReader::send);
        } else if (socket->state() == QAbstractSocket::ConnectedState) {
            send();
        } else {
            connect(socket, &QAbstractSocket::connected, this, &AnswerReader::send);
        }
    }

    End end() const { return m_end; }
    // The request never left: the connection was gone when it was to be written.
    bool unsent() const { return !m_sent; }
    bool keepAlive() const { return m_keepAlive; }
    const QString& why() const { return m_why; }
    // Moves the reply out, so it is good for one call, after the end is Answered.
    HttpReply takeReply() { return std::move(m_reply); }

Q_SIGNALS:
    void finished();

private:
    // Where the parser stands. Head leads to Body, ChunkSize, UntilClose or Done; chunks go round
    // ChunkSize, ChunkData and ChunkEnd until a size of 0 leads to Trailers and Done.
    enum class Stage
    {
        Head,
        Body,
        ChunkSize,
        ChunkData,
        ChunkEnd,
        Trailers,
        UntilClose,
        Done
    };

    void send()
    {
        if (m_end != End::Running || m_sent)
            return;
        m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        if (m_socket->write(m_request) != m_request.size()) {
            fail(QStringLiteral("the request could not be written: ") + m_socket->errorString());
            return;
        }
        // Set once Qt has taken the bytes, not once they have arrived. From here on the server may
        // have acted on the request, so exchange() does not repeat it.
        m_sent = true;
    }

    void onRead()
    {
        if (m_end != End::Running)
            return;
        m_buffer += m_socket->readAll();
        parse();
    }

    // Reached from both `disconnected` and `errorOccurred`; the second finds the reader ended.
    void onClosed()
    {
        if (m_end != End::Running)
            return;
        if (m_socket) {
            // The last part of an answer can arrive together with the close, so it is read before
            // the close is judged.
            m_buffer += m_socket->readAll();
            parse();
            if (m_end != End::Running)
                return;
        }
        // An answer that gave no length is complete when the connection closes. In any other stage
        // the close came too early.
        if (m_stage == Stage::UntilClose && m_tlsErrors.isEmpty()) {
            m_stage = Stage::Done;
            m_keepAlive = false;
            finish(End::Answered);
            return;
        }
        QStringList why;
        if (m_received)
            why.append(QStringLiteral("the connection closed before the end of the answer"));
        if (m_socket)
            why.append(m_socket->errorString());
        why.append(m_tlsErrors);
        fail(why.join(QStringLiteral("; ")));
    }

    void parse()
    {
        m_received = m_received || !m_buffer.isEmpty();
        qsizetype at = 0;
        bool more = true;
        while (more && m_end == End::Running)
            more = step(at);
        // step() works on views into m_buffer, so the used bytes are cut off only after the loop.
        // An unfinished line or head stays for the next read.
        m_buffer.remove(0, at);
        // Bytes past the answer were asked by nobody: the connection is not used again.
        if (m_end == End::Answered && !m_buffer.isEmpty())
            m_keepAlive = false;
    }

    // One step of the answer from `at`; false when it needs more bytes (or has ended).
    bool step(qsizetype& at)
    {
        const QByteArrayView rest = QByteArrayView(m_buffer).sliced(at);
        switch (m_stage) {
        case Stage::Head: {
            const qsizetype end = rest.indexOf("\r\n\r\n");
            if (end < 0)
                return false;
            // After an interim answer such as "100 Continue" the stage is still Head, and moving
            // past it makes the next step read the head that follows.
            const bool read = readHead(rest.first(end));
            at += end + 4;
            return read;
        }
        case Stage::Body:
        case Stage::ChunkData: {
            // With 10 bytes due and 4 here, 4 are taken and 6 stay due; the next read goes on from
            // there. Bytes beyond the count are left in the buffer.
            const qsizetype take = std::min<qsizetype>(m_left, rest.size());
            m_reply.body.append(rest.first(take));
            at += take;
            m_left -= take;
            if (m_left > 0)
                return false;
            if (m_stage == Stage::Body)
                return done();
            m_stage = Stage::ChunkEnd;
            return true;
        }
        case Stage::ChunkSize: {
            const qsizetype end = rest.indexOf("\r\n");
            if (end < 0)
                return false;
            QByteArrayView line = rest.first(end);
            // Anything after ";" is an extension and is ignored: "1a;x=1" is a chunk of 26 bytes.
            if (const qsizetype extension = line.indexOf(';'); extension >= 0)
                line = line.first(extension);
            line = line.trimmed();
            // Fifteen hex digits are 60 bits and fit a qint64. Checking each digit also refuses a
            // sign or "0x", which toLongLong would accept.
            bool ok = !line.isEmpty() && line.size() <= 15;
            for (const char c : line)
                ok = ok && std::isxdigit(static_cast<unsigned char>(c));
            const qint64 size = ok ? line.toLongLong(&ok, 16) : 0;
            if (!ok)
                return fail(QStringLiteral("not a chunk size"));
            at += end + 2;
            m_left = size;
            m_stage = size == 0 ? Stage::Trailers : Stage::ChunkData;
            return true;
        }
        case Stage::ChunkEnd:
            if (rest.size() < 2)
                return false;
            if (!rest.startsWith("\r\n"))
                return fail(QStringLiteral("a chunk does not end where its size says"));
            at += 2;
            m_stage = Stage::ChunkSize;
            return true;
        case Stage::Trailers: {
            const qsizetype end = rest.indexOf("\r\n");
            if (end < 0)
                return false;
            // Trailer lines are skipped, not added to the headers; the first empty line ends the
            // answer.
            at += end + 2;
            return end == 0 ? done() : true;
        }
        case Stage::UntilClose:
            m_reply.body.append(rest);
            at += rest.size();
            // Asks for more even when all is read, since only onClosed() can complete this stage.
            return false;
        case Stage::Done:
            return false;
        }
        return false;
    }

    // Takes the head without its closing blank line and chooses the next stage. True means that
    // parsing goes on; false means that the reader has ended, either answered or failed.
    bool readHead(QByteArrayView head)
    {
        // Split at "\n"; the trimming below takes the "\r" away.
        const QList<QByteArray> lines = head.toByteArray().split('\n');
        const QByteArray status = lines.first().trimmed();
        // "HTTP/1.1 200 OK"
        if (!status.startsWith("HTTP/1.") || status.size() < 12 || status.at(8) != ' ')
            return fail(QStringLiteral("not an HTTP/1.1 answer"));
        bool ok = false;
        const int code = status.mid(9, 3).toInt(&ok);
        if (!ok || code < 100 || code > 999)
            return fail(QStringLiteral("not an HTTP status"));
        HttpHeaders headers;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines.at(i).trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon <= 0)
                return fail(QStringLiteral("not a header line"));
            headers.append({line.first(colon).trimmed(), line.sliced(colon + 1).trimmed()});
        }
        if (code >= 100 && code < 200 && code != 101)
            return true; // an interim answer; the real one follows
        m_reply.status = code;
        m_reply.headers = std::move(headers);

        // Character 7 is the minor version. An HTTP/1.0 answer is not kept, even if it offers to
        // be.
        m_keepAlive = status.at(7) == '1' && !hasToken(m_reply.header("Connection"), "close");
        // These answers have no body whatever their headers say: waiting for the "Content-Length:
        // 500" of a HEAD answer would run into the timeout.
        if (m_head || code == 101 || code == 204 || code == 304)
            return done();
        const QByteArray coding = m_reply.header("Transfer-Encoding");
        if (!coding.isEmpty()) {
            // Transfer-Encoding is looked at before Content-Length and overrides it. Only the last
            // coding counts: "gzip, chunked" is read as chunks, and the body stays gzipped.
            if (coding.split(',').last().trimmed().compare("chunked", Qt::CaseInsensitive) == 0) {
                m_stage = Stage::ChunkSize;
                return true;
            }
            m_stage = Stage::UntilClose;
            m_keepAlive = false;
            return true;
        }
        qint64 length = -1;
        for (const auto& [name, value] : m_reply.headers) {
            if (name.compare("Content-Length", Qt::CaseInsensitive) != 0)
                continue;
            // Eighteen digits fit a qint64, and digits alone shut out signs. A repeated header
            // passes if it gives the same number: 5 and 5 is fine, 5 and 6 fails.
            bool valid = !value.isEmpty() && value.size() <= 18;
            for (const char c : value)
                valid = valid && c >= '0' && c <= '9';
            const qint64 given = valid ? value.toLongLong() : -1;
            if (given < 0 || (length >= 0 && given != length))
                return fail(QStringLiteral("not a Content-Length: ") + QString::fromLatin1(value));
            length = given;
        }
        if (length < 0) {
            m_stage = Stage::UntilClose;
            m_keepAlive = false;
            return true;
        }
        // At most 64 MiB is set aside on the strength of the header alone; a longer body grows as
        // it arrives.
        m_reply.body.reserve(qsizetype(std::min<qint64>(length, 64 * 1024 * 1024)));
        m_left = length;
        m_stage = Stage::Body;
        // With a length of 0 no further byte would come to set the parser going, so the answer
        // ends here.
        return m_left == 0 ? done() : true;
    }

    bool done()
    {
        m_stage = Stage::Done;
        finish(End::Answered);
        return false;
    }

    // Returns false, like done(), so that a parsing step can end the reader and stop the loop in
    // one statement.
    bool fail(const QString& why)
    {
        m_why = why;
        m_keepAlive = false;
        finish(End::Failed);
        return false;
    }

    void finish(End end)
    {
        if (m_end != End::Running)
            return;
        m_end = end;
        m_timer.stop();
        if (m_socket) {
            // Cuts the socket's signals to this reader, so a later close or error does not reach
            // it.
            m_socket->disconnect(this);
            // Unread bytes belong to no request and would be taken for the start of the next
            // answer.
            if (m_socket->bytesAvailable() > 0)
                m_keepAlive = false;
        }
        Q_EMIT finished();
    }

    QPointer<QTcpSocket> m_socket;
    QByteArray m_request;
    bool m_head = false;
    QTimer m_timer;
    End m_end = End::Running;
    Stage m_stage = Stage::Head;
    bool m_sent = false;
    bool m_received = false;
    bool m_keepAlive = false;
    // Bytes still to come of the body or of the current chunk.
    qint64 m_left = 0;
    // Bytes received but not yet used by the parser.
    QByteArray m_buffer;
    HttpReply m_reply;
    QStringList m_tlsErrors;
    QString m_why;
};

HttpLink::HttpLink(QObject* parent) : QObject(parent) {}

HttpLink::~HttpLink()
{
    closeIdle();
}

void HttpLink::setTls(std::optional<QSslConfiguration> tls)
{
    m_tls = std::move(tls);
    // The idle connections were opened under the earlier settings and go with them.
    closeIdle();
}

// Counts the stored entries, including any that have expired or closed; those are sorted out in
// takeIdle().
int HttpLink::idleCount() const
{
    int count = 0;
    for (const QList<Idle>& idle : m_idle)
        count += int(idle.size());
    return count;
}

void HttpLink::closeIdle()
{
    for (const QList<Idle>& list : std::as_const(m_idle))
        for (const Idle& idle : list)
            if (idle.socket) {
                idle.socket->abort();
                idle.socket->deleteLater();
            }
    m_idle.clear();
}

QTcpSocket* HttpLink::takeIdle(const QString& key)
{
    const auto found = m_idle.find(key);
    if (found == m_idle.end())
        return nullptr;
    QTcpSocket* socket = nullptr;
    while (!socket && !found->isEmpty()) {
        // The newest first, as it has had the least time to be closed by the server. Unusable ones
        // met on the way are dropped, older ones behind a good one stay. A socket handed out is no
        // longer in the list, so two exchanges cannot share it.
        const Idle idle = found->takeLast();
        if (!idle.socket)
            continue;
        if (!idle.until.hasExpired() && stillOpen(idle.socket)) {
            socket = idle.socket;
        } else {
            idle.socket->abort();
            idle.socket->deleteLater();
        }
    }
    if (found->isEmpty())
        m_idle.erase(found);
    return socket;
}

void HttpLink::keep(const QString& key, QTcpSocket* socket)
{
    QList<Idle>& list = m_idle[key];
    // When the list is full, the connection just used is closed and the stored ones stay.
    if (list.size() >= IdlePerHost) {
        socket->disconnectFromHost();
        socket->deleteLater();
        return;
    }
    list.append(Idle{socket, QDeadlineTimer(std::chrono::seconds(IdleSeconds))});
}

// Returns while the connection is still being made; success or failure comes through the socket's
// signals. The socket is a child of the link and is deleted with it at the latest.
QTcpSocket* HttpLink::open(const QString& host, quint16 port, bool tls)
{
    if (!tls) {
        auto* socket = new QTcpSocket(this);
        socket->connectToHost(host, port);
        return socket;
    }
    auto* socket = new QSslSocket(this);
    socket->setSslConfiguration(m_tls ? *m_tls : QSslConfiguration::defaultConfiguration());
    // Set after the configuration, which carries a verify mode of its own that would otherwise
    // hold.
    socket->setPeerVerifyMode(QSslSocket::VerifyPeer);
    // The name verified is the host the request names.
    socket->connectToHostEncrypted(host, port);
    return socket;
}

// `call` is taken by value because the coroutine may run on after the caller's own object is gone.
QCoro::Task<Result<HttpReply>> HttpLink::exchange(HttpExchange call)
{
    const QDeadlineTimer deadline(call.timeout);
    const QString scheme = call.url.scheme().toLower();
    const bool tls = scheme == QLatin1String("https");
    if (!tls && scheme != QLatin1String("http"))
        co_return refusedRequest(QStringLiteral("not an http or https address: ") + scheme);
    const Result<QByteArray> request = requestBytes(call);
    if (!request)
        co_return request.error();
    const QString host = call.url.host();
    const quint16 port = quint16(call.url.port(tls ? 443 : 80));
    const QString key = QStringLiteral("%1://%2:%3").arg(scheme, host).arg(port);
    const bool head = call.method == "HEAD";
    // The link may be deleted while this waits, so it is checked before its members are used
    // again.
    const QPointer<HttpLink> self(this);

    // Two rounds at most; the second also asks for an idle connection first.
    for (int attempt = 0;; ++attempt) {
        QTcpSocket* socket = takeIdle(key);
        const bool reused = socket != nullptr;
        if (!socket)
            socket = open(host, port, tls);
        // The socket can be deleted with the link during the wait, so it is reached through a
        // guarded pointer afterwards.
        const QPointer<QTcpSocket> connection(socket);
        AnswerReader reader(socket, *request, head, deadline);
        reader.start();
        if (reader.end() == AnswerReader::End::Running)
            co_await qCoro(&reader, &AnswerReader::finished);
        const AnswerReader::End end = reader.end();
        // After a failure or timeout the connection is not kept: the rest of a late answer could
        // otherwise be read as the answer to the next request.
        const bool keepAlive = end == AnswerReader::End::Answered && reader.keepAlive();
        if (connection) {
            if (keepAlive && self)
                self->keep(key, connection);
            else {
                connection->abort();
                connection->deleteLater();
            }
        }
        // Any complete answer counts as success here, a status of 404 or 500 too; the caller has
        // to look at the status.
        if (end == AnswerReader::End::Answered)
            co_return reader.takeReply();
        if (end == AnswerReader::End::TimedOut)
            co_return Result<HttpReply>::failure(
                QStringLiteral("timeout"),
                QStringLiteral("TimeoutException after %1 ms: no answer").arg(call.timeout.count()));
        // A kept connection that closed before the request could be written to it: nothing was
        // sent, so sending it again on a new one is safe.
        if (reused && reader.unsent() && attempt == 0 && self && !deadline.hasExpired())
            continue;
        co_return Error::of(QLatin1StringView("network"),
                            QStringLiteral("no answer from %1:%2").arg(host).arg(port), reader.why());
    }
}

} // namespace velto::net

#include "HttpLink.moc"
