/*
 * Drives a RateLimiter with a clock the test moves by hand, so refills are checked to the
 * millisecond without waiting. One table-driven test replays timed takes against a single key. Two
 * more check that keys don't share tokens and that buckets which have refilled are dropped from
 * the limiter's size.
 */
#include "server/http/RateLimiter.h"

#include <QTest>

using namespace velto::server;

namespace {

struct Step
{
    qint64 atMs; // the clock when the token is asked for
    bool allowed;
    int retryAfter; // when refused
};

struct Case
{
    RateLimiter::Rule rule;
    QList<Step> steps;
};

} // namespace

Q_DECLARE_METATYPE(Case)

class RateLimiterTest : public QObject
{
    Q_OBJECT
private slots:
    void buckets_data();
    void buckets();
    void keysAreCountedApart();
    void fullBucketsAreForgotten();
};

void RateLimiterTest::buckets_data()
{
    // A rule is written as burst, then tokens a second: {3, 1} grants three takes at 0 ms and the
    // next at 1000 ms.
    QTest::addColumn<Case>("c");
    QTest::newRow("a burst, then one a second") << Case{{3, 1},
                                                        {{0, true, 0},
                                                         {0, true, 0},
                                                         {0, true, 0},
                                                         {0, false, 1},
                                                         {999, false, 1},
                                                         {1000, true, 0},
                                                         {1000, false, 1}}};
    // At 0.1 a second, 4000 ms bring 0.4 of a token, and the missing 0.6 takes 6 s. At 9999 ms
    // only 1 ms is left, which rounds up to 1.
    QTest::newRow("a slow refill says how long") << Case{
        {1, 0.1}, {{0, true, 0}, {0, false, 10}, {4000, false, 6}, {9999, false, 1}, {10000, true, 0}}};
    QTest::newRow("a fast refill rounds up to a second")
        << Case{{1, 5}, {{0, true, 0}, {0, false, 1}, {200, true, 0}, {250, false, 1}}};
    // A minute would bring 60 tokens, but the bucket holds 2, so the third take at 60000 ms is
    // refused.
    QTest::newRow("refill stops at the burst")
        << Case{{2, 1}, {{0, true, 0}, {60000, true, 0}, {60000, true, 0}, {60000, false, 1}}};
    QTest::newRow("a clock going back gives nothing") << Case{{1, 1}, {{5000, true, 0}, {1000, false, 1}}};
}

void RateLimiterTest::buckets()
{
    QFETCH(Case, c);
    qint64 now = 0;
    // Captured by reference, so assigning now moves the limiter's clock.
    RateLimiter limiter([&now] { return now; });
    for (const Step& step : std::as_const(c.steps)) {
        now = step.atMs;
        int retry = -1;
        QCOMPARE(limiter.take(QStringLiteral("k"), c.rule, &retry), step.allowed);
        if (!step.allowed)
            QCOMPARE(retry, step.retryAfter);
    }
}

void RateLimiterTest::keysAreCountedApart()
{
    qint64 now = 0;
    RateLimiter limiter([&now] { return now; });
    const RateLimiter::Rule one{1, 1};
    QVERIFY(limiter.take(QStringLiteral("addr:1.2.3.4"), one));
    QVERIFY(!limiter.take(QStringLiteral("addr:1.2.3.4"), one));
    QVERIFY(limiter.take(QStringLiteral("addr:5.6.7.8"), one));
}

void RateLimiterTest::fullBucketsAreForgotten()
{
    qint64 now = 0;
    RateLimiter limiter([&now] { return now; });
    const RateLimiter::Rule rule{2, 1};
    for (int i = 0; i < 5000; ++i)
        QVERIFY(limiter.take(QStringLiteral("once:%1").arg(i), rule));
    QVERIFY(limiter.size() <= 5000);
    // Two seconds on, every bucket is full again: the sweeps of the next takes drop them.
    now = 2000;
    // The first two takes empty this key's bucket and the rest are refused, so it is not full at
    // the end.
    for (int i = 0; i < 2048; ++i)
        limiter.take(QStringLiteral("later"), rule);
    QVERIFY2(limiter.size() <= 2, qPrintable(QString::number(limiter.size())));
    // A bucket still being refilled is kept: its key stays refused.
    QVERIFY(!limiter.take(QStringLiteral("later"), rule));
}

QTEST_GUILESS_MAIN(RateLimiterTest)
#include "RateLimiterTest.moc"
