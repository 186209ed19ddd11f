// The installments window's data without a display: the paged load and what it keeps under each
// search, group, period and code; the first page shown while the rest of the first load arrives;
// the change channels and their gathered reload; the timers of the
// opening; the group names, counts and summary flag; loads that fail or end after the window.
#include "installments/InstallmentsWindowState.h"

#include "backend/RealtimeChannel.h"
#include "common/PreferenceKeys.h"
#include "installments/InstallmentSearchKeys.h"
#include "support/FakeContext.h"
#include "support/StoreFixture.h"

#include <QElapsedTimer>
#include <QTest>

#include <algorithm>
#include <memory>

using namespace velto;
using namespace velto::installments;

namespace {

const QString kInstallments = QStringLiteral("installments");

QStringList idsOf(const RowList& rows)
{
    QStringList ids;
    for (const RowMap& r : rows)
        ids << r.text(QStringLiteral("id"));
    return ids;
}

// The list loads of the window (the counts read the same table for `customer_id` alone).
qsizetype listLoads(const test::FakeBackend& backend)
{
    qsizetype n = 0;
    for (const Query& q : backend.queriesOn(kInstallments, QueryKind::Select))
        n += q.columns.contains(QLatin1String("remaining_amount")) ? 1 : 0;
    return n;
}

// One contract of the fake backend's table.
struct Contract
{
    QString id;
    QVariant remaining = 100;
    QVariant start = QStringLiteral("2025-07-05");
    QVariant due = QStringLiteral("2025-07-20");
    QVariant type = QStringLiteral("monthly");
    QVariant group;
    QVariant sponsor;
};

// A merchant signed in on the fake backend.
struct FakeWindow
{
    test::FakeContext fx;
    QString uid = fx.addMerchant(QStringLiteral("+9647701234567"), QStringLiteral("Secret-123"));

    void add(const Contract& c, int minute = 0)
    {
        fx.backend.tables[kInstallments].append(RowMap{
            {"id", c.id},
            {"user_id", uid},
            {"customer_id", QStringLiteral("c-") + c.id},
            {"remaining_amount", c.remaining},
            {"start_date", c.start},
            {"due_date", c.due},
            {"installment_type", c.type},
            {"group_id", c.group},
            {"sponsor_name", c.sponsor},
            {"notes", QStringLiteral("ملاحظة")},
            {"created_at", QStringLiteral("2025-07-01T10:%1:00").arg(minute, 2, 10, QLatin1Char('0'))}});
    }
    ChangePayload changeOf(const QString& table, const QString& user) const
    {
        ChangePayload change;
        change.type = ChangeEvent::Update;
        change.schema = QStringLiteral("public");
        change.table = table;
        change.newRow = RowMap{{"user_id", user}};
        return change;
    }
};

// `count` contracts, the first newest; every fourth one (the first among them) is paid off.
void addNumbered(FakeWindow& w, int count)
{
    const QDateTime newest(QDate(2025, 7, 1), QTime(12, 0));
    for (int i = 0; i < count; ++i) {
        w.add(Contract{QStringLiteral("n%1").arg(i), i % 4 == 0 ? 0 : 100});
        w.fx.backend.tables[kInstallments].last().insert(QStringLiteral("created_at"),
                                                         newest.addSecs(-i).toString(Qt::ISODate));
    }
}

// The rows the state held at each of its drawings while a load ran, and at those of a first page.
struct Drawings
{
    QList<qsizetype> loading;
    QList<qsizetype> arriving;

    explicit Drawings(const InstallmentsWindowState& state)
    {
        QObject::connect(&state, &InstallmentsWindowState::changed, &state, [this, &state] {
            if (state.isLoading())
                loading.append(state.installmentRows().size());
            if (state.pagesArriving())
                arriving.append(state.installmentRows().size());
        });
    }
    Drawings(const Drawings&) = delete; // the connection holds this address
    Drawings& operator=(const Drawings&) = delete;
};

// How a case sets the window up before its load.
struct Choice
{
    QString key = kSearchByName;
    QString text;
    std::optional<QString> group;
    std::optional<std::pair<QDate, QDate>> period;
    int code = filtercode::All;
};

} // namespace

Q_DECLARE_METATYPE(Choice)

class InstallmentsWindowStateTest : public QObject
{
    Q_OBJECT

private slots:
    void loadsContractsWithCustomerAndGroupFromTheStore();
    void aThousandContractsTakeTwoRequests();
    void loadKeeps_data();
    void loadKeeps();
    void dueTodayNarrowsOnlyWhenShown();
    void failedLoadKeepsTheRows();
    void withoutMerchantNothingLoadsOrListens();
    void burstOfChangesGivesOneReload();
    void channelsGoWithTheState();
    void loadEndingAfterTheWindowChangesNothing();
    void firstPageShowsWhileTheRestArrives_data();
    void firstPageShowsWhileTheRestArrives();
    void failingAfterItsFirstPageTheLoadTakesItBack();
    void laterLoadsReplaceTheRowsWhole();
    void openingStartsEverythingAndLoadsLater();
    void groupNamesCountsAndSummaryFlag();
};

void InstallmentsWindowStateTest::loadsContractsWithCustomerAndGroupFromTheStore()
{
    test::StoreFixture store;
    const test::Account merchant = test::signUpMerchant(store.client(), QStringLiteral("7701234567"));
    test::FakeContext fx{store.client(), store.prefs, store.clock};
    test::must(store.prefs.setText(prefkey::UserID, merchant.id), "store the merchant");
    const QString ali = test::addCustomer(store.client(), merchant.id, QStringLiteral("Ali Hassan"));
    const QString group = test::addGroup(store.client(), merchant.id, QStringLiteral("السوق"));
    const QString first = test::addContract(store.client(), merchant.id, ali, 1000, group);
    const QString second = test::addContract(store.client(), merchant.id, ali, 500);

    for (InstallmentsViewKind kind : {InstallmentsViewKind::Detailed, InstallmentsViewKind::Simple}) {
        InstallmentsWindowState state(fx.context, kind);
        QVERIFY(state.isLoading());
        test::run(state.loadInstallmentsPage());
        QVERIFY(!state.isLoading());
        // Newest first, each with its customer's name and its group's.
        QCOMPARE(idsOf(state.installmentRows()), (QStringList{second, first}));
        const RowMap& grouped = state.installmentRows().at(1);
        QCOMPARE(grouped.embedded(QStringLiteral("customers")).text(QStringLiteral("cust_name")),
                 QStringLiteral("Ali Hassan"));
        QCOMPARE(grouped.embedded(QStringLiteral("groups")).text(QStringLiteral("group_name")),
                 QStringLiteral("السوق"));
        // The type only in the detailed view; the customer's id only in the simple one.
        QCOMPARE(grouped.contains(QStringLiteral("installment_type")),
                 kind == InstallmentsViewKind::Detailed);
        QCOMPARE(grouped.embedded(QStringLiteral("customers")).text(QStringLiteral("id")),
                 kind == InstallmentsViewKind::Simple ? ali : QString());
        // A search by name reaches the embedded customer while loading.
        state.setSearchText(QStringLiteral("hassan"));
        test::run(state.loadInstallmentsPage());
        QCOMPARE(state.installmentRows().size(), 2);
        state.setSearchText(QStringLiteral(" Ali"));
        test::run(state.loadInstallmentsPage());
        QCOMPARE(state.installmentRows().size(), 0);
    }
}

void InstallmentsWindowStateTest::aThousandContractsTakeTwoRequests()
{
    FakeWindow w;
    for (int i = 0; i < 1000; ++i)
        w.add(Contract{QString::number(i)}, i % 60);
    InstallmentsWindowState state(w.fx.context, InstallmentsViewKind::Detailed);
    test::run(state.loadInstallmentsPage());
    QCOMPARE(state.installmentRows().size(), 1000);
    const QList<Query> loads = w.fx.backend.queriesOn(kInstallments, QueryKind::Select);
    QCOMPARE(loads.size(), 2);
    QCOMPARE(loads.at(1).offset.value_or(-1), 1000);
    QCOMPARE(loads.at(1).limit.value_or(-1), 1000);
}

void InstallmentsWindowStateTest::loadKeeps_data()
{
    QTest::addColumn<Choice>("choice");
    QTest::addColumn<QStringList>("kept");

    const std::pair<QDate, QDate> tenDays{QDate(2025, 7, 1), QDate(2025, 7, 10)};
    QTest::newRow("everything") << Choice{} << QStringList{"d1", "d10", "d11", "none", "done", "weekly", "g"};
    QTest::newRow("group column, no group") << Choice{kSearchByGroup} << QStringList{};
    QTest::newRow("group none") << Choice{kSearchByGroup, {}, kNoGroup}
                                << QStringList{"d1", "d10", "d11", "none", "done", "weekly"};
    QTest::newRow("one group") << Choice{kSearchByGroup, {}, QStringLiteral("g1")} << QStringList{"g"};
    QTest::newRow("sponsor with a leading space")
        << Choice{kSearchBySponsor, QStringLiteral(" Ali")} << QStringList{"d10"};
    QTest::newRow("period 1st to 10th")
        << Choice{kSearchByName, {}, {}, tenDays} << QStringList{"d1", "d10", "done", "weekly", "g"};
    QTest::newRow("period under code 1") << Choice{kSearchByName, {}, {}, tenDays, filtercode::DueAndLate}
                                         << QStringList{"d1", "d10", "weekly", "g"};
    QTest::newRow("period ignored under 2")
        << Choice{kSearchByName, {}, {}, tenDays, filtercode::Finished} << QStringList{"done"};
    QTest::newRow("period ignored under 3") << Choice{kSearchByName, {}, {}, tenDays, filtercode::DueToday}
                                            << QStringList{"d1", "d10", "d11", "none", "done", "weekly", "g"};
    QTest::newRow("period ignored under 10")
        << Choice{kSearchByName, {}, {}, tenDays, filtercode::Weekly} << QStringList{"weekly"};
    QTest::newRow("period backwards")
        << Choice{kSearchByName, {}, {}, std::pair{tenDays.second, tenDays.first}} << QStringList{};
}

void InstallmentsWindowStateTest::loadKeeps()
{
    QFETCH(Choice, choice);
    QFETCH(QStringList, kept);
    FakeWindow w;
    int minute = 59;
    Contract c;
    for (const char* id : {"d1", "d10", "d11", "none"}) {
        c.id = QString::fromLatin1(id);
        c.start =
            c.id == QLatin1String("none")
                ? QVariant()
                : QVariant(QStringLiteral("2025-07-%1").arg(c.id.mid(1).toInt(), 2, 10, QLatin1Char('0')));
        c.sponsor = c.id == QLatin1String("d10") ? QVariant(QStringLiteral("Omar Ali"))
                                                 : QVariant(QStringLiteral("Ali"));
        w.add(c, minute--);
    }
    Contract done{QStringLiteral("done"), 0};
    w.add(done, minute--);
    Contract weekly{QStringLiteral("weekly")};
    weekly.type = QStringLiteral(" Weekly ");
    w.add(weekly, minute--);
    Contract grouped{QStringLiteral("g")};
    grouped.group = QStringLiteral("g1");
    w.add(grouped, minute--);

    InstallmentsWindowState state(w.fx.context, InstallmentsViewKind::Detailed);
    if (choice.period) {
        // Confirmed late in the evening: the range still counts whole days.
        w.fx.clock.set(QDateTime(QDate(2025, 7, 15), QTime(23, 59)));
        state.confirmPeriod(choice.period->first, choice.period->second);
        QTRY_VERIFY(state.dateRangeActive());
        QCOMPARE(state.rangeFrom(), std::optional(choice.period->first));
    }
    state.setSearchKey(choice.key);
    state.setSearchText(choice.text);
    if (choice.group)
        state.chooseGroup(*choice.group);
    state.chooseFilter(choice.code);
    QCOMPARE(state.dateRangeActive(),
             choice.code == filtercode::All || choice.code == filtercode::DueAndLate);
    test::run(state.loadInstallmentsPage());
    QCOMPARE(idsOf(state.installmentRows()), kept);
}

void InstallmentsWindowStateTest::dueTodayNarrowsOnlyWhenShown()
{
    FakeWindow w;
    Contract today{QStringLiteral("today")};
    today.due = QStringLiteral("2025-07-15");
    Contract later{QStringLiteral("later")};
    Contract finishedToday{QStringLiteral("paid"), 0};
    finishedToday.due = QStringLiteral("2025-07-15");
    w.add(today, 3);
    w.add(later, 2);
    w.add(finishedToday, 1);
    InstallmentsWindowState state(w.fx.context, InstallmentsViewKind::Detailed);
    // The fake backend brings no customer: search the notes every contract has.
    state.setSearchKey(kSearchByNotes);
    state.chooseFilter(filtercode::DueToday);
    test::run(state.loadInstallmentsPage());
    QCOMPARE(idsOf(state.installmentRows()), (QStringList{"today", "later", "paid"}));
    QCOMPARE(idsOf(state.visibleRows()), (QStringList{"today"}));
    // The sheet counts over what was loaded.
    const FilterSheetCounts counts = state.filterSheetCounts();
    QCOMPARE(counts.open, 2);
    QCOMPARE(counts.dueAndLate, 1);
    QCOMPARE(counts.finished, 1);
    // Typing narrows what is shown without a load, and cannot bring back what a load left out.
    const qsizetype loads = listLoads(w.fx.backend);
    state.setSearchKey(kSearchBySponsor);
    QCOMPARE(state.searchKeyLabel(), QStringLiteral("اسم الكفيل"));
    QVERIFY(state.visibleRows().isEmpty()); // no sponsor: hidden even without a text
    QCOMPARE(listLoads(w.fx.backend), loads);
}

void InstallmentsWindowStateTest::failedLoadKeepsTheRows()
{
    FakeWindow w;
    w.add(Contract{QStringLiteral("a")});
    InstallmentsWindowState state(w.fx.context, InstallmentsViewKind::Detailed);
    test::run(state.loadInstallmentsPage());
    w.add(Contract{QStringLiteral("b")}, 5);
    w.fx.backend.failNext.insert(QStringLiteral("installments:select"),
                                 Error::of(errc::Network, QStringLiteral("offline")));
    test::DiagCapture diag;
    test::run(state.loadInstallmentsPage());
    QVERIFY(!state.isLoading());
    QCOMPARE(idsOf(state.installmentRows()), (QStringList{"a"}));
    QVERIFY(diag.text().contains(QStringLiteral("❌ خطأ في تحميل الأقساط: ")));
}

void InstallmentsWindowStateTest::withoutMerchantNothingLoadsOrListens()
{
    test::FakeContext fx;
    InstallmentsWindowState state(fx.context, InstallmentsViewKind::Detailed);
    test::run(state.loadInstallmentsPage());
    QVERIFY(!state.isLoading());
    state.subscribeInstallmentChanges();
    QVERIFY(!state.installmentsChannel());
    QVERIFY(fx.backend.channels().isEmpty());
    test::run(state.loadGroupNames());
    test::run(state.loadInstallmentCountsByCustomer());
    QVERIFY(fx.backend.queries.isEmpty());
}

void InstallmentsWindowStateTest::burstOfChangesGivesOneReload()
{
    FakeWindow w;
    w.fx.backend.latencyMs = 2;
    InstallmentsWindowState state(w.fx.context, InstallmentsViewKind::Detailed);
    state.subscribeInstallmentChanges();
    QVERIFY(state.installmentsChannel() && state.paymentsChannel());
    QCOMPARE(state.installmentsChannel()->name(), QStringLiteral("public:installments"));
    QCOMPARE(state.paymentsChannel()->name(), QStringLiteral("public:payments"));
    QVERIFY(state.installmentsChannel()->isSubscribed());

    // One clock for the changes and the load: a reload that comes before the last change means the
    // machine slept past the wait between two changes, which then were rightly two bursts.
    QElapsedTimer clock;
    clock.start();
    qint64 loadedAt = -1;
    w.fx.backend.intercept = [&](const Query& q) -> std::optional<Result<RowList>> {
        if (q.table == kInstallments && loadedAt < 0)
            loadedAt = clock.elapsed();
        return std::nullopt;
    };
    // Another merchant's change is not this window's.
    state.installmentsChannel()->dispatch(w.changeOf(kInstallments, QStringLiteral("someone-else")));
    state.installmentsChannel()->dispatch(w.changeOf(kInstallments, w.uid));
    QTest::qWait(100);
    state.paymentsChannel()->dispatch(w.changeOf(QStringLiteral("payments"), w.uid));
    QTest::qWait(100);
    if (loadedAt >= 0)
        QSKIP("the machine slept too long between the changes for them to be one burst");
    state.installmentsChannel()->dispatch(w.changeOf(kInstallments, w.uid));
    const qint64 lastChangeAt = clock.elapsed();
    QVERIFY(state.reloadPending());
    QTRY_COMPARE_WITH_TIMEOUT(listLoads(w.fx.backend), 1, 2000);
    const qint64 loadedAfter = loadedAt - lastChangeAt;
    QVERIFY2(loadedAfter >= 390 && loadedAfter < 1000, qPrintable(QString::number(loadedAfter)));
    QTest::qWait(500);
    QCOMPARE(listLoads(w.fx.backend), 1);
}

void InstallmentsWindowStateTest::channelsGoWithTheState()
{
    FakeWindow w;
    auto state = std::make_unique<InstallmentsWindowState>(w.fx.context, InstallmentsViewKind::Detailed);
    state->subscribeInstallmentChanges();
    state->subscribeInstallmentChanges(); // a second call opens no more
    QCOMPARE(w.fx.backend.channels().size(), 2);
    state->scheduleReload();
    state.reset();
    QVERIFY(w.fx.backend.channels().isEmpty());
    // The pending reload went with it.
    QTest::qWait(InstallmentsWindowState::ReloadDelayMs + 100);
    QCOMPARE(listLoads(w.fx.backend), 0);
}

void InstallmentsWindowStateTest::loadEndingAfterTheWindowChangesNothing()
{
    FakeWindow w;
    w.add(Contract{QStringLiteral("a")});
    w.fx.backend.latencyMs = 20;
    auto state = std::make_unique<InstallmentsWindowState>(w.fx.context, InstallmentsViewKind::Detailed);
    QCoro::Task<> load = state->loadInstallmentsPage();
    state.reset();
    test::run(std::move(load)); // ends without touching the gone state
    QCOMPARE(listLoads(w.fx.backend), 1);
}

void InstallmentsWindowStateTest::firstPageShowsWhileTheRestArrives_data()
{
    QTest::addColumn<int>("contracts");
    QTest::addColumn<int>("code");
    QTest::addColumn<QList<qsizetype>>("arriving"); // the rows of each drawing of a first page
    QTest::addColumn<qsizetype>("loaded");
    QTest::addColumn<int>("shown"); // under the sums

    QTest::newRow("everything") << 2500 << filtercode::All << QList<qsizetype>{1000} << qsizetype(2500)
                                << 1875;
    // The code keeps of the first page what it keeps of the whole.
    QTest::newRow("finished") << 1500 << filtercode::Finished << QList<qsizetype>{250} << qsizetype(375)
                              << 375;
    QTest::newRow("open") << 1500 << filtercode::DueAndLate << QList<qsizetype>{750} << qsizetype(1125) << 0;
    // One page is the whole list: nothing to show before it.
    QTest::newRow("one page") << 999 << filtercode::All << QList<qsizetype>{} << qsizetype(999) << 749;
    QTest::newRow("exactly one page")
        << 1000 << filtercode::All << QList<qsizetype>{1000} << qsizetype(1000) << 750;
}

void InstallmentsWindowStateTest::firstPageShowsWhileTheRestArrives()
{
    QFETCH(int, contracts);
    QFETCH(int, code);
    QFETCH(QList<qsizetype>, arriving);
    QFETCH(qsizetype, loaded);
    QFETCH(int, shown);
    FakeWindow w;
    addNumbered(w, contracts);
    InstallmentsWindowState state(w.fx.context, InstallmentsViewKind::Detailed);
    // The fake backend brings no customer: the shown rows are searched by the notes they all have.
    state.setSearchKey(kSearchByNotes);
    Drawings drawings(state);
    if (code == filtercode::All)
        state.loadInstallmentsPage();
    else
        state.chooseFilter(code); // the first load
    QTRY_VERIFY(!state.isLoading());
    QCOMPARE(drawings.arriving, arriving);
    QVERIFY(!state.pagesArriving());
    QCOMPARE(state.installmentRows().size(), loaded);
    // The newest first, also across the page that was shown early.
    QCOMPARE(state.installmentRows().first().text(QStringLiteral("id")),
             code == filtercode::Finished || code == filtercode::All ? QStringLiteral("n0")
                                                                     : QStringLiteral("n1"));
    // The sums are over every contract once the last page is in.
    QCOMPARE(state.summaryOf(state.visibleIndexes()).count, shown);
}

void InstallmentsWindowStateTest::failingAfterItsFirstPageTheLoadTakesItBack()
{
    FakeWindow w;
    addNumbered(w, 1500);
    w.fx.backend.intercept = [](const Query& q) -> std::optional<Result<RowList>> {
        if (q.table == kInstallments && q.offset.value_or(0) == 1000)
            return Result<RowList>(Error::of(errc::Network, QStringLiteral("offline")));
        return std::nullopt;
    };
    InstallmentsWindowState state(w.fx.context, InstallmentsViewKind::Detailed);
    Drawings drawings(state);
    test::DiagCapture diag;
    test::run(state.loadInstallmentsPage());
    QCOMPARE(drawings.arriving, (QList<qsizetype>{1000}));
    // Half a list is not shown as if it were the list.
    QVERIFY(!state.isLoading());
    QVERIFY(!state.pagesArriving());
    QVERIFY(state.installmentRows().isEmpty());
    QVERIFY(state.visibleIndexes().isEmpty());
    QVERIFY(diag.text().contains(QStringLiteral("❌ خطأ في تحميل الأقساط: ")));
    // The next load shows its first page early again: nothing has been shown whole yet.
    w.fx.backend.intercept = {};
    test::run(state.loadInstallmentsPage());
    QCOMPARE(drawings.arriving, (QList<qsizetype>{1000, 1000}));
    QCOMPARE(state.installmentRows().size(), 1500);
}

void InstallmentsWindowStateTest::laterLoadsReplaceTheRowsWhole()
{
    FakeWindow w;
    addNumbered(w, 1500);
    InstallmentsWindowState state(w.fx.context, InstallmentsViewKind::Detailed);
    test::run(state.loadInstallmentsPage());
    addNumbered(w, 1200); // 1200 more under the same ids' pattern: the fake keeps both
    Drawings drawings(state);
    test::run(state.loadInstallmentsPage());
    // A reload keeps the whole earlier list until its own is whole: no first page alone.
    QVERIFY(drawings.arriving.isEmpty());
    QCOMPARE(drawings.loading, (QList<qsizetype>{1500}));
    QCOMPARE(state.installmentRows().size(), 2700);
}

void InstallmentsWindowStateTest::openingStartsEverythingAndLoadsLater()
{
    for (InstallmentsViewKind kind : {InstallmentsViewKind::Detailed, InstallmentsViewKind::Simple}) {
        FakeWindow w;
        w.add(Contract{QStringLiteral("a")});
        InstallmentsWindowState state(w.fx.context, kind);
        QElapsedTimer opened;
        opened.start();
        state.start();
        QCOMPARE(listLoads(w.fx.backend), 0);
        QVERIFY(state.isLoading());
        // Only the detailed view listens for changes.
        QCOMPARE(w.fx.backend.channels().size(), kind == InstallmentsViewKind::Detailed ? 2 : 0);
        QTRY_COMPARE(listLoads(w.fx.backend), 1);
        QVERIFY(opened.elapsed() >= InstallmentsWindowState::FirstLoadDelayMs - 10);
        QTRY_VERIFY(!state.isLoading());
        QCOMPARE(state.filterCodes().size(), kind == InstallmentsViewKind::Detailed ? 11 : 3);
    }
}

void InstallmentsWindowStateTest::groupNamesCountsAndSummaryFlag()
{
    FakeWindow w;
    RowList& groups = w.fx.backend.tables[QStringLiteral("groups")];
    groups << RowMap{{"id", "g2"}, {"user_id", w.uid}, {"group_name", QStringLiteral("الثانية")}}
           << RowMap{{"id", "g1"}, {"user_id", w.uid}, {"group_name", QStringLiteral("الأولى")}}
           << RowMap{
                  {"id", "x"}, {"user_id", QStringLiteral("other")}, {"group_name", QStringLiteral("غيري")}};
    // More contracts than one answer holds: every page is counted.
    for (int i = 0; i < 1500; ++i) {
        Contract c{QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0'))};
        w.add(c);
        w.fx.backend.tables[kInstallments].last().insert(
            QStringLiteral("customer_id"), i % 3 == 0 ? QStringLiteral("c1") : QStringLiteral("c2"));
    }
    InstallmentsWindowState state(w.fx.context, InstallmentsViewKind::Detailed);
    test::run(state.loadGroupNames());
    QCOMPARE(state.groupNames(), (QStringList{"الثانية", "الأولى"}));
    test::run(state.loadInstallmentCountsByCustomer());
    QCOMPARE(state.installmentCount(QStringLiteral("c1")), 500);
    QCOMPARE(state.installmentCount(QStringLiteral("c2")), 1000);
    QCOMPARE(state.installmentCount(QStringLiteral("c3")), 0);

    state.loadShowSummary();
    QVERIFY(state.showSummary());
    state.toggleSummary();
    QVERIFY(!state.showSummary());
    QCOMPARE(w.fx.prefs.flag(prefkey::showSummary, true), false);
    InstallmentsWindowState reopened(w.fx.context, InstallmentsViewKind::Simple);
    reopened.loadShowSummary();
    QVERIFY(!reopened.showSummary());
}

QTEST_GUILESS_MAIN(InstallmentsWindowStateTest)
#include "InstallmentsWindowStateTest.moc"
