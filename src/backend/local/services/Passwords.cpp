/*
 * Makes and checks password secrets, and makes random tokens and their digests. hash packs the
 * scheme, iteration count, salt and key into one string, and verify derives again with the count
 * and salt found there, so raising Iterations leaves existing secrets usable. Tokens are random
 * and get one plain SHA-256, while guessable passwords need the slow derivation. Nothing here
 * keeps state.
 */
#include "backend/local/services/Passwords.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QStringList>

namespace velto::local::Passwords {

namespace {

// Scheme and KeyBytes are part of the stored form: verify demands both exactly, so changing either
// locks out existing secrets. SaltBytes may change, as verify takes any salt that is not empty.
constexpr auto Scheme = "pbkdf2-sha256";
constexpr int KeyBytes = 32;
constexpr int SaltBytes = 16;

QByteArray randomBytes(int count)
{
    QByteArray bytes(count, Qt::Uninitialized);
    auto* gen = QRandomGenerator::system();
    for (int i = 0; i < count; ++i)
        bytes[i] = char(gen->bounded(256));
    return bytes;
}

QByteArray derive(const QString& password, const QByteArray& salt, int iterations)
{
    return pbkdf2Sha256(password.toUtf8(), salt, iterations, KeyBytes);
}

} // namespace

QByteArray pbkdf2Sha256(const QByteArray& password, const QByteArray& salt, int iterations, int keyBytes)
{
    QByteArray key;
    if (iterations < 1 || keyBytes < 1)
        return key;
    QMessageAuthenticationCode hmac(QCryptographicHash::Sha256, password);
    // Each block adds 32 bytes and the surplus is cut at the end: 32 bytes take one block, 40 take
    // two. Blocks count from 1, and the index is hashed with its high byte first.
    for (quint32 block = 1; key.size() < keyBytes; ++block) {
        const char index[4] = {char(block >> 24), char(block >> 16), char(block >> 8), char(block)};
        hmac.reset();
        hmac.addData(salt);
        hmac.addData(index, 4);
        QByteArray u = hmac.result();
        QByteArray t = u;
        // Starts at 1 because the first HMAC above is already one iteration; 120000 iterations
        // leave 119999 passes.
        for (int round = 1; round < iterations; ++round) {
            hmac.reset();
            hmac.addData(u);
            u = hmac.result();
            for (qsizetype i = 0; i < t.size(); ++i)
                t[i] = char(t.at(i) ^ u.at(i));
        }
        key += t;
    }
    key.truncate(keyBytes);
    return key;
}

QString hash(const QString& password)
{
    const QByteArray salt = randomBytes(SaltBytes);
    const QByteArray key = derive(password, salt, Iterations);
    return QStringLiteral("%1$%2$%3$%4")
        .arg(QLatin1String(Scheme))
        .arg(Iterations)
        .arg(QString::fromLatin1(salt.toBase64()), QString::fromLatin1(key.toBase64()));
}

bool verify(const QString& password, const QString& stored)
{
    const QStringList parts = stored.split(QLatin1Char('$'));
    if (parts.size() != 4 || parts.at(0) != QLatin1String(Scheme))
        return false;
    bool ok = false;
    // The upper bound keeps a damaged row from tying up the thread; Iterations must stay within
    // both limits.
    const int iterations = parts.at(1).toInt(&ok);
    // Refuse secrets weaker than the policy rather than trusting whatever the row says.
    if (!ok || iterations < 100000 || iterations > 10000000)
        return false;
    const QByteArray salt = QByteArray::fromBase64(parts.at(2).toLatin1());
    const QByteArray expected = QByteArray::fromBase64(parts.at(3).toLatin1());
    // fromBase64 skips characters it cannot read, so a damaged key shows up here as a wrong
    // length.
    if (salt.isEmpty() || expected.size() != KeyBytes)
        return false;
    return constantTimeEquals(derive(password, salt, iterations), expected);
}

QString randomToken(int bytes)
{
    // The text is longer than the byte count: 16 bytes give 22 characters, 32 give 43.
    return QString::fromLatin1(
        randomBytes(bytes).toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QString tokenDigest(const QString& token)
{
    return sha256Hex(token);
}

QString sha256Hex(const QString& text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

bool constantTimeEquals(const QByteArray& a, const QByteArray& b)
{
    if (a.size() != b.size())
        return false;
    // Differences are gathered without an early exit, so the time does not tell where the first
    // one is.
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a.at(i) ^ b.at(i));
    return diff == 0;
}

} // namespace velto::local::Passwords
