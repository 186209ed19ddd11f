#include "backend/local/store/Database.h"
#include "backend/local/store/PageCache.h"
#include "backend/local/store/PageNumbers.h"
#include "support/StoreFixture.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <set>

using namespace velto;
using namespace velto::test;
using local::Database;
using local::PageNumbers;

namespace {

// SQLite's lock page with 4 KiB pages: where a b-tree's page is parked while pages are reordered.
constexpr unsigned Parking = 262'145;

// What the cache really holds beside what PageNumbers knows of it.
struct Model
{
    std::set<unsigned> pages;
    PageNumbers numbers;

    void hold(unsigned page)
    {
        pages.insert(page);
        numbers.held(page);
    }
    void move(unsigned from, unsigned to)
    {
        pages.erase(from);
        pages.insert(to);
        numbers.moved(from, to);
    }
    bool anyFrom(unsigned limit) const { return pages.lower_bound(limit) != pages.end(); }
    // Drops the pages from `limit` on when the numbers say some may be there; false when a page
    // that had to go would have stayed.
    bool truncate(unsigned limit)
    {
        if (!numbers.mayHoldFrom(limit))
            return !anyFrom(limit);
        pages.erase(pages.lower_bound(limit), pages.end());
        numbers.droppedFrom(limit);
        return true;
    }
};

} // namespace

class StorePageCacheTest : public QObject
{
    Q_OBJECT

private slots:
    void aTruncationIsPassedOnOnlyWhenAPageMayGo_data()
    {
        QTest::addColumn<QString>("steps");    // h<n>: held, m<a>-<b>: moved, t<n>: truncated from n
        QTest::addColumn<QString>("passedOn"); // per t: 1 passed on, 0 skipped

        QTest::newRow("a page parked for a reorder leaves no trace")
            << "h1 h2 h3 h4 h5 m5-262145 m4-5 m262145-4 t6 t6"
            << "00";
        QTest::newRow("the file grew and the transaction rolled back") << "h1 h2 h3 h4 t5 h5 h6 t5 t5"
                                                                       << "010";
        QTest::newRow("a page moved past the end and kept there") << "h1 h2 m2-9 t5 t5"
                                                                  << "10";
        QTest::newRow("a page fetched while another is parked") << "h1 h2 m2-262145 h7 m262145-2 t5 t8"
                                                                << "10";
        QTest::newRow("a second page moved high while one is parked")
            << "h1 h2 h3 m3-262145 m2-40 m262145-3 t10 t41"
            << "10";
        QTest::newRow("the parked page is dropped with the rest") << "h1 h2 m2-262145 t2 t2"
                                                                  << "10";
        QTest::newRow("a truncation from the start empties everything") << "h1 h2 h3 t1 t1 h1 t2 t1"
                                                                        << "1001";
    }

    void aTruncationIsPassedOnOnlyWhenAPageMayGo()
    {
        QFETCH(QString, steps);
        QFETCH(QString, passedOn);
        Model model;
        QString passed;
        for (const QString& step : steps.split(QLatin1Char(' '))) {
            const QStringList n = step.mid(1).split(QLatin1Char('-'));
            switch (step.at(0).toLatin1()) {
            case 'h':
                model.hold(n.at(0).toUInt());
                break;
            case 'm':
                model.move(n.at(0).toUInt(), n.at(1).toUInt());
                break;
            case 't': {
                const unsigned limit = n.at(0).toUInt();
                passed += model.numbers.mayHoldFrom(limit) ? QLatin1Char('1') : QLatin1Char('0');
                QVERIFY2(model.truncate(limit), qPrintable(step));
                break;
            }
            }
        }
        QCOMPARE(passed, passedOn);
    }

    // Random steps as a b-tree makes them: pages fetched near the end, reorders through the lock
    // page, truncations at the end or below it. No page that must go ever stays.
    void noPageThatMustGoStays()
    {
        QRandomGenerator random(20'261'217);
        for (int run = 0; run < 200; ++run) {
            Model model;
            unsigned end = 1;
            for (int step = 0; step < 300; ++step) {
                const int kind = int(random.bounded(10));
                if (kind < 5) {
                    end = std::max(end, unsigned(1 + random.bounded(end + 3)));
                    model.hold(1 + random.bounded(end));
                } else if (kind < 7 && model.pages.size() >= 2) {
                    // Two pages swap their numbers through the lock page.
                    auto a = model.pages.begin();
                    std::advance(a, random.bounded(int(model.pages.size())));
                    auto b = model.pages.begin();
                    std::advance(b, random.bounded(int(model.pages.size())));
                    const unsigned pa = *a;
                    const unsigned pb = *b;
                    if (pa == pb || pa == Parking || pb == Parking)
                        continue;
                    model.move(pa, Parking);
                    model.move(pb, pa);
                    model.move(Parking, pb);
                } else if (kind < 8) {
                    model.move(1 + random.bounded(end), end + 1 + random.bounded(5)); // a page moved up
                } else {
                    const unsigned limit = 1 + random.bounded(end + 2);
                    QVERIFY2(model.truncate(limit),
                             qPrintable(QStringLiteral("run %1 step %2").arg(run).arg(step)));
                    end = std::max(1u, limit);
                }
            }
        }
    }

    // The layer under a real store: rows written, deleted, rolled back and rewritten in a file
    // whose free pages are reused, so pages are reordered all the time; every row reads back as
    // written, from this connection and a fresh one, and the file is sound.
    void aChurningStoreReadsBackWhatItWrote()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("churn.db"));
        Database db;
        must(db.open(path), "open the store");
        QVERIFY(local::installPageCache());
        must(db.exec(QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, k TEXT NOT NULL, body BLOB);"
                                    "CREATE INDEX t_k ON t (k); CREATE INDEX t_len ON t (length(body))")),
             "create the table");

        QRandomGenerator random(17);
        QMap<qint64, QByteArray> rows;
        qint64 next = 1;
        auto bodyOf = [&random](qint64 id) {
            return QByteArray(int(20 + random.bounded(900)), char('a' + id % 26));
        };
        auto insert = [&](int count, QMap<qint64, QByteArray>& into) -> Status {
            for (int i = 0; i < count; ++i) {
                const qint64 id = next++;
                const QByteArray body = bodyOf(id);
                if (auto st = db.run(QStringLiteral("INSERT INTO t (id, k, body) VALUES (?, ?, ?)"),
                                     {id, QString::number(random.generate(), 36), body});
                    !st)
                    return st;
                into.insert(id, body);
            }
            return {};
        };

        for (int round = 0; round < 40; ++round) {
            must(db.transaction([&] { return insert(300, rows); }), "insert");
            // Every third row of the oldest half goes: its pages join the free list.
            must(db.transaction([&]() -> Status {
                const QList<qint64> ids = rows.keys();
                for (int i = 0; i < ids.size() / 2; i += 3) {
                    if (auto st = db.run(QStringLiteral("DELETE FROM t WHERE id = ?"), {ids.at(i)}); !st)
                        return st;
                    rows.remove(ids.at(i));
                }
                return {};
            }),
                 "delete");
            // A transaction that grows the file and is undone.
            QMap<qint64, QByteArray> undone;
            const Status failed = db.transaction([&]() -> Status {
                if (auto st = insert(400, undone); !st)
                    return st;
                return Status::failure(QStringLiteral("test"), QStringLiteral("undone on purpose"));
            });
            QVERIFY(!failed);
            // An inner step that fails and is undone inside a transaction that commits.
            must(db.transaction([&]() -> Status {
                if (auto st = insert(50, rows); !st)
                    return st;
                QMap<qint64, QByteArray> inner;
                (void)db.transaction([&]() -> Status {
                    if (auto st = insert(200, inner); !st)
                        return st;
                    return Status::failure(QStringLiteral("test"), QStringLiteral("inner step undone"));
                });
                return insert(50, rows);
            }),
                 "savepoint");
        }

        auto readBack = [&rows](Database& from) {
            auto stmt = must(from.prepare(QStringLiteral("SELECT id, body FROM t ORDER BY id")), "read");
            QMap<qint64, QByteArray> read;
            while (stmt.next())
                read.insert(stmt.int64(0), stmt.blob(1));
            return read == rows;
        };
        QVERIFY(readBack(db));
        QCOMPARE(must(db.scalar(QStringLiteral("PRAGMA integrity_check")), "check").toString(),
                 QStringLiteral("ok"));
        Database fresh;
        must(fresh.open(path), "open again");
        QVERIFY(readBack(fresh));
    }
};

QTEST_GUILESS_MAIN(StorePageCacheTest)
#include "StorePageCacheTest.moc"
