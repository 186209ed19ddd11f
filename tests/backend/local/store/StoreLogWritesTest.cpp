#include "../services/PowerCutVfs.h"
#include "backend/local/store/Database.h"
#include "support/StoreFixture.h"

#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

using namespace velto;
using namespace velto::test;
using local::Database;

namespace {

// One step of a case against the store's file.
struct Step
{
    enum Kind
    {
        Commit,     // `rows` rows of `bytes` each, one transaction
        Spill,      // one transaction of `rows` rows with a tiny page cache, rewriting its first rows
        Checkpoint, // the log folded into the file: PASSIVE keeps the log, TRUNCATE empties it
        RolledBack  // `rows` rows that a failing step of their transaction undoes
    };
    Kind kind;
    int rows = 1;
    int bytes = 100;
    const char* checkpoint = "PASSIVE";
};

struct Totals
{
    qint64 count = 0;
    qint64 sum = 0; // of the rows' lengths: a rewritten row counts with its last value
    bool operator==(const Totals&) const = default;
};

Totals totals(Database& db)
{
    auto stmt = must(db.prepare(QStringLiteral("SELECT COUNT(*), COALESCE(SUM(LENGTH(body)), 0) FROM t")),
                     "read the rows");
    if (!stmt.next())
        return {-1, -1};
    return {stmt.int64(0), stmt.int64(1)};
}

// The same read on a copy of the file and its log, as a crash of this process leaves them, opened
// on the system's own file layer: the copy has no shared index, so SQLite rebuilds it from the
// log and keeps only the frames whose checksums hold, up to the last whole commit.
Totals totalsOfACopy(const QString& path)
{
    const QString copy = path + QStringLiteral(".copy");
    for (const char* suffix : {"", "-wal", "-shm"})
        QFile::remove(copy + QLatin1String(suffix));
    if (!QFile::copy(path, copy) ||
        (QFile::exists(path + QStringLiteral("-wal")) &&
         !QFile::copy(path + QStringLiteral("-wal"), copy + QStringLiteral("-wal"))))
        return {-2, -2};
    sqlite3* db = nullptr;
    Totals out{-1, -1};
    if (sqlite3_open_v2(copy.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT COUNT(*), COALESCE(SUM(LENGTH(body)), 0) FROM t", -1, &stmt,
                               nullptr) == SQLITE_OK &&
            sqlite3_step(stmt) == SQLITE_ROW)
            out = {sqlite3_column_int64(stmt, 0), sqlite3_column_int64(stmt, 1)};
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return out;
}

Status insertRows(Database& db, int rows, int bytes, qint64& serial)
{
    for (int i = 0; i < rows; ++i)
        if (auto st = db.run(QStringLiteral("INSERT INTO t(id, body) VALUES (?, ?)"),
                             {++serial, QByteArray(bytes, char('a' + serial % 26))});
            !st)
            return st;
    return {};
}

// Runs `step` on the writer and keeps `expected` to what it committed.
void apply(Database& writer, const Step& step, qint64& serial, Totals& expected)
{
    switch (step.kind) {
    case Step::Commit:
        must(writer.transaction([&] { return insertRows(writer, step.rows, step.bytes, serial); }), "commit");
        expected.count += step.rows;
        expected.sum += qint64(step.rows) * step.bytes;
        break;
    case Step::Spill: {
        // A cache of a few pages writes the transaction's pages to the log long before its
        // commit, and rewriting its first rows writes some of those pages again.
        must(writer.exec(QStringLiteral("PRAGMA cache_size=10")), "small cache");
        const qint64 first = serial + 1;
        must(writer.transaction([&]() -> Status {
            if (auto st = insertRows(writer, step.rows, step.bytes, serial); !st)
                return st;
            return writer.run(QStringLiteral("UPDATE t SET body = zeroblob(?) WHERE id BETWEEN ? AND ?"),
                              {step.bytes * 2, first, first + 9});
        }),
             "spilled commit");
        must(writer.exec(QStringLiteral("PRAGMA cache_size=-32768")), "cache back");
        expected.count += step.rows;
        expected.sum += qint64(step.rows) * step.bytes + 10 * qint64(step.bytes);
        break;
    }
    case Step::Checkpoint: {
        auto stmt =
            must(writer.prepare(
                     QStringLiteral("PRAGMA wal_checkpoint(%1)").arg(QString::fromLatin1(step.checkpoint))),
                 "checkpoint");
        QVERIFY(stmt.next());
        QCOMPARE(stmt.int64(0), 0); // not busy
        break;
    }
    case Step::RolledBack: {
        must(writer.exec(QStringLiteral("PRAGMA cache_size=10")), "small cache");
        const Status failed = writer.transaction([&]() -> Status {
            if (auto st = insertRows(writer, step.rows, step.bytes, serial); !st)
                return st;
            return writer.run(QStringLiteral("INSERT INTO t(id, body) VALUES (1, 'taken')"));
        });
        must(writer.exec(QStringLiteral("PRAGMA cache_size=-32768")), "cache back");
        QVERIFY(!failed);
        break;
    }
    }
}

} // namespace

Q_DECLARE_METATYPE(QList<Step>)

// The store writes its log through a layer that gathers the log's writes: whatever a step does,
// what was committed is in the file for this connection, for another one at once, in what a crash
// would leave and after a reopening, and nothing of what was undone.
class StoreLogWritesTest : public QObject
{
    Q_OBJECT
private slots:
    void committedWorkIsSeenEverywhere_data()
    {
        QTest::addColumn<QList<Step>>("steps");
        QTest::addColumn<QString>("synchronous"); // the store's FULL; NORMAL syncs no commit
        QTest::newRow("one small commit") << QList<Step>{{Step::Commit}} << QStringLiteral("FULL");
        QTest::newRow("many commits")
            << QList<Step>(200, Step{Step::Commit, 3, 300}) << QStringLiteral("FULL");
        QTest::newRow("a commit larger than the buffer")
            << QList<Step>{{Step::Commit, 150, 4000}} << QStringLiteral("FULL");
        QTest::newRow("a transaction that spills before its commit")
            << QList<Step>{{Step::Commit, 20}, {Step::Spill, 600, 1000}, {Step::Commit, 5}}
            << QStringLiteral("FULL");
        QTest::newRow("the log started again over its old frames")
            << QList<Step>{{Step::Commit, 50, 1000}, {Step::Checkpoint}, {Step::Commit, 3}, {Step::Commit, 2}}
            << QStringLiteral("FULL");
        QTest::newRow("the log emptied") << QList<Step>{{Step::Commit, 50, 1000},
                                                        {Step::Checkpoint, 1, 0, "TRUNCATE"},
                                                        {Step::Commit, 3},
                                                        {Step::Checkpoint, 1, 0, "TRUNCATE"},
                                                        {Step::Commit, 1}}
                                         << QStringLiteral("FULL");
        QTest::newRow("a rolled back transaction")
            << QList<Step>{{Step::Commit, 10}, {Step::RolledBack, 400, 1000}, {Step::Commit, 2}}
            << QStringLiteral("FULL");
        QTest::newRow("a rolled back transaction after a checkpoint")
            << QList<Step>{{Step::Commit, 10},
                           {Step::Checkpoint, 1, 0, "TRUNCATE"},
                           {Step::RolledBack, 50, 200},
                           {Step::Commit, 2}}
            << QStringLiteral("FULL");
        QTest::newRow("commits with no sync")
            << QList<Step>(50, Step{Step::Commit, 3, 300}) << QStringLiteral("NORMAL");
        QTest::newRow("a spilled transaction with no sync")
            << QList<Step>{{Step::Commit, 20}, {Step::Spill, 600, 1000}, {Step::Commit, 5}}
            << QStringLiteral("NORMAL");
        QTest::newRow("a rolled back transaction with no sync")
            << QList<Step>{{Step::Commit, 10}, {Step::RolledBack, 400, 1000}, {Step::Commit, 2}}
            << QStringLiteral("NORMAL");
    }

    void committedWorkIsSeenEverywhere()
    {
        QFETCH(QList<Step>, steps);
        QFETCH(QString, synchronous);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("s.db"));
        Totals expected;
        {
            Database writer;
            Database reader;
            must(writer.open(path), "open the writer");
            must(writer.exec(QStringLiteral("PRAGMA synchronous=") + synchronous), "sync setting");
            must(writer.exec(QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, body BLOB)")), "schema");
            must(reader.open(path), "open the reader");
            qint64 serial = 0;
            for (qsizetype i = 0; i < steps.size(); ++i) {
                apply(writer, steps.at(i), serial, expected);
                if (QTest::currentTestFailed())
                    return;
                const QByteArray at = "after step " + QByteArray::number(i);
                // The copy first: the writer's own read would write out what its layer holds.
                QVERIFY2(totalsOfACopy(path) == expected, at);
                QVERIFY2(totals(reader) == expected, at);
                QVERIFY2(totals(writer) == expected, at);
            }
        }
        Database again;
        must(again.open(path), "open again");
        QVERIFY(totals(again) == expected);
        QCOMPARE(must(again.scalar(QStringLiteral("PRAGMA integrity_check")), "check").toString(),
                 QStringLiteral("ok"));
    }

    // The point of the layer: a commit's frames reach the layer below in one write, not two per
    // page. Counted on a simulated disk under the store.
    void aCommitWritesItsLogAtOnce()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("s.db"));
        PowerCutVfs disk("velto-log-writes");
        Database db;
        must(db.open(path, disk.name()), "open on the simulated disk");
        must(db.exec(QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, body BLOB)")), "schema");
        qint64 serial = 0;
        Totals expected;
        // An empty log, then a commit that writes and syncs its header: the next commit only adds.
        apply(db, {Step::Checkpoint, 1, 0, "TRUNCATE"}, serial, expected);
        apply(db, {Step::Commit, 10}, serial, expected);
        const int log = int(disk.files().indexOf(path + QStringLiteral("-wal")));
        QVERIFY(log >= 0);
        const qsizetype before = disk.events().size();
        apply(db, {Step::Commit, 40, 1500}, serial, expected); // about 20 pages
        int writes = 0;
        int syncs = 0;
        for (qsizetype i = before; i < disk.events().size(); ++i) {
            const PowerCutVfs::Event& e = disk.events().at(i);
            if (e.file == log && e.kind == PowerCutVfs::Event::Write)
                ++writes;
            if (e.file == log && e.kind == PowerCutVfs::Event::Sync)
                ++syncs;
        }
        QCOMPARE(writes, 1);
        QCOMPARE(syncs, 1);
        QVERIFY(totals(db) == expected);
    }
};

QTEST_GUILESS_MAIN(StoreLogWritesTest)
#include "StoreLogWritesTest.moc"
