/*
 * Checks the store's schema on real files: the numbering of its migrations, the indexes its
 * queries go through, and the shape a file from an earlier time has once it is opened. The upgrade
 * cases open a store to get the present schema, take parts of it back with SQL, lower user_version
 * and let the connection go out of scope; opening the same path again then runs the migrations
 * above that number. What comes out is judged from sqlite_master, from query plans and from which
 * writes are accepted or refused. A case that opens a store does so in its own temporary
 * directory, so no file passes from one case to another.
 */
#include "backend/local/services/InternalSchema.h"
#include "backend/local/store/Database.h"
#include "backend/local/store/Migrations.h"
#include "backend/local/store/Schema.h"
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
    // A store runs the migrations above its own number in the list's order and keeps the number
    // of the last it ran: listed out of order, a later one would run again at the next opening.
    void theMigrationsAreListedInTheOrderOfTheirNumbers()
    {
        // Starting from 0 with a strict comparison refuses a repeated number and one below 1 as
        // well as a wrong order: 3, 5, 5 stops at the second 5, because 5 > 5 is false.
        int last = 0;
        for (const local::Migration& m : local::migrations()) {
            QVERIFY2(m.version > last, m.name);
            last = m.version;
        }
    }

    // Both rows go through the same checks and differ only in how the file begins, so an upgraded
    // file is held to what a new one does.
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
        // The inner scope matters: it closes the old connection before the path is opened again,
        // and only that second opening finds the lowered version and upgrades the file.
        if (fromBefore) {
            Database old;
            must(old.open(path), "open the store");
            // The same index names come back without their WHERE clause, so finding the names
            // later proves nothing; their SQL has to be read. With user_version at 3, the next
            // opening runs the migrations numbered above 3.
            must(old.exec(QStringLiteral(
                     "DROP INDEX payments_delegate_id_idx; DROP INDEX payments_group_id_idx;"
                     "CREATE INDEX payments_delegate_id_idx ON payments (delegate_id);"
                     "CREATE INDEX payments_group_id_idx ON payments (group_id); PRAGMA user_version = 3;")),
                 "make the file as it was");
        }
        Database db;
        must(db.open(path), "open the store");
        for (const char* index : {"payments_delegate_id_idx", "payments_group_id_idx"}) {
            // sqlite_master keeps the text of the CREATE INDEX statement. A partial index ends
            // with its condition, while the full one made above ends with "(delegate_id)" and
            // would fail here.
            const QString sql = must(db.scalar(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = ?"),
                                               {QString::fromLatin1(index)}),
                                     "read the schema")
                                    .toString();
            QVERIFY2(sql.endsWith(QLatin1String("IS NOT NULL")), qPrintable(sql));
        }
        // An equality is never true for a null, so SQLite may use an index limited to IS NOT NULL
        // for this lookup even though the value is still unbound. Only the plan is read; the
        // SELECT itself does not run.
        auto explain = must(
            db.prepare(QStringLiteral("EXPLAIN QUERY PLAN SELECT id FROM payments WHERE delegate_id = ?")),
            "explain");
        QString detail;
        // Column 3 of EXPLAIN QUERY PLAN is the readable detail, which names the index used.
        while (explain.next())
            detail += explain.text(3);
        QVERIFY2(detail.contains(QLatin1String("payments_delegate_id_idx")), qPrintable(detail));

        // p2 sets no delegate, so it has no entry in the partial index. The lookup below must give
        // "p1" alone; had both rows matched, group_concat would have joined them with a comma.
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
        // The payment goes first, as the key refuses to lose a delegate that is still referred to.
        // p2 stays in the table, so this also shows that a payment with a null delegate holds none
        // back.
        must(db.exec(QStringLiteral(
                 "DELETE FROM payments WHERE id = 'p1'; DELETE FROM delegates WHERE id = 'd1'")),
             "delete a delegate without payments");
    }

    // A file from before the request keys gets the schema a new file has: the key columns, their
    // indexes and rules, the debts' amount rules, the kept replies and the deletion checks.
    void aFileFromBeforeRequestKeysMatchesANewOne()
    {
        // Turns the part of the schema under test into a flat list of lines, so that two files can
        // be compared as lists. Columns come in table order, so a column added by an upgrade must
        // also stand in the same place as in a new file.
        const auto describe = [](Database& db) {
            QStringList out;
            for (const char* table : {"installments", "debt_entries", "debt_payments"}) {
                auto columns = must(db.prepare(QStringLiteral("SELECT name, type FROM pragma_table_info(?)")),
                                    "read the columns");
                columns.bind(1, QString::fromLatin1(table));
                while (columns.next())
                    out.append(QLatin1String(table) + QLatin1Char('.') + columns.text(0) + QLatin1Char(' ') +
                               columns.text(1));
            }
            // AND binds tighter than OR: request_replies is matched by its name alone, whatever
            // its type, while the other objects must be indexes or triggers of the five tables.
            // Names starting with sqlite_ are left out because SQLite makes those itself.
            auto objects =
                must(db.prepare(QStringLiteral(
                         "SELECT type, name, sql FROM sqlite_master WHERE name NOT LIKE 'sqlite_%' AND "
                         "type IN ('index', 'trigger') AND tbl_name IN ('installments', 'debt_entries', "
                         "'debt_payments', 'debt_pages', 'debt_books') OR name = 'request_replies' "
                         "ORDER BY type, name")),
                     "read the objects");
            // The SQL is part of the line, so a trigger with the right name and another body
            // counts as a difference.
            while (objects.next())
                out.append(objects.text(0) + QLatin1Char(' ') + objects.text(1) + QLatin1Char(' ') +
                           objects.text(2));
            return out;
        };
        QTemporaryDir dir;
        QStringList fresh;
        {
            Database db;
            must(db.open(dir.filePath(QStringLiteral("new.db"))), "open a new store");
            fresh = describe(db);
        }
        // Guards the comparison at the end: two lists that both lacked the key column would be
        // equal and prove nothing.
        QVERIFY(fresh.contains(QStringLiteral("installments.request_key TEXT")));
        const QString path = dir.filePath(QStringLiteral("old.db"));
        {
            Database old;
            must(old.open(path), "open the store");
            // The change capture of a file from before knew no key (it is written again on opening).
            QString sql = QStringLiteral("DROP TABLE request_replies; DELETE FROM store_meta WHERE key = "
                                         "'change_capture';");
            // SQLite refuses to drop a column that a trigger still names, so the capture triggers
            // of these tables are collected here to be dropped ahead of the columns.
            auto capture =
                must(old.prepare(QStringLiteral(
                         "SELECT name FROM sqlite_master WHERE type = 'trigger' AND name LIKE "
                         "'velto_rt_%' AND tbl_name IN ('installments', 'debt_entries', 'debt_payments')")),
                     "read the change capture");
            while (capture.next())
                sql += QStringLiteral("DROP TRIGGER %1;").arg(capture.text(0));
            // Lets go of the read on sqlite_master before the script below changes the schema;
            // SQLite will not drop a table or an index while a statement on the connection is
            // still reading.
            capture = {};
            // The index and the trigger on request_key go before the column, for the same reason.
            for (const char* table : {"installments", "debt_entries", "debt_payments"})
                sql += QStringLiteral(
                           "DROP INDEX %1_user_id_request_key_key; DROP TRIGGER %1_request_key_kept_upd; "
                           "ALTER TABLE %1 DROP COLUMN request_key;")
                           .arg(QLatin1String(table));
            for (const char* name : {"debt_entries_amount_positive", "debt_payments_amount_paid_positive"})
                sql += QStringLiteral("DROP TRIGGER %1_ins; DROP TRIGGER %1_upd;").arg(QLatin1String(name));
            // This trigger is replaced by one that does nothing instead of being dropped. An
            // upgrade that only adds missing names would leave it as it is, and the comparison of
            // SQL would show it.
            sql += QStringLiteral(
                "DROP TRIGGER debt_pages_keep_owed_del; CREATE TRIGGER debt_pages_keep_owed_del "
                "BEFORE DELETE ON debt_pages BEGIN SELECT 1; END; PRAGMA user_version = 17;");
            must(old.exec(sql), "make the file as it was");
        }
        Database db;
        must(db.open(path), "open the store again");
        // As a client's opening does.
        must(local::installChangeCapture(db), "bring the change capture up to date");
        const QStringList upgraded = describe(db);
        // The loop names the first line the upgraded file lacks; the comparison after it also
        // catches lines too many and a different order.
        for (const QString& line : fresh)
            QVERIFY2(upgraded.contains(line), qPrintable(line));
        QCOMPARE(upgraded, fresh);
    }

    // The home lists find a merchant's rows of one day by an index instead of walking every row
    // of the merchant.
    void homeListsReadByTheirIndexes_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("index");
        // SQLite sorts nulls as the smallest values, so DESC already puts them last and an index
        // ending in created_at can serve this order when walked backwards.
        QTest::newRow("the day's payments")
            << QStringLiteral("SELECT id FROM payments WHERE user_id = ? AND payment_date = ? "
                              "ORDER BY created_at DESC NULLS LAST LIMIT 1000")
            << QStringLiteral("payments_user_id_payment_date_created_at_idx");
        // The equality fixes due_date to one value, so ordering by it needs no sort; the same goes
        // for start_date below.
        QTest::newRow("the contracts due on a day")
            << QStringLiteral("SELECT id FROM installments WHERE user_id = ? AND due_date = ? "
                              "ORDER BY due_date DESC NULLS LAST LIMIT 1000")
            << QStringLiteral("installments_user_id_due_date_idx");
        QTest::newRow("today's contracts")
            << QStringLiteral("SELECT id FROM installments WHERE user_id = ? AND start_date = ? "
                              "ORDER BY start_date DESC NULLS LAST LIMIT 1000")
            << QStringLiteral("installments_user_id_start_date_idx");
    }

    void homeListsReadByTheirIndexes()
    {
        QFETCH(QString, query);
        QFETCH(QString, index);
        QTemporaryDir dir;
        Database db;
        must(db.open(dir.filePath(QStringLiteral("s.db"))), "open the store");
        auto explain = must(db.prepare(QStringLiteral("EXPLAIN QUERY PLAN ") + query), "explain");
        explain.bindAll({QStringLiteral("u1"), QStringLiteral("2025-07-15")});
        QString detail;
        while (explain.next())
            detail += explain.text(3) + QLatin1Char(';');
        QVERIFY2(detail.contains(index), qPrintable(detail));
        // SQLite's plan mentions a TEMP B-TREE when it has to sort, which would mean reading all
        // the matching rows before the LIMIT could cut them off.
        QVERIFY2(!detail.contains(QLatin1String("TEMP B-TREE")), qPrintable(detail));
    }

    // A file from before the archives were keyed by their merchant keeps its copies, its change
    // capture and its realtime triggers, and from then on an id is archived once per merchant.
    void archivesOfAnOlderFileAreKeyedByTheirMerchant()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("s.db"));
        QHash<QString, QStringList> triggers;
        const auto triggersOf = [](Database& db, const QString& table) {
            QStringList names;
            auto stmt =
                must(db.prepare(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'trigger' "
                                               "AND tbl_name = ? ORDER BY name")),
                     "list the triggers");
            stmt.bind(1, table);
            while (stmt.next())
                names.append(stmt.text(0));
            return names;
        };
        {
            Database old;
            must(old.open(path), "open the store");
            for (const char* name : {"payments_delete", "installments_delete"}) {
                const QString table = QString::fromLatin1(name);
                // The archive as it was: keyed by the archived id alone.
                local::TableDef before = *local::Schema::instance().table(table);
                // The older key is set on a copy, so the shared Schema instance goes on describing
                // the present table.
                before.primaryKey = QStringLiteral("id");
                before.uniqueKeys.clear();
                QStringList sql;
                // Dropping a table drops its triggers too, so their SQL is saved first and run
                // again once the table is back.
                auto stmt = must(old.prepare(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = "
                                                            "'trigger' AND tbl_name = ?")),
                                 "read the triggers");
                stmt.bind(1, table);
                while (stmt.next())
                    sql.append(stmt.text(0));
                stmt = {};
                must(old.exec(QStringLiteral("DROP TABLE ") + local::sqlIdentifier(table)),
                     "drop the archive");
                for (const QString& statement : local::Schema::ddl(before) + sql)
                    must(old.exec(statement), "make the archive as it was");
                // Something to capture each change, as the store's own triggers do.
                must(old.exec(
                         QStringLiteral("CREATE TRIGGER \"%1_seen\" AFTER INSERT ON \"%1\" BEGIN SELECT 1; "
                                        "END")
                             .arg(table)),
                     "a trigger of the file's");
                must(old.run(
                         QStringLiteral("INSERT INTO %1 (id, user_id, item_type) VALUES ('k1', 'u1', 'tv')")
                             .arg(local::sqlIdentifier(table))),
                     "an archived copy");
                // Taken after the extra trigger was added, so payments_delete_seen is among the
                // names that must outlive the upgrade.
                triggers.insert(table, triggersOf(old, table));
            }
            must(old.exec(QStringLiteral("PRAGMA user_version = 4")), "the file's version");
        }
        Database db;
        must(db.open(path), "open the store");
        // At least 5, not exactly 5, so that later migrations do not break this check.
        QVERIFY(must(db.scalar(QStringLiteral("PRAGMA user_version")), "version").toInt() >= 5);
        for (const char* name : {"payments_delete", "installments_delete"}) {
            const QString table = local::sqlIdentifier(QString::fromLatin1(name));
            // The "_seen" trigger was made by this test alone, so an upgrade that rebuilds the
            // table has to carry over the triggers it finds in the file.
            QCOMPARE(triggersOf(db, QString::fromLatin1(name)), triggers.value(QString::fromLatin1(name)));
            QCOMPARE(
                must(db.scalar(QStringLiteral("SELECT item_type FROM %1 WHERE id = 'k1' AND user_id = 'u1'")
                                   .arg(table)),
                     "the copy")
                    .toString(),
                QStringLiteral("tv"));
            must(db.run(QStringLiteral("INSERT INTO %1 (id, user_id) VALUES ('k1', 'u2')").arg(table)),
                 "the same id under another merchant");
            // The copy of k1 under u1 came through the upgrade, so this insert must be refused as
            // a duplicate. If it were accepted, the comparison would show an empty string in place
            // of the code.
            const Status again =
                db.run(QStringLiteral("INSERT INTO %1 (id, user_id) VALUES ('k1', 'u1')").arg(table));
            QCOMPARE(again.ok() ? QString() : again.error().code, QStringLiteral("23505"));
        }
    }
};

QTEST_GUILESS_MAIN(StoreSchemaTest)
#include "StoreSchemaTest.moc"
