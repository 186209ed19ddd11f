#pragma once

#include "core/Result.h"
#include "core/RowMap.h"

#include <QCoro/QCoroTask>
#include <QObject>

#include <optional>

namespace velto::server {

// The batches of one answer, handed from the transaction that reads them to the connection that
// writes them out, one at a time: the reader waits until the writer took the last one, so that no
// more than a batch waits in memory. Either side may stop: the writer by `abandon` (the device went
// away), the reader by `finish` (the end, or an error).
class RowBatches : public QObject
{
    Q_OBJECT
public:
    // The reader: hands one batch on; false when the writer has abandoned the answer.
    QCoro::Task<bool> push(RowList rows);
    void finish(Status outcome);

    // The writer: the next batch; none at the end (then `outcome()` says how it ended).
    QCoro::Task<std::optional<RowList>> next();
    void abandon();
    const Status& outcome() const { return m_outcome; }
    bool abandoned() const { return m_abandoned; }

Q_SIGNALS:
    void changed();

private:
    std::optional<RowList> m_waiting;
    bool m_finished = false;
    bool m_abandoned = false;
    Status m_outcome;
};

} // namespace velto::server
