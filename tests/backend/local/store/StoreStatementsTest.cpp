#include "backend/local/store/Database.h"
#include "support/StoreFixture.h"

#include <QTemporaryDir>

using namespace velto;
using namespace velto::test;
using local::Database;
using local::Statement;

namespace {

void open(Database& db, const QString& path)
{
    must(db.open(path), "open the store");
}

QStringList names(Database& db, const QString& sql, const QVariantList& params = {})
{
    auto stmt = must(db.prepare(sql), "prepare");
    stmt.bindAll(params);
    QStringList out;
    while (stmt.next())
        out << stmt.text(0);
    return out;
}

} // namespace

// The store compiles each statement text once and hands it out again: what one user left behind
// (its values, its place in the rows, its hold on the file) must never reach the next.
class StoreStatementsTest : public QObject
{
    Q_OBJECT
private slots:
    void aStatementLeftHalfWayStartsAfreshForTheNextUser()
    {
        QTemporaryDir dir;
        Database db;
        open(db, dir.filePath(QStringLiteral("s.db")));
        must(db.exec(QStringLiteral("CREATE TABLE t (name TEXT, kind INTEGER);"
                                    "INSERT INTO t VALUES ('a', 1), ('b', 1), ('c', 2);")),
             "seed");
        const QString sql = QStringLiteral("SELECT name FROM t WHERE kind = ? ORDER BY name");
        {
            auto first = must(db.prepare(sql), "prepare");
            first.bind(1, 1);
            QVERIFY(first.next()); // stops after "a"
        }
        // The same text again: from the first row, with no value left bound.
        QCOMPARE(names(db, sql, {1}), (QStringList{"a", "b"}));
        QCOMPARE(names(db, sql), QStringList{});
        QCOMPARE(names(db, sql, {2}), QStringList{"c"});
    }

    void twoUsersOfOneTextAtOnceHaveTheirOwnStatements()
    {
        Database db;
        open(db, QStringLiteral(":memory:"));
        must(db.exec(QStringLiteral("CREATE TABLE t (name TEXT); INSERT INTO t VALUES ('a'), ('b');")),
             "seed");
        const QString sql = QStringLiteral("SELECT name FROM t WHERE name >= ? ORDER BY name");
        auto outer = must(db.prepare(sql), "prepare");
        outer.bind(1, QStringLiteral("a"));
        QStringList pairs;
        while (outer.next())
            for (const QString& inner : names(db, sql, {outer.text(0)}))
                pairs << outer.text(0) + inner;
        QCOMPARE(pairs, (QStringList{"aa", "ab", "bb"}));
    }

    // A statement given back mid-result holds no read of the file: this connection sees what
    // another one commits, and the other can write and fold its log into the file.
    void aStatementGivenBackHoldsNoReadOfTheFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("s.db"));
        Database reader;
        Database writer;
        open(reader, path);
        open(writer, path);
        must(writer.exec(QStringLiteral("CREATE TABLE t (name TEXT); INSERT INTO t VALUES ('a'), ('b');")),
             "seed");
        const QString sql = QStringLiteral("SELECT name FROM t ORDER BY name");
        {
            auto half = must(reader.prepare(sql), "prepare");
            QVERIFY(half.next());
        }
        must(writer.transaction([&] { return writer.run(QStringLiteral("INSERT INTO t VALUES ('c')")); }),
             "write");
        auto checkpoint =
            must(writer.prepare(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")), "checkpoint");
        QVERIFY(checkpoint.next());
        QCOMPARE(checkpoint.int64(0), 0); // not busy: no reader holds the log
        checkpoint = Statement();
        QCOMPARE(names(reader, sql), (QStringList{"a", "b", "c"}));
    }

    // Closing the store with a statement still in use: the statement goes when its user is done,
    // and the store opens again with statements of its own.
    void aStatementOutlivingItsStoreIsSafe()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("s.db"));
        Database db;
        open(db, path);
        must(db.exec(QStringLiteral("CREATE TABLE t (name TEXT); INSERT INTO t VALUES ('a');")), "seed");
        const QString sql = QStringLiteral("SELECT name FROM t");
        auto kept = must(db.prepare(sql), "prepare");
        QVERIFY(kept.next());
        db.close();
        kept = Statement();
        open(db, path);
        QCOMPARE(names(db, sql), QStringList{"a"});
    }

    // A transaction that fails leaves its steps ready for the next one.
    void aFailedTransactionLeavesTheNextOneWhole()
    {
        Database db;
        open(db, QStringLiteral(":memory:"));
        must(db.exec(QStringLiteral("CREATE TABLE t (name TEXT UNIQUE);")), "schema");
        const auto insert = [&](const char* name) {
            return db.transaction([&] {
                return db.run(QStringLiteral("INSERT INTO t VALUES (?)"), {QString::fromLatin1(name)});
            });
        };
        QVERIFY(insert("a"));
        const Status twice = insert("a");
        QVERIFY(!twice);
        QCOMPARE(twice.error().code, QStringLiteral("23505"));
        QVERIFY(!db.inTransaction());
        QVERIFY(insert("b"));
        QCOMPARE(names(db, QStringLiteral("SELECT name FROM t ORDER BY name")), (QStringList{"a", "b"}));
    }
};

QTEST_GUILESS_MAIN(StoreStatementsTest)
#include "StoreStatementsTest.moc"
