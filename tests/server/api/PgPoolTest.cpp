#include "server/pg/PgPool.h"

#include "support/Await.h"
#include "support/PostgresDatabase.h"
#include "support/StoreFixture.h"

#include <QCoro/QCoroTimer>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QTimer>

using namespace velto;
using namespace velto::server;
using namespace velto::test;

// The server's connections: each request one transaction of its own as its caller, the
// connections shared in order and given back on every path, a lost one opened again.
class PgPoolTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<PostgresDatabase> m_db;
    QString m_uid, m_token;

    PgPool::Options options(int size, int timeoutMs = 5000) const
    {
        return PgPool::Options{m_db->serverConninfo(), size, timeoutMs};
    }

    static QString text(const Result<pg::PgResult>& r)
    {
        return r ? r->text(0, 0) : QStringLiteral("error ") + r.error().toString();
    }

    // Runs the tasks to their ends on the event loop, all at once.
    static void runAll(std::vector<QCoro::Task<void>>& tasks)
    {
        for (auto& task : tasks)
            run(std::move(task));
    }

private slots:
    void initTestCase()
    {
        QString why;
        m_db = PostgresDatabase::create(&why);
        if (!m_db) {
            if (!PostgresDatabase::required())
                QSKIP(qPrintable(why));
            QFAIL(qPrintable(why));
        }
        const QString phone = QStringLiteral("+9647702000001");
        m_db->value(QStringLiteral(
                        "INSERT INTO velto_private.otp_codes(phone, salt, code_digest, created_at, "
                        "expires_at, consumed, verified_at) VALUES ($1, '', '', now() - interval '1 hour', "
                        "now() - interval '1 hour', true, now()) RETURNING id"),
                    {phone});
        PgPool pool(options(1));
        const QString sql = QStringLiteral("SELECT velto.sign_up(p_email => $1, p_password => $2)::text");
        const QVariantList params{emailFor(QStringLiteral("7702000001")), QStringLiteral("secret-123")};
        const auto session = run(pool.asCaller(QString(), sql, params));
        QVERIFY2(session, velto::test::why(session));
        const QJsonObject o = QJsonDocument::fromJson(session->text(0, 0).toUtf8()).object();
        m_token = o.value("access_token").toString();
        m_uid = o.value("user").toObject().value("id").toString();
        QVERIFY(!m_token.isEmpty());
    }

    void theTokenStaysInItsTransaction()
    {
        PgPool pool(options(1));
        const QString caller = QStringLiteral("SELECT velto.uid()::text");
        QCOMPARE(text(run(pool.asCaller(m_token, caller))), m_uid);
        // The same connection next, as nobody: nothing of the last caller is left on it.
        QCOMPARE(text(run(pool.asCaller(QString(), caller))), QString());
        const QString setting = QStringLiteral("SELECT current_setting('velto.token', true)");
        QCOMPARE(text(run(pool.asCaller(QString(), setting))), QString());
        QCOMPARE(pool.connectionCount(), 1);
    }

    void anUnknownTokenFailsBeforeTheStatement()
    {
        PgPool pool(options(1));
        const QString write =
            QStringLiteral("INSERT INTO public.\"User_feedback\"(user_id) VALUES (NULL) RETURNING 1");
        const auto r = run(pool.asCaller(QStringLiteral("not-a-token"), write));
        QVERIFY(!r);
        QCOMPARE(r.error().code, QStringLiteral("401"));
        QCOMPARE(m_db->value(QStringLiteral("SELECT count(*) FROM public.\"User_feedback\"")),
                 QStringLiteral("0"));
    }

    void everyPathGivesTheConnectionBack()
    {
        PgPool pool(options(1, 200));
        struct Case
        {
            QString token;
            QString sql;
            QString code;
        };
        const QList<Case> cases = {
            {QString(), QStringLiteral("SELECT nope"), QStringLiteral("42703")},
            {QStringLiteral("forged"), QStringLiteral("SELECT 1"), QStringLiteral("401")},
            {QString(), QStringLiteral("SELECT 1/0"), QStringLiteral("22012")},
            {QString(), QStringLiteral("SELECT count(*) FROM generate_series(1, 100000000)"),
             QStringLiteral("57014")},
        };
        QElapsedTimer clock;
        clock.start();
        for (const Case& c : cases) {
            const auto r = run(pool.asCaller(c.token, c.sql));
            QVERIFY(!r);
            QCOMPARE(r.error().code, c.code);
        }
        // A request whose caller dropped its task still runs to its end and gives the connection back.
        const QString slow = QStringLiteral("SELECT pg_catalog.count(*) FROM generate_series(1, 100000)");
        (void)pool.asCaller(QString(), slow);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(text(run(pool.asCaller(QString(), QStringLiteral("SELECT 7")))), QStringLiteral("7"));
        QVERIFY2(clock.elapsed() < 10000, "a request waited for a connection that was never given back");
        QCOMPARE(pool.connectionCount(), 1);
        QCOMPARE(pool.waiting(), 0);
    }

    void aFailedStatementIsUndone()
    {
        PgPool admin(PgPool::Options{m_db->adminConninfo(), 1, 5000});
        const QString sql = QStringLiteral("WITH w AS (INSERT INTO velto_private.settings(key, value) "
                                           "VALUES ('pool-test', 'x') RETURNING 1) SELECT 1/0 FROM w");
        const auto r = run(admin.asCaller(QString(), sql));
        QVERIFY(!r);
        QCOMPARE(m_db->value(
                     QStringLiteral("SELECT count(*) FROM velto_private.settings WHERE key = 'pool-test'")),
                 QStringLiteral("0"));
        QCOMPARE(text(run(admin.asCaller(QString(), QStringLiteral("SELECT 1")))), QStringLiteral("1"));
    }

    void waitersAreServedInOrder()
    {
        PgPool pool(options(1));
        QList<int> finished;
        const auto one = [&pool, &finished](int i) -> QCoro::Task<void> {
            const QString sql = QStringLiteral("SELECT pg_catalog.count(*) FROM generate_series(1, 20000)");
            const auto r = co_await pool.asCaller(QString(), sql);
            if (r)
                finished.append(i);
        };
        std::vector<QCoro::Task<void>> tasks;
        for (int i = 0; i < 6; ++i)
            tasks.push_back(one(i));
        QCOMPARE(pool.waiting(), 5);
        runAll(tasks);
        QCOMPARE(finished, (QList<int>{0, 1, 2, 3, 4, 5}));
        QCOMPARE(pool.waiting(), 0);
    }

    void connectionsOpenAsNeededUpToTheSize()
    {
        PgPool pool(options(3));
        QCOMPARE(pool.connectionCount(), 0);
        QCOMPARE(text(run(pool.asCaller(QString(), QStringLiteral("SELECT 1")))), QStringLiteral("1"));
        QCOMPARE(text(run(pool.asCaller(QString(), QStringLiteral("SELECT 2")))), QStringLiteral("2"));
        QCOMPARE(pool.connectionCount(), 1); // one at a time needs no second
        int done = 0;
        const auto one = [&pool, &done]() -> QCoro::Task<void> {
            const QString sql = QStringLiteral("SELECT pg_catalog.count(*) FROM generate_series(1, 20000)");
            const auto r = co_await pool.asCaller(QString(), sql);
            done += r ? 1 : 0;
        };
        std::vector<QCoro::Task<void>> tasks;
        for (int i = 0; i < 7; ++i)
            tasks.push_back(one());
        QCOMPARE(pool.connectionCount(), 3);
        QCOMPARE(pool.waiting(), 4);
        runAll(tasks);
        QCOMPARE(done, 7);
        QCOMPARE(pool.connectionCount(), 3);
    }

    void aLostConnectionIsOpenedAgain()
    {
        PgPool pool(options(1));
        const QString pid = QStringLiteral("SELECT pg_backend_pid()::text");
        const QString first = text(run(pool.asCaller(QString(), pid)));
        QVERIFY(m_db->admin(QStringLiteral("SELECT pg_terminate_backend(%1)").arg(first)));
        QTest::qWait(300); // the connection reads its end
        const QString second = text(run(pool.asCaller(QString(), pid)));
        QVERIFY2(second.toInt() > 0 && second != first, qPrintable(second));
    }

    void aPoolGoneEndsItsRequests()
    {
        auto pool = std::make_unique<PgPool>(options(1));
        QCOMPARE(text(run(pool->asCaller(QString(), QStringLiteral("SELECT 1")))), QStringLiteral("1"));
        const QString sql = QStringLiteral("SELECT pg_catalog.count(*) FROM generate_series(1, 5000000)");
        std::optional<Result<pg::PgResult>> running, waiting;
        const auto keep = [](QCoro::Task<Result<pg::PgResult>> task,
                             std::optional<Result<pg::PgResult>>& into) -> QCoro::Task<void> {
            into.emplace(co_await std::move(task));
        };
        std::vector<QCoro::Task<void>> tasks;
        tasks.push_back(keep(pool->asCaller(QString(), sql), running));
        tasks.push_back(keep(pool->asCaller(QString(), sql), waiting));
        QCOMPARE(pool->waiting(), 1);
        QTest::qWait(20); // the first is in its statement
        pool.reset();
        QElapsedTimer clock;
        clock.start();
        runAll(tasks);
        QVERIFY(clock.elapsed() < 5000);
        QVERIFY(running && !*running && waiting && !*waiting);
        QCOMPARE(running->error().code, QStringLiteral("network"));
        QCOMPARE(waiting->error().code, QStringLiteral("network"));
    }

    void cleanupTestCase() { m_db.reset(); }
};

QTEST_GUILESS_MAIN(PgPoolTest)
#include "PgPoolTest.moc"
