#pragma once

#include "core/Result.h"
#include "server/http/HttpMessage.h"

#include <QCoro/QCoroTask>

namespace velto::server {

class PgPool;

// Accounts and sessions (/auth/v1/…) through the database's sign-in functions. The session a
// sign-in answers is the database's object, passed on as it is. Every answer that is not a
// success is the error the device maps: the database raises its refusals as P0001 with the
// refusal's code as the message, and the device gets that code.
namespace auth {

// POST /auth/v1/signup: {"email","password","phone_proof"} (the proof the phone's verified
// one-time code answered), and /auth/v1/token?grant_type=password: {"email","password"}. `token`
// is the device's current session, which the new one replaces. After repeated wrong passwords the
// account refuses every sign-in for a while (too_many_attempts).
QCoro::Task<Result<HttpResponse>> signUp(PgPool& pool, QString token, QByteArray body);
QCoro::Task<Result<HttpResponse>> signIn(PgPool& pool, QString token, QByteArray body);
// POST /auth/v1/token?grant_type=delegate: {"username","password"} of one of the signed-in
// merchant's active delegates, with the merchant's `token`. The merchant's session of the device
// ends; the delegate's session answered names the merchant and, as "delegate_id", the delegate.
QCoro::Task<Result<HttpResponse>> signInDelegate(PgPool& pool, QString token, QByteArray body);
// POST /auth/v1/token?grant_type=refresh_token: {"refresh_token"}. The session answered holds a
// new refresh token; the one sent names nothing from now on.
QCoro::Task<Result<HttpResponse>> refresh(PgPool& pool, QByteArray body);
// POST /auth/v1/logout: ends the session the token names.
QCoro::Task<Result<HttpResponse>> signOut(PgPool& pool, QString token);
// PUT /auth/v1/user: {"current_password","password"}; answers the user. A wrong current password
// is refused as invalid_credentials and counts as a wrong sign-in of the account.
QCoro::Task<Result<HttpResponse>> updatePassword(PgPool& pool, QString token, QByteArray body);
// GET /auth/v1/user: the user the token names; "401" when it names none.
QCoro::Task<Result<HttpResponse>> currentUser(PgPool& pool, QString token);

// The database's refusal (P0001 with a refusal's code as its message) as that code with its
// message; any other error as it is.
Error refusal(const Error& databaseError);
// Whether `code` is one of the refusals `refusal` gives.
bool isRefusal(const QString& code);
// Whether a sign-in answered `error` for its password: a wrong one, or one tried inside the
// account's wait.
bool isFailedSignIn(const Error& error);

} // namespace auth

} // namespace velto::server
