#pragma once

#include "core/Result.h"
#include "server/pg/PgConnection.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QVariantList>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace velto::server {

// The server's connections to PostgreSQL, shared by all requests. Every request runs in a
// transaction of its own as the caller its token names: the token is set local to that
// transaction, so a connection never carries one caller's rights into the next request. A
// request is one round trip: its setup and its statement go as one pipeline.
class PgPool : public QObject
{
    Q_OBJECT
public:
    struct Options
    {
        QString conninfo;
        int size = 8;
        int statementTimeoutMs = 5000;
        // The most a transaction read in batches may take, from its start to its end.
        int transactionTimeoutMs = 60000;
    };

    // Takes each batch of rows; false stops the reading.
    using BatchHandler = std::function<QCoro::Task<bool>(const pg::PgResult&)>;

    explicit PgPool(Options options, QObject* parent = nullptr);
    ~PgPool() override;

    // One transaction of its own on a free connection (waits for one, first come first served),
    // sent as one pipeline: the statement time limit and the caller's token set LOCAL
    // (set_config(..., true)), then `sql` with its parameters; an error in either undoes both.
    // `token` empty: as nobody. A non-empty token the database does not know (velto.uid() IS
    // NULL) fails with the code "401" before `sql` runs.
    QCoro::Task<Result<pg::PgResult>> asCaller(QString token, QString sql, QVariantList params = {});

    // A select read `batchRows` rows at a time through a cursor, in one transaction as the caller
    // (the same setup and "401" rule as asCaller): `onBatch` takes each batch that has rows, in
    // order, and answers false to stop. COMMIT once every row was read, ROLLBACK on a stop or an
    // error. Each FETCH has the statement time limit, the whole the transaction limit.
    QCoro::Task<Status> asCallerInBatches(QString token, QString sql, QVariantList params, int batchRows,
                                          BatchHandler onBatch);

    QCoro::Task<Status> ping(); // SELECT 1

    // How many connections exist (opened or being opened) and how many requests wait for one.
    int connectionCount() const;
    int waiting() const { return int(m_waiters.size()); }

private:
    struct Waiter;
    class Lease;

    // A free connection's index, or -1 when all are taken (a waiter is then queued).
    int takeFree();
    void giveBack(int index);

    Options m_options;
    std::vector<std::unique_ptr<pg::PgConnection>> m_connections; // null until first used
    std::vector<bool> m_busy;
    std::deque<Waiter*> m_waiters;
};

} // namespace velto::server
