/*
 * Relays row changes that PostgreSQL announces through LISTEN/NOTIFY to clients on WebSockets.
 * accept registers a socket, resolve asks the database whose token it carries, and attach adds it
 * to an account, whose channel sync then listens on over one dedicated connection. A notification
 * travels through onNotified, drain, handle and deliver to the topics whose bindings match it.
 * After a lost connection the channels are listened on again, and goLive then tells the sockets to
 * reload what they may have missed. Code that waits on the database holds a socket's id and looks
 * the socket up again afterwards, because it may have gone meanwhile.
 */
#include "server/realtime/RealtimeHub.h"

#include "backend/ErrorCodes.h"
#include "backend/Wire.h"
#include "backend/local/store/Database.h"
#include "backend/local/store/Schema.h"
#include "core/Diagnostics.h"
#include "server/pg/PgPool.h"
#include "server/pg/PgRowDecoder.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QWebSocket>

#include <algorithm>

namespace velto::server {

namespace {

// Codes sent to the client next to those of errc. The same code may end a socket or merely refuse
// one request: "rate_limited" closes a socket too many for its account, but turns down a
// subscription without closing.
const QLatin1StringView BadRequest("bad_request");
const QLatin1StringView RateLimited("rate_limited");
const QLatin1StringView Unavailable("unavailable");

// A socket that was told to end gets this long to close its side.
constexpr int CloseGraceMs = 5000;

// QJsonDocument holds an array or an object at its top, not a bare string, so the text is written
// as a one-element array and the two brackets are cut off: ["a\"b"] becomes "a\"b", escapes
// included.
QByteArray jsonText(const QString& text)
{
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

QByteArray compact(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// The topic is added when the error concerns one subscription; without it the error is about the
// message or the socket as a whole.
QByteArray errorMessage(const QString& code, const QString& message, const QString& topic = {})
{
    QJsonObject o{{QStringLiteral("type"), QStringLiteral("error")},
                  {QStringLiteral("code"), code},
                  {QStringLiteral("message"), message}};
    if (!topic.isEmpty())
        o.insert(QStringLiteral("topic"), topic);
    return compact(o);
}

// The names are matched exactly, in upper case. A missing field arrives here as an empty string
// and gives nullopt like an unknown name, which is how subscribe and handle recognise bad input.
std::optional<ChangeEvent> eventNamed(const QString& name)
{
    if (name == QLatin1String("*"))
        return ChangeEvent::All;
    if (name == QLatin1String("INSERT"))
        return ChangeEvent::Insert;
    if (name == QLatin1String("UPDATE"))
        return ChangeEvent::Update;
    if (name == QLatin1String("DELETE"))
        return ChangeEvent::Delete;
    return std::nullopt;
}

// Whatever is neither an insert nor a delete is written as UPDATE, All included.
QLatin1StringView eventName(ChangeEvent event)
{
    switch (event) {
    case ChangeEvent::Insert:
        return QLatin1StringView("INSERT");
    case ChangeEvent::Delete:
        return QLatin1StringView("DELETE");
    default:
        return QLatin1StringView("UPDATE");
    }
}

// A missing or null record gives an empty row. For a table of the schema, the decoder gives each
// value its column's type and leaves out secret columns and names the table lacks; for another
// table there are no column types to go by, so the JSON is taken as it stands.
RowMap rowOf(const QString& table, const QJsonValue& value)
{
    if (!value.isObject())
        return {};
    if (const local::TableDef* t = local::Schema::instance().table(table))
        return pg::decode::record(*t, value.toObject());
    return RowMap::fromJson(value.toObject());
}

// An empty row becomes an empty list, not a list holding one empty row, so a client can tell "no
// row" from a row.
QByteArray rowsText(const RowMap& row)
{
    return wire::encodeRows(row.isEmpty() ? RowList{} : RowList{row});
}

// {"type":"change",…}: written as text, so the rows keep the wire's number forms.
QByteArray changeMessage(const QString& topic, const ChangePayload& change)
{
    // The strings go through jsonText, so a quote in a topic name the client chose cannot break
    // the object; the rows are already JSON text and go in as they are.
    return "{\"type\":\"change\",\"topic\":" + jsonText(topic) +
           ",\"event\":" + jsonText(QString(eventName(change.type))) +
           ",\"schema\":" + jsonText(change.schema) + ",\"table\":" + jsonText(change.table) +
           ",\"commit_timestamp\":" + jsonText(change.commitTimestamp) +
           ",\"new\":" + rowsText(change.newRow) + ",\"old\":" + rowsText(change.oldRow) + "}";
}

} // namespace

RealtimeHub::RealtimeHub(QString conninfo, PgPool& pool, Limits limits, QObject* parent)
    : QObject(parent), m_pool(pool), m_limits(limits), m_listener(std::move(conninfo))
{
    // One shot per try: retryLater starts it again with a new delay if sync fails once more.
    m_retry.setSingleShot(true);
    connect(&m_retry, &QTimer::timeout, this, [this] { sync(); });
    connect(&m_listener, &pg::PgConnection::lost, this, &RealtimeHub::onLost);
    connect(&m_listener, &pg::PgConnection::notified, this, &RealtimeHub::onNotified);
    // A socket speaks for its session only as long as the database still knows it.
    connect(&m_sessionCheck, &QTimer::timeout, this, [this] {
        // The ids and tokens are copied first because resolve starts running inside the call and
        // can lead to drop, which erases from the map this loop walks.
        QList<QPair<quint64, QString>> live;
        for (const auto& [id, s] : m_sockets)
            if (!s.account.isEmpty() && !s.closing)
                live.append({id, s.token});
        for (const auto& [id, token] : live)
            resolve(id, token);
    });
    // A limit of 0 would make the timer fire on each pass of the event loop; the lower bound turns
    // it into one check per second.
    m_sessionCheck.start(std::max(1, m_limits.sessionCheckSeconds) * 1000);
}

RealtimeHub::~RealtimeHub()
{
    // The signals are cut before the delete, as a closing socket could otherwise emit disconnected
    // and have drop erase its entry while this loop is on it.
    for (auto& [id, s] : m_sockets) {
        disconnect(s.socket, nullptr, this, nullptr);
        delete s.socket;
    }
    m_sockets.clear();
}

// The pointer holds until drop erases the socket, so it must not be kept across a co_await: keep
// the id and call this again.
RealtimeHub::Socket* RealtimeHub::find(quint64 id)
{
    const auto it = m_sockets.find(id);
    return it == m_sockets.end() ? nullptr : &it->second;
}

// Takes ownership of the socket. The client may send messages while resolve still waits for the
// database; its subscriptions are stored then and acknowledged by goLive later.
void RealtimeHub::accept(QWebSocket* socket, const HttpRequest& upgrade)
{
    socket->setParent(this);
    // Qt drops what is far over the limit itself; what is just over it gets our answer.
    socket->setMaxAllowedIncomingMessageSize(quint64(m_limits.maxMessageBytes) * 2);
    // The same doubling for a frame, since a message may come as a single one. With a limit of
    // 65536, a message of 70000 bytes still reaches onMessage, which refuses it with an error the
    // client can read. The cast comes before the multiplication so that a large limit does not
    // overflow an int.
    socket->setMaxAllowedIncomingFrameSize(quint64(m_limits.maxMessageBytes) * 2);
    // The handlers below capture this number and not a pointer to the entry; a call that comes
    // after drop then finds nothing and does nothing.
    const quint64 id = ++m_nextId;
    Socket& s = m_sockets[id];
    s.id = id;
    s.socket = socket;
    s.idle = std::make_unique<QTimer>();
    s.idle->setSingleShot(true);
    s.idle->setInterval(m_limits.idleSeconds * 1000);
    connect(s.idle.get(), &QTimer::timeout, this, [this, id] {
        if (Socket* idle = find(id))
            idle->socket->close(QWebSocketProtocol::CloseCodeGoingAway);
    });
    connect(socket, &QWebSocket::textMessageReceived, this,
            [this, id](const QString& text) { onMessage(id, text); });
    connect(socket, &QWebSocket::binaryMessageReceived, this,
            [this, id] { end(id, BadRequest, QStringLiteral("messages are JSON texts")); });
    connect(socket, &QWebSocket::disconnected, this, [this, id] { drop(id); });
    // The peer may have left before the signals were connected; disconnected would not come again,
    // so the entry is removed here.
    if (socket->state() != QAbstractSocket::ConnectedState) {
        drop(id);
        return;
    }
    s.idle->start();
    const QString token = QString::fromUtf8(upgrade.bearer());
    if (token.isEmpty()) {
        end(id, errc::Unauthorized, QStringLiteral("a realtime socket needs a bearer token"));
        return;
    }
    resolve(id, token);
}

void RealtimeHub::send(Socket& s, const QByteArray& message)
{
    s.socket->sendTextMessage(QString::fromUtf8(message));
}

// Ends a socket with a reason. The closing flag makes a second call a no-op and keeps later
// messages and changes away from it, and detaching comes before the error is sent, so the
// account's place is free at once. The entry itself stays until disconnected calls drop.
void RealtimeHub::end(quint64 id, const QString& code, const QString& message)
{
    Socket* s = find(id);
    if (!s || s->closing)
        return;
    s->closing = true;
    s->idle->stop();
    detach(*s);
    send(*s, errorMessage(code, message));
    // The socket's pointer is copied because close may lead to drop, which erases the entry. The
    // timer has the socket as its context, so it lapses if the socket is deleted before the grace
    // time is over.
    QWebSocket* socket = s->socket;
    QTimer::singleShot(CloseGraceMs, socket, [socket] { socket->abort(); });
    socket->close(QWebSocketProtocol::CloseCodePolicyViolated);
}

// Final removal, whether the client left or end closed the socket; in the second case detach finds
// no account and returns. The socket is deleted later and not here, because this may run inside
// one of its own signals.
void RealtimeHub::drop(quint64 id)
{
    Socket* s = find(id);
    if (!s)
        return;
    detach(*s);
    disconnect(s->socket, nullptr, this, nullptr);
    s->socket->deleteLater();
    m_sockets.erase(id);
}

void RealtimeHub::onMessage(quint64 id, const QString& text)
{
    Socket* s = find(id);
    if (!s || s->closing)
        return;
    // Whatever the client sends counts as a sign of life, a ping included; changes sent to it do
    // not.
    s->idle->start();
    const QByteArray bytes = text.toUtf8();
    // The limit counts UTF-8 bytes, not characters: "é" is one character of the text but two bytes
    // here.
    if (bytes.size() > m_limits.maxMessageBytes) {
        end(id, BadRequest, QStringLiteral("the message is over its limit"));
        return;
    }
    QJsonParseError parsed;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parsed);
    if (parsed.error != QJsonParseError::NoError || !document.isObject()) {
        end(id, BadRequest, QStringLiteral("a message is a JSON object"));
        return;
    }
    const QJsonObject message = document.object();
    const QString type = message.value(QLatin1String("type")).toString();
    if (type == QLatin1String("ping")) {
        send(*s, R"({"type":"pong"})");
    } else if (type == QLatin1String("subscribe")) {
        subscribe(*s, message);
    } else if (type == QLatin1String("unsubscribe")) {
        // Unsubscribing is not answered, and a topic the socket does not hold is no error.
        const QString topic = message.value(QLatin1String("topic")).toString();
        s->topics.removeIf([&topic](const Topic& t) { return t.name == topic; });
    } else if (type == QLatin1String("access_token")) {
        // The new token takes the same path as the first one; the old one stays in use until the
        // database has confirmed its successor.
        const QString token = message.value(QLatin1String("token")).toString();
        if (token.isEmpty())
            end(id, errc::Unauthorized, QStringLiteral("the new token is empty"));
        else
            resolve(id, token);
    } else {
        // The socket stays open here, unlike after a text that is no JSON object.
        send(*s, errorMessage(BadRequest, QStringLiteral("unknown message type")));
    }
}

// A subscription is taken whole or not at all. The topic is built on the side and stored after its
// bindings and the limit have been checked, so a refused message leaves an earlier subscription of
// the same name as it was.
void RealtimeHub::subscribe(Socket& s, const QJsonObject& message)
{
    const QString name = message.value(QLatin1String("topic")).toString();
    if (name.isEmpty()) {
        send(s, errorMessage(BadRequest, QStringLiteral("a subscription needs a topic")));
        return;
    }
    Topic topic;
    topic.name = name;
    for (const QJsonValue& value : message.value(QLatin1String("bindings")).toArray()) {
        const QJsonObject b = value.toObject();
        const std::optional<ChangeEvent> event = eventNamed(b.value(QLatin1String("event")).toString());
        const QString table = b.value(QLatin1String("table")).toString();
        const QString filter = b.value(QLatin1String("filter")).toString();
        RealtimeChannel::Binding binding{};
        binding.schema = b.value(QLatin1String("schema")).toString(QStringLiteral("public"));
        binding.table = table;
        bool valid = event.has_value() && !table.isEmpty();
        if (valid)
            binding.event = *event;
        if (valid && !filter.isEmpty()) {
            // "column=eq.value"
            const qsizetype equals = filter.indexOf(QLatin1Char('='));
            // The first "=" separates, so the value may contain more of them. For
            // "customer_id=eq.5" it is at 11: the column is the 11 characters before it, and the
            // value starts at 11 + 4 = 15, after "=eq.", which gives "5". A filter without "=" or
            // with no column before it is refused.
            valid = equals > 0 && filter.mid(equals + 1).startsWith(QLatin1String("eq."));
            binding.filterColumn = filter.left(equals);
            binding.filterValue = filter.mid(equals + 4);
        }
        if (!valid) {
            send(s, errorMessage(BadRequest, QStringLiteral("a binding is malformed"), name));
            return;
        }
        topic.bindings.append(binding);
    }
    if (topic.bindings.isEmpty()) {
        send(s, errorMessage(BadRequest, QStringLiteral("a subscription needs a binding"), name));
        return;
    }
    // Bindings are counted, not topics, and those of the same name are left out because they are
    // about to be replaced. With a limit of 10, topics A of 4 and B of 5 bindings, sending A again
    // with 6 makes 6 + 5 = 11 and is refused.
    qsizetype count = topic.bindings.size();
    for (const Topic& t : std::as_const(s.topics))
        if (t.name != name)
            count += t.bindings.size();
    if (count > m_limits.subscriptionsPerSocket) {
        send(s, errorMessage(RateLimited, QStringLiteral("too many subscriptions on one socket"), name));
        return;
    }
    s.topics.removeIf([&name](const Topic& t) { return t.name == name; });
    // On a live socket the answer goes out right below. Otherwise the topic waits unacknowledged
    // until goLive finds the channels listened on, so "subscribed" is not said before changes can
    // arrive.
    topic.acknowledged = s.live;
    s.topics.append(topic);
    if (s.live) {
        QJsonObject subscribed{{QStringLiteral("type"), QStringLiteral("subscribed")},
                               {QStringLiteral("topic"), name}};
        send(s, compact(subscribed));
    }
}

// Asks the database whose token this is; used for the first token, a replacement and the periodic
// check alike. The token is taken by value because the coroutine outlives the call that started
// it, and a reference could dangle after the first wait.
QCoro::Task<> RealtimeHub::resolve(quint64 id, QString token)
{
    Socket* s = find(id);
    if (!s)
        co_return;
    // Numbers this request. If a second token arrives while the first is still being looked up,
    // the first answer no longer matches the socket's number and is dropped, in whichever order
    // the two come back.
    const int resolution = ++s->resolution;
    QPointer<RealtimeHub> self(this);
    // A delegate's session also names the tables its role reads.
    const QString sql = QStringLiteral(
        "SELECT velto.uid()::text, array_to_json(velto.my_channels()), "
        "CASE WHEN current_user = 'velto_delegate' THEN array_to_json(ARRAY("
        "SELECT c.relname::text FROM pg_catalog.pg_class c WHERE c.relnamespace = 'public'::pg_catalog.regnamespace "
        "AND c.relkind = 'r' AND pg_catalog.has_any_column_privilege(c.oid, 'SELECT'))) END");
    const Result<pg::PgResult> who = co_await m_pool.asCaller(token, sql);
    if (!self)
        co_return;
    s = find(id);
    if (!s || s->closing || s->resolution != resolution)
        co_return;
    // A refused token and a failed query get different codes. The periodic check comes this way
    // too, so a failing query also ends a socket that was already attached.
    if (!who) {
        if (who.error().code == errc::Unauthorized)
            end(id, errc::Unauthorized, QStringLiteral("the token is unknown or has run out"));
        else
            end(id, Unavailable, QStringLiteral("the database cannot be reached"));
        co_return;
    }
    const QString uid = who->rows() == 1 ? who->text(0, 0) : QString();
    QStringList channels;
    if (who->rows() == 1)
        for (const QJsonValue& name : QJsonDocument::fromJson(who->text(0, 1).toUtf8()).array())
            channels.append(name.toString());
    // Exactly two channel names are expected: the session's own first, the broadcast channel last.
    // An element that is no string was turned into an empty one above, and contains(QString())
    // catches it.
    if (uid.isEmpty() || channels.size() != 2 || channels.contains(QString())) {
        end(id, errc::Unauthorized, QStringLiteral("the token is unknown or has run out"));
        co_return;
    }
    // A socket speaks for the channel its session hears: an account's own, or a delegate's of it.
    const QString account = channels.first();
    // No value means no restriction by table, while an empty set means no table at all. The CASE
    // has no ELSE, so for other roles the column is null and the optional stays unset.
    std::optional<QSet<QString>> tables;
    if (who->rows() == 1 && !who->isNull(0, 2)) {
        tables.emplace();
        for (const QJsonValue& name : QJsonDocument::fromJson(who->text(0, 2).toUtf8()).array())
            tables->insert(name.toString());
    }
    // The first token attaches the socket, and the limit per account is checked at that point
    // alone. value() is used instead of [] so that a refused socket leaves no empty account
    // behind.
    if (s->account.isEmpty()) {
        if (m_accounts.value(account).sockets.size() >= m_limits.socketsPerAccount) {
            end(id, RateLimited, QStringLiteral("too many realtime sockets for this account"));
            co_return;
        }
        s->token = token;
        s->tables = tables;
        attach(*s, account, channels);
    } else if (s->account != account) {
        // A socket keeps the account it was attached to; for another one the client has to open a
        // new socket.
        end(id, errc::Unauthorized, QStringLiteral("the token names another account"));
    } else {
        s->token = token;
    }
}

void RealtimeHub::attach(Socket& s, const QString& account, const QStringList& channels)
{
    s.account = account;
    Account& a = m_accounts[account];
    a.channel = channels.first();
    a.sockets.append(s.id);
    m_channelAccount.insert(a.channel, account);
    // The broadcast channel's name comes from the database with a session, so it is not known here
    // before the first socket is attached.
    m_broadcast = channels.last();
    // The account's channel may already be listened on for another of its sockets, and then this
    // one is live without waiting; sync takes care of the channels still lacking.
    goLive();
    sync();
}

bool RealtimeHub::reads(const Socket& s, const QString& table)
{
    return !s.tables || s.tables->contains(table);
}

// Does nothing on a socket without an account, so both end and drop may call it. When an account's
// last socket goes, its pending payloads are discarded with it, and sync stops listening on its
// channel.
void RealtimeHub::detach(Socket& s)
{
    if (s.account.isEmpty())
        return;
    const auto it = m_accounts.find(s.account);
    s.account.clear();
    s.live = false;
    if (it == m_accounts.end())
        return;
    it->sockets.removeAll(s.id);
    if (!it->sockets.isEmpty())
        return;
    m_channelAccount.remove(it->channel);
    m_queues.remove(it->channel);
    m_accounts.erase(it);
    sync();
}

// The broadcast channel is wanted as long as some account is there; with none the list is empty
// and sync gives up the remaining channels.
QStringList RealtimeHub::wantedChannels() const
{
    QStringList out;
    for (const Account& a : m_accounts)
        out.append(a.channel);
    if (!out.isEmpty() && !m_broadcast.isEmpty())
        out.append(m_broadcast);
    return out;
}

// Brings the channels listened on in line with the wanted ones. One run is active at a time: a
// call made meanwhile sets m_syncAgain, and the active run then compares once more, so two runs do
// not interleave their statements.
QCoro::Task<> RealtimeHub::sync()
{
    if (m_syncing) {
        m_syncAgain = true;
        co_return;
    }
    m_syncing = true;
    QPointer<RealtimeHub> self(this);
    do {
        m_syncAgain = false;
        // A connection lost on the way takes every LISTEN with it, even if the next statement
        // opens it again: then the whole set is listened on once more.
        const int epoch = m_epoch;
        const QStringList wanted = wantedChannels();
        QStringList statements;
        // LISTEN takes no parameters, so the channel's name is put into the text as a quoted
        // identifier.
        for (const QString& name : wanted)
            if (!m_listened.contains(name))
                statements.append(QStringLiteral("LISTEN ") + local::sqlIdentifier(name));
        for (const QString& name : std::as_const(m_listened))
            if (!wanted.contains(name))
                statements.append(QStringLiteral("UNLISTEN ") + local::sqlIdentifier(name));
        for (const QString& statement : std::as_const(statements)) {
            const Result<pg::PgResult> done = co_await m_listener.exec(statement);
            if (!self)
                co_return;
            // m_listened is left unchanged, so the next try repeats statements that had already
            // succeeded; listening twice on a channel has no further effect in PostgreSQL.
            if (!done) {
                m_syncing = false;
                retryLater();
                co_return;
            }
            if (m_epoch != epoch)
                break;
        }
        if (m_epoch != epoch) {
            // In a do-while loop, continue jumps to the condition, so without this flag the loop
            // would end here with nothing listened on.
            m_syncAgain = true;
            continue;
        }
        // Records the set this round worked with, not the current one; if the accounts changed
        // during the waits, m_syncAgain is set and another round follows.
        m_listened = QSet<QString>(wanted.cbegin(), wanted.cend());
    } while (m_syncAgain);
    m_syncing = false;
    m_attempts = 0;
    goLive();
}

// Marks sockets live once their channels are listened on and sends what was waiting for that. The
// ids are copied and looked up one by one, so the map may change while messages go out.
void RealtimeHub::goLive()
{
    QList<quint64> ids;
    for (const auto& [id, s] : m_sockets)
        ids.append(id);
    for (const quint64 id : std::as_const(ids)) {
        Socket* found = find(id);
        if (!found || found->account.isEmpty() || found->closing)
            continue;
        Socket& s = *found;
        const QString channel = m_accounts.value(s.account).channel;
        // Both channels are needed: with one of them lacking, "subscribed" would promise changes
        // that do not arrive yet.
        const bool listened = m_listened.contains(channel) && m_listened.contains(m_broadcast);
        if (!listened)
            continue;
        if (!s.live) {
            s.live = true;
            for (Topic& t : s.topics) {
                if (t.acknowledged)
                    continue;
                t.acknowledged = true;
                QJsonObject subscribed{{QStringLiteral("type"), QStringLiteral("subscribed")},
                                       {QStringLiteral("topic"), t.name}};
                send(s, compact(subscribed));
            }
        }
        // Done once listening has resumed, not when the connection drops: a client that reloaded
        // earlier could miss a change made between its reload and the new LISTEN.
        if (s.missed) {
            s.missed = false;
            announceMissed(s);
        }
    }
}

void RealtimeHub::onLost()
{
    diag::log(
        QStringLiteral("realtime: the listener's connection to the database dropped; opening it again"));
    // Tells a sync that is waiting on a statement that the LISTENs it has already made are gone.
    ++m_epoch;
    m_listened.clear();
    // live is left as it is, so a subscription made during the gap is acknowledged at once; the
    // flag has goLive announce a reload to it as well.
    for (auto& [id, s] : m_sockets)
        if (!s.account.isEmpty())
            s.missed = true;
    retryLater();
}

void RealtimeHub::retryLater()
{
    // A lost connection and the sync that fails because of it may both ask for a retry; the second
    // request neither restarts the timer nor lengthens the delay.
    if (m_retry.isActive())
        return;
    // 0.25 s, 0.5 s, 1 s … up to 5 s between tries.
    const int delay = qMin(5000, 250 << qMin(m_attempts, 5));
    // The shift is capped at 5, which gives 250 << 5 = 8000 and so the 5000 ms ceiling; uncapped,
    // a long outage would overflow it.
    ++m_attempts;
    m_retry.start(delay);
}

// The broadcast channel reaches the attached sockets of all accounts, an account's channel its
// own, and an unknown channel none.
QList<quint64> RealtimeHub::socketsOf(const QString& channel) const
{
    if (channel == m_broadcast) {
        QList<quint64> all;
        for (const auto& [id, s] : m_sockets)
            if (!s.account.isEmpty() && !s.closing)
                all.append(id);
        return all;
    }
    const auto account = m_channelAccount.constFind(channel);
    if (account == m_channelAccount.constEnd())
        return {};
    return m_accounts.value(*account).sockets;
}

void RealtimeHub::onNotified(const QString& channel, const QString& payload)
{
    // A notification may still arrive for a channel whose last socket has just left; there is
    // nobody to hand it to.
    if (channel != m_broadcast && !m_channelAccount.contains(channel))
        return;
    m_queues[channel].append(payload);
    if (!m_draining.contains(channel))
        drain(channel);
}

QCoro::Task<> RealtimeHub::drain(QString channel)
{
    // One channel's changes are handed on in the order they came, even when one of them has to be
    // read back first.
    m_draining.insert(channel);
    QPointer<RealtimeHub> self(this);
    for (;;) {
        // The queue is looked up in each round because detach may have removed it during the wait,
        // which ends the loop.
        const auto queue = m_queues.find(channel);
        if (queue == m_queues.end() || queue->isEmpty())
            break;
        const QString payload = queue->takeFirst();
        co_await handle(channel, payload);
        if (!self)
            co_return;
    }
    // Nothing is awaited between finding the queue empty and this point, so no payload can slip in
    // while the channel still counts as being drained.
    m_queues.remove(channel);
    m_draining.remove(channel);
}

QCoro::Task<> RealtimeHub::handle(QString channel, QString payload)
{
    // A payload that is not a JSON object gives an empty object, which has no event name and is
    // ignored further down.
    QJsonObject o = QJsonDocument::fromJson(payload.toUtf8()).object();
    const bool broadcast = channel == m_broadcast;
    if (o.contains(QLatin1String("key")) && !o.contains(QLatin1String("table"))) {
        // Too large for a notification: the database kept it for the channel's listeners, who read
        // it as one of its accounts.
        const QList<quint64> targets = socketsOf(channel);
        Socket* reader = targets.isEmpty() ? nullptr : find(targets.first());
        if (!reader || !o.value(QLatin1String("key")).isDouble())
            co_return;
        // Copied, because the reader may be gone by the time the query returns.
        const QString token = reader->token;
        const QString sql = QStringLiteral("SELECT velto.realtime_payload(p_key => $1)::text");
        const QVariantList params{o.value(QLatin1String("key")).toInteger()};
        QPointer<RealtimeHub> self(this);
        const Result<pg::PgResult> kept = co_await m_pool.asCaller(token, sql, params);
        if (!self)
            co_return;
        if (!kept || kept->rows() != 1 || kept->isNull(0, 0)) {
            // Lost: the subscribers load again rather than miss it.
            for (const quint64 id : socketsOf(channel))
                if (Socket* s = find(id))
                    announceMissed(*s);
            co_return;
        }
        o = QJsonDocument::fromJson(kept->text(0, 0).toUtf8()).object();
    }
    const QString type = o.value(QLatin1String("type")).toString();
    const std::optional<ChangeEvent> event = eventNamed(type);
    ChangePayload change;
    change.table = o.value(QLatin1String("table")).toString();
    // Only row changes reach the bindings (a portal's notice, for one, has no table).
    if (!event || *event == ChangeEvent::All || change.table.isEmpty())
        co_return;
    // What is left is an insert, an update or a delete of a named table.
    change.type = *event;
    change.schema = o.value(QLatin1String("schema")).toString();
    change.commitTimestamp = o.value(QLatin1String("commit_timestamp")).toString();
    // Whoever may write to the database may notify on the broadcast channel: what arrives there only
    // says which table to read again, never what its rows hold. An account's channel is the
    // database's alone.
    if (!broadcast) {
        change.newRow = rowOf(change.table, o.value(QLatin1String("record")));
        change.oldRow = rowOf(change.table, o.value(QLatin1String("old_record")));
    }
    // The targets are taken now and not before the read above, so sockets that came or went during
    // the wait are counted correctly.
    deliver(socketsOf(channel), change);
}

// A socket whose role may not read the table hears nothing of the change, not even that there was
// one, whatever it has subscribed to.
void RealtimeHub::deliver(const QList<quint64>& targets, const ChangePayload& change)
{
    for (const quint64 id : targets) {
        Socket* s = find(id);
        if (!s || s->closing || !reads(*s, change.table))
            continue;
        // Once per topic: the device hands it to each of the topic's bindings it matches.
        for (const Topic& topic : std::as_const(s->topics)) {
            const bool matched = std::any_of(
                topic.bindings.cbegin(), topic.bindings.cend(),
                [&change](const RealtimeChannel::Binding& b) { return RealtimeChannel::matches(b, change); });
            if (matched)
                send(*s, changeMessage(topic.name, change));
        }
    }
}

void RealtimeHub::announceMissed(Socket& s)
{
    // For each binding, a change of its table naming its filter's row: its screen loads again.
    for (const Topic& topic : std::as_const(s.topics)) {
        // One message per binding, where deliver sends one per topic: each binding may name
        // another table or row to load again.
        for (const RealtimeChannel::Binding& b : topic.bindings) {
            if (reads(s, b.table))
                send(s, changeMessage(topic.name, RealtimeChannel::missedChange(b)));
        }
    }
}

} // namespace velto::server
