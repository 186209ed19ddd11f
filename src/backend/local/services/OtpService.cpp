/*
 * Issues one-time codes for Iraqi phone numbers and turns a correctly typed one into a proof that
 * claimVerification accepts once. handle brings the phone to one key and routes to send or verify,
 * and each of these does its reads and writes in one transaction and returns its reply afterwards.
 * A code's state lives in its otp_codes row: attempts counts the tries, consumed closes it,
 * verified_ms and proof_digest record success, and claimed_ms marks the proof as used. Refusals
 * leave the transaction with a success Status, so only store errors fail it.
 */
#include "backend/local/services/OtpService.h"

#include "backend/local/services/Passwords.h"
#include "backend/local/services/ProcedureArguments.h"
#include "backend/local/store/Database.h"
#include "core/Clock.h"
#include "core/Diagnostics.h"

#include <QJsonDocument>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>

namespace velto::local {

namespace {

// The salt's text, not its decoded bytes, is the HMAC key, so send and verify must both pass it as
// stored. With a salt per row, the same code gives a different digest each time.
QString codeDigest(const QString& code, const QString& salt)
{
    return QString::fromLatin1(
        QMessageAuthenticationCode::hash(code.toUtf8(), salt.toLatin1(), QCryptographicHash::Sha256).toHex());
}

FunctionResponse badRequest(const QString& why)
{
    return jsonResponse(400, {{QStringLiteral("error"), why}});
}

FunctionResponse tooMany(const QString& why)
{
    return jsonResponse(429, {{QStringLiteral("error"), why}});
}

// The store's message goes to the log only; the client learns no more than "internal".
FunctionResponse storeFailure(const Error& e)
{
    diag::log(QStringLiteral("❌ otp: ") + e.message);
    return jsonResponse(500, {{QStringLiteral("error"), QStringLiteral("internal")}});
}

// Codes are kept per stored phone form, so "07…" and "+9647…" share their limits.
QString phoneKey(const QJsonValue& v)
{
    if (!v.isString())
        return {};
    const QString national = nationalIraqiNumber(v.toString());
    // Empty stands for a value that is not a string as well as for one with no national number, so
    // callers need a single test.
    return national.isEmpty() ? QString() : QStringLiteral("+964") + national;
}

} // namespace

FunctionResponse jsonResponse(int status, const QJsonObject& body)
{
    return FunctionResponse{status, QJsonDocument(body).toJson(QJsonDocument::Compact)};
}

OtpService::OtpService(Database& db, const Clock& clock) : m_db(db), m_clock(clock) {}

FunctionResponse OtpService::handle(const QString& subPath, const QJsonObject& body)
{
    const QString phone = phoneKey(body.value(QStringLiteral("phone")));
    if (subPath == QLatin1String("/otp/send")) {
        if (phone.isEmpty())
            return badRequest(QStringLiteral("phone is required"));
        return send(phone);
    }
    if (subPath == QLatin1String("/otp/verify")) {
        const QJsonValue code = body.value(QStringLiteral("code"));
        if (phone.isEmpty() || !code.isString())
            return badRequest(QStringLiteral("phone and code are required"));
        // Trimmed so that a space pasted along with the code does not cost one of the few
        // attempts.
        return verify(phone, code.toString().trimmed());
    }
    return jsonResponse(404, {{QStringLiteral("error"), QStringLiteral("not found")}});
}

FunctionResponse OtpService::send(const QString& phone)
{
    // Read once, so the hourly window, the interval and the stored times agree with each other.
    const qint64 now = m_clock.nowMs();
    QString code;
    std::optional<FunctionResponse> refused;
    Status st = m_db.transaction([&]() -> Status {
        auto recent = m_db.prepare(QStringLiteral(
            "SELECT COUNT(*), MAX(created_ms) FROM otp_codes WHERE phone = ? AND created_ms > ?"));
        if (!recent)
            return recent.error();
        // Consumed codes count too, so replacing a code frees no slot: after five sends a sixth is
        // refused until the oldest is a full hour old. Refused requests add no row and do not
        // prolong the wait.
        recent->bindAll({phone, now - 3600 * 1000});
        if (!recent->next())
            return recent->error() ? Status(*recent->error())
                                   : Status::failure(QStringLiteral("internal"), {});
        const qint64 count = recent->int64(0);
        // MAX over no rows is NULL, which would otherwise read as a time. With a code sent 45000
        // ms ago the interval test refuses, since 45000 < 60000; at 60000 ms it passes.
        const bool any = !recent->isNull(1);
        const qint64 last = recent->int64(1);
        // Ends the query before the same table is written to.
        recent = Statement();
        if (count >= MaxSendsPerHour) {
            refused = tooMany(QStringLiteral("too many codes sent to this phone, try again later"));
            return {};
        }
        if (any && now - last < MinSendIntervalMs) {
            refused = tooMany(QStringLiteral("wait before asking for another code"));
            return {};
        }
        // The draw is 0 to 999999, padded with zeros to six digits: 42 becomes "000042". The code
        // has to stay text, as a number would lose those zeros and give another digest.
        code =
            QStringLiteral("%1").arg(QRandomGenerator::system()->bounded(1000000), 6, 10, QLatin1Char('0'));
        const QString salt = Passwords::randomToken(16);
        // A new code replaces the ones sent before.
        if (auto s =
                m_db.run(QStringLiteral("UPDATE otp_codes SET consumed = 1 WHERE phone = ? AND consumed = 0"),
                         {phone});
            !s)
            return s;
        // The expiry is fixed in the row, so a change of CodeLifetimeMs touches only codes sent
        // after it.
        return m_db.run(
            QStringLiteral("INSERT INTO otp_codes(phone, salt, code_digest, created_ms, expires_ms) "
                           "VALUES (?, ?, ?, ?, ?)"),
            {phone, salt, codeDigest(code, salt), now, now + CodeLifetimeMs});
    });
    // The code is handed out only after the transaction succeeded, so nobody receives one the
    // store does not know.
    if (!st)
        return storeFailure(st.error());
    if (refused)
        return *refused;
    diag::log("otp", QStringLiteral("🔵 رمز التحقق للرقم %1: %2").arg(phone, code));
    if (m_delivery)
        m_delivery(phone, code);
    return jsonResponse(200, {{QStringLiteral("success"), true}});
}

FunctionResponse OtpService::verify(const QString& phone, const QString& code)
{
    const qint64 now = m_clock.nowMs();
    std::optional<FunctionResponse> answer;
    Status st = m_db.transaction([&]() -> Status {
        auto row =
            m_db.prepare(QStringLiteral("SELECT id, salt, code_digest, expires_ms, attempts FROM otp_codes "
                                        "WHERE phone = ? AND consumed = 0 ORDER BY id DESC LIMIT 1"));
        if (!row)
            return row.error();
        row->bind(1, phone);
        // A phone without an open code gets the same reply as a wrong or expired code.
        if (!row->next()) {
            if (row->error())
                return *row->error();
            answer = jsonResponse(200, {{QStringLiteral("valid"), false}});
            return {};
        }
        const qint64 id = row->int64(0);
        const QString salt = row->text(1);
        const QString digest = row->text(2);
        const qint64 expires = row->int64(3);
        const qint64 attempts = row->int64(4);
        row = Statement();
        // The last valid moment is one millisecond before the expiry: a code sent at 0 works at
        // 299999 and not at 300000.
        if (now >= expires) {
            answer = jsonResponse(200, {{QStringLiteral("valid"), false}});
            return {};
        }
        // Tested before the comparison, so after five wrong tries even the right code is refused
        // and only a new send helps.
        if (attempts >= MaxVerifyAttempts) {
            answer = tooMany(QStringLiteral("too many attempts, ask for a new code"));
            return {};
        }
        const bool match =
            Passwords::constantTimeEquals(codeDigest(code, salt).toLatin1(), digest.toLatin1());
        if (!match) {
            // The success Status returned below is what keeps this increment; failing the
            // transaction over a wrong code would undo the count and lift the limit on tries.
            if (auto s = m_db.run(QStringLiteral("UPDATE otp_codes SET attempts = attempts + 1 WHERE id = ?"),
                                  {id});
                !s)
                return s;
            answer = jsonResponse(200, {{QStringLiteral("valid"), false}});
            return {};
        }
        // The plain proof exists only in this reply. The row gets its digest, and closing the code
        // in the same statement means it cannot yield a second proof.
        const QString proof = Passwords::randomToken(32);
        if (auto s = m_db.run(QStringLiteral("UPDATE otp_codes SET attempts = attempts + 1, consumed = 1, "
                                             "verified_ms = ?, proof_digest = ? WHERE id = ?"),
                              {now, Passwords::tokenDigest(proof), id});
            !s)
            return s;
        answer = jsonResponse(200, {{QStringLiteral("valid"), true}, {QStringLiteral("proof"), proof}});
        return {};
    });
    if (!st)
        return storeFailure(st.error());
    // Each path of the lambda that returns a success Status has set `answer`. A new early return
    // must do so too, as reading an empty optional is undefined.
    return *answer;
}

Status OtpService::claimVerification(const QString& phoneIn, const QString& proof, qint64 withinMs)
{
    const QString phone = phoneKey(QJsonValue(phoneIn));
    const qint64 now = m_clock.nowMs();
    if (!phone.isEmpty() && !proof.isEmpty()) {
        // Check and claim are one statement: a proof already taken has claimed_ms set and matches
        // nothing. With withinMs 600000, a phone verified at 1000000 can be claimed up to 1600000.
        // No transaction is opened here, so the claim stands or falls with the caller's sign-up.
        Status claimed = m_db.run(
            QStringLiteral("UPDATE otp_codes SET claimed_ms = ? WHERE phone = ? AND proof_digest = ? AND "
                           "verified_ms >= ? AND claimed_ms IS NULL"),
            {now, phone, Passwords::tokenDigest(proof), now - withinMs});
        // A store error is passed on as it is, so it is not mistaken for an unverified phone.
        if (!claimed)
            return claimed;
        if (m_db.changes() == 1)
            return {};
    }
    return Error::of(QLatin1StringView("phone_not_verified"),
                     QStringLiteral("The phone was not verified with a one-time code"),
                     QStringLiteral("auth"));
}

} // namespace velto::local
