#pragma once

#include <QHash>
#include <QString>

#include <functional>

namespace velto::server {

// Token buckets by key (an address, an account, an e-mail): each holds up to `burst` tokens and
// gains `perSecond` a second; a request takes one. A bucket that has filled up again is as good
// as a new one and is forgotten, so the keys seen once do not stay in memory.
class RateLimiter
{
public:
    struct Rule
    {
        double burst = 10;
        double perSecond = 1;
    };

    explicit RateLimiter(std::function<qint64()> nowMs = {}); // monotonic ms; default QElapsedTimer

    // Takes one token from the bucket of `key`; false (and the whole seconds until one is back
    // in *retryAfter) when it is empty.
    bool take(const QString& key, const Rule& rule, int* retryAfter = nullptr);
    // Puts back the token a take of `key` took, when what it was taken for did not happen (a
    // bucket of failures, taken before the attempt and given back when it did not fail).
    void giveBack(const QString& key);

    // The buckets kept now.
    int size() const { return int(m_buckets.size()); }

private:
    struct Bucket
    {
        double tokens = 0;
        qint64 at = 0; // when `tokens` was counted
        Rule rule;
    };
    static double tokensAt(const Bucket& bucket, qint64 now);
    void sweep(qint64 now);

    std::function<qint64()> m_now;
    QHash<QString, Bucket> m_buckets;
    quint64 m_calls = 0;
};

} // namespace velto::server
