#pragma once

#include "core/Result.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QVariant>

#include <memory>
#include <vector>

class QSocketNotifier;
struct pg_conn;
struct pg_result;

namespace velto::pg {

// The rows of one statement as the server sent them, in libpq's text form.
class PgResult
{
public:
    PgResult() = default;
    explicit PgResult(pg_result* result);

    int rows() const;
    int columns() const;
    bool isNull(int row, int column) const;
    // The value's bytes, valid as long as the result is.
    const char* raw(int row, int column) const;
    int length(int row, int column) const;
    QString text(int row, int column) const;
    unsigned int typeOf(int column) const; // the column's type oid

private:
    std::shared_ptr<pg_result> m_result;
};

// The text a value travels in as a statement parameter; null stays a SQL NULL. Lists and maps
// go as JSON.
std::optional<QByteArray> parameterText(const QVariant& value);

// A statement with its `$1 …` parameters, as a pipeline sends it.
struct PgCommand
{
    QString sql;
    QVariantList params;
};

// The answers of a pipeline's statements, one for each in order.
using PgReplies = std::vector<Result<PgResult>>;

// One connection to the server, driven from the event loop: connecting (PQconnectStart and
// PQconnectPoll), sending and reading (PQsendQueryParams, PQconsumeInput) only when its socket is
// ready, so nothing here ever blocks the interface. Statements run one at a time in the order
// they were asked for. A connection that drops is reopened by the next statement.
class PgConnection : public QObject
{
    Q_OBJECT
public:
    explicit PgConnection(QString conninfo, QObject* parent = nullptr);
    ~PgConnection() override;

    bool isOpen() const;
    // Closes it (the next statement opens it again); a statement waiting for its answer fails.
    void close();

    // Runs one statement with `$1 …` parameters bound, never spliced; the server's error
    // arrives with its SQLSTATE as the code.
    QCoro::Task<Result<PgResult>> exec(QString sql, QVariantList params = {});

    // Sends the statements at once, as one pipeline ending in one sync, and reads their answers:
    // one round trip. Without a BEGIN among them they run as one implicit transaction, so an
    // error in any undoes them all; a statement after the failed one does not run and answers
    // the error that stopped it. The outer error: nothing was sent, or the connection failed
    // before every answer was read (what ran is then unknown, and the connection is closed).
    QCoro::Task<Result<PgReplies>> pipeline(std::vector<PgCommand> statements);

    // Open and inside a transaction (or a failed one) that no statement has ended yet.
    bool inTransaction() const;

    // The caller's access token ("" for nobody), set on the connection before the next
    // statement and again on every new connection, so no statement ever runs as another caller
    // (or as nobody) after a reconnect.
    void setCallerToken(const QString& token) { m_token = token; }

Q_SIGNALS:
    // A LISTEN notification: the channel and the payload.
    void notified(const QString& channel, const QString& payload);
    // The server went away (or the socket failed) while open.
    void lost();
    // Internal: the socket had something to read, or the connection's state changed.
    void progressed();
    void released();

private:
    QCoro::Task<Status> connectNow();
    QCoro::Task<bool> takeTurn();
    void giveTurn();
    QCoro::Task<Status> prepare();
    QCoro::Task<Result<PgResult>> runStatement(QString sql, QVariantList params);
    QCoro::Task<Result<PgReplies>> runPipeline(std::vector<PgCommand> statements);
    QCoro::Task<Result<PgResult>> roundTrip(const QString& sql, const QVariantList& params);
    QCoro::Task<Status> flushAll();
    QCoro::Task<QString> waitAnswer();
    QCoro::Task<bool> waitSocket(bool forWrite);
    void onReadable();
    void drop(bool report);
    Error connectionError(const QString& what) const;

    QString m_conninfo;
    pg_conn* m_conn = nullptr;
    QSocketNotifier* m_reader = nullptr;
    bool m_busy = false;
    bool m_connecting = false;
    QString m_token;
    std::optional<QString> m_appliedToken; // on this connection
};

// The error "network" a screen shows as its connection message.
Error lostConnection(const QString& details = {});

} // namespace velto::pg
