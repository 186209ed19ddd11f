#include "common/OtpClient.h"

#include "backend/BackendClient.h"
#include "core/BuildSettings.h"

#include <QCoro/QCoroNetworkReply>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace velto {

namespace {

QString failureText(const char* prefix, const OtpClient::Answer& answer)
{
    return QString::fromLatin1(prefix) + QString::number(answer.status) + QLatin1Char(' ') +
           QString::fromUtf8(answer.body);
}

} // namespace

OtpClient::OtpClient(QString baseAddress, QString bearerKey, QNetworkAccessManager* network)
    : m_base(std::move(baseAddress)), m_key(std::move(bearerKey)), m_network(network)
{
    if (!m_network) {
        m_ownNetwork = std::make_unique<QNetworkAccessManager>();
        m_network = m_ownNetwork.get();
    }
}

OtpClient::OtpClient(BackendClient& backend) : m_backend(&backend) {}

OtpClient::~OtpClient() = default;

std::unique_ptr<OtpClient> OtpClient::fromSettings(const BuildSettings& settings, BackendClient& backend)
{
    if (settings.otpBackendUrl.trimmed().isEmpty())
        return std::make_unique<OtpClient>(backend);
    QString address = settings.otpBackendUrl.trimmed();
    while (address.endsWith(QLatin1Char('/')))
        address.chop(1);
    return std::make_unique<OtpClient>(address + QStringLiteral("/functions/v1/otp"), settings.otpBackendKey);
}

QCoro::Task<Result<OtpClient::Answer>> OtpClient::post(QString subPath, QJsonObject body) const
{
    if (!m_network) {
        if (!m_backend)
            co_return Result<Answer>::failure(QStringLiteral("internal"), QStringLiteral("no backend"));
        const QString function = QStringLiteral("otp");
        auto reply = co_await m_backend->functions().invoke(function, body, subPath);
        if (!reply)
            co_return reply.error();
        co_return Answer{reply->status, reply->body};
    }

    QNetworkRequest request{QUrl(m_base + subPath)};
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    request.setRawHeader("Authorization", "Bearer " + m_key.toUtf8());
    QNetworkReply* reply = m_network->post(request, QJsonDocument(body).toJson(QJsonDocument::Compact));

    // The wait covers the whole exchange, not only silence on the line; a late answer is dropped
    // with the aborted reply.
    bool timedOut = false;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, reply, [reply, &timedOut] {
        timedOut = true;
        reply->abort();
    });
    timer.start(m_timeout);
    co_await reply;
    timer.stop();
    reply->deleteLater();

    if (timedOut)
        co_return Result<Answer>::failure(
            QStringLiteral("timeout"),
            QStringLiteral("TimeoutException after %1 ms: no answer").arg(m_timeout.count()));
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        co_return Result<Answer>::failure(QStringLiteral("network"), reply->errorString());
    co_return Answer{status.toInt(), reply->readAll()};
}

QCoro::Task<Status> OtpClient::sendOtp(QString phone) const
{
    const QString path = QStringLiteral("/otp/send");
    QJsonObject body;
    body.insert(QStringLiteral("phone"), phone);
    auto answer = co_await post(path, body);
    if (!answer)
        co_return answer.error();
    if (answer->status != 200)
        co_return Status::failure(QString::number(answer->status), failureText("Send OTP failed: ", *answer));
    co_return Status{};
}

QCoro::Task<Result<bool>> OtpClient::verifyOtp(QString phone, QString code) const
{
    const QString path = QStringLiteral("/otp/verify");
    QJsonObject body;
    body.insert(QStringLiteral("phone"), phone);
    body.insert(QStringLiteral("code"), code);
    auto answer = co_await post(path, body);
    if (!answer)
        co_return answer.error();
    if (answer->status != 200)
        co_return Result<bool>::failure(QString::number(answer->status),
                                        failureText("Verify OTP failed: ", *answer));
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(answer->body, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        co_return Result<bool>::failure(QStringLiteral("decode"),
                                        QStringLiteral("FormatException: ") +
                                            (parseError.error != QJsonParseError::NoError
                                                 ? parseError.errorString()
                                                 : QStringLiteral("not a JSON object")));
    const QJsonValue valid = document.object().value(QStringLiteral("valid"));
    co_return valid.isBool() && valid.toBool();
}

} // namespace velto
