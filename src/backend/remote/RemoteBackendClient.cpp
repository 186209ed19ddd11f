/*
 * Carries queries, rpc calls, function invocations and channel subscriptions to one server. The
 * first three check the names they put in a path, encode the body and send a POST through
 * RemoteAuth::asCaller, which supplies the token and renews it when refused. Realtime takes
 * another way: a subscribed channel gets a topic of its own, and incoming changes find the channel
 * by that topic. Both ways share the one RemoteAuth held in Impl, whose signals tell the realtime
 * side when the caller or the token changes.
 */
#include "backend/remote/RemoteBackendClient.h"

#include "backend/Wire.h"
#include "backend/remote/RemoteAuth.h"
#include "backend/remote/RemoteRealtime.h"
#include "backend/remote/RemoteTransport.h"
#include "platform/NetworkModule.h"

#include <QCoro/QCoroFuture>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

namespace velto::remote {

namespace {

// An answer this long is read off the interface thread.
constexpr qsizetype LongAnswerBytes = 256 * 1024;

} // namespace

namespace {

// A function's sub path ("/otp/send"): segments of letters, digits, '_' and '-'.
bool isSubPath(const QString& subPath)
{
    if (subPath.isEmpty())
        return true;
    // At most 200 characters, the leading slash included.
    if (!subPath.startsWith(QLatin1Char('/')) || subPath.size() > 200)
        return false;
    const QStringList segments = subPath.mid(1).split(QLatin1Char('/'));
    for (const QString& segment : segments) {
        // A hyphen is tested as an underscore, so "send-code" is judged as "send_code". Only this
        // copy changes; the request keeps the hyphen.
        QString plain = segment;
        plain.replace(QLatin1Char('-'), QLatin1Char('_'));
        if (!isPathName(plain))
            return false;
    }
    return true;
}

// Made here without a request, for an rpc name that cannot stand in a path: the caller gets the
// error code of an undefined function.
Error unknownFunction(const QString& name)
{
    return Error::of(errc::UndefinedFunction,
                     QStringLiteral("Could not find the function public.%1 in the schema cache").arg(name));
}

QString eventName(ChangeEvent event)
{
    // There is no default label, so a compiler that checks switches can point out a new
    // enumerator; until it gets a case it would be sent as "*".
    switch (event) {
    case ChangeEvent::Insert:
        return QStringLiteral("INSERT");
    case ChangeEvent::Update:
        return QStringLiteral("UPDATE");
    case ChangeEvent::Delete:
        return QStringLiteral("DELETE");
    case ChangeEvent::All:
        break;
    }
    return QStringLiteral("*");
}

// The bindings as the server takes them. A filter on column "shop_id" with value "7" becomes
// "shop_id=eq.7"; a binding without a filter column sends an empty text, not a missing key.
QJsonArray bindingsOf(const RealtimeChannel& channel)
{
    QJsonArray bindings;
    for (const RealtimeChannel::Binding& b : channel.bindings())
        bindings.append(QJsonObject{
            {QStringLiteral("event"), eventName(b.event)},
            {QStringLiteral("schema"), b.schema},
            {QStringLiteral("table"), b.table},
            {QStringLiteral("filter"), b.filterColumn.isEmpty()
                                           ? QString()
                                           : b.filterColumn + QStringLiteral("=eq.") + b.filterValue}});
    return bindings;
}

} // namespace

// The edge functions run on the server as the caller: POST /functions/v1/<name><sub path>, answered
// with the function's own status and body.
class RemoteFunctions : public FunctionsClient
{
public:
    explicit RemoteFunctions(RemoteAuth& auth) : m_auth(auth) {}

    QCoro::Task<Result<FunctionResponse>> invoke(const QString& name, const QJsonObject& body,
                                                 const QString& subPath) override
    {
        // Refused as a 404 response, not as an Error, so the caller handles it like an answer of
        // the function itself.
        if (!isPathName(name) || !isSubPath(subPath)) {
            const QJsonObject refusal{{QStringLiteral("error"), QStringLiteral("function not found")}};
            co_return FunctionResponse{404, QJsonDocument(refusal).toJson(QJsonDocument::Compact)};
        }
        const QString path = QStringLiteral("/functions/v1/") + name + subPath;
        const QByteArray text = QJsonDocument(body).toJson(QJsonDocument::Compact);
        const QByteArray method("POST");
        const Result<net::HttpReply> reply = co_await m_auth.asCaller(method, path, text);
        if (!reply)
            co_return reply.error();
        // The reply wraps the function's outcome as an object with "status" and "body". A function
        // that fails therefore still arrives as a successful reply with its own status inside; an
        // Error means the request itself failed. Without a numeric status the response carries 0.
        const QJsonObject answer = QJsonDocument::fromJson(reply->body).object();
        FunctionResponse response;
        response.status = answer.value(QLatin1String("status")).toInt();
        // Objects and arrays are written back as compact JSON, and a string gives its bare text
        // without quotes. A number, a boolean, null or a missing body leaves the response body
        // empty.
        const QJsonValue out = answer.value(QLatin1String("body"));
        if (out.isObject())
            response.body = QJsonDocument(out.toObject()).toJson(QJsonDocument::Compact);
        else if (out.isArray())
            response.body = QJsonDocument(out.toArray()).toJson(QJsonDocument::Compact);
        else if (out.isString())
            response.body = out.toString().toUtf8();
        co_return response;
    }

private:
    RemoteAuth& m_auth;
};

struct RemoteBackendClient::Impl
{
    // The storage label "shop" gives the preference key "sb-shop-auth-token"; another pattern
    // would no longer find sessions already stored. The hooks capture the client while it is still
    // being constructed, so they may run only after its constructor is done.
    Impl(RemoteBackendClient* q, QUrl server, net::Network& network, const Options& options,
         PreferenceStore& prefs)
        : transport(std::move(server), network, options.requestTimeout),
          auth(transport, prefs,
               QStringLiteral("sb-") + options.storageLabel + QStringLiteral("-auth-token")),
          functions(auth),
          realtime(transport.webSocketAddress(), network,
                   RemoteRealtime::Hooks{[this] { return auth.usableToken(); },
                                         [this] {
                                             const auto user = auth.currentUser();
                                             return user ? user->id : QString();
                                         },
                                         [q](const QString& topic, const ChangePayload& change) {
                                             q->deliverToTopic(topic, change);
                                         },
                                         [q] { q->announceMissedChanges(); },
                                         [this](const QString& token) { (void)auth.renewRefused(token); }})
    {}

    // The order of these members matters: they are built from top to bottom, auth and realtime
    // need the finished transport, and functions needs auth.
    RemoteTransport transport;
    RemoteAuth auth;
    RemoteFunctions functions;
    RemoteRealtime realtime;
    // The topic of each subscribed channel: one of its own, so that a change reaches the channel
    // the server sent it for, once.
    QHash<RealtimeChannel*, QString> topics;
    int topicSerial = 0;
};

Result<std::unique_ptr<RemoteBackendClient>> RemoteBackendClient::open(Options options,
                                                                       PreferenceStore& prefs)
{
    // Address, network and authorities are settled in this order before a client exists, so a
    // failure in one of them returns an error and leaves no half-made client.
    const Result<QUrl> server = RemoteTransport::serverAddress(options.url);
    if (!server)
        return server.error();
    QString why;
    net::Network* network = net::loadNetwork(&why);
    if (!network)
        return net::unavailable(errc::Network, why);
    if (!options.caFile.isEmpty())
        if (Status trusted = network->trustAuthorities(options.caFile); !trusted)
            return trusted.error();
    return std::unique_ptr<RemoteBackendClient>(new RemoteBackendClient(*server, *network, options, prefs));
}

RemoteBackendClient::RemoteBackendClient(QUrl server, net::Network& network, const Options& options,
                                         PreferenceStore& prefs)
    : d(std::make_unique<Impl>(this, std::move(server), network, options, prefs))
{
    d->auth.restore();
    // A changed sign-in state may mean another caller or none, while a renewal keeps the account
    // and only brings a new token; realtime is told of the two separately.
    connect(&d->auth, &AuthClient::authStateChanged, this, [this] { d->realtime.callerChanged(); });
    connect(&d->auth, &RemoteAuth::sessionRenewed, this,
            [this] { d->realtime.tokenRenewed(d->auth.accessToken()); });
    connect(&d->realtime, &RemoteRealtime::listening, this, &RemoteBackendClient::realtimeListens);
}

RemoteBackendClient::~RemoteBackendClient()
{
    // Stopped while Impl and this object are still whole, because the realtime hooks reach into
    // both.
    d->realtime.stop();
}

AuthClient& RemoteBackendClient::auth()
{
    return d->auth;
}

FunctionsClient& RemoteBackendClient::functions()
{
    return d->functions;
}

QCoro::Task<Result<RowList>> RemoteBackendClient::executeQuery(Query query)
{
    if (!isPathName(query.table))
        co_return Error::of(errc::UndefinedTable,
                            QStringLiteral("relation \"public.%1\" does not exist").arg(query.table));
    // The client may be destroyed while the request is under way, so `self` is checked before
    // anything else after the wait.
    QPointer<RemoteBackendClient> self(this);
    const QString path = QStringLiteral("/rest/v1/") + query.table;
    const QByteArray method("POST");
    const QByteArray body = wire::encodeQuery(query);
    const Result<net::HttpReply> reply = co_await d->auth.asCaller(method, path, body);
    if (!self)
        co_return closedClient();
    if (!reply)
        co_return reply.error();
    // A long list is read on a thread of the pool, so that the screen waiting for it goes on
    // painting; its rows are shared values, safe to hand back.
    if (reply->body.size() < LongAnswerBytes)
        co_return wire::decodeRows(reply->body);
    // Answers from 262144 bytes on come here. The lambda holds its own reference to the shared
    // bytes, so the thread depends neither on this coroutine nor on the client, and nothing of the
    // client is touched after the wait.
    const QByteArray answer = reply->body;
    const auto read = [answer] { return wire::decodeRows(answer); };
    QFuture<Result<RowList>> reading = QtConcurrent::run(read);
    co_return co_await reading;
}

QCoro::Task<Result<QVariant>> RemoteBackendClient::rpc(const QString& name, const QVariantMap& params)
{
    if (!isPathName(name))
        co_return unknownFunction(name);
    QPointer<RemoteBackendClient> self(this);
    const QString path = QStringLiteral("/rest/v1/rpc/") + name;
    const QByteArray body = wire::encodeArguments(params);
    const QByteArray method("POST");
    const Result<net::HttpReply> reply = co_await d->auth.asCaller(method, path, body);
    if (!self)
        co_return closedClient();
    if (!reply)
        co_return reply.error();
    // Decoded before the account check below, which reads the value; an answer that cannot be
    // decoded returns its error and leaves the session alone.
    Result<QVariant> value = wire::decodeValue(reply->body);
    if (!value)
        co_return value.error();
    // The account and its sessions are gone; so is the sign-in on this device.
    if (name == QLatin1String("delete_user_account") &&
        value->toMap().value(QStringLiteral("success")).toBool())
        d->auth.forgetSession();
    co_return value;
}

bool RemoteBackendClient::realtimeListening() const
{
    return d->realtime.isListening();
}

void RemoteBackendClient::dropConnections()
{
    d->realtime.drop();
}

void RemoteBackendClient::channelSubscribed(RealtimeChannel* channel)
{
    if (channel->bindings().isEmpty())
        return; // nothing to hear (the server takes no subscription without a binding)
    // The serial keeps channels of the same name apart: "orders" may become "orders#1" and, for
    // the next channel or a new subscription, "orders#2".
    const QString topic = channel->name() + QLatin1Char('#') + QString::number(++d->topicSerial);
    d->topics.insert(channel, topic);
    // A channel unsubscribed but kept hears no more; subscribed again, it gets a new topic.
    disconnect(channel, &RealtimeChannel::unsubscribed, this, nullptr);
    // The disconnect above keeps this to one connection per channel, however often it subscribes,
    // so one unsubscribe runs channelRemoved once.
    connect(channel, &RealtimeChannel::unsubscribed, this, [this, channel] { channelRemoved(channel); });
    d->realtime.subscribe(topic, bindingsOf(*channel));
    d->realtime.start();
}

void RemoteBackendClient::channelRemoved(RealtimeChannel* channel)
{
    // The pointer serves only as a key and is not dereferenced. A channel without a topic, such as
    // one with no bindings or one removed before, yields an empty text and is not unsubscribed at
    // the server.
    const QString topic = d->topics.take(channel);
    if (!topic.isEmpty())
        d->realtime.unsubscribe(topic);
    // Without topics there is nothing to listen for; the next channel subscribed with a binding
    // starts realtime again.
    if (d->topics.isEmpty())
        d->realtime.stop();
}

void RemoteBackendClient::deliverToTopic(const QString& topic, const ChangePayload& change)
{
    for (RealtimeChannel* ch : channels())
        if (d->topics.value(ch) == topic) {
            // A topic belongs to one channel, so the search ends here. A change whose topic was
            // removed meanwhile matches no channel and is dropped.
            ch->dispatch(change);
            return;
        }
}

void RemoteBackendClient::announceMissedChanges()
{
    for (RealtimeChannel* ch : channels()) {
        if (!ch->isSubscribed())
            continue;
        // One missed change goes out for each binding, so a channel bound to two tables is
        // dispatched to twice.
        for (const RealtimeChannel::Binding& b : ch->bindings()) {
            ch->dispatch(RealtimeChannel::missedChange(b));
        }
    }
}

} // namespace velto::remote
