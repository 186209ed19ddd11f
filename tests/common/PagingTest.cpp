#include "common/Paging.h"

#include "backend/BackendClient.h"
#include "support/Await.h"
#include "support/FakePlatform.h"

#include <QCoro/QCoroTimer>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <time.h>

using namespace velto;

namespace {

// A table of `rowCount` rows numbered 0, 1, … that answers a page after a turn of the event loop
// (or at once, after `workMs` of work, as the embedded store does) and records every query it is
// sent. One offset, or the request of one number, can be made to fail. `workUsPerRow` adds work
// for each row answered (rows carrying pictures).
qint64 threadNs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

class PagedFakeBackend : public BackendClient
{
public:
    explicit PagedFakeBackend(int rowCount) : m_rowCount(rowCount) {}

    QCoro::Task<Result<RowList>> executeQuery(Query query) override
    {
        queries.append(query);
        const qint64 from = query.offset.value_or(0);
        const qint64 to = query.limit ? std::min<qint64>(m_rowCount, from + *query.limit) : m_rowCount;
        const qint64 workNs =
            qint64(workMs) * 1'000'000 + std::max<qint64>(0, to - from) * workUsPerRow * 1000;
        if (workNs > 0) {
            // Work the thread does itself, measured as the stream measures it: a busy machine that
            // takes the processor away meanwhile makes it last longer, not cost less.
            const qint64 start = threadNs();
            while (threadNs() - start < workNs) {
            }
        } else {
            co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        }
        if ((query.offset && *query.offset == failOffset) || queries.size() - 1 == failQuery)
            co_return Error{QLatin1String("network"), QLatin1String("connection reset"), {}};
        RowList rows;
        auto columns = std::make_shared<const RowColumns>(QStringList{"n", "customer_id"});
        for (qint64 n = from; n < to; ++n)
            rows.append(RowMap(columns, {n, customerOf ? customerOf(n) : QVariant()}));
        co_return rows;
    }
    QCoro::Task<Result<QVariant>> rpc(const QString&, const QVariantMap&) override { co_return QVariant(); }
    AuthClient& auth() override { qFatal("no auth in this fake"); }
    FunctionsClient& functions() override { qFatal("no functions in this fake"); }

    QList<Query> queries;
    qint64 failOffset = -1;
    qsizetype failQuery = -1;
    int workMs = 0;
    int workUsPerRow = 0;
    std::function<QVariant(qint64)> customerOf;

private:
    int m_rowCount;
};

QList<qint64> numbers(const RowList& rows)
{
    QList<qint64> out;
    for (const RowMap& row : rows)
        out.append(row.value("n").toLongLong());
    return out;
}

QList<qint64> range(qint64 count)
{
    QList<qint64> out;
    for (qint64 i = 0; i < count; ++i)
        out.append(i);
    return out;
}

bool sameFilters(const QList<Filter>& a, const QList<Filter>& b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a[i].column != b[i].column || a[i].op != b[i].op || a[i].value != b[i].value)
            return false;
    }
    return true;
}

} // namespace

class PagingTest : public QObject
{
    Q_OBJECT
private slots:
    void pages_data()
    {
        QTest::addColumn<int>("rowCount");
        QTest::addColumn<int>("requests");
        QTest::newRow("no rows") << 0 << 1;
        QTest::newRow("999 rows") << 999 << 1;
        QTest::newRow("exactly one page") << 1000 << 2;
        QTest::newRow("one page and one row") << 1001 << 2;
        QTest::newRow("2500 rows") << 2500 << 3;
        QTest::newRow("three full pages") << 3000 << 4;
    }
    void pages()
    {
        QFETCH(int, rowCount);
        QFETCH(int, requests);
        PagedFakeBackend backend(rowCount);
        const Result<RowList> rows = test::run(loadAllPages(backend, "customers", "id, cust_name", {}));
        QVERIFY(rows.ok());
        QCOMPARE(numbers(*rows), range(rowCount)); // all rows, page after page, in order
        QCOMPARE(backend.queries.size(), requests);
        for (int page = 0; page < requests; ++page) {
            const Query& q = backend.queries.at(page);
            QCOMPARE(q.offset, std::optional<qint64>(page * 1000));
            QCOMPARE(q.limit, std::optional<qint64>(1000));
        }
    }

    void sameRequestOnEveryPage()
    {
        PagedFakeBackend backend(2500);
        const QList<Filter> filters{
            {"user_id", FilterOp::Eq, QStringLiteral("u-1")},
            {"payment_date", FilterOp::Gte, QStringLiteral("2025-07-01")},
            {"payment_date", FilterOp::Lte, QStringLiteral("2025-07-31")},
            {"delegate_id", FilterOp::Is, QVariant()},
            {"type", FilterOp::Neq, QStringLiteral("حساب مورد")},
            {"group_id", FilterOp::In, QVariantList{"g1", "g2"}},
            {"debt_pages.book_id", FilterOp::Eq, QStringLiteral("b-7")},
        };
        const QString columns = QStringLiteral("id, amount_paid, customers(cust_name), debt_pages(book_id)");
        const Result<RowList> rows =
            test::run(loadAllPages(backend, "payments", columns, filters, "payment_date", SortOrder::Asc));
        QVERIFY(rows.ok());
        QCOMPARE(backend.queries.size(), 3);
        for (const Query& q : std::as_const(backend.queries)) {
            QCOMPARE(q.table, QStringLiteral("payments"));
            QCOMPARE(q.kind, QueryKind::Select);
            QCOMPARE(q.columns, columns);
            QVERIFY(sameFilters(q.filters, filters));
            QCOMPARE(q.order.size(), 1);
            QCOMPARE(q.order.first().column, QStringLiteral("payment_date"));
            QCOMPARE(q.order.first().direction, SortOrder::Asc);
            QCOMPARE(q.order.first().nulls, Nulls::Last);
        }
    }

    void defaultOrderIsNewestFirst()
    {
        PagedFakeBackend backend(10);
        QVERIFY(test::run(loadAllPages(backend, "customers", "id", {})).ok());
        const OrderBy& order = backend.queries.first().order.first();
        QCOMPARE(order.column, QStringLiteral("created_at"));
        QCOMPARE(order.direction, SortOrder::Desc);
        QCOMPARE(order.nulls, Nulls::Last);
    }

    void failingPageFailsTheWholeLoad_data()
    {
        QTest::addColumn<int>("failingPage");
        QTest::newRow("first") << 0;
        QTest::newRow("second") << 1;
        QTest::newRow("last") << 2;
    }
    void failingPageFailsTheWholeLoad()
    {
        QFETCH(int, failingPage);
        PagedFakeBackend backend(2500);
        backend.failOffset = failingPage * 1000;
        const Result<RowList> rows = test::run(loadAllPages(backend, "customers", "id", {}));
        QVERIFY(!rows.ok());
        QCOMPARE(rows.error().code, QStringLiteral("network"));
        QCOMPARE(rows.error().message, QStringLiteral("connection reset"));
        QCOMPARE(backend.queries.size(), failingPage + 1); // nothing asked after the failure
    }

    void eachCallStartsAgain()
    {
        PagedFakeBackend backend(1500);
        QVERIFY(test::run(loadAllPages(backend, "customers", "id", {})).ok());
        const Result<RowList> again = test::run(loadAllPages(backend, "customers", "id", {}));
        QCOMPARE(again->size(), 1500);
        QCOMPARE(backend.queries.at(2).offset, std::optional<qint64>(0));
    }

    void concurrentLoadsKeepTheirOwnRows()
    {
        PagedFakeBackend small(1200);
        PagedFakeBackend large(2100);
        QCoro::Task<Result<RowList>> a = loadAllPages(small, "customers", "id", {});
        QCoro::Task<Result<RowList>> b = loadAllPages(large, "customers", "id", {});
        const Result<RowList> rowsA = test::run(std::move(a));
        const Result<RowList> rowsB = test::run(std::move(b));
        QCOMPARE(numbers(*rowsA), range(1200));
        QCOMPARE(numbers(*rowsB), range(2100));
    }

    // A store that answers at once still lets the event loop turn while a long list is read, and
    // every page arrives in order: handed over page by page, or kept for the end (a day's list of
    // thousands of rows would otherwise hold the window for the whole of its read).
    void longLoadLetsTheEventLoopTurn_data()
    {
        QTest::addColumn<bool>("wholeList");
        QTest::newRow("pages handed over") << false;
        QTest::newRow("the whole list at the end") << true;
    }
    void longLoadLetsTheEventLoopTurn()
    {
        QFETCH(bool, wholeList);
        PagedFakeBackend backend(20500);
        backend.workMs = 3;
        QList<qint64> taken;
        int takenWhenTurned = -1;
        QTimer::singleShot(0, [&] { takenWhenTurned = int(taken.size()); });
        if (wholeList) {
            const PageNarrowing seen = [&taken](qint64 page, RowList&) { taken.append(page); };
            const Result<RowList> rows =
                test::run(loadAllPages(backend, "payments", "n", {}, "created_at", SortOrder::Desc, seen));
            QVERIFY(rows.ok());
            QCOMPARE(numbers(*rows), range(20500));
        } else {
            const PageSink take = [&taken](qint64 page, RowList rows) {
                taken.append(page);
                return !rows.isEmpty();
            };
            const Status loaded =
                test::run(loadPages(backend, "payments", "n", {}, "created_at", SortOrder::Desc, take));
            QVERIFY(loaded.ok());
        }
        QCOMPARE(taken, range(21));
        QVERIFY2(takenWhenTurned > 0 && takenWhenTurned < 21, qPrintable(QString::number(takenWhenTurned)));
    }

    // A taker that wants no more ends the load there without an error.
    void takerEndsTheLoad()
    {
        PagedFakeBackend backend(5000);
        int pages = 0;
        const PageSink take = [&pages](qint64, RowList) { return ++pages < 2; };
        const Status loaded =
            test::run(loadPages(backend, "payments", "n", {}, "created_at", SortOrder::Desc, take));
        QVERIFY(loaded.ok());
        QCOMPARE(pages, 2);
        QCOMPARE(backend.queries.size(), 2);
    }

    void pageLargerThanAskedIsAnError()
    {
        // A backend that ignored the range would otherwise be asked for pages for ever.
        class IgnoresRange : public PagedFakeBackend
        {
        public:
            IgnoresRange() : PagedFakeBackend(1500) {}
            QCoro::Task<Result<RowList>> executeQuery(Query query) override
            {
                query.offset.reset();
                query.limit.reset();
                co_return co_await PagedFakeBackend::executeQuery(std::move(query));
            }
        } backend;
        const Result<RowList> rows = test::run(loadAllPages(backend, "customers", "id", {}));
        QVERIFY(!rows.ok());
        QCOMPARE(backend.queries.size(), 1);
    }

    // A page handed to a task that takes its time (written to a file on another thread): the
    // next page is read while it runs and handed over only once it is done, so however fast the
    // backend answers no more than two pages are held, and every row arrives once, in order.
    void streamHoldsTwoPagesAtMost_data()
    {
        QTest::addColumn<int>("workMs");
        QTest::newRow("a store answering at once") << 1;
        QTest::newRow("a backend answering later") << 0;
    }
    void streamHoldsTwoPagesAtMost()
    {
        QFETCH(int, workMs);
        PagedFakeBackend backend(6500);
        backend.workMs = workMs;
        QList<qint64> rows;
        int done = 0, mostHeld = 0;
        const PageTask write = [&](qint64, RowList page) -> QCoro::Task<bool> {
            co_await QCoro::sleepFor(std::chrono::milliseconds(5));
            // Asked for and not yet written: this page and those read since it was handed over.
            mostHeld = std::max(mostHeld, int(backend.queries.size()) - done);
            rows.append(numbers(page));
            ++done;
            co_return true;
        };
        const Status loaded =
            test::run(streamPages(backend, "payments", "n", {}, "created_at", SortOrder::Desc, write));
        QVERIFY(loaded.ok());
        QCOMPARE(rows, range(6500));
        QCOMPARE(done, int(backend.queries.size())); // every page's task completed before the stream
        QCOMPARE(mostHeld, 2);                       // the next page is read while one is written
    }

    // Pages cost what they carry: a store that reads rows of pictures on the calling thread is asked
    // for fewer rows a page, so that no page holds the thread for long; cheap rows come a thousand
    // at a time.
    void streamSizesPagesByTheirCost_data()
    {
        QTest::addColumn<int>("workUsPerRow");
        QTest::addColumn<int>("fewestFullPages");
        QTest::addColumn<int>("mostRowsAPage");
        QTest::newRow("rows of pictures (100 us each)") << 100 << 0 << 200;
        QTest::newRow("plain rows") << 0 << 5 << 1000;
    }
    void streamSizesPagesByTheirCost()
    {
        QFETCH(int, workUsPerRow);
        QFETCH(int, fewestFullPages);
        QFETCH(int, mostRowsAPage);
        PagedFakeBackend backend(12000);
        backend.workMs = workUsPerRow > 0 ? 0 : 1;
        backend.workUsPerRow = workUsPerRow;
        QList<qint64> rows;
        const PageTask take = [&rows](qint64, RowList page) -> QCoro::Task<bool> {
            rows.append(numbers(page));
            co_return true;
        };
        QVERIFY(
            test::run(streamPages(backend, "customers", "n", {}, "created_at", SortOrder::Desc, take)).ok());
        QCOMPARE(rows, range(12000));
        qint64 offset = 0;
        int fullPages = 0;
        for (const Query& q : std::as_const(backend.queries)) {
            QCOMPARE(q.offset, std::optional<qint64>(offset)); // each page after the last
            QVERIFY2(*q.limit <= mostRowsAPage, qPrintable(QString::number(*q.limit)));
            offset += *q.limit;
            fullPages += *q.limit == kPageSize ? 1 : 0;
        }
        QVERIFY2(fullPages >= fewestFullPages, qPrintable(QString::number(fullPages)));
    }

    // A page that fails mid-stream ends it with its error once the page before it is written:
    // nothing of the stream runs on after it, and nothing more is asked.
    void streamFailingMidwayEndsWithTheError()
    {
        PagedFakeBackend backend(8000);
        backend.failQuery = 3;
        int started = 0, done = 0;
        const PageTask write = [&](qint64, RowList) -> QCoro::Task<bool> {
            ++started;
            co_await QCoro::sleepFor(std::chrono::milliseconds(5));
            ++done;
            co_return true;
        };
        const Status loaded =
            test::run(streamPages(backend, "payments", "n", {}, "created_at", SortOrder::Desc, write));
        QVERIFY(!loaded.ok());
        QCOMPARE(loaded.error().code, QStringLiteral("network"));
        QCOMPARE(started, 3);
        QCOMPARE(done, 3);
        QCOMPARE(backend.queries.size(), 4);
        // A task told to stop ends the stream there without an error.
        PagedFakeBackend again(8000);
        int pages = 0;
        const PageTask stop = [&pages](qint64, RowList) -> QCoro::Task<bool> { co_return ++pages < 2; };
        QVERIFY(test::run(streamPages(again, "payments", "n", {}, "created_at", SortOrder::Desc, stop)).ok());
        QCOMPARE(pages, 2);
    }

    void countsPerCustomer()
    {
        // 2,300 contracts: customer "c-0" has every 100th, "c-1" the rest; beyond one page.
        PagedFakeBackend backend(2300);
        backend.customerOf = [](qint64 n) {
            return n % 100 == 0 ? QStringLiteral("c-0") : QStringLiteral("c-1");
        };
        test::FakePreferenceStore prefs;
        QVERIFY(prefs.setText("UserID", "merchant-1").ok());
        QHash<QString, int> counts{{"stale", 9}};

        QVERIFY(test::run(countInstallmentsPerCustomer(backend, prefs, counts)).ok());
        QCOMPARE(counts, (QHash<QString, int>{{"c-0", 23}, {"c-1", 2277}}));
        QCOMPARE(counts.value("no-contracts"), 0);
        QCOMPARE(backend.queries.size(), 3);
        for (const Query& q : std::as_const(backend.queries)) {
            QCOMPARE(q.table, QStringLiteral("installments"));
            QCOMPARE(q.columns, QStringLiteral("customer_id"));
            QVERIFY(sameFilters(q.filters, {{"user_id", FilterOp::Eq, QStringLiteral("merchant-1")}}));
        }
    }

    void countsWithoutMerchantDoNothing()
    {
        PagedFakeBackend backend(5);
        test::FakePreferenceStore prefs;
        QHash<QString, int> counts{{"c-0", 2}};
        QVERIFY(test::run(countInstallmentsPerCustomer(backend, prefs, counts)).ok());
        QCOMPARE(counts, (QHash<QString, int>{{"c-0", 2}}));
        QVERIFY(backend.queries.isEmpty());
    }

    void failedCountKeepsTheOldCounts()
    {
        PagedFakeBackend backend(1500);
        backend.customerOf = [](qint64) { return QStringLiteral("c-9"); };
        backend.failOffset = 1000;
        test::FakePreferenceStore prefs;
        QVERIFY(prefs.setText("UserID", "merchant-1").ok());
        QHash<QString, int> counts{{"c-0", 2}};
        const Status status = test::run(countInstallmentsPerCustomer(backend, prefs, counts));
        QVERIFY(!status.ok());
        QCOMPARE(status.error().code, QStringLiteral("network"));
        QCOMPARE(counts, (QHash<QString, int>{{"c-0", 2}}));
    }
};

QTEST_GUILESS_MAIN(PagingTest)
#include "PagingTest.moc"
