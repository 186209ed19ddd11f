#include "backend/local/store/Database.h"
#include "support/StoreFixture.h"

#include <QTemporaryDir>

using namespace velto;
using namespace velto::test;
using local::Database;

// The indexes of references most payments leave empty (their group, their delegate) hold only
// the rows that set them; lookups by the reference and the key's own checks still go through them,
// in a new file and in one made before the indexes changed.
class StoreSchemaTest : public QObject
{
    Q_OBJECT
private slots:
    void sparseReferenceIndexesServeLookupsAndKeys_data()
    {
        QTest::addColumn<bool>("fromBefore");
        QTest::newRow("new file") << false;
        QTest::newRow("file from before") << true;
    }

    void sparseReferenceIndexesServeLookupsAndKeys()
    {
        QFETCH(bool, fromBefore);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("s.db"));
        if (fromBefore) {
            Database old;
            must(old.open(path), "open the store");
            must(old.exec(QStringLiteral(
                     "DROP INDEX payments_delegate_id_idx; DROP INDEX payments_group_id_idx;"
                     "CREATE INDEX payments_delegate_id_idx ON payments (delegate_id);"
                     "CREATE INDEX payments_group_id_idx ON payments (group_id); PRAGMA user_version = 3;")),
                 "make the file as it was");
        }
        Database db;
        must(db.open(path), "open the store");
        for (const char* index : {"payments_delegate_id_idx", "payments_group_id_idx"}) {
            const QString sql = must(db.scalar(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = ?"),
                                               {QString::fromLatin1(index)}),
                                     "read the schema")
                                    .toString();
            QVERIFY2(sql.endsWith(QLatin1String("IS NOT NULL")), qPrintable(sql));
        }
        auto explain = must(
            db.prepare(QStringLiteral("EXPLAIN QUERY PLAN SELECT id FROM payments WHERE delegate_id = ?")),
            "explain");
        QString detail;
        while (explain.next())
            detail += explain.text(3);
        QVERIFY2(detail.contains(QLatin1String("payments_delegate_id_idx")), qPrintable(detail));

        must(db.exec(QStringLiteral(
                 "INSERT INTO delegates (id, user_id, username) VALUES ('d1', 'u1', 'a');"
                 "INSERT INTO payments (id, delegate_id, user_id, amount_paid) VALUES ('p1', 'd1', 'u1', 5);"
                 "INSERT INTO payments (id, user_id, amount_paid) VALUES ('p2', 'u1', 7);")),
             "seed");
        QCOMPARE(
            must(db.scalar(QStringLiteral("SELECT group_concat(id) FROM payments WHERE delegate_id = 'd1'")),
                 "read by delegate")
                .toString(),
            QStringLiteral("p1"));
        // The delegate's payments still keep the delegate.
        QVERIFY(!db.exec(QStringLiteral("DELETE FROM delegates WHERE id = 'd1'")));
        must(db.exec(QStringLiteral(
                 "DELETE FROM payments WHERE id = 'p1'; DELETE FROM delegates WHERE id = 'd1'")),
             "delete a delegate without payments");
    }
};

QTEST_GUILESS_MAIN(StoreSchemaTest)
#include "StoreSchemaTest.moc"
