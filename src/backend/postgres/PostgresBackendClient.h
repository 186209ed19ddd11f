#pragma once

#include "backend/BackendClient.h"

#include <memory>

namespace velto {
class PreferenceStore;
} // namespace velto

namespace velto::pg {

class PgConnection;
class PgResult;

// The shared data backend behind the BackendClient API: a PostgreSQL server reached through
// libpq from the event loop (a second connection listens for changes). The server holds every
// rule: row security, the references within one merchant, the procedures and the accounts; the
// client compiles requests to parameterised statements against the tables both backends share, keeps the
// signed-in session in the preference store and passes the server's SQLSTATE on as the error code.
class PostgresBackendClient : public BackendClient
{
    Q_OBJECT
public:
    struct Options
    {
        QString conninfo;                               // a libpq connection string
        QString storageLabel = QStringLiteral("local"); // session key "sb-" + label + "-auth-token"
    };

    PostgresBackendClient(Options options, PreferenceStore& prefs, QObject* parent = nullptr);
    ~PostgresBackendClient() override;

    QCoro::Task<Result<RowList>> executeQuery(Query query) override;
    QCoro::Task<Result<QVariant>> rpc(const QString& name, const QVariantMap& params = {}) override;
    AuthClient& auth() override;
    FunctionsClient& functions() override;

    // Listening for changes on the caller's channel now (some channel is subscribed).
    bool realtimeListening() const;
    // Drops the connections as a failing network would (tests of the way back).
    void dropConnections();

Q_SIGNALS:
    // The change connection listens (again) on the caller's channel.
    void realtimeListens();

protected:
    void channelSubscribed(RealtimeChannel* channel) override;
    void channelRemoved(RealtimeChannel* channel) override;

private:
    friend class PostgresFunctions;
    // The statement as the signed-in caller: the session renewed when it has run out, the
    // token set on the connection when it changed, the schema read once.
    QCoro::Task<Result<PgResult>> call(QString sql, QVariantList params);
    QCoro::Task<Result<PgResult>> callAsCaller(QString sql, QVariantList params);
    // Every binding of every subscribed channel hears of a change, so its screen loads again.
    void announceMissedChanges();

    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace velto::pg
