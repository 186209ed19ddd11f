#include "server/pg/PgPool.h"

#include "backend/ErrorCodes.h"

#include <QCoro/QCoroTimer>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <optional>

namespace velto::server {

using namespace std::chrono_literals;

namespace {

// A request that finds every connection taken this long gives up as if the database were gone:
// the device tries again later rather than holding its connection to the server open.
constexpr auto WaitLimit = 30s;

// What a transaction ends with when its error left the connection open: ROLLBACK, and a
// connection that cannot even do that is closed (the next request opens it again) rather than
// handed on inside a transaction that failed.
QCoro::Task<void> rollBack(QPointer<pg::PgConnection> connection)
{
    if (!connection || !connection->isOpen())
        co_return;
    const QString sql = QStringLiteral("ROLLBACK");
    const Result<pg::PgResult> undone = co_await connection->exec(sql);
    if (!undone && connection)
        connection->close();
}

// Whether the connection may take the transaction's next statement: a connection that dropped
// would be opened again by it, and the statement would then run outside the transaction.
bool stillOpen(const QPointer<pg::PgConnection>& connection)
{
    return connection && connection->isOpen();
}

// A connection that a request left inside a transaction is closed rather than handed on with it.
void leaveClean(const QPointer<pg::PgConnection>& connection)
{
    if (connection && connection->inTransaction())
        connection->close();
}

// The text the unknown-session check fails on. Its failure is a cast of this text to a number
// (22P02), which nothing else in the setup can raise; and `concat` being only stable, the planner
// leaves the cast for execution, where it runs only when velto.uid() is null.
constexpr QLatin1StringView UnknownSession{"velto: the session is unknown"};

// What runs before a request's statement in its transaction: the statement time limit and the
// caller's token, both LOCAL, and for a token, a check that fails unless the database knows it;
// in a transaction read in batches, also how long it may sit idle between them. Last, the role the
// database names for the caller (a portal customer's requests run as velto_portal, everyone else's
// as the role the connection signed in as) and the search path under which the statement's table
// names find that role's views first, both LOCAL too.
pg::PgCommand setup(const QString& token, int timeoutMs, std::optional<int> idleMs = std::nullopt)
{
    pg::PgCommand s;
    s.sql = QStringLiteral(
        "SELECT set_config('statement_timeout', $1, true), set_config('velto.token', $2, true)");
    s.params = QVariantList{QString::number(timeoutMs), token};
    if (idleMs) {
        s.sql += QStringLiteral(", set_config('idle_in_transaction_session_timeout', $3, true)");
        s.params.append(QString::number(*idleMs));
    }
    if (!token.isEmpty())
        s.sql += QStringLiteral(
                     ", CASE WHEN velto.uid() IS NULL THEN pg_catalog.concat('%1')::pg_catalog.int4 END")
                     .arg(UnknownSession);
    s.sql += QStringLiteral(", pg_catalog.set_config('role', velto.request_role(), true), "
                            "pg_catalog.set_config('search_path', '\"$user\", public', true)");
    return s;
}

// The setup's failure as the request's: the unknown-session check's as "401", any other as it came.
Error setupError(const QString& token, const Error& error)
{
    if (!token.isEmpty() && error.code == errc::InvalidText && error.message.contains(UnknownSession))
        return Error::of(errc::Unauthorized, QStringLiteral("the session is unknown or has run out"));
    return error;
}

} // namespace

// A request waiting for a connection: its timer fires when one is handed to it (`index` set) or
// when it has waited too long (`index` still -1).
struct PgPool::Waiter
{
    QTimer wake;
    int index = -1;
};

// One request's hold on a connection, from the wait for it to its return. Given back when the
// request's coroutine ends, by whatever path, or dropped from the queue if it was still waiting.
class PgPool::Lease
{
public:
    explicit Lease(PgPool& pool) : m_pool(&pool) {}
    ~Lease()
    {
        if (!m_pool)
            return;
        // Handed over but not yet woken counts as held.
        const int held = m_index >= 0 ? m_index : m_waiter.index;
        if (held >= 0)
            m_pool->giveBack(held);
        else
            std::erase(m_pool->m_waiters, &m_waiter);
    }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;

    // Waits for a connection; false when none came in time or the pool is gone.
    QCoro::Task<bool> acquire()
    {
        m_index = m_pool->takeFree();
        if (m_index >= 0)
            co_return true;
        m_waiter.wake.setSingleShot(true);
        m_pool->m_waiters.push_back(&m_waiter);
        m_waiter.wake.start(WaitLimit);
        co_await m_waiter.wake;
        if (!m_pool)
            co_return false;
        m_index = m_waiter.index;
        if (m_index < 0)
            std::erase(m_pool->m_waiters, &m_waiter);
        co_return m_index >= 0;
    }

    QPointer<pg::PgConnection> connection() const
    {
        return m_pool && m_index >= 0 ? m_pool->m_connections[size_t(m_index)].get() : nullptr;
    }

private:
    QPointer<PgPool> m_pool;
    int m_index = -1;
    Waiter m_waiter;
};

PgPool::PgPool(Options options, QObject* parent) : QObject(parent), m_options(std::move(options))
{
    const size_t size = size_t(std::max(1, m_options.size));
    m_connections.resize(size);
    m_busy.assign(size, false);
}

PgPool::~PgPool()
{
    // The waiters wake to find the pool gone.
    for (Waiter* waiter : m_waiters) {
        waiter->index = -1;
        waiter->wake.start(0);
    }
    m_waiters.clear();
    // A connection in the middle of a statement is closed now and deleted once that statement has
    // seen it end (and failed), so its request finishes rather than waiting on a connection gone.
    for (size_t i = 0; i < m_connections.size(); ++i)
        if (m_busy[i] && m_connections[i]) {
            m_connections[i]->close();
            m_connections[i].release()->deleteLater();
        }
}

int PgPool::connectionCount() const
{
    return int(
        std::count_if(m_connections.begin(), m_connections.end(), [](const auto& c) { return bool(c); }));
}

int PgPool::takeFree()
{
    if (!m_waiters.empty())
        return -1; // first come, first served
    // An open connection first, then one to reopen, then a new one.
    const auto take = [this](auto fits) {
        for (size_t i = 0; i < m_connections.size(); ++i)
            if (!m_busy[i] && fits(m_connections[i])) {
                m_busy[i] = true;
                return int(i);
            }
        return -1;
    };
    int index = take([](const auto& c) { return c && c->isOpen(); });
    if (index < 0)
        index = take([](const auto& c) { return bool(c); });
    if (index < 0) {
        index = take([](const auto& c) { return !c; });
        if (index >= 0)
            m_connections[size_t(index)] = std::make_unique<pg::PgConnection>(m_options.conninfo);
    }
    return index;
}

void PgPool::giveBack(int index)
{
    if (!m_waiters.empty()) {
        Waiter* next = m_waiters.front();
        m_waiters.pop_front();
        next->index = index;
        next->wake.start(0);
        return;
    }
    m_busy[size_t(index)] = false;
}

QCoro::Task<Result<pg::PgResult>> PgPool::asCaller(QString token, QString sql, QVariantList params)
{
    const int timeoutMs = m_options.statementTimeoutMs;
    Lease lease(*this);
    const bool got = co_await lease.acquire();
    if (!got)
        co_return pg::lostConnection(QStringLiteral("no free connection to the database"));
    const QPointer<pg::PgConnection> connection = lease.connection();
    if (!connection)
        co_return pg::lostConnection();
    // No BEGIN: the statements of one pipeline are one implicit transaction, so a failure of
    // either undoes both, and the check's failure keeps the statement from running at all.
    std::vector<pg::PgCommand> statements;
    statements.push_back(setup(token, timeoutMs));
    statements.push_back(pg::PgCommand{std::move(sql), std::move(params)});
    const Result<pg::PgReplies> replies = co_await connection->pipeline(std::move(statements));
    if (!connection)
        co_return pg::lostConnection();
    leaveClean(connection);
    if (!replies)
        co_return replies.error();
    if (const Result<pg::PgResult>& set = replies->front(); !set)
        co_return setupError(token, set.error());
    const Result<pg::PgResult> answer = replies->back();
    co_return answer;
}

QCoro::Task<Status> PgPool::asCallerInBatches(QString token, QString sql, QVariantList params, int batchRows,
                                              BatchHandler onBatch)
{
    const int timeoutMs = m_options.statementTimeoutMs;
    const int wholeMs = std::max(1, m_options.transactionTimeoutMs);
    Lease lease(*this);
    const bool got = co_await lease.acquire();
    if (!got)
        co_return pg::lostConnection(QStringLiteral("no free connection to the database"));
    const QPointer<pg::PgConnection> connection = lease.connection();
    if (!connection)
        co_return pg::lostConnection();
    QElapsedTimer clock;
    clock.start();

    // The transaction, the setup, the cursor and its first batch in one round trip. A caller that
    // stalls between batches longer than the whole may take has its session ended by the server.
    const int rows = std::max(1, batchRows);
    const QString fetch = QStringLiteral("FETCH FORWARD %1 FROM velto_rows").arg(rows);
    std::vector<pg::PgCommand> opening;
    opening.push_back(pg::PgCommand{QStringLiteral("BEGIN"), {}});
    opening.push_back(setup(token, timeoutMs, wholeMs));
    opening.push_back(
        pg::PgCommand{QStringLiteral("DECLARE velto_rows NO SCROLL CURSOR FOR ") + sql, params});
    opening.push_back(pg::PgCommand{fetch, {}});
    const Result<pg::PgReplies> opened = co_await connection->pipeline(std::move(opening));
    if (!connection)
        co_return pg::lostConnection();
    if (!opened)
        co_return opened.error();
    for (size_t i = 0; i < opened->size(); ++i) {
        if ((*opened)[i])
            continue;
        const Error failure = i == 1 ? setupError(token, (*opened)[i].error()) : (*opened)[i].error();
        co_await rollBack(connection);
        leaveClean(connection);
        co_return failure;
    }

    pg::PgResult batch = opened->back().value();
    for (;;) {
        if (batch.rows() > 0) {
            const bool more = co_await onBatch(batch);
            if (!connection)
                co_return pg::lostConnection();
            if (!more) {
                co_await rollBack(connection);
                leaveClean(connection);
                co_return Status{};
            }
        }
        if (batch.rows() < rows)
            break; // the cursor is at its end: no FETCH to learn so
        if (clock.elapsed() >= wholeMs) {
            co_await rollBack(connection);
            leaveClean(connection);
            co_return Error::of(QLatin1StringView("57014"),
                                QStringLiteral("the request ran past its time limit"));
        }
        if (!stillOpen(connection))
            co_return pg::lostConnection(QStringLiteral("the connection ended during the transaction"));
        const Result<pg::PgResult> next = co_await connection->exec(fetch);
        if (!connection)
            co_return pg::lostConnection();
        if (!next) {
            co_await rollBack(connection);
            leaveClean(connection);
            co_return next.error();
        }
        batch = *next;
    }

    // COMMIT closes the cursor with the transaction.
    if (!stillOpen(connection))
        co_return pg::lostConnection(QStringLiteral("the connection ended before COMMIT"));
    const QString commit = QStringLiteral("COMMIT");
    const Result<pg::PgResult> committed = co_await connection->exec(commit);
    if (!connection)
        co_return pg::lostConnection();
    leaveClean(connection);
    if (!committed)
        co_return committed.error(); // a COMMIT that fails has ended the transaction already
    co_return Status{};
}

QCoro::Task<Status> PgPool::ping()
{
    const QString sql = QStringLiteral("SELECT 1");
    const Result<pg::PgResult> answer = co_await asCaller(QString(), sql);
    if (!answer)
        co_return answer.error();
    co_return Status{};
}

} // namespace velto::server
