#pragma once

#include "core/Result.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>

#include <chrono>

namespace velto {

class BackendClient;
struct BuildSettings;

// What the check of a code answered: whether the code was right and, when it was, the phone's
// proof, which the sign-up of that phone presents (empty when the backend gave none).
struct OtpVerification
{
    bool valid = false;
    QString proof;
};

// The one-time-code client of the sign-up wizards. Two operations against the `otp` function of
// the one-time-code backend: `sendOtp` and `verifyOtp`. With a configured backend address the
// requests are plain HTTP POSTs; with the embedded default (no address) the same exchange goes to
// the embedded store's local `otp` function. The client keeps no state between requests.
class OtpClient
{
public:
    static constexpr std::chrono::milliseconds DefaultTimeout{20000};

    // HTTP: `baseAddress` is the backend's address followed by "/functions/v1/otp".
    OtpClient(QString baseAddress, QString bearerKey);
    // Embedded: the backend's local `otp` function.
    explicit OtpClient(BackendClient& backend);
    ~OtpClient();
    OtpClient(const OtpClient&) = delete;
    OtpClient& operator=(const OtpClient&) = delete;

    // The client a sign-up screen uses: HTTP when the build names a one-time-code backend,
    // otherwise the embedded store's function.
    static std::unique_ptr<OtpClient> fromSettings(const BuildSettings& settings, BackendClient& backend);

    // A failure is "Send OTP failed: " + status + " " + body, a transport error or the time-out.
    QCoro::Task<Status> sendOtp(QString phone) const;
    // Valid only when the answer's `valid` is the JSON boolean true; its `proof` when that is a
    // text. A non-200 answer is "Verify OTP failed: " + status + " " + body; a 200 body that is no
    // JSON object is an error.
    QCoro::Task<Result<OtpVerification>> verifyOtp(QString phone, QString code) const;

    const QString& baseAddress() const { return m_base; }
    // Tests shorten the wait.
    void setTimeout(std::chrono::milliseconds timeout) { m_timeout = timeout; }

    struct Answer
    {
        int status = 0;
        QByteArray body;
    };

private:
    QCoro::Task<Result<Answer>> post(QString subPath, QJsonObject body) const;

    QString m_base;
    QString m_key;
    QPointer<BackendClient> m_backend;
    bool m_http = false;
    std::chrono::milliseconds m_timeout = DefaultTimeout;
};

} // namespace velto
