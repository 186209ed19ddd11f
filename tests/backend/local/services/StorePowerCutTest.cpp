// The store after a power cut in the middle of a day's payments: the payment loop runs on a
// simulated disk that records every write and sync, and each of a few hundred cuts is written
// out as the disk would hold it and opened again the way the application opens its store.

#include "PowerCutVfs.h"
#include "support/StoreFixture.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>

using namespace velto;
using namespace velto::test;

namespace {

// 400 payments over 12 contracts give a contract at most 34, and each is at most 9999, so no
// contract loses more than 339,966 of its 5,000,000 and the remaining amount never runs out.
constexpr int Payments = 400;
// A target, not a limit: the syncs of the main file are all kept even if there are more, and the
// log may have too few to reach it.
constexpr int Cuts = 300;

// Also called with an empty id to get the length of the prefix, so writing and reading a mark
// cannot drift apart.
QString markOfSaved(const QString& paymentId)
{
    return QStringLiteral("saved ") + paymentId;
}

} // namespace

class StorePowerCutTest : public QObject
{
    Q_OBJECT

private slots:
    // The payments are made and recorded once; each cut is then checked in a fresh folder, so
    // hundreds of cuts need no second run of the loop.
    void everyCutKeepsEachPaymentReportedSaved()
    {
        // One generator draws the amounts, then the cuts, and is then handed to the image writer,
        // so running again with the seed from a failure message repeats the same draws. An added
        // or moved draw changes the later ones.
        const quint32 seed = qEnvironmentVariableIsSet("VELTO_POWERCUT_SEED")
                                 ? quint32(qEnvironmentVariableIntValue("VELTO_POWERCUT_SEED"))
                                 : 38u;
        QRandomGenerator random(seed);
        PowerCutVfs disk("velto-powercut");
        StoreFixture store;
        FakeClock clock;
        FakePreferenceStore prefs;

        local::LocalBackendClient::Options options;
        options.path = store.path();
        options.appKey = QLatin1String(StoreFixture::AppKey);
        options.vfs = disk.name();
        int loopStart = 0;
        {
            local::LocalBackendClient client(options, prefs, clock);
            must(client.open(), "open the store on the simulated disk");
            const Account merchant = signUpMerchant(client, QStringLiteral("7701234567"));
            const QString customer = addCustomer(client, merchant.id);
            QStringList contracts;
            QList<double> remaining;
            for (int i = 0; i < 12; ++i) {
                contracts << addContract(client, merchant.id, customer, 5'000'000);
                remaining << 5'000'000;
            }

            // Setup lies before this index, so no cut falls into it. Whatever the client writes
            // while it is closed at the end of the block comes after it and can be cut as well.
            loopStart = int(disk.events().size());
            for (int i = 0; i < Payments; ++i) {
                clock.advanceMs(60'000);
                const auto which = i % contracts.size();
                const double amount = 1000 + random.bounded(9000);
                remaining[which] -= amount;
                const QVariantMap params =
                    paymentParams(merchant.id, contracts.at(which), customer, {}, amount, remaining.at(which),
                                  QDate(2025, 7, 1).addDays(i).toString(Qt::ISODate));
                auto reply = run(client.rpc(QStringLiteral("save_payment_tx_v2"), params));
                QVERIFY2(reply, why(reply));
                const QVariantMap answer = reply->toMap();
                QVERIFY2(answer.value(QStringLiteral("success")).toBool(),
                         qPrintable(answer.value(QStringLiteral("error")).toString()));
                // Set only after the reply is back, so the mark follows the commit's own events in
                // the record: an image cut later than the mark has to hold the payment.
                disk.mark(markOfSaved(answer.value(QStringLiteral("payment_id")).toString()));
            }
        }

        // Every sync of the main file (the checkpoints) and a spread of the log's commits.
        QList<int> syncs, cuts;
        for (int i = loopStart; i < disk.events().size(); ++i) {
            const PowerCutVfs::Event& e = disk.events().at(i);
            if (e.kind != PowerCutVfs::Event::Sync)
                continue;
            if (disk.files().at(e.file) == store.path())
                cuts << i;
            else
                syncs << i;
        }
        QVERIFY2(!cuts.isEmpty(), "the loop never checkpointed: the cuts miss the main file's syncs");
        const auto checkpointSyncs = cuts.size();
        while (cuts.size() < Cuts && !syncs.isEmpty())
            cuts << syncs.takeAt(random.bounded(int(syncs.size())));
        // The scan below only moves forward and adds to the ids already found, so the cuts have to
        // rise: after a cut at 500, one at 900 reads just the events from 500 on.
        std::sort(cuts.begin(), cuts.end());
        qInfo("%d events in the loop, %d cuts (%d at syncs of the main file)",
              int(disk.events().size()) - loopStart, int(cuts.size()), int(checkpointSyncs));

        QStringList saved;
        int scanned = loopStart;
        for (const int cut : std::as_const(cuts)) {
            for (; scanned < cut; ++scanned) {
                const PowerCutVfs::Event& e = disk.events().at(scanned);
                if (e.kind == PowerCutVfs::Event::Mark)
                    saved << e.mark.mid(markOfSaved({}).size());
            }
            const QString where = QStringLiteral("cut before event %1 (seed %2)").arg(cut).arg(seed);
            QTemporaryDir folder;
            QVERIFY(disk.writeCutImage(cut, folder.path(), random));

            // vfs is left unset here: the image is an ordinary folder, and the simulated disk
            // serves only the recording.
            local::LocalBackendClient::Options reopen;
            // SQLite finds the log by the main file's name with a suffix, so the image is opened
            // under the name the store had.
            reopen.path = QDir(folder.path()).filePath(QFileInfo(store.path()).fileName());
            reopen.appKey = options.appKey;
            FakePreferenceStore freshPrefs;
            local::LocalBackendClient after(reopen, freshPrefs, clock);
            const Status opened = after.open();
            QVERIFY2(opened, qPrintable(where + QStringLiteral(": ") + opened.error().toString()));
            local::Database& db = after.database();
            const QString integrity = scalar(db, QStringLiteral("PRAGMA integrity_check")).toString();
            QVERIFY2(integrity == QLatin1String("ok"), qPrintable(where + QStringLiteral(": ") + integrity));

            QSet<QString> present;
            auto ids = must(db.prepare(QStringLiteral("SELECT id FROM payments")), "payments");
            while (ids.next())
                present.insert(ids.text(0));
            for (const QString& id : std::as_const(saved))
                QVERIFY2(present.contains(id), qPrintable(where + QStringLiteral(": lost payment ") + id));
            // At most the payment whose commit the cut interrupted is there besides.
            QVERIFY2(present.size() == saved.size() || present.size() == saved.size() + 1,
                     qPrintable(
                         where +
                         QStringLiteral(": %1 payments for %2 saved").arg(present.size()).arg(saved.size())));
            // A payment and the lowering of its contract's remaining amount have to survive
            // together: a cut may keep both or neither, but not one alone.
            const QString wrong = unbalancedContracts(db);
            QVERIFY2(wrong.isEmpty(), qPrintable(where + QStringLiteral(": ") + wrong));
        }
    }
};

QTEST_GUILESS_MAIN(StorePowerCutTest)
#include "StorePowerCutTest.moc"
