// The reports' loaders over the embedded store: which installments are open, the customer and
// payment facts joined to them, today's payments of the daily ones, the last payment of each, the
// order by start date; and, on the scripted backend, that the reads go page by page and carry their
// id lists in chunks.
#include "home/reports/InstallmentReportRows.h"

#include "support/FakeContext.h"
#include "support/MerchantStore.h"
#include "support/StoreFixture.h"

#include <QTest>

#include <limits>

using namespace velto;
using namespace velto::home;
using namespace velto::test;

namespace {

// For column names, keys and other plain ASCII text only: fromLatin1 turns each byte into one
// character, so the Arabic texts below are written with QStringLiteral instead.
QString k(const char* name)
{
    return QString::fromLatin1(name);
}

// One merchant signed in on the store with its customers; contracts and payments added per test.
struct Store : MerchantStore
{
    // These members initialise in declaration order and the customer inserted below goes through
    // this client, so the reference has to stay declared above `sara`.
    local::LocalBackendClient& client = store.client();
    FakePreferenceStore& prefs = store.prefs;
    // Daily payments are checked against this day, 15 July 2025. A test moves the clock to reach
    // another day.
    FakeClock& clock = store.clock; // 2025-07-15 10:00
    QString sara = insertReturningId(client, k("customers"),
                                     RowMap{{"user_id", merchant.id},
                                            {"cust_name", QStringLiteral("سارة")},
                                            {"cust_phone", QStringLiteral("07701112233")}});

    // A contract of Sara's: 1,000,000 selling price, 800,000 cost, started on `start`; `changes`
    // replace or add columns (a null value clears one).
    QString contract(const QString& item, const QVariant& start, const QVariant& remaining,
                     const RowMap& changes = {})
    {
        // The default prices give a profit of 1,000,000 − 800,000 = 200,000. The remaining amount
        // is stored as given and is not worked out from the price.
        RowMap row{{"user_id", merchant.id},
                   {"customer_id", sara},
                   {"item_type", item},
                   {"sale_price", 800000},
                   {"total_with_interest", 1000000},
                   {"monthly_payment", 100000},
                   {"remaining_amount", remaining},
                   {"interest_rate", 25},
                   {"start_date", start},
                   {"due_date", QStringLiteral("2025-08-01")},
                   {"installment_type", QStringLiteral("monthly")}};
        // Applied after the defaults, so a change wins over the column of the same name, even over
        // one set from the other arguments such as `item`.
        for (int i = 0; i < changes.size(); ++i)
            row.insert(changes.keyAt(i), changes.valueAt(i));
        return insertReturningId(client, k("installments"), row);
    }
    // Adds a payment row in Sara's name, whichever contract is given, and writes nothing to the
    // contract itself. A test that wants a certain remaining amount has to pass it to contract().
    void pay(const QString& installment, double amount, const QVariant& date)
    {
        store.seed(k("payments"), RowMap{{"installment_id", installment},
                                         {"customer_id", sara},
                                         {"user_id", merchant.id},
                                         {"amount_paid", amount},
                                         {"payment_date", date}});
    }
    // Drives a loader to its end and hands back its rows. A failed load stops the whole run
    // through qFatal, because QVERIFY leaves a function with a bare return and cannot be used in
    // one that returns a value. An empty list from here therefore means a load that succeeded
    // without rows.
    RowList load(QCoro::Task<Result<RowList>> task)
    {
        Result<RowList> rows = run(std::move(task));
        if (!rows.ok())
            qFatal("load: %s", qPrintable(rows.error().toString()));
        return *rows;
    }
};

// Keeps the order of the rows, so one comparison with a list of items checks both which contracts
// were loaded and how they were sorted.
QStringList items(const RowList& rows)
{
    QStringList out;
    for (const RowMap& r : rows)
        out.append(r.text(k("item_type")));
    return out;
}

// Finds a row whatever its place in the order. The first match wins, so items looked up this way
// need distinct names within a test; an unknown item gives an empty row, not a failure.
RowMap rowOf(const RowList& rows, const QString& item)
{
    for (const RowMap& r : rows)
        if (r.text(k("item_type")) == item)
            return r;
    return {};
}

} // namespace

// Each slot builds its own Store, or a FakeContext with a scripted backend for the paging, so that
// rows, clock and sign-in do not carry over from one test to the next.
class InstallmentReportRowsTest : public QObject
{
    Q_OBJECT
private slots:
    // The two conversions on their own, without a store. Whatever cannot be read falls back to a
    // fixed value, 0 or the start of 2000, instead of failing the report.
    void numbersAndStartMoments()
    {
        QCOMPARE(reportNumber(QVariant()), 0.0);
        QCOMPARE(reportNumber(QStringLiteral(" 1500 ")), 1500.0);
        QCOMPARE(reportNumber(QStringLiteral("12.5")), 12.5);
        QCOMPARE(reportNumber(QStringLiteral("abc")), 0.0);
        // A grouping comma makes the whole text unreadable: the result is 0, neither 1,500 nor the
        // leading 1.
        QCOMPARE(reportNumber(QStringLiteral("1,500")), 0.0);
        QCOMPARE(reportNumber(250000.0), 250000.0);
        QCOMPARE(reportNumber(qint64(1250)), 1250.0);
        QCOMPARE(reportNumber(1250.5), 1250.5);
        // Infinity counts as 0 too; added to a total it would make the total infinite.
        QCOMPARE(reportNumber(std::numeric_limits<double>::infinity()), 0.0);
        const QDateTime y2000(QDate(2000, 1, 1), QTime(0, 0));
        QCOMPARE(reportStartMoment(QVariant()), y2000);
        QCOMPARE(reportStartMoment(QStringLiteral("not a date")), y2000);
        // A date alone means midnight of that day, while a text with a time keeps its time, as the
        // next check shows.
        QCOMPARE(reportStartMoment(QStringLiteral("2025-07-01")), QDateTime(QDate(2025, 7, 1), QTime(0, 0)));
        QCOMPARE(reportStartMoment(QStringLiteral("2025-07-01T09:30:00.000")),
                 QDateTime(QDate(2025, 7, 1), QTime(9, 30)));
    }

    // Only contracts still owing are read; the customer and the payments are joined by id; the
    // newest start comes first and a contract without a start date counts as begun on 1 January
    // 2000.
    void openInstallments()
    {
        Store s;
        // The only contract here that gets payments. Its start on 10 July is the newest among the
        // contracts that should be kept.
        const QString tv = s.contract(QStringLiteral("تلفاز"), QStringLiteral("2025-07-10"), 600000);
        s.contract(QStringLiteral("مدفوع"), QStringLiteral("2025-07-11"), 0);
        s.contract(QStringLiteral("بلا متبقي"), QStringLiteral("2025-07-12"), QVariant());
        // Goes in with a valid 10 and is spoiled by direct SQL afterwards. With its start on 13
        // July it would head the list if the loader kept it.
        const QString odd = s.contract(QStringLiteral("غير رقمي"), QStringLiteral("2025-07-13"), 10);
        // A remaining amount that is not a number, as an old row may hold.
        must(s.client.database().exec(
                 QStringLiteral("UPDATE installments SET remaining_amount = 'abc' WHERE id = '%1'").arg(odd)),
             "odd remaining");
        // Its assumed start of 1 January 2000 is bracketed by the next two contracts, begun on 31
        // December 1999 and 1 June 2000, so a different fallback date on either side of them would
        // change the order.
        s.contract(QStringLiteral("بلا تاريخ"), QVariant(), 5000);
        s.contract(QStringLiteral("قديم"), QStringLiteral("1999-12-31"), 5000);
        s.contract(QStringLiteral("الفين"), QStringLiteral("2000-06-01"), 5000);
        s.contract(
            QString(), QStringLiteral("2025-07-01"), 7000,
            RowMap{{"customer_id", QVariant()}, {"item_type", QVariant()}, {"interest_rate", QVariant()}});
        // Two payments on one contract show that they are summed: 150,000 + 250,000 = 400,000
        // received.
        s.pay(tv, 150000, QStringLiteral("2025-07-11"));
        s.pay(tv, 250000, QStringLiteral("2025-07-12"));

        const RowList rows = s.load(loadOpenInstallmentRows(s.fx.context));
        // Three of the eight contracts drop out: remaining 0, remaining null and remaining 'abc'.
        // The "-" in second place is the contract without an item, started on 1 July 2025.
        QCOMPARE(items(rows),
                 (QStringList{QStringLiteral("تلفاز"), QStringLiteral("-"), QStringLiteral("الفين"),
                              QStringLiteral("بلا تاريخ"), QStringLiteral("قديم")}));
        const RowMap first = rows.first();
        QCOMPARE(first.text(k("installment_id")), tv);
        QCOMPARE(first.text(k("customer_name")), QStringLiteral("سارة"));
        QCOMPARE(first.text(k("phone")), QStringLiteral("07701112233"));
        QCOMPARE(first.value(k("amount_received")).toDouble(), 400000.0);
        QCOMPARE(first.value(k("remaining_amount")).toDouble(), 600000.0);
        // Selling price less cost, 1,000,000 − 800,000; the payments received play no part in it.
        QCOMPARE(first.value(k("profit")).toDouble(), 200000.0);
        QCOMPARE(first.text(k("start_date")), QStringLiteral("2025-07-10"));
        QCOMPARE(first.value(k("interest_rate")).toDouble(), 25.0);
        QCOMPARE(first.text(k("installment_type")), QStringLiteral("monthly"));
        // No customer, no item, no payments.
        const RowMap bare = rows.at(1);
        // The missing facts are filled in differently: a dash for the customer and the item, an
        // empty text for the phone, null for the rate and 0 for the amount received. Null keeps an
        // unknown rate apart from a rate of 0.
        QCOMPARE(bare.text(k("customer_name")), QStringLiteral("-"));
        QCOMPARE(bare.text(k("phone")), QString());
        QVERIFY(bare.value(k("interest_rate")).isNull());
        QCOMPARE(bare.value(k("amount_received")).toDouble(), 0.0);
    }

    // Daily contracts only (the type written exactly), with what was paid on them today.
    void dailyInstallments()
    {
        Store s;
        const RowMap daily{{"installment_type", QStringLiteral("daily")}};
        const QString a = s.contract(QStringLiteral("أ"), QStringLiteral("2025-07-01"), 9000, daily);
        const QString b = s.contract(QStringLiteral("ب"), QStringLiteral("2025-07-02"), 9000, daily);
        s.contract(QStringLiteral("أسبوعي"), QStringLiteral("2025-07-03"), 9000,
                   RowMap{{"installment_type", QStringLiteral("weekly")}});
        // Differs from the wanted type by its capital letter alone, and still must not be read.
        s.contract(QStringLiteral("كبير"), QStringLiteral("2025-07-04"), 9000,
                   RowMap{{"installment_type", QStringLiteral("Daily")}});
        s.contract(QStringLiteral("مدفوع"), QStringLiteral("2025-07-05"), 0, daily);
        // On 15 July contract أ has 1,000 + 500 = 1,500 paid today and 2,200 in all with the 700
        // of the day before. Contract ب has payments only on the days either side, so its figure
        // for today is 0 although one of them is dated later.
        s.pay(a, 1000, QStringLiteral("2025-07-15"));
        s.pay(a, 500, QStringLiteral("2025-07-15"));
        s.pay(a, 700, QStringLiteral("2025-07-14"));
        s.pay(b, 400, QStringLiteral("2025-07-14"));
        s.pay(b, 300, QStringLiteral("2025-07-16"));

        const RowList rows = s.load(loadDailyInstallmentRows(s.fx.context));
        QCOMPARE(items(rows), (QStringList{QStringLiteral("ب"), QStringLiteral("أ")}));
        QCOMPARE(rowOf(rows, QStringLiteral("أ")).value(k("today_paid")).toDouble(), 1500.0);
        QCOMPARE(rowOf(rows, QStringLiteral("أ")).value(k("amount_received")).toDouble(), 2200.0);
        QCOMPARE(rowOf(rows, QStringLiteral("ب")).value(k("today_paid")).toDouble(), 0.0);

        // Past midnight the day's payments are another day's.
        s.clock.set(QDateTime(QDate(2025, 7, 16), QTime(0, 5)));
        // The same payments read on 16 July: the 1,500 of contract أ no longer count, and the 300
        // of contract ب, dated ahead until now, do.
        const RowList next = s.load(loadDailyInstallmentRows(s.fx.context));
        QCOMPARE(rowOf(next, QStringLiteral("أ")).value(k("today_paid")).toDouble(), 0.0);
        QCOMPARE(rowOf(next, QStringLiteral("ب")).value(k("today_paid")).toDouble(), 300.0);
    }

    void lastPayments()
    {
        Store s;
        const QString tv = s.contract(QStringLiteral("تلفاز"), QStringLiteral("2025-07-10"), 600000);
        s.contract(QStringLiteral("ثلاجة"), QStringLiteral("2025-07-11"), 300000);
        s.contract(QStringLiteral("مدفوع"), QStringLiteral("2025-07-12"), 0);
        // The latest payment, 14 July, is entered second of three and is the smallest, so picking
        // by order of entry, by amount or by earliest date would each give a wrong row.
        s.pay(tv, 150000, QStringLiteral("2025-07-12"));
        s.pay(tv, 90000, QStringLiteral("2025-07-14"));
        s.pay(tv, 250000, QStringLiteral("2025-07-11"));

        const RowList rows = s.load(loadLastPaymentRows(s.fx.context));
        // The settled contract is left out, while the open one without payments stays in the list.
        QCOMPARE(rows.size(), 2);
        const RowMap paid = rowOf(rows, QStringLiteral("تلفاز"));
        QCOMPARE(paid.text(k("payment_date")), QStringLiteral("2025-07-14"));
        QCOMPARE(paid.value(k("amount_paid")).toDouble(), 90000.0);
        // The stored figure, not one reckoned from the payments: 1,000,000 less the 490,000 paid
        // would be 510,000.
        QCOMPARE(paid.value(k("remaining_amount")).toDouble(), 600000.0);
        QCOMPARE(paid.text(k("customer_name")), QStringLiteral("سارة"));
        QCOMPARE(paid.text(k("start_date")), QStringLiteral("2025-07-10"));
        const RowMap none = rowOf(rows, QStringLiteral("ثلاجة"));
        // Without a payment the date is a dash and the amount 0, so the row can still be printed.
        QCOMPARE(none.text(k("payment_date")), QStringLiteral("-"));
        QCOMPARE(none.value(k("amount_paid")).toDouble(), 0.0);
    }

    void nobodySignedIn()
    {
        Store s;
        s.contract(QStringLiteral("تلفاز"), QStringLiteral("2025-07-10"), 600000,
                   RowMap{{"installment_type", QStringLiteral("daily")}});
        // The contract stays in the store, open and daily, so it would qualify for all three
        // loaders; only the missing identity empties them. Since load() stops on an error, this
        // also shows that being signed out is not reported as one.
        QVERIFY(s.prefs.remove(k("UserID")).ok());
        QVERIFY(s.load(loadOpenInstallmentRows(s.fx.context)).isEmpty());
        QVERIFY(s.load(loadDailyInstallmentRows(s.fx.context)).isEmpty());
        QVERIFY(s.load(loadLastPaymentRows(s.fx.context)).isEmpty());
    }

    // 1,001 open contracts: every page is read, the payments' id lists go in chunks of at most 100
    // and each read also names the merchant.
    void pagedAndChunked()
    {
        FakeContext fx;
        QVERIFY(fx.prefs.setText(k("UserID"), k("m1")).ok());
        RowList contracts;
        for (int i = 0; i < 1001; ++i)
            contracts.append(RowMap{{"id", QStringLiteral("i%1").arg(i)},
                                    {"user_id", k("m1")},
                                    {"customer_id", k("c1")},
                                    {"remaining_amount", 100},
                                    {"start_date", QStringLiteral("2025-07-01")},
                                    {"created_at", QStringLiteral("2025-07-01T10:00:00")}});
        fx.backend.tables.insert(k("installments"), contracts);
        // Both are filled by the intercept below, which holds them by reference while run() drives
        // the load, and are checked after it.
        QStringList askedIds;
        int idLists = 0;
        fx.backend.intercept = [&](const Query& q) -> std::optional<Result<RowList>> {
            // Returning nothing leaves the query to the backend's own tables, so the contracts
            // come from the rows inserted above.
            if (q.table != k("payments") && q.table != k("customers"))
                return std::nullopt;
            bool merchant = false;
            for (const Filter& f : q.filters) {
                if (f.column == k("user_id") && f.value.toString() == k("m1"))
                    merchant = true;
                if (f.op == FilterOp::In && q.table == k("payments")) {
                    ++idLists;
                    const QVariantList ids = f.value.toList();
                    // An error returned here fails the load, so a broken rule shows up at the
                    // check of `rows` below with its text.
                    if (ids.size() > kIdsPerRequest)
                        return Result<RowList>(Error::of(QLatin1StringView("test"), k("too many ids")));
                    for (const QVariant& id : ids)
                        askedIds.append(id.toString());
                }
            }
            // Applies to customers and payments alike: each such read needs the merchant's filter
            // and a row limit.
            if (!merchant || !q.limit)
                return Result<RowList>(Error::of(QLatin1StringView("test"), k("unscoped or unpaged")));
            if (q.table == k("customers"))
                return RowList{
                    RowMap{{"id", k("c1")}, {"cust_name", QStringLiteral("سارة")}, {"cust_phone", k("1")}}};
            // `askedIds` already includes the current query's ids, so its size is 100 during the
            // first chunk and 200 during the second. Only the first chunk gets a payment; the
            // others are answered with no rows.
            if (askedIds.size() <= kIdsPerRequest)
                return RowList{RowMap{{"installment_id", k("i0")}, {"amount_paid", 5}}};
            return RowList{};
        };
        Result<RowList> rows = run(loadOpenInstallmentRows(fx.context));
        QVERIFY2(rows.ok(), why(rows));
        QCOMPARE(rows->size(), 1001);
        // 1,001 ids make ten chunks of 100 and one of a single id. The sum of ids below confirms
        // that the lists carry 1,001 between them, so the last, short chunk is sent as well.
        QCOMPARE(idLists, 11);
        QCOMPARE(askedIds.size(), 1001);
        QCOMPARE(rows->first().text(k("customer_name")), QStringLiteral("سارة"));
        // More than one read shows that the loader went on after the first page; exactly two shows
        // that it stopped once the rows were read.
        QCOMPARE(fx.backend.queriesOn(k("installments")).size(), 2);
    }
};

// Runs on a QCoreApplication, without a GUI: these tests compare rows and draw nothing.
QTEST_GUILESS_MAIN(InstallmentReportRowsTest)
#include "InstallmentReportRowsTest.moc"
