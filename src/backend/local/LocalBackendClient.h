#pragma once

#include "backend/BackendClient.h"

#include <functional>
#include <memory>

namespace velto {
class Clock;
class PreferenceStore;
} // namespace velto

namespace velto::local {

class Database;
class QueryEngine;

// The embedded data backend behind the BackendClient API: one store file, row security,
// procedures, authentication with sessions kept in the preference store, realtime changes
// (this process's and other processes' on the same file) and the edge functions.
class LocalBackendClient : public BackendClient
{
    Q_OBJECT
public:
    struct Options
    {
        QString path;                                   // store file, or ":memory:"
        QString appKey;                                 // checked against "x-app-key" on app_config
        QString anonKey;                                // the public key the config row names
        QString storageLabel = QStringLiteral("local"); // session key "sb-" + label + "-auth-token"
        QByteArray vfs;                                 // SQLite file layer; empty: the system's
    };

    LocalBackendClient(Options options, PreferenceStore& prefs, const Clock& clock,
                       QObject* parent = nullptr);
    ~LocalBackendClient() override;

    // Opens the store; every call fails until this has succeeded.
    Status open();

    // Starts opening the store file `path` (with the configuration row naming `anonKey`) on a
    // thread of its own. The next client that opens that file with that key takes the opened
    // store instead of doing the work again, waiting for it if need be; when it failed, the
    // client opens the file itself and reports why. The application calls this before it builds
    // its window, so that reading the store's schema runs beside the window's start.
    static void openAhead(const QString& path, const QString& anonKey);

    QCoro::Task<Result<RowList>> executeQuery(Query query) override;
    QCoro::Task<Result<QVariant>> rpc(const QString& name, const QVariantMap& params = {}) override;
    AuthClient& auth() override;
    FunctionsClient& functions() override;

    Database& database();

    // Where one-time codes go (the desktop notification area, later); the "otp" debug channel
    // receives them as well.
    void setOtpDelivery(std::function<void(QString phone, QString code)> delivery);
    // The clock the store's expiries and stamps read.
    const Clock& clock() const;
    // Whether changes are being tailed (some channel is subscribed).
    bool realtimeActive() const;

protected:
    void channelSubscribed(RealtimeChannel* channel) override;
    void channelRemoved(RealtimeChannel* channel) override;

private:
    // Hands a committed change to the channels when the signed-in caller may see its row.
    void deliverVisible(const ChangePayload& change);

    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace velto::local
