#pragma once

// A throwaway self-signed certificate for localhost and its key (EC P-256, valid until 2126), for
// the tests that speak TLS on the loopback and nothing else.

#include <QByteArray>

namespace velto::test {

inline const QByteArray kCertificate = R"(-----BEGIN CERTIFICATE-----
MIIBfjCCASWgAwIBAgIUJOr8Eu0yjVlYvrMhFE5WiTPtKX8wCgYIKoZIzj0EAwIw
FDESMBAGA1UEAwwJbG9jYWxob3N0MCAXDTI2MTIxNzIyNTU1M1oYDzIxMjYxMTIz
MjI1NTUzWjAUMRIwEAYDVQQDDAlsb2NhbGhvc3QwWTATBgcqhkjOPQIBBggqhkjO
PQMBBwNCAAQi0mWmkHAdwysX2b62ISI2QtUvJcOlJuPzUEM14wTKGKat29W46Xua
6d/Umd3GljD+75d4QUU1+/07tJ7fbwP4o1MwUTAdBgNVHQ4EFgQUwzHEMcSj5mZK
KEEsl7TlD30zp5owHwYDVR0jBBgwFoAUwzHEMcSj5mZKKEEsl7TlD30zp5owDwYD
VR0TAQH/BAUwAwEB/zAKBggqhkjOPQQDAgNHADBEAiBrhP+/a+jU+hK/Xd2yzoM+
VUPWMhtU2bo3ByQZ0/42tgIgY7AcU/TK9ZW/zUVBXHEno44oUZZL6OxtGiXWD5fq
O0Y=
-----END CERTIFICATE-----
)";
inline const QByteArray kKey = R"(-----BEGIN PRIVATE KEY-----
MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQgSgkSZbmdhrtr2EAZ
giVzZgcTDW0q/5lDGfY3eBk8mc6hRANCAAQi0mWmkHAdwysX2b62ISI2QtUvJcOl
JuPzUEM14wTKGKat29W46Xua6d/Umd3GljD+75d4QUU1+/07tJ7fbwP4
-----END PRIVATE KEY-----
)";

} // namespace velto::test
