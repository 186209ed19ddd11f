/*
 * Puts the store file under rough use: a worker process killed while it pays, two processes paying
 * on one contract, a file that is not a store, and an opening begun ahead of the client. The
 * fixture sets up the rows, the workers sign in on the same file and report over standard output,
 * and savedIds turns that output into the payment ids that must be found. Where two processes
 * compete, the amounts are chosen so that the number of accepted payments is known beforehand, and
 * a lost update shows as a wrong count.
 */
#include "support/StoreFixture.h"

#include <QFile>
#include <QProcess>

using namespace velto;
using namespace velto::test;

namespace {

// The configuration row as the application reads it.
auto readConfigRow(local::LocalBackendClient& c)
{
    // maybeSingle makes a missing row an empty optional and not an error, so a caller checks ok()
    // first and has_value() after it. The header repeats the app key that openClient sets.
    return run(c.from(QStringLiteral("app_config"))
                   .select(QStringLiteral("supabase_url, supabase_anon_key"))
                   .eq(QStringLiteral("app_name"), QStringLiteral("velto"))
                   .eq(QStringLiteral("env"), QStringLiteral("production"))
                   .header(QStringLiteral("x-app-key"), QStringLiteral("test-app-key"))
                   .maybeSingle());
}

} // namespace

// What the store promises when processes die or share the file.
class StoreReliabilityTest : public QObject
{
    Q_OBJECT

    static QString worker() { return QStringLiteral(VELTO_STORE_WORKER); }

    // Every "saved <id>" line a worker printed.
    static QStringList savedIds(const QByteArray& output)
    {
        // The 6 below is the length of the prefix, so the line "saved abc" gives abc; trimming
        // also drops a carriage return where the platform writes one.
        QStringList ids;
        for (const QByteArray& line : output.split('\n'))
            if (line.startsWith("saved "))
                ids << QString::fromUtf8(line.mid(6)).trimmed();
        return ids;
    }

    // For every contract of the store: remaining + what was paid = the selling price.
    static void checkBalances(local::Database& db)
    {
        // QVERIFY2 leaves only this helper when it fails: the test counts as failed, but the
        // caller's remaining lines still run.
        const QString wrong = unbalancedContracts(db);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    }

private slots:
    void killedInTheMiddleOfPaymentsLosesNothingReported()
    {
        StoreFixture store;
        FakeClock clock;
        FakePreferenceStore prefs;
        Account merchant;
        {
            auto client = store.openClient(prefs, clock);
            merchant = signUpMerchant(*client, QStringLiteral("7701234567"));
            const QString customer = addCustomer(*client, merchant.id);
            // The worker's 100000 tries go round 20 contracts, so each could take 5000 payments of
            // 7, or 35,000 of its 1,000,000. The amounts therefore never run out, and there is far
            // more to do than the 60 payments waited for.
            for (int i = 0; i < 20; ++i)
                addContract(*client, merchant.id, customer, 1'000'000);
        }

        QProcess child;
        child.start(worker(), {QStringLiteral("pay"), store.path(), merchant.email, merchant.password,
                               QStringLiteral("100000"), QStringLiteral("0")});
        QVERIFY(child.waitForStarted());
        QByteArray output;
        // The whole output is parsed again on each round, so a line split between two reads is
        // complete by a later count. The state check ends the loop if the worker stops early, and
        // the checks after it then fail.
        while (savedIds(output).size() < 60 && child.state() == QProcess::Running) {
            child.waitForReadyRead(5000);
            output += child.readAllStandardOutput();
        }
        child.kill(); // SIGKILL: no clean-up of any kind
        QVERIFY(child.waitForFinished());
        // Lines printed between the last read and the kill are still in the pipe; their payments
        // were reported too and have to be in the store.
        output += child.readAllStandardOutput();
        // A worker that had ended by itself would give NormalExit, and the test would prove
        // nothing about a kill.
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);
        const QStringList ids = savedIds(output);
        QVERIFY2(ids.size() >= 60, output.constData());

        FakePreferenceStore fresh;
        auto reopened = store.openClient(fresh, clock);
        auto& db = reopened->database();
        for (const QString& id : ids)
            QVERIFY2(scalar(db, QStringLiteral("SELECT COUNT(*) FROM payments WHERE id = ?"), {id}).toInt() ==
                         1,
                     qPrintable(id));
        checkBalances(db);
        QCOMPARE(scalar(db, QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
    }

    void twoProcessesPayingOneContractLoseNoUpdate()
    {
        StoreFixture store;
        FakeClock clock;
        FakePreferenceStore prefs;
        // Stays open while the workers write, so a third process holds the file; its reads
        // afterwards must see what they committed.
        auto client = store.openClient(prefs, clock);
        const Account merchant = signUpMerchant(*client, QStringLiteral("7701234567"));
        const QString contract = addContract(*client, merchant.id, addCustomer(*client, merchant.id), 1000);

        // 200 tries of 7 on 1000: exactly 142 fit, whoever takes them.
        QProcess first, second;
        const QStringList common{store.path(), merchant.email, merchant.password, QStringLiteral("100")};
        // The first days 0 and 1000 keep the payment dates of the two apart: 100 tries each cover
        // days 0 to 99 and 1000 to 1099.
        first.start(worker(), QStringList{QStringLiteral("pay")} + common + QStringList{QStringLiteral("0")});
        second.start(worker(),
                     QStringList{QStringLiteral("pay")} + common + QStringList{QStringLiteral("1000")});
        // start() does not wait for the worker to end, so both can run at once; waiting here for
        // one and then the other does not put them in turn.
        QVERIFY(first.waitForFinished(60000));
        QVERIFY(second.waitForFinished(60000));
        const QByteArray out1 = first.readAllStandardOutput();
        const QByteArray out2 = second.readAllStandardOutput();
        QCOMPARE(first.exitCode(), 0);
        QCOMPARE(second.exitCode(), 0);
        const QStringList saved = savedIds(out1) + savedIds(out2);
        // 142 payments of 7 make 994, and one more would need 1001. Were both workers to start
        // from the same remaining amount and each write its own result, one deduction would vanish
        // and more than 142 could be accepted.
        QCOMPARE(saved.size(), 142);
        QCOMPARE(out1.count("refused amount_exceeds_remaining") +
                     out2.count("refused amount_exceeds_remaining"),
                 58);

        auto& db = client->database();
        QCOMPARE(
            scalar(db, QStringLiteral("SELECT COUNT(*) FROM payments WHERE installment_id = ?"), {contract})
                .toInt(),
            142);
        // 1000 less 994 leaves 6. The workers send 0 as the remaining amount, so this figure has
        // to come from the store's own sum.
        QCOMPARE(
            scalar(db, QStringLiteral("SELECT remaining_amount FROM installments WHERE id = ?"), {contract})
                .toDouble(),
            6.0);
        checkBalances(db);
    }

    // Two delegates on two devices of one shop (two processes on one file) collect on one contract
    // at once: the store works each remaining amount out under the contract's lock.
    void twoDelegatesPayingOneContractAtOnceLoseNothing()
    {
        StoreFixture store;
        FakeClock clock;
        FakePreferenceStore prefs;
        auto client = store.openClient(prefs, clock);
        const Account merchant = signUpMerchant(*client, QStringLiteral("7701234567"));
        const QString contract = addContract(*client, merchant.id, addCustomer(*client, merchant.id), 1000);
        const QString first = addDelegate(*client, merchant.id, QStringLiteral("ahmad"), true);
        const QString second = addDelegate(*client, merchant.id, QStringLiteral("sami"), true);

        QProcess a, b;
        const QStringList common{store.path(), merchant.email, merchant.password, QStringLiteral("100")};
        a.start(worker(), QStringList{QStringLiteral("pay-delegate")} + common +
                              QStringList{QStringLiteral("0"), first});
        b.start(worker(), QStringList{QStringLiteral("pay-delegate")} + common +
                              QStringList{QStringLiteral("1000"), second});
        QVERIFY(a.waitForFinished(60000));
        QVERIFY(b.waitForFinished(60000));
        const QByteArray outA = a.readAllStandardOutput();
        const QByteArray outB = b.readAllStandardOutput();
        QCOMPARE(a.exitCode(), 0);
        QCOMPARE(b.exitCode(), 0);
        const QStringList saved = savedIds(outA) + savedIds(outB);
        // 200 tries of 7 on 1000: exactly 142 fit, whichever delegate takes them; none is lost.
        QCOMPARE(saved.size(), 142);
        QCOMPARE(outA.count("refused amount_exceeds_remaining") +
                     outB.count("refused amount_exceeds_remaining"),
                 58);
        // One worker has 100 tries, so of 142 saved payments the other must hold at least 42; an
        // empty list would mean that the two never shared the contract.
        QVERIFY(!savedIds(outA).isEmpty() && !savedIds(outB).isEmpty());

        auto& db = client->database();
        for (const QString& id : saved)
            QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM payments WHERE id = ?"), {id}).toInt(),
                     1);
        // Counts by delegate, so a payment stored without one of these two ids would make the
        // number fall short of 142.
        QCOMPARE(
            scalar(db,
                   QStringLiteral("SELECT COUNT(*) FROM payments WHERE installment_id = ? AND delegate_id IN "
                                  "(?, ?)"),
                   {contract, first, second})
                .toInt(),
            142);
        QCOMPARE(
            scalar(db, QStringLiteral("SELECT remaining_amount FROM installments WHERE id = ?"), {contract})
                .toDouble(),
            6.0);
        checkBalances(db);
    }

    // Qt Test finds this function by the test's name with _data added and runs the test once for
    // each row.
    void fileThatIsNoStoreIsLeftAlone_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("openedAhead");
        QTest::newRow("text") << QByteArray("name,phone\nعلي,0770\n") << false;
        // The length is given because the bytes contain zeros, at which a plain literal would end.
        QTest::newRow("binary") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) << false;
        // One character away from the 16 bytes that begin a SQLite 3 database, so a check of the
        // first letters alone would not tell them apart.
        QTest::newRow("almost a header") << QByteArray("SQLite format 2\0 and more", 25) << false;
        // The opening ahead fails on its thread; the client still says why.
        QTest::newRow("text, opened ahead") << QByteArray("name,phone\nعلي,0770\n") << true;
    }
    void fileThatIsNoStoreIsLeftAlone()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, openedAhead);
        StoreFixture store;
        {
            QFile f(store.path());
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        }
        FakeClock clock;
        FakePreferenceStore prefs;
        // Built by hand because openClient ends the whole run when a store does not open, which is
        // the expected outcome here.
        local::LocalBackendClient::Options o;
        o.path = store.path();
        if (openedAhead)
            local::LocalBackendClient::openAhead(o.path, o.anonKey);
        local::LocalBackendClient client(o, prefs, clock);
        const Status st = client.open();
        QVERIFY(!st.ok());
        QVERIFY2(st.error().message.contains(store.path()), qPrintable(st.error().message));
        QFile f(store.path());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), bytes);
        // SQLite keeps its write-ahead log beside the database under this suffix; one found here
        // would mean that the failed opening left something behind.
        QVERIFY(!QFile::exists(store.path() + QStringLiteral("-wal")));
        // Nothing works on a store that did not open.
        QVERIFY(!run(client.from(QStringLiteral("customers")).select().execute()).ok());
        QVERIFY(
            !run(client.rpc(QStringLiteral("get_email_by_phone"), {{"p_raw", QStringLiteral("0770")}})).ok());
        QVERIFY(
            !run(client.auth().signInWithPassword(QStringLiteral("a@b.c"), QStringLiteral("secret1"))).ok());
    }

    void configurationRowNamesThisStore()
    {
        StoreFixture store;
        FakeClock clock;
        FakePreferenceStore prefs;
        const auto read = &readConfigRow;
        {
            auto client = store.openClient(prefs, clock);
            auto row = read(*client);
            QVERIFY2(row.ok(), why(row));
            QVERIFY(row->has_value());
            QCOMPARE((*row)->text(QStringLiteral("supabase_url")), QStringLiteral("local:default"));
            QCOMPARE((*row)->text(QStringLiteral("supabase_anon_key")), QStringLiteral("velto-local-anon"));
        }
        // Opening with another key updates the one row instead of adding a second.
        auto client =
            store.openClient(prefs, clock, QStringLiteral("local"), QStringLiteral("other-anon-key"));
        auto row = read(*client);
        QVERIFY2(row.ok(), why(row));
        QCOMPARE((*row)->text(QStringLiteral("supabase_anon_key")), QStringLiteral("other-anon-key"));
    }

    // The application opens its store on a thread of its own while its window starts: the client
    // that then opens the file with that key works on that store; a store opened ahead for another
    // key is set aside and the client opens the file with its own.
    void storeOpenedAheadServesTheClientWithItsKey()
    {
        StoreFixture store;
        FakeClock clock;
        FakePreferenceStore prefs;
        local::LocalBackendClient::openAhead(store.path(), QStringLiteral("ahead-key"));
        {
            auto client =
                store.openClient(prefs, clock, QStringLiteral("local"), QStringLiteral("ahead-key"));
            auto row = readConfigRow(*client);
            QVERIFY2(row.ok(), why(row));
            QVERIFY(row->has_value());
            QCOMPARE((*row)->text(QStringLiteral("supabase_anon_key")), QStringLiteral("ahead-key"));
            QVERIFY(!store.addMerchant(QStringLiteral("7701234567"), QStringLiteral("secret1")).isEmpty());
        }
        // The stale key must not show in the row afterwards: the client asks with fresh-key, so
        // its own opening has the last word.
        local::LocalBackendClient::openAhead(store.path(), QStringLiteral("stale-key"));
        auto client = store.openClient(prefs, clock, QStringLiteral("local"), QStringLiteral("fresh-key"));
        auto row = readConfigRow(*client);
        QVERIFY2(row.ok(), why(row));
        QCOMPARE((*row)->text(QStringLiteral("supabase_anon_key")), QStringLiteral("fresh-key"));
        // The same store: what the first client wrote is there.
        auto merchants =
            run(client->from(QStringLiteral("users_full_profile")).select(QStringLiteral("id")).execute());
        QVERIFY2(merchants.ok(), why(merchants));
    }
};

QTEST_GUILESS_MAIN(StoreReliabilityTest)
#include "StoreReliabilityTest.moc"
