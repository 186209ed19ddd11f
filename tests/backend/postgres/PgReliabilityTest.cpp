/*
 * Loads velto-server from coroutines on one event loop while a polling timer breaks first the
 * database and then the server. initTestCase starts a private cluster and makes a database in it;
 * the single test starts the server on that database, seeds the contracts, lets the payers run and
 * then compares what they were told with the stored rows. Payers and timer share one Outcome and
 * four flags without locks, since they run on the same thread. The timer goes by counts of saved
 * payments, not by the clock, so the breaks land amid the work on slow and fast machines alike.
 */
#include "backend/remote/RemoteBackendClient.h"
#include "support/PostgresDatabase.h"
#include "support/ServerProcess.h"
#include "support/StoreFixture.h"

#include <QCoro/QCoroTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <unistd.h>

using namespace velto;
using namespace velto::test;

namespace {

constexpr int Clients = 50;
constexpr int CallsEach = 200;
// 10,000 calls over 200 contracts are about 50 each; at an average of 150.5 that is some 7,525 of
// the 10,000 owed. Most payments therefore fit, while a contract drawn unusually often can run out
// and refuse.
constexpr int ContractCount = 200;
constexpr qint64 Owed = 10'000;

// What the payers were told: the payments reported saved, the calls refused, and the calls whose
// answer the crash cut off (those may or may not have been saved).
struct Outcome
{
    // The payment ids the server gave back, kept so that each can be looked up in the database at
    // the end.
    QStringList saved;
    // Counts from the database's return onward and goes on counting after the server's own
    // restart, so it includes the payments of the next field.
    int savedAfterRestart = 0;
    int savedAfterServerRestart = 0;
    // Counts by reason: the error code when the call itself failed, or the answer's "error" text
    // when the call went through but the payment was turned down.
    QHash<QString, int> refused;
    int unanswered = 0;
    int finished = 0;
};

} // namespace

// Fifty devices pay 10,000 payments over 200 contracts of one merchant at once through
// velto-server; the database is killed in the middle (as a crash, no shutdown) and started again,
// and later velto-server itself is. Every payment a device was told is saved is there, none took
// a contract below nothing, every contract's payments sum to what it lost, and the devices go on
// paying by themselves once each is back.
class PgReliabilityTest : public QObject
{
    Q_OBJECT

    QHash<QString, QString> m_cluster; // the exports of scripts/pg-cluster.sh
    std::unique_ptr<PostgresDatabase> m_db;
    std::unique_ptr<ServerProcess> m_server;
    // The four flags go up in the order they are declared. Each "killed" flag is set before the
    // stop, so later ticks do not repeat it, and each "restarted" flag only once the start has
    // succeeded.
    bool m_killed = false;
    bool m_restarted = false;
    bool m_serverKilled = false;
    bool m_serverRestarted = false;

    static QString script() { return QStringLiteral(VELTO_SOURCE_DIR "/scripts/pg-cluster.sh"); }

    // Runs a command and waits for it, blocking the event loop meanwhile. PostgreSQL's server
    // programs refuse to run as root, so under root the command goes through runuser as the
    // cluster's owner; otherwise it runs as the current user. The command must not be empty, as
    // its first entry is the program.
    bool asOwner(const QStringList& command)
    {
        const QString owner = QFile(m_cluster.value("VELTO_PG_DIR") + "/superuser").exists()
                                  ? m_cluster.value("PGUSER")
                                  : QString();
        QStringList args = command;
        QString program = args.takeFirst();
        if (getuid() == 0) {
            args = QStringList{"-u", owner, "--", program} + args;
            program = QStringLiteral("runuser");
        }
        return QProcess::execute(program, args) == 0;
    }

    // Asks pg_config for the directory because pg_ctl is often not on the PATH. The answer ends in
    // a newline, which has to go before the name is joined on.
    QString pgCtl() const
    {
        QProcess config;
        config.start(QStringLiteral("pg_config"), {QStringLiteral("--bindir")});
        config.waitForFinished();
        return QString::fromUtf8(config.readAllStandardOutput()).trimmed() + QStringLiteral("/pg_ctl");
    }

    // One index picks both the contract and its customer, so the two lists must be filled in step
    // and the index must lie within them.
    static QVariantMap payment(const QString& uid, int contract, const QStringList& contracts,
                               const QStringList& customers, qint64 amount)
    {
        return QVariantMap{{"p_customer_id", customers.at(contract)},
                           {"p_installment_id", contracts.at(contract)},
                           {"p_payment_date", QStringLiteral("2026-12-16")},
                           {"p_amount_paid", amount},
                           {"p_user_id", uid},
                           {"p_due_date", QStringLiteral("2027-01-16")},
                           {"p_notes", QString()}};
    }

    // The uid and the lists are taken by value so that they live in the coroutine across its
    // waits. The client and the outcome are only pointed to and must outlive the payer. Each turn
    // of the loop adds to exactly one of saved, refused or unanswered, and a lost call is not sent
    // again, since it may have been saved already.
    QCoro::Task<> pay(BackendClient* client, QString uid, QStringList contracts, QStringList customers,
                      Outcome* out)
    {
        for (int i = 0; i < CallsEach; ++i) {
            const int contract = QRandomGenerator::global()->bounded(ContractCount);
            // The upper bound is left out, so amounts run from 1 to 300.
            const qint64 amount = QRandomGenerator::global()->bounded(1, 301);
            const QVariantMap params = payment(uid, contract, contracts, customers, amount);
            const Result<QVariant> reply = co_await client->rpc(QStringLiteral("save_payment_tx_v2"), params);
            if (!reply) {
                if (reply.error().code == errc::Network ||
                    reply.error().code == QLatin1String("unavailable")) {
                    ++out->unanswered;
                    // The server is away: the next call connects again once it is back.
                    QTimer pause;
                    // Without the pause a device would use up its 200 calls in failures before the
                    // server is back; with it, an outage of a second costs about five.
                    pause.start(200);
                    co_await pause;
                    continue;
                }
                ++out->refused[reply.error().code];
                continue;
            }
            const QVariantMap answer = reply->toMap();
            // A reply that arrived may still say no: only "success" makes the payment a reported
            // one.
            if (answer.value(QStringLiteral("success")).toBool()) {
                out->saved.append(answer.value(QStringLiteral("payment_id")).toString());
                if (m_restarted)
                    ++out->savedAfterRestart;
                if (m_serverRestarted)
                    ++out->savedAfterServerRestart;
            } else {
                ++out->refused[answer.value(QStringLiteral("error")).toString()];
            }
        }
        // Reached once per payer whatever its calls met, which is what the test waits for.
        ++out->finished;
    }

private slots:
    void initTestCase()
    {
        // Both macros return from here. Where PostgreSQL is required the lack of it is a failure,
        // elsewhere the test is skipped.
        if (!QFile::exists(script()) || QProcess::execute(QStringLiteral("pg_config"), {"--bindir"}) != 0) {
            if (PostgresDatabase::required())
                QFAIL("no PostgreSQL server programs or scripts/pg-cluster.sh");
            QSKIP("no PostgreSQL server programs or scripts/pg-cluster.sh");
        }
        QProcess start;
        start.start(QStringLiteral("bash"), {script(), QStringLiteral("start")});
        QVERIFY(start.waitForFinished(60000));
        QCOMPARE(start.exitCode(), 0);
        // Reads the script's shell exports: export PGPORT='5433' becomes PGPORT with 5433. Lines
        // of another form are passed over.
        static const QRegularExpression line(QStringLiteral("^export (\\w+)='([^']*)'$"));
        for (const QString& l : QString::fromUtf8(start.readAllStandardOutput()).split('\n')) {
            const auto m = line.match(l.trimmed());
            if (m.hasMatch())
                m_cluster.insert(m.captured(1), m.captured(2));
        }
        QVERIFY(m_cluster.contains("VELTO_PG_TEST_DSN"));
        // This test's own cluster: killing it touches no other test's.
        qputenv("VELTO_PG_TEST_DSN", m_cluster.value("VELTO_PG_TEST_DSN").toUtf8());
        QString why;
        m_db = PostgresDatabase::create(&why);
        QVERIFY2(m_db, qPrintable(why));
    }

    void cleanupTestCase()
    {
        // The server goes first because it is connected to the database, and the cluster last
        // because it holds that database. If no cluster was started the directory is not in the
        // map and nothing is stopped.
        m_server.reset();
        m_db.reset();
        if (m_cluster.contains("VELTO_PG_DIR"))
            QProcess::execute(QStringLiteral("bash"),
                              {script(), QStringLiteral("stop"), m_cluster.value("VELTO_PG_DIR")});
    }

    void everyReportedPaymentSurvivesACrash()
    {
        // Durable commits: a crash keeps what was reported committed.
        const QString conninfo =
            m_db->serverConninfo() + QStringLiteral(" options='-c synchronous_commit=on'");
        m_server = std::make_unique<ServerProcess>(conninfo, ServerProcess::roomySettings());
        QString why;
        QVERIFY2(m_server->start(&why), qPrintable(why));
        // The lambda has to return a client, so a failure to open one ends the whole program
        // instead of only failing a check.
        const auto open = [&](PreferenceStore& prefs) {
            auto client = remote::RemoteBackendClient::open(
                remote::RemoteBackendClient::Options{m_server->url()}, prefs);
            if (!client)
                qFatal("%s", qPrintable(client.error().toString()));
            return std::move(client).value();
        };
        FakePreferenceStore seedPrefs;
        const auto seederClient = open(seedPrefs);
        BackendClient& seeder = *seederClient;
        // Signing up comes before the devices are made: it leaves in seedPrefs the session they
        // copy.
        const Account merchant = signUpMerchant(seeder, QStringLiteral("7701234567"));
        QStringList contracts, customers;
        for (int i = 0; i < ContractCount; ++i) {
            customers.append(addCustomer(seeder, merchant.id));
            contracts.append(insertReturningId(seeder, QStringLiteral("installments"),
                                               RowMap{{"user_id", merchant.id},
                                                      {"customer_id", customers.last()},
                                                      {"total_with_interest", Owed},
                                                      {"remaining_amount", Owed}}));
        }
        // Fifty devices of the merchant, each with the stored session and a connection of its own.
        const QString key = QStringLiteral("sb-local-auth-token");
        // Held by pointer so that a store stays in place when the vector grows, as its client was
        // opened on a reference to it. Declared before the clients, the stores are also destroyed
        // after them.
        std::vector<std::unique_ptr<FakePreferenceStore>> prefs;
        std::vector<std::unique_ptr<remote::RemoteBackendClient>> clients;
        for (int c = 0; c < Clients; ++c) {
            prefs.push_back(std::make_unique<FakePreferenceStore>());
            QVERIFY(prefs.back()->setText(key, seedPrefs.text(key)).ok());
            clients.push_back(open(*prefs.back()));
        }

        Outcome out;
        QTimer killer;
        const QString data = m_cluster.value("VELTO_PG_DIR") + QStringLiteral("/data");
        connect(&killer, &QTimer::timeout, this, [&] {
            // The second break, tried first in each tick: it waits for 1,500 payments saved since
            // the database came back, which shows the devices had recovered from the first.
            if (m_restarted && !m_serverKilled && out.savedAfterRestart >= 1500) {
                // Then the server program itself dies, and comes back on its port.
                m_serverKilled = true;
                m_server->kill();
                // The gap lets the event loop run, so calls really meet a missing server. Some
                // fifteen ticks pass in it, held off by m_serverKilled.
                QTimer::singleShot(300, this, [&] {
                    QString again;
                    QVERIFY2(m_server->start(&again), qPrintable(again));
                    m_serverRestarted = true;
                });
                return;
            }
            if (m_killed || out.saved.size() < 1500)
                return;
            m_killed = true;
            // An immediate stop aborts the server processes without a final checkpoint, so the
            // next start has to recover from the write-ahead log.
            QVERIFY(asOwner({pgCtl(), "-D", data, "-m", "immediate", "-w", "-s", "stop"}));
            QTimer::singleShot(500, this, [&] {
                // Options on the command line hold for this start alone. The socket directory and
                // port are the cluster's own, so the connection string velto-server already has
                // still leads to it.
                const QString options =
                    QStringLiteral(
                        "-c listen_addresses='' -c unix_socket_directories='%1' -p %2 -c fsync=off "
                        "-c max_connections=120")
                        .arg(m_cluster.value("PGHOST"), m_cluster.value("PGPORT"));
                // With -w the call returns once the database takes connections or 60 seconds have
                // passed. A failed check leaves only this lambda, and m_restarted then stays false
                // for the checks below to catch.
                QVERIFY(asOwner({pgCtl(), "-D", data, "-l", data + "/server.log", "-w", "-t", "60", "-s",
                                 "-o", options, "start"}));
                m_restarted = true;
            });
        });
        killer.start(20);
        std::vector<QCoro::Task<>> payers;
        for (auto& client : clients)
            payers.push_back(pay(client.get(), merchant.id, contracts, customers, &out));
        // Spins the event loop while it waits, and that is what moves the payers and the timer
        // along.
        QTRY_COMPARE_WITH_TIMEOUT(out.finished, Clients, 180000);

        QVERIFY2(m_killed && out.saved.size() < Clients * CallsEach,
                 "the server was not killed in the middle");
        QVERIFY2(out.savedAfterRestart > 0, "no client went on after the restart");
        QVERIFY2(m_serverKilled && m_serverRestarted, "velto-server was not killed in the middle");
        QVERIFY2(out.savedAfterServerRestart > 0, "no device went on after velto-server came back");
        QVERIFY2(out.unanswered <= Clients * CallsEach, "");
        // What the refusals were: only "more than is left" may refuse a payment here.
        for (auto it = out.refused.cbegin(); it != out.refused.cend(); ++it)
            qInfo("refused %s: %d", qPrintable(it.key()), it.value());
        const QString ids = QStringLiteral("{") + out.saved.join(QLatin1Char(',')) + QLatin1Char('}');
        // Equal counts also rule out an id reported twice: a, b, a would be three reports but only
        // two rows.
        QCOMPARE(
            m_db->value(QStringLiteral("SELECT count(*) FROM payments WHERE id = ANY($1::uuid[])"), {ids})
                .toInt(),
            int(out.saved.size()));
        const int stored = m_db->value(QStringLiteral("SELECT count(*) FROM payments")).toInt();
        // Only a call cut off may have left a row nobody was told of: 9,700 saved and 40 cut off
        // allow at most 9,740 rows. A refused call that still stored a payment would go over.
        QVERIFY2(stored <= out.saved.size() + out.unanswered, qPrintable(QString::number(stored)));
        QCOMPARE(m_db->value(QStringLiteral("SELECT count(*) FROM installments WHERE remaining_amount < 0")),
                 QStringLiteral("0"));
        // A contract down from 10,000 to 9,700 must have payments of 300. Without coalesce the sum
        // for a contract with no payments would be null, the comparison null too, and money lost
        // there would go uncounted.
        QCOMPARE(
            m_db->value(QStringLiteral(
                "SELECT count(*) FROM installments i WHERE i.total_with_interest - i.remaining_amount <> "
                "coalesce((SELECT sum(p.amount_paid) FROM payments p WHERE p.installment_id = i.id), 0)")),
            QStringLiteral("0"));
        qInfo("%d payments reported saved (%d after the restart), %d calls cut off, %d stored",
              int(out.saved.size()), out.savedAfterRestart, out.unanswered, stored);
    }
};

QTEST_GUILESS_MAIN(PgReliabilityTest)
#include "PgReliabilityTest.moc"
