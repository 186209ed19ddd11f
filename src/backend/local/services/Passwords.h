#pragma once

#include <QByteArray>
#include <QString>

namespace velto::local::Passwords {

// PBKDF2-HMAC-SHA256 iterations of a new sign-in secret.
inline constexpr int Iterations = 120000;

// A stored secret: "pbkdf2-sha256$<iterations>$<salt base64>$<key base64>", with a random
// 16-byte salt per secret.
QString hash(const QString& password);
// Whether `password` matches a stored secret; unknown formats never match.
bool verify(const QString& password, const QString& stored);

// PBKDF2 with HMAC-SHA256 (RFC 8018): `keyBytes` bytes derived from `password` and `salt`.
QByteArray pbkdf2Sha256(const QByteArray& password, const QByteArray& salt, int iterations, int keyBytes);

// A random token of `bytes` random bytes, URL-safe base64 without padding.
QString randomToken(int bytes = 32);
// Stored in place of a token: lowercase hex SHA-256 of its UTF-8 bytes.
QString tokenDigest(const QString& token);
// Lowercase hex SHA-256 of the UTF-8 bytes (the profile tables' `password_hash`).
QString sha256Hex(const QString& text);

// Compares two byte strings in time that depends only on their lengths.
bool constantTimeEquals(const QByteArray& a, const QByteArray& b);

} // namespace velto::local::Passwords
