/*
 * Runs the database's sign-in functions and turns their replies into HTTP answers. A route with a
 * body parses it first, so a malformed one is answered without a query, then binds its members as
 * parameters and calls PgPool::asCaller. Sessions, and the user after a password change, come back
 * through jsonReply. A refusal arrives either raised as an error or answered as JSON, and both
 * kinds are looked up in the table of refusalMessages, so the device gets the same code and
 * message either way.
 */
#include "server/api/AuthRoutes.h"

#include "backend/ErrorCodes.h"
#include "server/api/Answers.h"
#include "server/pg/PgPool.h"

#include <QHash>
#include <QJsonDocument>
#include <QPointer>

namespace velto::server::auth {

namespace {

// Keyed by the code the database gives. A new refusal needs an entry here: without one, a raised
// code passes through refusal as a plain P0001 error, and an answered one becomes an internal
// error.
const QHash<QString, QString>& refusalMessages()
{
    static const QHash<QString, QString> messages = {
        {QStringLiteral("invalid_credentials"), QStringLiteral("Invalid login credentials")},
        {QStringLiteral("user_already_exists"), QStringLiteral("User already registered")},
        {QStringLiteral("weak_password"), QStringLiteral("Password should be at least 6 characters.")},
        {QStringLiteral("email_address_invalid"),
         QStringLiteral("Unable to validate email address: invalid format")},
        {QStringLiteral("session_not_found"), QStringLiteral("Auth session missing!")},
        {QStringLiteral("phone_not_verified"),
         QStringLiteral("The phone was not verified with a one-time code")},
        {QStringLiteral("too_many_attempts"),
         QStringLiteral("Too many wrong passwords, try again in a while")},
    };
    return messages;
}

// A member of the body as text; a member that is missing or not a text is empty, which the
// database refuses as it refuses an empty value.
QString member(const QJsonObject& body, const char* name)
{
    return body.value(QLatin1String(name)).toString();
}

// The one JSON value a sign-in function answered, as its text. A function that counts a wrong
// password answers its refusal as {"error": <code>} (raising it would undo the count): that is
// the refusal's error.
Result<HttpResponse> jsonReply(const Result<pg::PgResult>& reply, const char* what)
{
    if (!reply)
        return refusal(reply.error());
    if (reply->rows() != 1 || reply->columns() < 1 || reply->isNull(0, 0))
        return Error::of(errc::Internal,
                         QStringLiteral("the database answered no %1").arg(QLatin1String(what)));
    QByteArray body(reply->raw(0, 0), reply->length(0, 0));
    const QJsonObject o = QJsonDocument::fromJson(body).object();
    // Only a text under "error" is a refusal: {"error":"weak_password"} becomes that code with its
    // message. A reply without such a member, even JSON that is no object, goes out with its bytes
    // unchanged.
    if (const QJsonValue refused = o.value(QLatin1String("error")); refused.isString()) {
        const auto it = refusalMessages().constFind(refused.toString());
        if (it == refusalMessages().cend())
            return Error::of(errc::Internal, QStringLiteral("the database answered an unknown refusal"));
        return Error{it.key(), *it, QStringLiteral("auth")};
    }
    return jsonAnswer(std::move(body));
}

// The session a sign-in statement answers, run as the device's current session (which the new one
// replaces).
QCoro::Task<Result<HttpResponse>> sessionAs(PgPool& pool, QString token, QString sql, QVariantList params)
{
    // The pool may be destroyed while the first query is awaited. The retry is then skipped and
    // the first error answered, instead of calling through a dangling reference.
    const QPointer<PgPool> alive(&pool);
    Result<pg::PgResult> reply = co_await pool.asCaller(token, sql, params);
    // A device whose session ran out signs in again: the new session replaces none.
    if (!reply && reply.error().code == errc::Unauthorized && alive) {
        // The retry runs once, and only after Unauthorized. A wrong password comes back as a
        // refusal, so it is not tried, and counted, a second time.
        const QString nobody;
        reply = co_await pool.asCaller(nobody, sql, params);
    }
    co_return jsonReply(reply, "session");
}

// The function name becomes part of the statement's text, so it must be fixed in the code, as in
// signIn, and never come from a request. The email and password travel apart as $1 and $2.
QCoro::Task<Result<HttpResponse>> startSession(PgPool& pool, QString function, QString token, QByteArray body)
{
    const Result<QJsonObject> fields = bodyObject(body);
    if (!fields)
        co_return fields.error();
    const QString sql =
        QStringLiteral("SELECT velto.%1(p_email => $1, p_password => $2)::text").arg(function);
    const QVariantList params{member(*fields, "email"), member(*fields, "password")};
    co_return co_await sessionAs(pool, std::move(token), sql, params);
}

} // namespace

Error refusal(const Error& databaseError)
{
    // Both code and message must match. P0001 with weak_password becomes weak_password with its
    // text; P0001 with a message outside the table, or another code carrying that word, is
    // returned as it came.
    const auto it = refusalMessages().constFind(databaseError.message);
    if (databaseError.code != QLatin1String("P0001") || it == refusalMessages().cend())
        return databaseError;
    return Error{databaseError.message, *it, QStringLiteral("auth")};
}

bool isRefusal(const QString& code)
{
    return refusalMessages().contains(code);
}

bool isFailedSignIn(const Error& error)
{
    // The "auth" detail is what refusal and jsonReply put on a refusal, so an error from elsewhere
    // that shares a code does not count as a failed password.
    return error.details == QLatin1String("auth") && (error.code == QLatin1String("invalid_credentials") ||
                                                      error.code == QLatin1String("too_many_attempts"));
}

QCoro::Task<Result<HttpResponse>> signUp(PgPool& pool, QString token, QByteArray body)
{
    const Result<QJsonObject> fields = bodyObject(body);
    if (!fields)
        co_return fields.error();
    const QString sql =
        QStringLiteral("SELECT velto.sign_up(p_email => $1, p_password => $2, p_phone_proof => $3)::text");
    const QVariantList params{member(*fields, "email"), member(*fields, "password"),
                              member(*fields, "phone_proof")};
    co_return co_await sessionAs(pool, std::move(token), sql, params);
}

QCoro::Task<Result<HttpResponse>> signIn(PgPool& pool, QString token, QByteArray body)
{
    const QString function = QStringLiteral("sign_in");
    co_return co_await startSession(pool, function, std::move(token), std::move(body));
}

QCoro::Task<Result<HttpResponse>> signInDelegate(PgPool& pool, QString token, QByteArray body)
{
    const Result<QJsonObject> fields = bodyObject(body);
    if (!fields)
        co_return fields.error();
    // Only from the merchant's own session: without it there is no merchant to look in.
    if (token.isEmpty())
        co_return Error{QStringLiteral("session_not_found"), QStringLiteral("Auth session missing!"),
                        QStringLiteral("auth")};
    const QString sql =
        QStringLiteral("SELECT velto.sign_in_delegate(p_username => $1, p_password => $2)::text");
    const QVariantList params{member(*fields, "username"), member(*fields, "password")};
    // Called directly and not through sessionAs, whose retry without a token would leave no
    // merchant to look in. A merchant session that has run out is therefore answered as an error.
    const Result<pg::PgResult> reply = co_await pool.asCaller(token, sql, params);
    co_return jsonReply(reply, "session");
}

QCoro::Task<Result<HttpResponse>> refresh(PgPool& pool, QByteArray body)
{
    const Result<QJsonObject> fields = bodyObject(body);
    if (!fields)
        co_return fields.error();
    // The access token has usually run out by now: the refresh token alone names the session.
    const QString nobody;
    const QString sql = QStringLiteral("SELECT velto.refresh_session(p_refresh_token => $1)::text");
    const QVariantList params{member(*fields, "refresh_token")};
    const Result<pg::PgResult> reply = co_await pool.asCaller(nobody, sql, params);
    co_return jsonReply(reply, "session");
}

QCoro::Task<Result<HttpResponse>> signOut(PgPool& pool, QString token)
{
    // Without a token there is no session to end: the database is not asked, and the answer is the
    // same empty object as after a real sign-out.
    if (!token.isEmpty()) {
        const QString sql = QStringLiteral("SELECT velto.sign_out()");
        const Result<pg::PgResult> reply = co_await pool.asCaller(token, sql);
        if (!reply)
            co_return refusal(reply.error());
    }
    co_return jsonAnswer(QByteArrayLiteral("{}"));
}

QCoro::Task<Result<HttpResponse>> updatePassword(PgPool& pool, QString token, QByteArray body)
{
    const Result<QJsonObject> fields = bodyObject(body);
    if (!fields)
        co_return fields.error();
    const QString sql =
        QStringLiteral("SELECT velto.update_password(p_current_password => $1, p_new_password => $2)::text");
    const QVariantList params{member(*fields, "current_password"), member(*fields, "password")};
    const Result<pg::PgResult> reply = co_await pool.asCaller(token, sql, params);
    Result<HttpResponse> answer = jsonReply(reply, "user");
    if (!answer)
        co_return answer;
    // The database may answer the user alone or a session that holds it.
    const QJsonObject o = QJsonDocument::fromJson(answer->body).object();
    // {"user":{"id":1}} goes out as {"id":1}. A user answered alone keeps the database's bytes;
    // only the wrapped form is written anew.
    if (o.contains(QLatin1String("user")))
        answer->body =
            QJsonDocument(o.value(QLatin1String("user")).toObject()).toJson(QJsonDocument::Compact);
    co_return answer;
}

QCoro::Task<Result<HttpResponse>> currentUser(PgPool& pool, QString token)
{
    const Error nobody = Error::of(errc::Unauthorized, QStringLiteral("no session"));
    if (token.isEmpty())
        co_return nobody;
    const QString sql = QStringLiteral("SELECT velto.current_user()::text");
    const Result<pg::PgResult> reply = co_await pool.asCaller(token, sql);
    if (!reply)
        co_return refusal(reply.error());
    // A null user means the token names nobody, which is Unauthorized. jsonReply would make it an
    // internal error, so the reply is read here instead.
    if (reply->rows() != 1 || reply->isNull(0, 0))
        co_return nobody;
    co_return jsonAnswer(QByteArray(reply->raw(0, 0), reply->length(0, 0)));
}

} // namespace velto::server::auth
