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

// POST /auth/v1/signup and /auth/v1/token?grant_type=password: {"email","password"}. `token` is
// the device's current session, which the new one replaces.
QCoro::Task<Result<HttpResponse>> signUp(PgPool& pool, QString token, QByteArray body);
QCoro::Task<Result<HttpResponse>> signIn(PgPool& pool, QString token, QByteArray body);
// POST /auth/v1/token?grant_type=refresh_token: {"refresh_token"}.
QCoro::Task<Result<HttpResponse>> refresh(PgPool& pool, QByteArray body);
// POST /auth/v1/logout: ends the session the token names.
QCoro::Task<Result<HttpResponse>> signOut(PgPool& pool, QString token);
// PUT /auth/v1/user: {"password"}; answers the user.
QCoro::Task<Result<HttpResponse>> updatePassword(PgPool& pool, QString token, QByteArray body);
// GET /auth/v1/user: the user the token names; "401" when it names none.
QCoro::Task<Result<HttpResponse>> currentUser(PgPool& pool, QString token);

// The database's refusal (P0001 with a refusal's code as its message) as that code with its
// message; any other error as it is.
Error refusal(const Error& databaseError);
// Whether `code` is one of the refusals `refusal` gives.
bool isRefusal(const QString& code);

} // namespace auth

} // namespace velto::server
