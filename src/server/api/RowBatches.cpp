/*
 * Lets push and next wait on one shared signal and recheck the state after each wake; a batch
 * still waiting at finish is handed out before next answers none.
 */
#include "server/api/RowBatches.h"

#include <QCoro/QCoroSignal>
#include <QPointer>

namespace velto::server {

QCoro::Task<bool> RowBatches::push(RowList rows)
{
    QPointer<RowBatches> self(this);
    while (self && m_waiting && !m_abandoned)
        co_await qCoro(this, &RowBatches::changed);
    if (!self || m_abandoned)
        co_return false;
    m_waiting = std::move(rows);
    Q_EMIT changed();
    co_return true;
}

void RowBatches::finish(Status outcome)
{
    m_outcome = std::move(outcome);
    m_finished = true;
    Q_EMIT changed();
}

QCoro::Task<std::optional<RowList>> RowBatches::next()
{
    QPointer<RowBatches> self(this);
    while (self && !m_waiting && !m_finished && !m_abandoned)
        co_await qCoro(this, &RowBatches::changed);
    if (!self || !m_waiting)
        co_return std::nullopt;
    std::optional<RowList> batch = std::move(m_waiting);
    // A moved-from optional still counts as holding a value: without the reset, push would keep
    // waiting and next would hand on the emptied batch.
    m_waiting.reset();
    Q_EMIT changed();
    co_return batch;
}

void RowBatches::abandon()
{
    m_abandoned = true;
    m_waiting.reset();
    Q_EMIT changed();
}

} // namespace velto::server
