/*
 * Drives a connection pool against a real PostgreSQL database and checks what each request leaves
 * behind: who the caller was, what was written, and whether the connection went back. One database
 * and one signed-up user are made first and shared by the tests, while each test builds its own
 * pool, often of size one so that successive requests must meet on the same connection. Requests
 * are coroutine tasks that are run to their ends on the event loop; results are then compared as
 * text or as error codes. Several tests count rows in the shared tables, so those that commit rows
 * or create tables remove them before they end.
 */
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
    // Filled in by initTestCase and read by the later tests: the user's id as text, to compare
    // with velto.uid(), and the access token that makes a request run as that user.
    QString m_uid, m_token;

    // The time limit is what ends a long statement with 57014 in the tests below, so tests of that
    // path pass a few hundred milliseconds and the others keep the roomy default.
    PgPool::Options options(int size, int timeoutMs = 5000) const
    {
        return PgPool::Options{m_db->serverConninfo(), size, timeoutMs};
    }

    // Turns a result into one comparable string: the first column of the first row, or the error
    // with a prefix. A failed request then shows its reason in the QCOMPARE output instead of
    // being read as a row.
    static QString text(const Result<pg::PgResult>& r)
    {
        return r ? r->text(0, 0) : QStringLiteral("error ") + r.error().toString();
    }

    // Runs the tasks to their ends on the event loop, all at once.
    static void runAll(std::vector<QCoro::Task<void>>& tasks)
    {
        // The tasks began when they were created, so waiting for the first also lets the others
        // advance, and each later wait covers just what remains. Every element is moved from,
        // which leaves the vector with nothing to run a second time.
        for (auto& task : tasks)
            run(std::move(task));
    }

private slots:
    void initTestCase()
    {
        QString why;
        m_db = PostgresDatabase::create(&why);
        if (!m_db) {
            // Without a database the whole class is skipped, unless the environment requires one;
            // then it is a failure, so that a misconfigured run can't pass by testing nothing.
            if (!PostgresDatabase::required())
                QSKIP(qPrintable(why));
            QFAIL(qPrintable(why));
        }
        const QString phone = QStringLiteral("+9647702000001");
        const QString proof = m_db->provePhone(phone);
        PgPool pool(options(1));
        const QString sql = QStringLiteral(
            "SELECT velto.sign_up(p_email => $1, p_password => $2, p_phone_proof => $3)::text");
        const QVariantList params{emailFor(QStringLiteral("7702000001")), QStringLiteral("secret-123"),
                                  proof};
        // Signing up goes through the pool with an empty token, since there is no user yet to act
        // as. The reply is JSON in a single text column, which is where the token and the id come
        // from.
        const auto session = run(pool.asCaller(QString(), sql, params));
        // The name is written in full because the local string called why hides the function here.
        QVERIFY2(session, velto::test::why(session));
        const QJsonObject o = QJsonDocument::fromJson(session->text(0, 0).toUtf8()).object();
        m_token = o.value("access_token").toString();
        m_uid = o.value("user").toObject().value("id").toString();
        QVERIFY(!m_token.isEmpty());
    }

    void theTokenStaysInItsTransaction()
    {
        // Size one is what gives this test its meaning: with a second connection the later
        // requests could land on one that had never seen the token.
        PgPool pool(options(1));
        const QString caller = QStringLiteral("SELECT velto.uid()::text");
        QCOMPARE(text(run(pool.asCaller(m_token, caller))), m_uid);
        // The same connection next, as nobody: nothing of the last caller is left on it.
        QCOMPARE(text(run(pool.asCaller(QString(), caller))), QString());
        // The second argument makes current_setting answer NULL for a setting that doesn't exist
        // instead of failing. NULL and an empty value both compare equal to QString(), so either
        // passes, while a leftover token would not.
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
        // The count is read through m_db and not through the pool under test. The 401 alone would
        // not show that the INSERT was held back.
        QCOMPARE(m_db->value(QStringLiteral("SELECT count(*) FROM public.\"User_feedback\"")),
                 QStringLiteral("0"));
    }

    void everyPathGivesTheConnectionBack()
    {
        // One connection and a 200 ms limit: a single path that kept the connection would leave
        // every later request waiting, and the last case needs the short limit to be cut off.
        PgPool pool(options(1, 200));
        struct Case
        {
            QString token;
            QString sql;
            QString code;
        };
        // Four ways to fail: an unknown column, a refused token, a division by zero while the
        // token is empty, and a count over a hundred million rows that the 200 ms limit cancels.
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
        // The first of these queues behind the dropped request on the single connection, so an
        // answer of 7 shows that the connection came back from it.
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
        // The failing statement holds an INSERT and a division by zero together, so a row found
        // here would mean part of it had been kept. The SELECT 1 that follows shows the connection
        // still serves.
        QCOMPARE(m_db->value(
                     QStringLiteral("SELECT count(*) FROM velto_private.settings WHERE key = 'pool-test'")),
                 QStringLiteral("0"));
        QCOMPARE(text(run(admin.asCaller(QString(), QStringLiteral("SELECT 1")))), QStringLiteral("1"));
    }

    void waitersAreServedInOrder()
    {
        PgPool pool(options(1));
        QList<int> finished;
        // The coroutine reaches pool and finished through this lambda object, so the object has to
        // outlive the tasks; being a local of the test, it lasts until runAll has finished them. A
        // request that fails appends nothing, and its number would be missing from the list.
        const auto one = [&pool, &finished](int i) -> QCoro::Task<void> {
            const QString sql = QStringLiteral("SELECT pg_catalog.count(*) FROM generate_series(1, 20000)");
            const auto r = co_await pool.asCaller(QString(), sql);
            if (r)
                finished.append(i);
        };
        std::vector<QCoro::Task<void>> tasks;
        for (int i = 0; i < 6; ++i)
            tasks.push_back(one(i));
        // Creating the tasks was enough to start them: of six, one has taken the only connection
        // and 6 - 1 = 5 are queued before the event loop is run for them.
        QCOMPARE(pool.waiting(), 5);
        runAll(tasks);
        QCOMPARE(finished, (QList<int>{0, 1, 2, 3, 4, 5}));
        QCOMPARE(pool.waiting(), 0);
    }

    void connectionsOpenAsNeededUpToTheSize()
    {
        PgPool pool(options(3));
        // Building a pool opens nothing; the first request does.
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
        // Seven requests at once on a pool of three: one takes the connection already open, two
        // cause new ones, and 7 - 3 = 4 wait. The numbers hold before runAll, so a connection
        // counts from the moment a request claims it.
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
        // Ends the pool's server process from outside, by the pid it reported itself. The pool
        // isn't told; it has to notice the closed socket.
        QVERIFY(m_db->admin(QStringLiteral("SELECT pg_terminate_backend(%1)").arg(first)));
        QTest::qWait(300); // the connection reads its end
        const QString second = text(run(pool.asCaller(QString(), pid)));
        // An error text gives 0 from toInt, so the first half rules out a failed request and the
        // second half shows that a different server process answered.
        QVERIFY2(second.toInt() > 0 && second != first, qPrintable(second));
    }

    void aPoolGoneEndsItsRequests()
    {
        auto pool = std::make_unique<PgPool>(options(1));
        // Opens the connection beforehand, so that the short wait below is spent inside the long
        // statement and not in connecting.
        QCOMPARE(text(run(pool->asCaller(QString(), QStringLiteral("SELECT 1")))), QStringLiteral("1"));
        const QString sql = QStringLiteral("SELECT pg_catalog.count(*) FROM generate_series(1, 5000000)");
        std::optional<Result<pg::PgResult>> running, waiting;
        // Moves each outcome into an optional owned by the test, which outlives the pool. An
        // optional still empty at the end would mean its request never finished, which is
        // different from finishing with an error.
        const auto keep = [](QCoro::Task<Result<pg::PgResult>> task,
                             std::optional<Result<pg::PgResult>>& into) -> QCoro::Task<void> {
            into.emplace(co_await std::move(task));
        };
        std::vector<QCoro::Task<void>> tasks;
        tasks.push_back(keep(pool->asCaller(QString(), sql), running));
        tasks.push_back(keep(pool->asCaller(QString(), sql), waiting));
        QCOMPARE(pool->waiting(), 1);
        QTest::qWait(20); // the first is in its statement
        // Destroys the pool with one request in its statement and one still queued. Both must end
        // with the same network error, and soon: a task left suspended would keep runAll waiting.
        pool.reset();
        QElapsedTimer clock;
        clock.start();
        runAll(tasks);
        QVERIFY(clock.elapsed() < 5000);
        QVERIFY(running && !*running && waiting && !*waiting);
        QCOMPARE(running->error().code, QStringLiteral("network"));
        QCOMPARE(waiting->error().code, QStringLiteral("network"));
    }

    // One round trip runs the setup and the statement as one implicit transaction: a statement
    // that fails after writing leaves nothing written, and the same connection serves the next
    // request outside any transaction.
    void aFailedStatementLeavesTheConnectionAsItWas_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("code");
        const QString write = QStringLiteral("WITH w AS (INSERT INTO velto_private.settings(key, value) "
                                             "VALUES ('pipeline-test', 'x') RETURNING 1) ");
        QTest::newRow("error") << write + QStringLiteral("SELECT 1/0 FROM w") << QStringLiteral("22012");
        // Sleeps for two seconds per inserted row against the 300 ms limit of the test, so the
        // cancel arrives after the row has been written.
        QTest::newRow("time limit") << write + QStringLiteral("SELECT pg_sleep(2) FROM w")
                                    << QStringLiteral("57014");
        // Both rows carry the same key, so the second collides with the first inside one
        // statement, and neither may remain.
        QTest::newRow("constraint") << QStringLiteral("INSERT INTO velto_private.settings(key, value) VALUES "
                                                      "('pipeline-test', 'x'), ('pipeline-test', 'y')")
                                    << QStringLiteral("23505");
    }

    void aFailedStatementLeavesTheConnectionAsItWas()
    {
        QFETCH(QString, sql);
        QFETCH(QString, code);
        PgPool admin(PgPool::Options{m_db->adminConninfo(), 1, 300});
        const QString pid = QStringLiteral("SELECT pg_backend_pid()::text");
        const QString before = text(run(admin.asCaller(QString(), pid)));
        const auto r = run(admin.asCaller(QString(), sql));
        QVERIFY(!r);
        QCOMPARE(r.error().code, code);
        // The pattern matches both the key used by the failing statements and the one ending in
        // -next, so one query serves for the 0 after the failure and the 1 after the committed
        // write.
        const QString count =
            QStringLiteral("SELECT count(*) FROM velto_private.settings WHERE key LIKE 'pipeline-test%'");
        QCOMPARE(m_db->value(count), QStringLiteral("0"));
        // The same pid as before: the error was cleared on the connection, not by replacing it.
        QCOMPARE(text(run(admin.asCaller(QString(), pid))), before);
        // The next request's write is committed by its own pipeline: no transaction was left open.
        const QString next = QStringLiteral(
            "INSERT INTO velto_private.settings(key, value) VALUES ('pipeline-test-next', 'x') RETURNING 1");
        QCOMPARE(text(run(admin.asCaller(QString(), next))), QStringLiteral("1"));
        QCOMPARE(m_db->value(count), QStringLiteral("1"));
        // This function runs once for each data row on the same database, so a row left here would
        // break the next run's count of 0.
        QVERIFY(m_db->admin(
            QStringLiteral("DELETE FROM velto_private.settings WHERE key LIKE 'pipeline-test%'")));
    }

    // A pipeline's answers, one per statement: those after a failure did not run and carry its
    // error; a commit that fails at the sync undoes the statements that had answered.
    void aPipelineAnswersEachStatement()
    {
        // A deferred unique constraint is checked at commit and not at the INSERT. That is how a
        // statement can answer successfully first and the transaction still fail afterwards.
        QVERIFY(m_db->admin(
            QStringLiteral("CREATE TABLE pipeline_keys (k int UNIQUE DEFERRABLE INITIALLY DEFERRED)")));
        pg::PgConnection connection(m_db->adminConninfo());
        const auto pipeline = [&connection](const QStringList& sqls) {
            std::vector<pg::PgCommand> commands;
            for (const QString& sql : sqls)
                commands.push_back(pg::PgCommand{sql, {}});
            return run(connection.pipeline(std::move(commands)));
        };
        // The outer result tells whether the pipeline itself went through, and the entries tell
        // how each statement fared. Here the outer one succeeds with three entries: 1, then 22012,
        // then 22012 again for the INSERT that did not run.
        const auto failed = pipeline({QStringLiteral("SELECT 1"), QStringLiteral("SELECT 1/0"),
                                      QStringLiteral("INSERT INTO pipeline_keys VALUES (1) RETURNING 1")});
        QVERIFY2(failed, velto::test::why(failed));
        QCOMPARE(failed->size(), size_t(3));
        QCOMPARE(text((*failed)[0]), QStringLiteral("1"));
        QCOMPARE((*failed)[1].error().code, QStringLiteral("22012"));
        QCOMPARE((*failed)[2].error().code, QStringLiteral("22012"));
        QVERIFY(!connection.inTransaction());
        QCOMPARE(m_db->value(QStringLiteral("SELECT count(*) FROM pipeline_keys")), QStringLiteral("0"));

        // Both inserts of 2 get past their own execution and collide at commit, so both entries
        // must turn into 23505, including the first, which was no duplicate when it ran.
        const auto deferred = pipeline({QStringLiteral("INSERT INTO pipeline_keys VALUES (2) RETURNING 2"),
                                        QStringLiteral("INSERT INTO pipeline_keys VALUES (2) RETURNING 2")});
        QVERIFY2(deferred, velto::test::why(deferred));
        QCOMPARE(deferred->size(), size_t(2));
        for (const auto& reply : *deferred) {
            QVERIFY(!reply);
            QCOMPARE(reply.error().code, QStringLiteral("23505"));
        }
        QCOMPARE(m_db->value(QStringLiteral("SELECT count(*) FROM pipeline_keys")), QStringLiteral("0"));

        // The second statement sees the row of the first because they share a transaction, and it
        // counts exactly 1 because the two earlier pipelines left nothing.
        const auto fine = pipeline({QStringLiteral("INSERT INTO pipeline_keys VALUES (3) RETURNING 3"),
                                    QStringLiteral("SELECT count(*) FROM pipeline_keys")});
        QVERIFY2(fine, velto::test::why(fine));
        QCOMPARE(text((*fine)[0]), QStringLiteral("3"));
        QCOMPARE(text((*fine)[1]), QStringLiteral("1"));
        QCOMPARE(text(run(connection.exec(QStringLiteral("SELECT 4")))), QStringLiteral("4"));
        QVERIFY(m_db->admin(QStringLiteral("DROP TABLE pipeline_keys")));
    }

    // An unknown token stops the request before its statement runs, in either form: a sequence
    // (which no rollback resets) is never advanced.
    void anUnknownTokenRunsNothing()
    {
        QVERIFY(m_db->admin(QStringLiteral("CREATE SEQUENCE pool_probe")));
        PgPool admin(PgPool::Options{m_db->adminConninfo(), 1, 5000});
        const QString forged = QStringLiteral("not-a-token");
        const QString advance = QStringLiteral("SELECT nextval('pool_probe')");
        const auto single = run(admin.asCaller(forged, advance));
        QVERIFY(!single);
        QCOMPARE(single.error().code, QStringLiteral("401"));
        int batches = 0;
        const PgPool::BatchHandler count = [&batches](const pg::PgResult&) -> QCoro::Task<bool> {
            ++batches;
            co_return true;
        };
        const Status batched = run(admin.asCallerInBatches(forged, advance, {}, 10, count));
        QVERIFY(!batched);
        QCOMPARE(batched.error().code, QStringLiteral("401"));
        QCOMPARE(batches, 0);
        // is_called stays false until the first nextval, so it tells an untouched sequence from
        // one advanced once, which last_value would not: it reads 1 in both cases.
        QCOMPARE(m_db->value(QStringLiteral("SELECT is_called::text FROM pool_probe")),
                 QStringLiteral("false"));
        // A known token passes the same check.
        QCOMPARE(text(run(admin.asCaller(m_token, QStringLiteral("SELECT velto.uid()::text")))), m_uid);
        QVERIFY(m_db->admin(QStringLiteral("DROP SEQUENCE pool_probe")));
    }

    void batchesComeInOrder_data()
    {
        QTest::addColumn<int>("total");
        QTest::addColumn<int>("batchRows");
        QTest::addColumn<QList<int>>("sizes");
        // Rows are cut into batches of batchRows with the remainder last. An exact multiple such
        // as 2000 by 1000 must give two batches and no empty third, and no rows must give no call
        // to the handler at all.
        QTest::newRow("a short last") << 2500 << 1000 << QList<int>{1000, 1000, 500};
        QTest::newRow("whole batches") << 2000 << 1000 << QList<int>{1000, 1000};
        QTest::newRow("fewer than one") << 3 << 1000 << QList<int>{3};
        QTest::newRow("none") << 0 << 1000 << QList<int>{};
    }

    void batchesComeInOrder()
    {
        QFETCH(int, total);
        QFETCH(int, batchRows);
        QFETCH(QList<int>, sizes);
        PgPool pool(options(1));
        QList<int> seen;
        int next = 1;
        bool asCaller = true;
        const QString uid = m_uid;
        // Collects what went wrong in a flag instead of checking on the spot, because the QTest
        // macros leave with a plain return, which a coroutine can't contain.
        const PgPool::BatchHandler take = [&seen, &next, &asCaller,
                                           uid](const pg::PgResult& batch) -> QCoro::Task<bool> {
            seen.append(batch.rows());
            for (int row = 0; row < batch.rows(); ++row) {
                // The number is compared first, so next advances on every row even when a row is
                // wrong. Checking the uid in each row shows that the token still holds in the
                // later batches, not just in the first.
                if (batch.text(row, 0).toInt() != next++ || batch.text(row, 1) != uid)
                    asCaller = false;
            }
            co_return true;
        };
        const QString sql =
            QStringLiteral("SELECT g, velto.uid()::text FROM generate_series(1, $1::int) g ORDER BY g");
        const QVariantList params{total};
        const Status done = run(pool.asCallerInBatches(m_token, sql, params, batchRows, take));
        QVERIFY2(done, qPrintable(done ? QString() : done.error().toString()));
        QCOMPARE(seen, sizes);
        QVERIFY2(asCaller, "a row came out of order or not as the caller");
        // Catches missing rows at the end: after 2500 rows next stands at 2501, and with none it
        // is still 1.
        QCOMPARE(next, total + 1);
        // pg_cursors lists the cursors of the session that asks, and with a pool of one that is
        // the session that did the reading.
        QCOMPARE(
            text(run(pool.asCaller(
                QString(), QStringLiteral("SELECT count(*) FROM pg_cursors WHERE name = 'velto_rows'")))),
            QStringLiteral("0"));
    }

    // However a reading in batches ends, its transaction ends with it and the pool's one
    // connection serves the next request; the same connection unless the server ended it.
    void batchesThatEndEarly_data()
    {
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<bool>("stop");
        QTest::addColumn<int>("stallMs");
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("batches");
        QTest::addColumn<bool>("sameConnection");
        const QString rows = QStringLiteral("SELECT g FROM generate_series(1, 2500) g");
        // Stopping is not an error: the handler returns false after its first batch, and the
        // expected code is empty.
        QTest::newRow("stopped") << QString() << rows << true << 0 << QString() << 1 << true;
        // The divisor becomes zero at g = 1500, which lies in the second batch of 1000, so one
        // batch has been handed over before the failure.
        QTest::newRow("failed in a FETCH")
            << QString() << QStringLiteral("SELECT 1 / (g - 1500) FROM generate_series(1, 2500) g") << false
            << 0 << QStringLiteral("22012") << 1 << true;
        // Rows up to 1000 come at once; from 1001 on each sleeps 10 ms, so a full second batch
        // would need about ten seconds and runs into the 300 ms limit on a statement.
        QTest::newRow("a FETCH past the time limit")
            << QString()
            << QStringLiteral(
                   "SELECT g, CASE WHEN g > 1000 THEN pg_sleep(0.01) END FROM generate_series(1, 2500) g")
            << false << 0 << QStringLiteral("57014") << 1 << true;
        // No statement is slow here. The handler stalls for 700 ms while the transaction may last
        // 500 ms, and this is the one case where the server ends the connection, so a new one is
        // expected.
        QTest::newRow("past the whole limit")
            << QString() << rows << false << 700 << QStringLiteral("57014") << 1 << false;
        QTest::newRow("unknown token")
            << QStringLiteral("forged") << rows << false << 0 << QStringLiteral("401") << 0 << true;
    }

    void batchesThatEndEarly()
    {
        QFETCH(QString, token);
        QFETCH(QString, sql);
        QFETCH(bool, stop);
        QFETCH(int, stallMs);
        QFETCH(QString, code);
        QFETCH(int, batches);
        QFETCH(bool, sameConnection);
        PgPool::Options o = options(1, 300);
        // Larger than the 300 ms for one statement, so that the two limits can be told apart: a
        // slow FETCH meets the first, a slow handler the second.
        o.transactionTimeoutMs = 500;
        PgPool pool(o);
        const QString pid = QStringLiteral("SELECT pg_backend_pid()::text");
        const QString before = text(run(pool.asCaller(QString(), pid)));
        int seen = 0;
        const PgPool::BatchHandler take = [&seen, stop, stallMs](const pg::PgResult&) -> QCoro::Task<bool> {
            ++seen;
            if (stallMs > 0) {
                // Awaiting a timer suspends just the handler; the event loop goes on, so the pool
                // can take in what the server sends during the stall.
                QTimer stall;
                stall.setSingleShot(true);
                stall.start(stallMs);
                co_await stall;
            }
            co_return !stop;
        };
        const Status done = run(pool.asCallerInBatches(token, sql, {}, 1000, take));
        QCOMPARE(done ? QString() : done.error().code, code);
        QCOMPARE(seen, batches);
        // Asked after every kind of ending: a positive pid means the pool's single connection, old
        // or reopened, was free to serve again.
        const QString after = text(run(pool.asCaller(QString(), pid)));
        QVERIFY2(after.toInt() > 0, qPrintable(after));
        if (sameConnection)
            QCOMPARE(after, before);
        QCOMPARE(
            text(run(pool.asCaller(
                QString(), QStringLiteral("SELECT count(*) FROM pg_cursors WHERE name = 'velto_rows'")))),
            QStringLiteral("0"));
        QCOMPARE(pool.connectionCount(), 1);
        QCOMPARE(pool.waiting(), 0);
    }

    // Lets go of the database after the last test, when the pools, being local to their tests, are
    // already gone.
    void cleanupTestCase() { m_db.reset(); }
};

// Gives the test a main with a core application and its event loop, without a GUI. The moc output
// is included below because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(PgPoolTest)
#include "PgPoolTest.moc"
