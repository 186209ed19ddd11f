#pragma once

#include "backend/FunctionsClient.h"
#include "backend/local/query/Caller.h"

#include <functional>

namespace velto {
class Clock;
}

namespace velto::local {

class Database;
class OtpService;

// The edge functions of the embedded store. `send_notification` records a notice for a portal
// customer, but only from a signed-in merchant to a customer who approved that merchant's link;
// `otp` is the one-time-code service.
class LocalFunctions : public FunctionsClient
{
public:
    LocalFunctions(Database& db, OtpService& otp, const Clock& clock, std::function<Caller()> caller);

    QCoro::Task<Result<FunctionResponse>> invoke(const QString& name, const QJsonObject& body,
                                                 const QString& subPath = {}) override;

    Result<FunctionResponse> invokeNow(const QString& name, const QJsonObject& body,
                                       const QString& subPath = {});

private:
    FunctionResponse sendNotification(const QJsonObject& body);

    Database& m_db;
    OtpService& m_otp;
    const Clock& m_clock;
    std::function<Caller()> m_caller;
};

} // namespace velto::local
