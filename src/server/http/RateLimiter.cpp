/*
 * No timer refills the buckets: take works out a bucket's tokens from the time since they were
 * last counted, then stores the new count and time together. Now and then it first runs sweep,
 * which drops the buckets that are full. giveBack raises the stored count alone, so the time
 * already waited still counts.
 */
#include "server/http/RateLimiter.h"

#include <QElapsedTimer>

#include <cmath>
#include <memory>

namespace velto::server {

namespace {

// Every this many takes, the buckets that are full again go.
constexpr quint64 SweepEvery = 1024;

} // namespace

RateLimiter::RateLimiter(std::function<qint64()> nowMs) : m_now(std::move(nowMs))
{
    if (!m_now) {
        auto clock = std::make_shared<QElapsedTimer>();
        clock->start();
        m_now = [clock] { return clock->elapsed(); };
    }
}

double RateLimiter::tokensAt(const Bucket& bucket, qint64 now)
{
    const double gained = double(qMax<qint64>(0, now - bucket.at)) / 1000.0 * bucket.rule.perSecond;
    return qMin(bucket.rule.burst, bucket.tokens + gained);
}

void RateLimiter::sweep(qint64 now)
{
    for (auto it = m_buckets.begin(); it != m_buckets.end();) {
        if (tokensAt(*it, now) >= it->rule.burst)
            it = m_buckets.erase(it);
        else
            ++it;
    }
}

bool RateLimiter::take(const QString& key, const Rule& rule, int* retryAfter)
{
    const qint64 now = m_now();
    // Sweeping comes before the lookup, as an erase could invalidate the iterator.
    if (++m_calls % SweepEvery == 0)
        sweep(now);
    auto it = m_buckets.find(key);
    if (it == m_buckets.end())
        it = m_buckets.insert(key, Bucket{rule.burst, now, rule});
    it->rule = rule;
    it->tokens = tokensAt(*it, now);
    it->at = now;
    if (it->tokens >= 1) {
        it->tokens -= 1;
        return true;
    }
    if (retryAfter) {
        // With 0.25 tokens at 0.5 a second, 0.75 / 0.5 = 1.5 s is reported as 2. The 1e-9 keeps a
        // rounding error from turning 2 s into 3; a rate of zero reports a day.
        const double seconds = rule.perSecond > 0 ? (1 - it->tokens) / rule.perSecond : 86400.0;
        *retryAfter = qMax(1, int(std::ceil(qMin(seconds, 86400.0) - 1e-9)));
    }
    return false;
}

void RateLimiter::giveBack(const QString& key)
{
    // A bucket no longer kept was full again.
    const auto it = m_buckets.find(key);
    if (it != m_buckets.end())
        it->tokens = qMin(it->rule.burst, it->tokens + 1);
}

} // namespace velto::server
