/*
 * Sends the backend's requests to the server and carries its changes back to the channels.
 * Queries, procedure calls and functions go through call(), which settles the session first, then
 * through callAsCaller(), which puts the current token on the connection and runs the statement.
 * The auth object is handed callAsCaller() directly, so its own statements do not pass through
 * that session step again. Realtime runs on a second connection while a channel is subscribed and
 * reports through hooks into this client. The parts share the Impl, whose member order matters.
 */
#include "backend/postgres/PostgresBackendClient.h"

#include "backend/local/store/Database.h"
#include "backend/local/store/Schema.h"
#include "backend/postgres/PgConnection.h"
#include "backend/postgres/PgQueryCompiler.h"
#include "backend/postgres/PgRowDecoder.h"
#include "backend/postgres/PostgresAuth.h"
#include "backend/postgres/PostgresRealtime.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>

namespace velto::pg {

namespace {

// Type oids of the replies a procedure gives.
enum : unsigned int
{
    BoolOid = 16,
    Int8Oid = 20,
    Int2Oid = 21,
    Int4Oid = 23,
    JsonOid = 114,
    Float4Oid = 700,
    Float8Oid = 701,
    NumericOid = 1700,
    VoidOid = 2278,
    JsonbOid = 3802,
};

// A procedure's JSON reply as the embedded store's procedures give it: maps as QVariantMap, lists
// as QVariantList, whole numbers as qint64.
QVariant replyVariant(const QJsonValue& value)
{
    // Containers are walked recursively, so a list inside a map inside a list comes out as plain
    // Qt containers at every level.
    if (value.isObject()) {
        QVariantMap map;
        const QJsonObject o = value.toObject();
        for (auto it = o.begin(); it != o.end(); ++it)
            map.insert(it.key(), replyVariant(it.value()));
        return map;
    }
    if (value.isArray()) {
        QVariantList list;
        for (const QJsonValue& v : value.toArray())
            list.append(replyVariant(v));
        return list;
    }
    return jsonToVariant(value);
}

// Reads only the first row's first column. No row, no column or an SQL NULL gives an invalid
// QVariant; otherwise the column's type oid decides how the text is decoded.
QVariant replyValue(const PgResult& reply)
{
    if (reply.rows() < 1 || reply.columns() < 1 || reply.isNull(0, 0))
        return QVariant();
    // decode::text works from a column definition, so one is made up here with just its type set.
    // Scalars then go through a decoder of the row module rather than a second one kept here.
    const auto value = [&](local::ColumnType type) {
        local::ColumnDef column;
        column.type = type;
        return decode::text(column, reply.raw(0, 0), reply.length(0, 0));
    };
    switch (reply.typeOf(0)) {
    case VoidOid:
        return QVariant();
    case BoolOid:
        return value(local::ColumnType::Boolean);
    case Int2Oid:
    case Int4Oid:
    case Int8Oid:
        // The three integer widths share one decoding, so a caller need not know which width the
        // procedure declares.
        return value(local::ColumnType::BigInt);
    case Float4Oid:
    case Float8Oid:
    case NumericOid:
        return value(local::ColumnType::Numeric);
    case JsonOid:
    case JsonbOid: {
        // QJsonDocument parses only an object or an array at the top level, while a procedure may
        // reply with a bare scalar. Wrapped, 5 becomes [5] and element 0 is the 5; an object or
        // array comes through the same way.
        const QByteArray wrapped = '[' + QByteArray(reply.raw(0, 0), reply.length(0, 0)) + ']';
        return replyVariant(QJsonDocument::fromJson(wrapped).array().at(0));
    }
    default:
        return reply.text(0, 0);
    }
}

// Accepts 1 to 63 letters, digits or underscores, letters in the Unicode sense. rpc() relies on it
// because function and parameter names become part of the SQL text and cannot be bound as values.
bool isName(const QString& s)
{
    if (s.isEmpty() || s.size() > 63)
        return false;
    for (const QChar c : s)
        if (!(c.isLetterOrNumber() || c == QLatin1Char('_')))
            return false;
    return true;
}

} // namespace

// The edge functions run on the server, as the caller, through one function that routes them.
class PostgresFunctions : public FunctionsClient
{
public:
    explicit PostgresFunctions(PostgresBackendClient& client) : m_client(client) {}

    QCoro::Task<Result<FunctionResponse>> invoke(const QString& name, const QJsonObject& body,
                                                 const QString& subPath) override
    {
        // The cast to text lets the reply be parsed as JSON below whatever type the function
        // returns. The body travels as compact JSON text and is cast to jsonb on the server.
        const QString sql = QStringLiteral(
            "SELECT velto.invoke_function(p_name => $1, p_body => $2::jsonb, p_sub_path => $3)::text");
        const QVariantList params{name, QString::fromUtf8(QJsonDocument(body).toJson(QJsonDocument::Compact)),
                                  subPath};
        const Result<PgResult> reply = co_await m_client.call(sql, params);
        if (!reply)
            co_return reply.error();
        // A reply that is not a JSON object parses to an empty one, which leaves the status 0 and
        // the body empty instead of raising an error.
        const QJsonObject answer = QJsonDocument::fromJson(reply->text(0, 0).toUtf8()).object();
        FunctionResponse response;
        response.status = answer.value(QLatin1String("status")).toInt();
        const QJsonValue out = answer.value(QLatin1String("body"));
        // Objects and arrays are serialised again, while a string is handed over as its bare
        // characters: the JSON "ok" becomes the two bytes ok, without quotes.
        if (out.isObject())
            response.body = QJsonDocument(out.toObject()).toJson(QJsonDocument::Compact);
        else if (out.isArray())
            response.body = QJsonDocument(out.toArray()).toJson(QJsonDocument::Compact);
        else if (out.isString())
            response.body = out.toString().toUtf8();
        co_return response;
    }

private:
    PostgresBackendClient& m_client;
};

struct PostgresBackendClient::Impl
{
    // The lambdas hold q and this as plain pointers. That works because the client owns the Impl
    // through a unique_ptr, so the Impl's address does not change during its life.
    Impl(PostgresBackendClient* q, Options o, PreferenceStore& prefs)
        : options(std::move(o)), connection(options.conninfo),
          auth([q](QString sql,
                   QVariantList params) { return q->callAsCaller(std::move(sql), std::move(params)); },
               prefs, QStringLiteral("sb-") + options.storageLabel + QStringLiteral("-auth-token")),
          functions(*q),
          realtime(options.conninfo,
                   PostgresRealtime::Hooks{[this] { return auth.accessToken(); },

                                           [q](const ChangePayload& change) { q->deliverChange(change); },
                                           [q] { q->announceMissedChanges(); }})
    {}

    // Members are initialised in this order and destroyed in reverse. options comes first because
    // the connection, the storage key and realtime are built from it; realtime comes after auth
    // because its token hook reads auth, and so it is also destroyed before it.
    Options options;
    PgConnection connection;
    PostgresAuth auth;
    PostgresFunctions functions;
    PostgresRealtime realtime;
    // False until the server has confirmed or rejected the session, or the auth state has changed.
    // While it is false, call() asks the server before running a statement for a signed-in caller.
    bool sessionChecked = false;
};

PostgresBackendClient::PostgresBackendClient(Options options, PreferenceStore& prefs, QObject* parent)
    : BackendClient(parent), d(std::make_unique<Impl>(this, std::move(options), prefs))
{
    // Restoring before the handler is connected means nothing emitted meanwhile can mark the
    // stored session as checked.
    d->auth.restore();
    connect(&d->auth, &AuthClient::authStateChanged, this, [this] {
        d->sessionChecked = true; // a session just made or ended needs no check
        d->realtime.callerChanged();
    });
    connect(&d->realtime, &PostgresRealtime::listening, this, &PostgresBackendClient::realtimeListens);
}

PostgresBackendClient::~PostgresBackendClient()
{
    // Stopped while the Impl is still whole, since the hooks reach into auth and this client.
    d->realtime.stop();
}

AuthClient& PostgresBackendClient::auth()
{
    return d->auth;
}

FunctionsClient& PostgresBackendClient::functions()
{
    return d->functions;
}

QCoro::Task<Result<PgResult>> PostgresBackendClient::callAsCaller(QString sql, QVariantList params)
{
    // The token is read at each statement, so one renewed or dropped since the last statement
    // takes effect here.
    d->connection.setCallerToken(d->auth.accessToken());
    co_return co_await d->connection.exec(std::move(sql), std::move(params));
}

// Three cases: an expired session is refreshed, an unexpired but unchecked one is verified with
// the server, and anything else goes straight on. The outcome of refresh() is not examined; the
// statement runs with whatever token auth holds afterwards, which is empty when nobody is signed
// in.
QCoro::Task<Result<PgResult>> PostgresBackendClient::call(QString sql, QVariantList params)
{
    // The client may be destroyed while a statement is awaited, so self is tested after each wait
    // before a member is touched again.
    QPointer<PostgresBackendClient> self(this);
    if (d->auth.currentSession() && d->auth.accessExpired()) {
        (void)co_await d->auth.refresh();
        if (!self)
            co_return lostConnection();
    } else if (d->auth.currentSession() && !d->sessionChecked) {
        // A session taken up from the preferences may have been ended elsewhere (a password
        // changed on another device): the server says whether it still knows the token.
        const Result<PgResult> known =
            co_await callAsCaller(QStringLiteral("SELECT velto.uid() IS NOT NULL"), {});
        if (!self)
            co_return lostConnection();
        // A check that fails, for example because the server cannot be reached, says nothing about
        // the session; the flag stays false and the next call asks again.
        if (known) {
            d->sessionChecked = true;
            // PostgreSQL writes true as "t" in text form.
            if (known->text(0, 0) != QLatin1String("t"))
                (void)co_await d->auth.refresh();
            if (!self)
                co_return lostConnection();
        }
    }
    co_return co_await callAsCaller(std::move(sql), std::move(params));
}

QCoro::Task<Result<RowList>> PostgresBackendClient::executeQuery(Query query)
{
    QPointer<PostgresBackendClient> self(this);
    // Compiled before the first wait, so a request that cannot be compiled returns its error
    // without reaching the server.
    auto statement = PgQueryCompiler(local::Schema::instance()).compile(query);
    if (!statement)
        co_return statement.error();
    // An empty statement means there is nothing to run; the caller gets an empty list, not an
    // error.
    if (statement->sql.isEmpty())
        co_return RowList{};
    const Result<PgResult> result = co_await call(statement->sql, statement->params);
    if (!self)
        co_return lostConnection();
    if (!result)
        co_return result.error();
    if (!statement->returnsRows)
        co_return RowList{};
    co_return decode::rows(*result, statement->shapes);
}

QCoro::Task<Result<QVariant>> PostgresBackendClient::rpc(const QString& name, const QVariantMap& params)
{
    if (!isName(name))
        co_return Error::of(
            errc::UndefinedFunction,
            QStringLiteral("Could not find the function public.%1 in the schema cache").arg(name));
    // Named arguments: the server picks the function by its parameters' names, as the embedded
    // store reads them, and converts each text to the parameter's type.
    QStringList arguments;
    QVariantList values;
    // The map is walked in key order, which need not be the order the function declares; named
    // arguments make that harmless.
    for (auto it = params.cbegin(); it != params.cend(); ++it) {
        if (!isName(it.key()))
            co_return Error::of(
                errc::UndefinedFunction,
                QStringLiteral("Could not find the function public.%1 in the schema cache").arg(name));
        // Appended before the placeholder is written, so the list's size is the 1-based number of
        // this value: the first gets $1, the second $2.
        values.append(it.value());
        arguments.append(local::sqlIdentifier(it.key()) + QStringLiteral(" => $") +
                         QString::number(values.size()));
    }
    // For a function f with parameters a and b this amounts to SELECT public.f(a => $1, b => $2);
    // without parameters the parentheses stay empty.
    const QString sql = QStringLiteral("SELECT public.%1(%2)")
                            .arg(local::sqlIdentifier(name), arguments.join(QStringLiteral(", ")));
    QPointer<PostgresBackendClient> self(this);
    const Result<PgResult> reply = co_await call(sql, values);
    if (!self)
        co_return lostConnection();
    if (!reply)
        co_return reply.error();
    QVariant value = replyValue(*reply);
    // The account and its sessions are gone; so is the sign-in on this device.
    if (name == QLatin1String("delete_user_account") &&
        value.toMap().value(QStringLiteral("success")).toBool())
        d->auth.forgetSession();
    co_return value;
}

bool PostgresBackendClient::realtimeListening() const
{
    return d->realtime.isListening();
}

void PostgresBackendClient::dropConnections()
{
    d->connection.close();
    // Realtime closes its connection and listens again at once, but only if it was running.
    d->realtime.callerChanged();
}

void PostgresBackendClient::channelSubscribed(RealtimeChannel*)
{
    // Has no effect when realtime already runs, so each further subscription may call it.
    d->realtime.start();
}

void PostgresBackendClient::channelRemoved(RealtimeChannel*)
{
    // All channels share one listening connection, so it is kept as long as one of them is still
    // subscribed.
    for (RealtimeChannel* ch : channels())
        if (ch->isSubscribed())
            return;
    d->realtime.stop();
}

void PostgresBackendClient::announceMissedChanges()
{
    for (RealtimeChannel* ch : channels()) {
        if (!ch->isSubscribed())
            continue;
        // Nobody knows what was missed, so a change is made up for each binding. With a filter id
        // = 7 both rows hold just id 7, so a match on that column finds the value it asks for in
        // the new row as in the old. A binding to all events gets Update, since a change carries
        // one concrete event.
        for (const RealtimeChannel::Binding& b : ch->bindings()) {
            ChangePayload change;
            change.type = b.event == ChangeEvent::All ? ChangeEvent::Update : b.event;
            change.schema = b.schema;
            change.table = b.table;
            if (!b.filterColumn.isEmpty())
                change.newRow.insert(b.filterColumn, b.filterValue);
            change.oldRow = change.newRow;
            ch->dispatch(change);
        }
    }
}

} // namespace velto::pg
