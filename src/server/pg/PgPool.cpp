#include "server/pg/PgPool.h"

#include "backend/ErrorCodes.h"

#include <QCoro/QCoroTimer>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <chrono>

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

QCoro::Task<Result<pg::PgResult>> transaction(QPointer<pg::PgConnection> connection, QString token,
                                              QString sql, QVariantList params, int timeoutMs)
{
    const QString begin = QStringLiteral("BEGIN");
    const Result<pg::PgResult> begun = co_await connection->exec(begin);
    if (!connection)
        co_return pg::lostConnection();
    if (!begun) {
        co_await rollBack(connection);
        co_return begun.error();
    }

    // The time limit and the caller in one round trip; for a token, whether the database knows it.
    const bool named = !token.isEmpty();
    const QString setup = named
                              ? QStringLiteral("SELECT set_config('statement_timeout', $1, true), "
                                               "set_config('velto.token', $2, true), velto.uid() IS NOT NULL")
                              : QStringLiteral("SELECT set_config('statement_timeout', $1, true), "
                                               "set_config('velto.token', $2, true)");
    const QVariantList values{QString::number(timeoutMs), token};
    if (!stillOpen(connection))
        co_return pg::lostConnection(QStringLiteral("the connection ended during the transaction"));
    const Result<pg::PgResult> set = co_await connection->exec(setup, values);
    if (!connection)
        co_return pg::lostConnection();
    if (!set) {
        co_await rollBack(connection);
        co_return set.error();
    }
    if (named && (set->rows() != 1 || set->text(0, 2) != QLatin1String("t"))) {
        co_await rollBack(connection);
        co_return Error::of(errc::Unauthorized, QStringLiteral("the session is unknown or has run out"));
    }

    if (!stillOpen(connection))
        co_return pg::lostConnection(QStringLiteral("the connection ended during the transaction"));
    Result<pg::PgResult> result = co_await connection->exec(sql, params);
    if (!connection)
        co_return pg::lostConnection();
    if (!result) {
        co_await rollBack(connection);
        co_return result.error();
    }

    if (!stillOpen(connection))
        co_return pg::lostConnection(QStringLiteral("the connection ended before COMMIT"));
    const QString commit = QStringLiteral("COMMIT");
    const Result<pg::PgResult> committed = co_await connection->exec(commit);
    if (!connection)
        co_return pg::lostConnection();
    if (!committed) {
        // A COMMIT that fails has ended the transaction already (a deferred check, a lost server).
        co_return committed.error();
    }
    co_return result;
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
    co_return co_await transaction(connection, std::move(token), std::move(sql), std::move(params),
                                   timeoutMs);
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
