/*
 * Keeps a LISTEN connection alive and turns its notifications into change payloads for the hooks.
 * start(), callerChanged() and the retry timer all lead to listen(), which asks the server for the
 * channel names and listens on each; handle() then parses what arrives and delivers it. m_running
 * says whether listening is wanted, m_listening whether it is in place. After a lost connection,
 * the next complete listen() calls the missed hook.
 */
#include "backend/postgres/PostgresRealtime.h"

#include "backend/local/store/Database.h"
#include "backend/local/store/Schema.h"
#include "backend/postgres/PgRowDecoder.h"
#include "core/Diagnostics.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>

namespace velto::pg {

namespace {

// A type that is neither INSERT nor DELETE, or none at all, counts as an update.
ChangeEvent eventNamed(const QString& type)
{
    if (type == QLatin1String("INSERT"))
        return ChangeEvent::Insert;
    if (type == QLatin1String("DELETE"))
        return ChangeEvent::Delete;
    return ChangeEvent::Update;
}

RowMap rowOf(const QString& table, const QJsonValue& value)
{
    // A missing or null record, such as the old row of an insert, gives an empty row.
    if (!value.isObject())
        return {};
    // A table in the schema is decoded by its column definitions; one the schema does not know
    // keeps its values as the JSON gives them.
    if (const local::TableDef* t = local::Schema::instance().table(table))
        return decode::record(*t, value.toObject());
    return RowMap::fromJson(value.toObject());
}

} // namespace

PostgresRealtime::PostgresRealtime(QString conninfo, Hooks hooks, QObject* parent)
    : QObject(parent), m_conn(std::move(conninfo)), m_hooks(std::move(hooks))
{
    // One shot per wait: a failed listen() arms the timer again itself, with its next delay.
    m_retry.setSingleShot(true);
    connect(&m_retry, &QTimer::timeout, this, [this] { listen(); });
    connect(&m_conn, &PgConnection::lost, this, &PostgresRealtime::onLost);
    connect(&m_conn, &PgConnection::notified, this, [this](const QString& channel, const QString& payload) {
        // The position tells the channels apart: index 0 is the caller's own, a later one is
        // broadcast. A name no longer in the list, such as a former caller's, gives -1 and is
        // dropped.
        const qsizetype which = m_channels.indexOf(channel);
        if (which >= 0)
            handle(payload, which > 0);
    });
}

void PostgresRealtime::start()
{
    if (m_running)
        return;
    m_running = true;
    listen();
}

void PostgresRealtime::stop()
{
    // Cleared before the connection closes, so onLost() and a listen() still waiting find that
    // nothing more is wanted.
    m_running = false;
    m_listening = false;
    m_retry.stop();
    m_channels.clear();
    m_conn.close();
}

void PostgresRealtime::callerChanged()
{
    if (!m_running)
        return;
    m_listening = false;
    // Emptied before the new lookup, so a late notification for the previous caller matches no
    // channel.
    m_channels.clear();
    m_conn.close();
    listen();
}

void PostgresRealtime::onLost()
{
    if (!m_running)
        return;
    diag::log(QStringLiteral(
        "⚠️ انقطع اتصال التحديثات المباشرة، جارٍ إعادة الاتصال"));
    m_listening = false;
    // Remembered until listening works again; the subscribers are told then, not now, when a
    // reload could miss further changes.
    m_missedSome = true;
    retryLater();
}

// With 0 earlier tries the delay is 250 ms, with 4 it is 250 << 4 = 4000 ms, and from 5 on 8000 ms
// is cut to 5000. Limiting the shift to 5 keeps it from overflowing as the count grows.
void PostgresRealtime::retryLater()
{
    // 0.25 s, 0.5 s, 1 s … up to 5 s between tries.
    const int delay = qMin(5000, 250 << qMin(m_attempts, 5));
    ++m_attempts;
    m_retry.start(delay);
}

// Looks up the channel names, then listens on them one by one. m_listenPending keeps a second
// lookup from starting while one is awaited.
QCoro::Task<> PostgresRealtime::listen()
{
    if (!m_running || m_listenPending)
        co_return;
    m_listenPending = true;
    QPointer<PostgresRealtime> self(this);
    m_conn.setCallerToken(m_hooks.token ? m_hooks.token() : QString());
    const Result<PgResult> channel =
        co_await m_conn.exec(QStringLiteral("SELECT array_to_json(velto.my_channels())"));
    // Tested before any member is used, as the object may have been destroyed during the wait.
    if (!self)
        co_return;
    m_listenPending = false;
    // stop() may have run meanwhile.
    if (!m_running)
        co_return;
    if (!channel) {
        retryLater();
        co_return;
    }
    m_channels.clear();
    if (channel->rows() == 1)
        for (const QJsonValue& name : QJsonDocument::fromJson(channel->text(0, 0).toUtf8()).array())
            if (!name.toString().isEmpty())
                m_channels.append(name.toString());
    if (m_channels.isEmpty()) {
        // Nobody signed in: nothing to hear until someone is.
        m_attempts = 0;
        co_return;
    }
    // A copy, because stop() or callerChanged() can clear m_channels while a LISTEN is awaited in
    // the loop.
    const QStringList names = m_channels;
    for (const QString& name : names) {
        // LISTEN takes no bound parameters, so the name is written into the statement as an
        // identifier.
        const Result<PgResult> listened =
            co_await m_conn.exec(QStringLiteral("LISTEN ") + local::sqlIdentifier(name));
        if (!self || !m_running)
            co_return;
        // One failure starts the whole round again from the lookup. Repeating a LISTEN already in
        // place has no further effect in PostgreSQL.
        if (!listened) {
            retryLater();
            co_return;
        }
    }
    m_attempts = 0;
    m_listening = true;
    Q_EMIT listening();
    // Runs only once every LISTEN is in place, so a change made during the reload is notified as
    // well.
    if (m_missedSome) {
        m_missedSome = false;
        if (m_hooks.missed)
            m_hooks.missed();
    }
}

// The payload is taken by value because the coroutine can outlive the signal's argument.
QCoro::Task<> PostgresRealtime::handle(QString payload, bool broadcast)
{
    QPointer<PostgresRealtime> self(this);
    QJsonObject o = QJsonDocument::fromJson(payload.toUtf8()).object();
    if (o.contains(QLatin1String("key")) && !o.contains(QLatin1String("table"))) {
        // Too large for a notification: the server kept it for this channel under a key.
        // Read as the caller as it is now (its access token may have been renewed since it listened).
        m_conn.setCallerToken(m_hooks.token ? m_hooks.token() : QString());
        const QString sql = QStringLiteral("SELECT velto.realtime_payload(p_key => $1)::text");
        const QVariantList params{o.value(QLatin1String("key")).toVariant()};
        const Result<PgResult> kept = co_await m_conn.exec(sql, params);
        if (!self)
            co_return;
        // Anything but exactly one non-null row counts as lost.
        if (!kept || kept->rows() != 1 || kept->isNull(0, 0)) {
            // Lost: the subscribers load again rather than miss it.
            if (m_hooks.missed)
                m_hooks.missed();
            co_return;
        }
        // The fetched text replaces the short message, so both routes share the reading below.
        o = QJsonDocument::fromJson(kept->text(0, 0).toUtf8()).object();
    }
    ChangePayload change;
    change.type = eventNamed(o.value(QLatin1String("type")).toString());
    change.schema = o.value(QLatin1String("schema")).toString();
    change.table = o.value(QLatin1String("table")).toString();
    // Anyone signed in knows the broadcast channel's name and may send on it: what arrives there
    // only says which table to read again, never what its rows hold. The own channel is the
    // server's alone.
    if (!broadcast) {
        change.newRow = rowOf(change.table, o.value(QLatin1String("record")));
        change.oldRow = rowOf(change.table, o.value(QLatin1String("old_record")));
    }
    change.commitTimestamp = o.value(QLatin1String("commit_timestamp")).toString();
    if (m_hooks.deliver)
        m_hooks.deliver(change);
}

} // namespace velto::pg
