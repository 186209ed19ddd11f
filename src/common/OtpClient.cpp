/*
 * Sends a phone number, and later the code typed for it, to a one-time-code service and turns the
 * replies into results. Both public requests build a JSON body and go through `post`, which picks
 * HTTP or the embedded function by how the client was constructed and returns a bare status and
 * body. Judging the status is left to the callers, so both transports share the same error texts
 * and codes.
 */
#include "common/OtpClient.h"

#include "backend/BackendClient.h"
#include "core/BuildSettings.h"
#include "platform/NetworkModule.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace velto {

namespace {

QString failureText(const char* prefix, const OtpClient::Answer& answer)
{
    return QString::fromLatin1(prefix) + QString::number(answer.status) + QLatin1Char(' ') +
           QString::fromUtf8(answer.body);
}

// A refusal for too many codes or tries is named as such, so that the screens say "try again in a
// while"; any other status is its own code.
QString failureCode(const OtpClient::Answer& answer)
{
    // The screens get a named code for 429, while 503, for example, becomes the text "503".
    return answer.status == 429 ? QString(errc::RateLimited) : QString::number(answer.status);
}

} // namespace

OtpClient::OtpClient(QString baseAddress, QString bearerKey)
    : m_base(std::move(baseAddress)), m_key(std::move(bearerKey)), m_http(true)
{}

// `m_http` keeps its default of false here, which is what sends `post` down the embedded branch.
OtpClient::OtpClient(BackendClient& backend) : m_backend(&backend) {}

OtpClient::~OtpClient() = default;

std::unique_ptr<OtpClient> OtpClient::fromSettings(const BuildSettings& settings, BackendClient& backend)
{
    // An address of nothing but spaces counts as unset too.
    if (settings.otpBackendUrl.trimmed().isEmpty())
        return std::make_unique<OtpClient>(backend);
    QString address = settings.otpBackendUrl.trimmed();
    // All trailing slashes go, so an address ending in "//" still joins the function path with a
    // single slash.
    while (address.endsWith(QLatin1Char('/')))
        address.chop(1);
    return std::make_unique<OtpClient>(address + QStringLiteral("/functions/v1/otp"), settings.otpBackendKey);
}

QCoro::Task<Result<OtpClient::Answer>> OtpClient::post(QString subPath, QJsonObject body) const
{
    if (!m_http) {
        // `m_backend` is a QPointer and turns null once the backend is destroyed, so a late call
        // ends in an error.
        if (!m_backend)
            co_return Result<Answer>::failure(QStringLiteral("internal"), QStringLiteral("no backend"));
        const QString function = QStringLiteral("otp");
        auto reply = co_await m_backend->functions().invoke(function, body, subPath);
        if (!reply)
            co_return reply.error();
        co_return Answer{reply->status, reply->body};
    }
    QString why;
    net::Network* network = net::loadNetwork(&why);
    if (!network)
        co_return net::unavailable(QLatin1String("network"), why);
    // The base already ends in the function's name, so sending a code posts to
    // "/functions/v1/otp/otp/send".
    auto answer = co_await network->postJson(QUrl(m_base + subPath), m_key.toUtf8(),
                                             QJsonDocument(body).toJson(QJsonDocument::Compact), m_timeout);
    if (!answer)
        co_return answer.error();
    co_return Answer{answer->status, answer->body};
}

QCoro::Task<Status> OtpClient::sendOtp(QString phone) const
{
    const QString path = QStringLiteral("/otp/send");
    QJsonObject body;
    body.insert(QStringLiteral("phone"), phone);
    auto answer = co_await post(path, body);
    if (!answer)
        co_return answer.error();
    // A refusal by the service arrives here as an ordinary answer, since `post` fails only when no
    // answer was obtained.
    if (answer->status != 200)
        co_return Status::failure(failureCode(*answer), failureText("Send OTP failed: ", *answer));
    co_return Status{};
}

QCoro::Task<Result<OtpVerification>> OtpClient::verifyOtp(QString phone, QString code) const
{
    const QString path = QStringLiteral("/otp/verify");
    QJsonObject body;
    body.insert(QStringLiteral("phone"), phone);
    body.insert(QStringLiteral("code"), code);
    auto answer = co_await post(path, body);
    if (!answer)
        co_return answer.error();
    if (answer->status != 200)
        co_return Result<OtpVerification>::failure(failureCode(*answer),
                                                   failureText("Verify OTP failed: ", *answer));
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(answer->body, &parseError);
    // A JSON array parses without an error, hence the separate object test and its own text.
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        co_return Result<OtpVerification>::failure(QStringLiteral("decode"),
                                                   QStringLiteral("FormatException: ") +
                                                       (parseError.error != QJsonParseError::NoError
                                                            ? parseError.errorString()
                                                            : QStringLiteral("not a JSON object")));
    const QJsonObject reply = document.object();
    const QJsonValue valid = reply.value(QStringLiteral("valid"));
    OtpVerification verification;
    // The text "true" or the number 1 does not count as valid.
    verification.valid = valid.isBool() && valid.toBool();
    // A wrong code leaves the proof empty even if the reply carries one.
    if (verification.valid)
        verification.proof = reply.value(QStringLiteral("proof")).toString();
    co_return verification;
}

} // namespace velto
