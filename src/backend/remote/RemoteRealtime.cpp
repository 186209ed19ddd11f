/*
 * Keeps one WebSocket open for the signed-in caller and turns its messages into changes for the
 * hooks. open() waits for a token and creates the link, onConnected subscribes what m_topics
 * holds, and onText gathers the confirmations until checkListening finds none missing. A link lost
 * by closing, by silence or by drop() goes through closeLink and then lost, which starts the retry
 * timer unless stop() was called. m_topics outlives the sockets, m_subscribed belongs to the
 * current one, and m_missedSome carries a loss over to the next complete subscription.
 */
#include "backend/remote/RemoteRealtime.h"

#include "backend/Wire.h"
#include "core/Diagnostics.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>

#include <chrono>

namespace velto::remote {

namespace {

constexpr std::chrono::seconds PingEvery{25};

ChangeEvent eventNamed(const QString& type)
{
    if (type == QLatin1String("INSERT"))
        return ChangeEvent::Insert;
    if (type == QLatin1String("DELETE"))
        return ChangeEvent::Delete;
    // Anything that is neither INSERT nor DELETE, a missing type included, counts as an update.
    return ChangeEvent::Update;
}

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

void skipSpace(QByteArrayView text, qsizetype& i)
{
    while (i < text.size() && isSpace(text[i]))
        ++i;
}

// At a '"': past the string's closing quote; false when it has none.
bool skipString(QByteArrayView text, qsizetype& i)
{
    for (++i; i < text.size(); ++i) {
        if (text[i] == '\\')
            ++i;
        else if (text[i] == '"') {
            ++i;
            return true;
        }
    }
    return false;
}

// Past one JSON value as written (no recursion: nesting is counted); false when it is cut short.
bool skipValue(QByteArrayView text, qsizetype& i)
{
    if (i >= text.size())
        return false;
    if (text[i] == '"')
        return skipString(text, i);
    if (text[i] == '{' || text[i] == '[') {
        // Both kinds of bracket share one counter, as only the end of the value is sought here,
        // not its syntax. In [{"a":"]"}] the depth goes 1, 2, 1, 0; the quoted bracket does not
        // count because strings are skipped whole.
        qsizetype depth = 0;
        while (i < text.size()) {
            const char c = text[i];
            if (c == '"') {
                if (!skipString(text, i))
                    return false;
                // skipString already stands past the closing quote; the ++i below would jump over
                // the next character, perhaps a bracket.
                continue;
            }
            if (c == '{' || c == '[')
                ++depth;
            else if (c == '}' || c == ']') {
                if (--depth == 0) {
                    ++i;
                    return true;
                }
            }
            ++i;
        }
        return false;
    }
    // A number, true, false or null runs up to a space, a comma or a closing bracket. An empty run
    // means that no value stands here.
    const qsizetype start = i;
    while (i < text.size() && !isSpace(text[i]) && text[i] != ',' && text[i] != '}' && text[i] != ']')
        ++i;
    return i > start;
}

// The value of the member `name` of the JSON object `text` as it is written there; empty when
// there is none. Read from the text itself, so that wire::decodeRows reads exactly what the server
// wrote (a value parsed into QJson and written again need not be).
QByteArrayView memberText(QByteArrayView text, QByteArrayView name)
{
    qsizetype i = 0;
    skipSpace(text, i);
    if (i >= text.size() || text[i] != '{')
        return {};
    ++i;
    for (;;) {
        skipSpace(text, i);
        if (i >= text.size() || text[i] != '"')
            return {};
        const qsizetype keyStart = i + 1;
        if (!skipString(text, i))
            return {};
        // In {"new":[1]} keyStart is 2 and skipString leaves i at 6, so the key is the 3 bytes
        // from 2: new, without its quotes.
        const QByteArrayView key = text.sliced(keyStart, i - 1 - keyStart);
        skipSpace(text, i);
        if (i >= text.size() || text[i] != ':')
            return {};
        ++i;
        skipSpace(text, i);
        const qsizetype valueStart = i;
        if (!skipValue(text, i))
            return {};
        // Compared only now because the slice needs the value's end. Inner objects were skipped
        // whole, so a "new" nested in another member is not taken for this one. The result is a
        // view into `text` and must not outlive it.
        if (key == name)
            return text.sliced(valueStart, i - valueStart);
        skipSpace(text, i);
        if (i >= text.size() || text[i] != ',')
            return {};
        ++i;
    }
}

// The one row of a change's "new" or "old": wire::encodeRows, written in place or as a text.
RowMap rowOf(QByteArrayView written)
{
    if (written.isEmpty() || written == "null")
        return {};
    QByteArray rows = written.toByteArray();
    // A row written as a JSON text has to be unescaped once before it can be decoded. The brackets
    // are there because QJsonDocument takes an array or an object at the top, not a bare string.
    if (rows.startsWith('"'))
        rows = QJsonDocument::fromJson('[' + rows + ']').array().at(0).toString().toUtf8();
    const Result<RowList> decoded = wire::decodeRows(rows);
    // An undecodable row reads like an absent one: the change is still delivered, with an empty
    // row.
    if (!decoded || decoded->isEmpty())
        return {};
    return decoded->first();
}

} // namespace

std::optional<ChangePayload> changeFromMessage(const QByteArray& text)
{
    // Text that does not parse gives an empty object, whose type is not "change", so memberText
    // below scans only text that has parsed.
    const QJsonObject o = QJsonDocument::fromJson(text).object();
    if (o.value(QLatin1String("type")).toString() != QLatin1String("change"))
        return std::nullopt;
    ChangePayload change;
    change.type = eventNamed(o.value(QLatin1String("event")).toString());
    change.schema = o.value(QLatin1String("schema")).toString();
    change.table = o.value(QLatin1String("table")).toString();
    change.commitTimestamp = o.value(QLatin1String("commit_timestamp")).toString();
    change.newRow = rowOf(memberText(text, "new"));
    change.oldRow = rowOf(memberText(text, "old"));
    return change;
}

RemoteRealtime::RemoteRealtime(QUrl address, net::Network& network, Hooks hooks, QObject* parent)
    : QObject(parent), m_address(std::move(address)), m_network(network), m_hooks(std::move(hooks))
{
    // One loss schedules one try; a further try needs another call of retryLater.
    m_retry.setSingleShot(true);
    connect(&m_retry, &QTimer::timeout, this, [this] { open(); });
    m_ping.setInterval(PingEvery);
    connect(&m_ping, &QTimer::timeout, this, &RemoteRealtime::ping);
}

RemoteRealtime::~RemoteRealtime() = default;

void RemoteRealtime::subscribe(const QString& topic, const QJsonArray& bindings)
{
    m_topics.insert(topic, bindings);
    // Subscribing a known topic again replaces its bindings, so the earlier confirmation no longer
    // counts and listening waits for a new one.
    m_subscribed.remove(topic);
    if (m_open) {
        m_listening = false;
        sendSubscribe(topic);
    }
}

void RemoteRealtime::unsubscribe(const QString& topic)
{
    if (!m_topics.remove(topic))
        return;
    m_subscribed.remove(topic);
    if (m_open) {
        send(QJsonObject{{QStringLiteral("type"), QStringLiteral("unsubscribe")},
                         {QStringLiteral("topic"), topic}});
        // The topic given up may have been the last one unconfirmed, in which case the socket
        // listens from now on.
        checkListening();
    }
}

void RemoteRealtime::start()
{
    if (m_running)
        return;
    m_running = true;
    open();
}

void RemoteRealtime::stop()
{
    m_running = false;
    // An open() still waiting for its token sees the changed number and gives up its attempt. The
    // topics stay, so a later start() subscribes them again.
    ++m_generation;
    m_retry.stop();
    closeLink();
}

void RemoteRealtime::callerChanged()
{
    if (!m_running)
        return;
    ++m_generation;
    m_retry.stop();
    // The new caller starts without the pauses its predecessor's failures had built up.
    m_attempts = 0;
    closeLink();
    open();
}

void RemoteRealtime::tokenRenewed(const QString& token)
{
    if (!m_running)
        return;
    m_token = token;
    // A token of another account cannot be sent on over this socket, which was opened for
    // m_account; it is replaced instead.
    if (m_hooks.account() != m_account) {
        callerChanged();
        return;
    }
    if (m_open)
        send(QJsonObject{{QStringLiteral("type"), QStringLiteral("access_token")},
                         {QStringLiteral("token"), token}});
}

void RemoteRealtime::drop()
{
    if (!m_link)
        return;
    // Read before closeLink, which clears m_open.
    const bool wasOpen = m_open;
    closeLink();
    if (wasOpen)
        m_missedSome = true;
    lost(QStringLiteral("dropped"));
}

void RemoteRealtime::closeLink()
{
    // m_topics is kept for the next socket, and m_missedSome is left to the callers, who know
    // whether changes could have been lost.
    m_link.reset();
    m_open = false;
    m_listening = false;
    m_subscribed.clear();
    m_ping.stop();
}

QCoro::Task<> RemoteRealtime::open()
{
    // m_opening covers the wait for the token, when there is no link yet: without it a second call
    // in that time would open a second socket.
    if (!m_running || m_link || m_opening)
        co_return;
    m_opening = true;
    const int generation = m_generation;
    QPointer<RemoteRealtime> self(this);
    const QString token = co_await m_hooks.token();
    // The object may have been destroyed during the wait, so no member may be touched before this
    // check.
    if (!self)
        co_return;
    // Cleared before open() is called again below, which would otherwise return at once.
    m_opening = false;
    if (generation != m_generation) {
        open(); // the caller changed meanwhile: with its token
        co_return;
    }
    if (!m_running || m_link)
        co_return;
    if (token.isEmpty()) {
        // Nobody signed in: nothing to hear until someone is.
        m_attempts = 0;
        // No retry is scheduled here; callerChanged() or another start brings the next attempt.
        co_return;
    }
    m_account = m_hooks.account();
    m_token = token;
    net::WebSocketLink::Callbacks callbacks;
    callbacks.connected = [this] { onConnected(); };
    callbacks.received = [this](const QString& text) { onText(text); };
    callbacks.closed = [this](const QString& why) { onClosed(why); };
    // The link is ours: none of its callbacks comes once it is gone.
    m_link = m_network.openWebSocket(m_address, token.toUtf8(), std::move(callbacks));
}

void RemoteRealtime::onConnected()
{
    m_open = true;
    // Counts as heard, so that the first ping, one interval from now, does not take a quiet new
    // socket for a dead one.
    m_heard = true;
    m_ping.start();
    for (auto it = m_topics.cbegin(); it != m_topics.cend(); ++it)
        sendSubscribe(it.key());
    // With no topics there is no confirmation to wait for, and the socket listens at once.
    checkListening();
}

void RemoteRealtime::onText(const QString& text)
{
    m_heard = true;
    const QByteArray bytes = text.toUtf8();
    const QJsonObject message = QJsonDocument::fromJson(bytes).object();
    const QString type = message.value(QLatin1String("type")).toString();
    const QString topic = message.value(QLatin1String("topic")).toString();
    if (type == QLatin1String("subscribed")) {
        // A confirmation may arrive after its topic was unsubscribed; it must not be recorded
        // then.
        if (m_topics.contains(topic))
            m_subscribed.insert(topic);
        checkListening();
    } else if (type == QLatin1String("change")) {
        // Changes already on their way when the topic was unsubscribed are dropped.
        if (!m_topics.contains(topic))
            return;
        const std::optional<ChangePayload> change = changeFromMessage(bytes);
        if (change && m_hooks.deliver)
            m_hooks.deliver(topic, *change);
    } else if (type == QLatin1String("error")) {
        // The socket stays open, but a topic left unconfirmed keeps checkListening from passing.
        diag::log(
            QStringLiteral("⚠️ رفض الخادم طلب التحديثات المباشرة: %1 %2")
                .arg(message.value(QLatin1String("code")).toString(),
                     message.value(QLatin1String("message")).toString()));
    }
}

void RemoteRealtime::onClosed(const QString& why)
{
    const bool wasOpen = m_open;
    closeLink(); // from the link's own callback: it is made for that
    // An attempt that never opened leaves the flag alone, so an earlier loss is still announced
    // once a later socket listens.
    if (wasOpen)
        m_missedSome = true;
    lost(why);
}

void RemoteRealtime::lost(const QString& why)
{
    if (!m_running)
        return;
    diag::log(
        QStringLiteral(
            "⚠️ انقطع اتصال التحديثات المباشرة، جارٍ إعادة الاتصال: ") +
        why);
    retryLater();
}

void RemoteRealtime::retryLater()
{
    // 0.25 s, 0.5 s, 1 s … up to 5 s between tries.
    const int delay = qMin(5000, 250 << qMin(m_attempts, 5));
    ++m_attempts;
    m_retry.start(delay);
}

void RemoteRealtime::ping()
{
    if (!m_open)
        return;
    if (!m_heard) {
        // Not a word since the last ping: the way to the server is gone without saying so.
        closeLink();
        m_missedSome = true;
        lost(QStringLiteral("no answer to the last ping"));
        return;
    }
    // Cleared just before the ping goes out: whatever arrives by the next tick, a change as well
    // as an answer, sets it again. A silent connection is thus noticed at the following tick.
    m_heard = false;
    send(QJsonObject{{QStringLiteral("type"), QStringLiteral("ping")}});
    // The session is renewed ahead of its end here too (tokenRenewed sends it on), so that the
    // server goes on reading changes as this account while no request is made.
    if (m_hooks.token)
        (void)m_hooks.token();
}

void RemoteRealtime::send(const QJsonObject& message)
{
    if (m_link)
        m_link->sendText(QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
}

void RemoteRealtime::sendSubscribe(const QString& topic)
{
    send(QJsonObject{{QStringLiteral("type"), QStringLiteral("subscribe")},
                     {QStringLiteral("topic"), topic},
                     {QStringLiteral("bindings"), m_topics.value(topic)}});
}

void RemoteRealtime::checkListening()
{
    if (!m_open || m_listening)
        return;
    for (auto it = m_topics.cbegin(); it != m_topics.cend(); ++it)
        if (!m_subscribed.contains(it.key()))
            return;
    m_listening = true;
    // The pause shrinks back only here, not on connecting, so a server that accepts sockets but
    // confirms nothing is still tried ever more slowly.
    m_attempts = 0;
    // A slot of listening() may delete this object, hence the check before m_missedSome is read.
    QPointer<RemoteRealtime> self(this);
    Q_EMIT listening();
    if (!self || !m_missedSome)
        return;
    // Cleared before the hook runs, so a loss during the hook is kept for the next time.
    m_missedSome = false;
    if (m_hooks.missed)
        m_hooks.missed();
}

} // namespace velto::remote
