/*
 * Reads new rows of the realtime_changes table in id order, decodes them and hands them to the
 * deliver callback. Two paths lead to poll(): onLocalCommit() queues it after this connection's
 * commits, and the timer's tick() calls it when SQLite's data version shows a commit by another
 * connection. Both share m_lastSeen, the last id read, so a row read on one path is not read again
 * on the other.
 */
#include "backend/local/services/RealtimeFeed.h"

#include "backend/local/query/RowDecoder.h"
#include "backend/local/store/Database.h"
#include "backend/local/store/Schema.h"
#include "core/Diagnostics.h"

namespace velto::local {

std::optional<ChangePayload> decodeChange(const QString& table, const QString& op, const QString& newRow,
                                          const QString& oldRow, qint64 atMs)
{
    const TableDef* def = Schema::instance().table(table);
    if (!def)
        return std::nullopt;
    ChangePayload c;
    if (op == QLatin1String("INSERT"))
        c.type = ChangeEvent::Insert;
    else if (op == QLatin1String("UPDATE"))
        c.type = ChangeEvent::Update;
    else if (op == QLatin1String("DELETE"))
        c.type = ChangeEvent::Delete;
    else
        return std::nullopt;
    c.schema = QStringLiteral("public");
    c.table = table;
    c.newRow = RowDecoder::fromJson(*def, newRow);
    c.oldRow = RowDecoder::fromJson(*def, oldRow);
    c.commitTimestamp = QDateTime::fromMSecsSinceEpoch(atMs, Qt::UTC).toString(Qt::ISODateWithMs);
    return c;
}

RealtimeFeed::RealtimeFeed(Database& db, Deliver deliver, QObject* parent)
    : QObject(parent), m_db(db), m_deliver(std::move(deliver))
{
    m_timer.setInterval(PollIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, &RealtimeFeed::tick);
}

void RealtimeFeed::start()
{
    if (m_running || !m_db.isOpen())
        return;
    auto last = m_db.scalar(QStringLiteral("SELECT COALESCE(MAX(id), 0) FROM realtime_changes"));
    if (!last) {
        diag::log(QStringLiteral("❌ تعذر بدء التحديث المباشر: ") + last.error().message);
        return;
    }
    m_lastSeen = last->toLongLong();
    m_dataVersion = m_db.dataVersion();
    m_running = true;
    m_timer.start();
}

void RealtimeFeed::stop()
{
    // A poll already queued still arrives after this, finds m_running false and delivers nothing.
    m_running = false;
    m_timer.stop();
}

void RealtimeFeed::onLocalCommit()
{
    // Several commits before the event loop turns share one queued poll.
    if (!m_running || m_pollQueued)
        return;
    m_pollQueued = true;
    QMetaObject::invokeMethod(this, &RealtimeFeed::poll, Qt::QueuedConnection);
}

void RealtimeFeed::tick()
{
    const qint64 version = m_db.dataVersion();
    if (version == m_dataVersion)
        return;
    m_dataVersion = version;
    poll();
}

void RealtimeFeed::poll()
{
    // Cleared before reading, so a commit made by a handler below can queue the next poll.
    m_pollQueued = false;
    if (!m_running || !m_db.isOpen())
        return;
    auto stmt = m_db.prepare(QStringLiteral("SELECT id, table_name, op, new_row, old_row, at_ms FROM "
                                            "realtime_changes WHERE id > ? ORDER BY id LIMIT 1000"));
    if (!stmt)
        return;
    stmt->bind(1, m_lastSeen);
    QList<ChangePayload> changes;
    int rows = 0;
    while (stmt->next()) {
        ++rows;
        // Moves on even when decodeChange() rejects the row, so an unknown table or op is passed
        // over once instead of being read again at the next poll.
        m_lastSeen = stmt->int64(0);
        if (auto c = decodeChange(stmt->text(1), stmt->text(2), stmt->text(3), stmt->text(4), stmt->int64(5)))
            changes.append(std::move(*c));
    }
    // A full batch means more may wait: 2500 rows go out as 1000, 1000 and 500, with the event
    // loop running in between.
    const bool more = rows == 1000;
    // Gives the statement back before handlers run, so none of the feed's is in use while they
    // query or close the store.
    stmt = Statement();
    // Handlers may stop the feed or delete its owner; stop handing out changes then.
    QPointer<RealtimeFeed> self(this);
    for (const ChangePayload& c : std::as_const(changes)) {
        if (!self || !m_running)
            return;
        m_deliver(c);
    }
    if (self && more)
        onLocalCommit();
}

} // namespace velto::local
