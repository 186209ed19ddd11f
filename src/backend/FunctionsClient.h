#pragma once

#include "core/Result.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QJsonObject>

namespace velto {

// The answer of an edge function: its HTTP status and body.
struct FunctionResponse
{
    int status = 0;
    QByteArray body;
    bool ok() const { return status >= 200 && status < 300; }
    QJsonObject json() const;
};

// The data backend's edge functions: named endpoints that take a JSON body.
class FunctionsClient
{
public:
    virtual ~FunctionsClient() = default;
    // POSTs `body` to the function; `subPath` is appended to the function's address
    // ("/otp/send"). A transport failure is an error; any HTTP answer is a FunctionResponse.
    virtual QCoro::Task<Result<FunctionResponse>> invoke(const QString& name, const QJsonObject& body,
                                                         const QString& subPath = {}) = 0;
};

} // namespace velto
