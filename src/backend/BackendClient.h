#pragma once

#include "backend/ErrorCodes.h"
#include "backend/Query.h"
#include "core/Result.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QJsonObject>
#include <QObject>
#include <QPointer>

#include <functional>

namespace velto {

class BackendClient;

// Fluent description of a table request; `execute`, `single` or `maybeSingle` runs it.
class QueryBuilder
{
public:
    QueryBuilder(BackendClient* client, QString table);

    // After insert/update/upsert/remove, select() asks for the written rows back.
    QueryBuilder& select(const QString& columns = QStringLiteral("*"));
    QueryBuilder& insert(const RowMap& row);
    QueryBuilder& insert(const RowList& rows);
    QueryBuilder& update(const RowMap& values);
    QueryBuilder& upsert(const RowMap& row, const QString& onConflict = {}, bool ignoreDuplicates = false);
    QueryBuilder& upsert(const RowList& rows, const QString& onConflict = {}, bool ignoreDuplicates = false);
    QueryBuilder& remove();

    QueryBuilder& eq(const QString& column, const QVariant& value);
    QueryBuilder& neq(const QString& column, const QVariant& value);
    QueryBuilder& gt(const QString& column, const QVariant& value);
    QueryBuilder& gte(const QString& column, const QVariant& value);
    QueryBuilder& lt(const QString& column, const QVariant& value);
    QueryBuilder& lte(const QString& column, const QVariant& value);
    QueryBuilder& isNull(const QString& column);
    QueryBuilder& is(const QString& column, const QVariant& nullOrBool);
    QueryBuilder& in(const QString& column, const QVariantList& values);
    QueryBuilder& like(const QString& column, const QString& pattern);
    QueryBuilder& ilike(const QString& column, const QString& pattern);
    QueryBuilder& orFilter(const QString& expression, const QString& embed = {});
    QueryBuilder& filter(const QString& column, FilterOp op, const QVariant& value);

    QueryBuilder& order(const QString& column, SortOrder direction = SortOrder::Asc,
                        Nulls nulls = Nulls::Default);
    QueryBuilder& range(qint64 from, qint64 to);
    QueryBuilder& limit(qint64 count);
    QueryBuilder& offset(qint64 count);
    QueryBuilder& header(const QString& name, const QString& value);

    const Query& query() const { return m_query; }

    QCoro::Task<Result<RowList>> execute() const;
    // Exactly one row, else the error PGRST116.
    QCoro::Task<Result<RowMap>> single() const;
    // Zero or one row; more than one is the error PGRST116.
    QCoro::Task<Result<std::optional<RowMap>>> maybeSingle() const;

private:
    QPointer<BackendClient> m_client;
    Query m_query;
};

// --- authentication ---

struct AuthUser
{
    QString id;
    QString email;
    QString createdAt;
};

struct AuthSession
{
    QString accessToken;
    QString refreshToken;
    qint64 expiresAt = 0; // seconds since the Unix epoch
    AuthUser user;
};

class AuthClient : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Creates the account and answers the new user at once, signed in (no confirmation step).
    virtual QCoro::Task<Result<AuthUser>> signUp(const QString& email, const QString& password) = 0;
    virtual QCoro::Task<Result<AuthSession>> signInWithPassword(const QString& email,
                                                                const QString& password) = 0;
    virtual QCoro::Task<Status> signOut() = 0;
    // Changes the signed-in user's password.
    virtual QCoro::Task<Result<AuthUser>> updatePassword(const QString& newPassword) = 0;
    virtual std::optional<AuthUser> currentUser() const = 0;
    virtual std::optional<AuthSession> currentSession() const = 0;

Q_SIGNALS:
    void authStateChanged();
};

// --- edge functions ---

struct FunctionResponse
{
    int status = 0;
    QByteArray body;
    bool ok() const { return status >= 200 && status < 300; }
    QJsonObject json() const;
};

class FunctionsClient
{
public:
    virtual ~FunctionsClient() = default;
    // POSTs `body` to the function; `subPath` is appended to the function's address
    // ("/otp/send"). A transport failure is an error; any HTTP answer is a FunctionResponse.
    virtual QCoro::Task<Result<FunctionResponse>> invoke(const QString& name, const QJsonObject& body,
                                                         const QString& subPath = {}) = 0;
};

// --- realtime ---

enum class ChangeEvent
{
    All,
    Insert,
    Update,
    Delete
};

struct ChangePayload
{
    ChangeEvent type = ChangeEvent::All;
    QString schema;
    QString table;
    RowMap newRow;
    RowMap oldRow;
    QString commitTimestamp;
};

// A named channel of database-change bindings. Created by BackendClient::channel with an owner;
// it is removed from the client when its owner goes.
class RealtimeChannel : public QObject
{
    Q_OBJECT
public:
    using Handler = std::function<void(const ChangePayload&)>;

    RealtimeChannel(QString name, BackendClient* client, QObject* owner);

    // `filter` is empty or "column=eq.value".
    RealtimeChannel& onPostgresChanges(ChangeEvent event, const QString& schema, const QString& table,
                                       const QString& filter, Handler handler);
    RealtimeChannel& subscribe();
    void unsubscribe();

    const QString& name() const { return m_name; }
    bool isSubscribed() const { return m_subscribed; }

    struct Binding
    {
        ChangeEvent event;
        QString schema;
        QString table;
        QString filterColumn; // empty: no filter
        QString filterValue;
        Handler handler;
    };
    const QList<Binding>& bindings() const { return m_bindings; }

    // Hands a committed change to every binding it matches.
    void dispatch(const ChangePayload& change) const;
    static bool matches(const Binding& binding, const ChangePayload& change);

Q_SIGNALS:
    void subscribed();
    void unsubscribed();

private:
    QString m_name;
    QPointer<BackendClient> m_client;
    QList<Binding> m_bindings;
    bool m_subscribed = false;
};

// The one client of the data backend every screen uses directly.
class BackendClient : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    QueryBuilder from(const QString& table) { return QueryBuilder(this, table); }

    virtual QCoro::Task<Result<RowList>> executeQuery(Query query) = 0;
    // Remote procedure; map replies arrive as QVariantMap, texts as QString, nothing as null.
    virtual QCoro::Task<Result<QVariant>> rpc(const QString& name, const QVariantMap& params = {}) = 0;
    virtual AuthClient& auth() = 0;
    virtual FunctionsClient& functions() = 0;

    // A new channel owned by `owner` (removed when the owner is destroyed).
    RealtimeChannel& channel(const QString& name, QObject* owner);
    void removeChannel(RealtimeChannel* channel);
    void removeAllChannels();
    QList<RealtimeChannel*> channels() const;

protected:
    friend class RealtimeChannel;
    // Implementations start or stop delivering changes as channels come and go.
    virtual void channelSubscribed(RealtimeChannel*) {}
    virtual void channelRemoved(RealtimeChannel*) {}
    // Delivers a change to every subscribed channel.
    void deliverChange(const ChangePayload& change) const;

private:
    QList<QPointer<RealtimeChannel>> m_channels;
};

} // namespace velto
