#pragma once

#include "backend/FunctionsClient.h"

#include <functional>

namespace velto {
class Clock;
}

namespace velto::local {

class Database;

// The one-time-code function of the embedded store: 6-digit codes kept only as salted HMAC
// digests, valid for five minutes, a few verify tries per code and a few sends per phone.
// A code leaves the service only through the delivery function and the "otp" debug channel.
// A code verified answers a proof, a random token kept only as its digest, which the sign-up of
// that phone presents.
class OtpService
{
public:
    static constexpr qint64 CodeLifetimeMs = 5 * 60 * 1000;
    static constexpr int MaxVerifyAttempts = 5;
    static constexpr int MaxSendsPerHour = 5;
    static constexpr qint64 MinSendIntervalMs = 60 * 1000;

    using Delivery = std::function<void(const QString& phone, const QString& code)>;

    OtpService(Database& db, const Clock& clock);

    void setDelivery(Delivery delivery) { m_delivery = std::move(delivery); }

    // "/otp/send" {phone} and "/otp/verify" {phone, code}.
    FunctionResponse handle(const QString& subPath, const QJsonObject& body);

    // Takes the verification of `phone` made within the last `withinMs` whose proof (what its
    // verify answered) is `proof`, unless a sign-up took it already, so that one proof of a phone
    // opens one account, and only in the hands of whoever typed its code. Runs inside the caller's
    // transaction; refused ("phone_not_verified") when there is none.
    Status claimVerification(const QString& phone, const QString& proof, qint64 withinMs);

private:
    FunctionResponse send(const QString& phone);
    FunctionResponse verify(const QString& phone, const QString& code);

    Database& m_db;
    const Clock& m_clock;
    Delivery m_delivery;
};

FunctionResponse jsonResponse(int status, const QJsonObject& body);

} // namespace velto::local
