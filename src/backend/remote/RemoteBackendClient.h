#pragma once

#include "backend/BackendClient.h"

#include <QUrl>

#include <chrono>
#include <memory>

namespace velto {
class PreferenceStore;
} // namespace velto

namespace velto::net {
class Network;
} // namespace velto::net

namespace velto::remote {

// The shared backend behind the BackendClient API: velto-server over HTTPS and one WebSocket
// (src/server/API.md), carried by the network module, bodies in backend/Wire.h's forms. The
// server holds every rule and the database's credentials; the client keeps the signed-in session
// in the preference store and passes the server's error codes on as they come.
class RemoteBackendClient : public BackendClient
{
    Q_OBJECT
public:
    struct Options
    {
        QString url;                                    // https://host[:port], http:// on this machine
        QString storageLabel = QStringLiteral("local"); // session key "sb-" + label + "-auth-token"
        QString caFile; // a PEM file of the authority of a self-hosted server, trusted besides the system's
        std::chrono::milliseconds requestTimeout{30000};
    };

    // The client of the server at `options.url`; an error for an address that is not https (or
    // http to this machine), without the network module or with a CA file that cannot be read.
    static Result<std::unique_ptr<RemoteBackendClient>> open(Options options, PreferenceStore& prefs);
    ~RemoteBackendClient() override;

    // Every row the query asks for, in one answer (the server streams a large one).
    QCoro::Task<Result<RowList>> executeQuery(Query query) override;
    QCoro::Task<Result<QVariant>> rpc(const QString& name, const QVariantMap& params = {}) override;
    AuthClient& auth() override;
    FunctionsClient& functions() override;

    // The change socket is open and every subscribed channel confirmed.
    bool realtimeListening() const;
    // Drops the change socket as a failing network would (tests of the way back).
    void dropConnections();

Q_SIGNALS:
    // The change socket listens (again) on every subscribed channel.
    void realtimeListens();

protected:
    void channelSubscribed(RealtimeChannel* channel) override;
    void channelRemoved(RealtimeChannel* channel) override;

private:
    RemoteBackendClient(QUrl server, net::Network& network, const Options& options, PreferenceStore& prefs);
    void deliverToTopic(const QString& topic, const ChangePayload& change);
    // Every binding of every subscribed channel hears of a change, so its screen loads again.
    void announceMissedChanges();

    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace velto::remote
