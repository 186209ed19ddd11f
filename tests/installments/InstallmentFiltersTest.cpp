// The rules that narrow and order the installments list, without a display or a backend: the
// search and group test, the period, what each filter code keeps while loading and when shown,
// the sorts, the sums and the filter sheet's counts, and how a row's values are read.
#include "installments/InstallmentFilters.h"

#include "installments/InstallmentRow.h"
#include "installments/InstallmentSearchKeys.h"
#include "installments/InstallmentsDisplay.h"

#include <QTest>

using namespace velto;
using namespace velto::installments;

namespace {

// Today is passed to the functions under test as an argument, so a fixed day makes the results
// independent of the clock. The dates in the tables are chosen around it: 2025-07-14 is one day
// late, 2025-07-20 is five days ahead. Moving it means reworking those expectations.
const QDate kToday(2025, 7, 15);

// The defaults describe an open monthly contract with a customer, without group or sponsor, due
// five days after kToday. A test changes just the fields it is about and relies on the rest, so
// changing a default can turn results elsewhere: with remaining at 0, the rows searchTest expects
// to pass would no longer be visible under code 0.
struct Contract
{
    QString id = QStringLiteral("i1");
    QVariant name = QStringLiteral("Ali Hassan");
    QVariant remaining = 1000;
    QVariant due = QStringLiteral("2025-07-20");
    QVariant type = QStringLiteral("monthly");
    // An invalid QVariant stands for a missing value. It differs from an empty text, which the
    // search table covers with a row of its own.
    QVariant group;
    QVariant sponsor;
    QVariant start = QStringLiteral("2025-07-01");
    QVariant monthly = 100;
};

// Turns a contract into the nested map the filters read. The customer's name sits one level down,
// under "customers", while the other values are columns of the row itself.
RowMap rowOf(const Contract& c)
{
    // A missing name removes the whole customer instead of leaving a customer with a null name, so
    // the tests for missing names are about contracts without a customer.
    const QVariant customer =
        c.name.isNull() ? QVariant() : QVariant::fromValue(RowMap{{"cust_name", c.name}});
    return RowMap{{"id", c.id},
                  {"remaining_amount", c.remaining},
                  {"monthly_payment", c.monthly},
                  {"due_date", c.due},
                  {"start_date", c.start},
                  {"installment_type", c.type},
                  {"item_type", QStringLiteral("phone")},
                  {"group_id", c.group},
                  {"sponsor_name", c.sponsor},
                  {"customers", customer}};
}

// Keeps the order of the rows, so comparing the result checks both which rows passed and how they
// were sorted.
QStringList idsOf(const RowList& rows)
{
    QStringList ids;
    for (const RowMap& r : rows)
        ids << r.text(QStringLiteral("id"));
    return ids;
}

// Leaving out the group means that none was chosen. That is not the same as passing kNoGroup,
// which asks for the contracts that belong to no group.
InstallmentSearch searchFor(const QString& key, const QString& text = {},
                            std::optional<QString> group = std::nullopt)
{
    return InstallmentSearch{key, text, std::move(group)};
}

} // namespace

// QTest::addColumn and QFETCH carry values through Qt's meta-type system, which these declarations
// open to the two structs. The macro specialises a Qt template, so it has to stay at global scope,
// outside the namespaces.
Q_DECLARE_METATYPE(Contract)
Q_DECLARE_METATYPE(velto::installments::InstallmentSearch)

class InstallmentFiltersTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs the private slots as tests. A slot ending in _data is not a test itself: it
    // fills the table for the slot of the same name, which then runs once per table row, so the
    // two names must stay in step.
    void searchTest_data();
    void searchTest();
    void loadNarrowsBySearchOnlyWithTextOrGroupColumn();
    void typeCodes_data();
    void typeCodes();
    void codesThatKeepEverythingAtLoad();
    void missingRemainingCountsAsFinished_data();
    void missingRemainingCountsAsFinished();
    void periodIncludesBothEndDays();
    void shownRowsByCode();
    void sortsWithMissingNamesAndDueDates();
    void summarySumsTheVisibleRows();
    void filterSheetCounts();
    void dueDatesAndDays_data();
    void dueDatesAndDays();
    void searchLabels();
};

// The group rows come first, then the text rows. Under the group column the chosen group alone
// decides; under the other columns the text must occur in the column's value.
void InstallmentFiltersTest::searchTest_data()
{
    QTest::addColumn<Contract>("contract");
    QTest::addColumn<InstallmentSearch>("search");
    QTest::addColumn<bool>("passes");

    Contract grouped;
    grouped.group = QStringLiteral("g1");
    Contract emptyGroup;
    emptyGroup.group = QStringLiteral("");
    Contract noName;
    noName.name = QVariant();
    Contract sponsored;
    sponsored.sponsor = QStringLiteral("Omar Ali");

    // With no group chosen nothing passes, whether the contract has a group or not.
    QTest::newRow("group column, no group chosen") << grouped << searchFor(kSearchByGroup) << false;
    QTest::newRow("group column, no group chosen, group-less row")
        << Contract{} << searchFor(kSearchByGroup) << false;
    QTest::newRow("none keeps a missing group")
        << Contract{} << searchFor(kSearchByGroup, {}, kNoGroup) << true;
    QTest::newRow("none keeps an empty group")
        << emptyGroup << searchFor(kSearchByGroup, {}, kNoGroup) << true;
    QTest::newRow("none drops a grouped row") << grouped << searchFor(kSearchByGroup, {}, kNoGroup) << false;
    QTest::newRow("the chosen group")
        << grouped << searchFor(kSearchByGroup, {}, QStringLiteral("g1")) << true;
    QTest::newRow("another group") << grouped << searchFor(kSearchByGroup, {}, QStringLiteral("g2")) << false;
    QTest::newRow("a group-less row under a chosen group")
        << Contract{} << searchFor(kSearchByGroup, {}, QStringLiteral("g1")) << false;
    // The text "zzz" occurs nowhere in this contract, yet it passes because its group g1 is the
    // chosen one.
    QTest::newRow("text plays no part under the group column")
        << grouped << searchFor(kSearchByGroup, QStringLiteral("zzz"), QStringLiteral("g1")) << true;
    // "aLI h" is found in "Ali Hassan" across the space, so the text is matched as one piece and
    // not word by word.
    QTest::newRow("name, letter case aside")
        << Contract{} << searchFor(kSearchByName, QStringLiteral("aLI h")) << true;
    QTest::newRow("leading space matches a space inside")
        << Contract{} << searchFor(kSearchByName, QStringLiteral(" Hassan")) << true;
    // The text is not trimmed: " Ali" needs a space before the name, and "Ali Hassan" has none
    // there. Trimming would turn this row and the trailing space row into matches.
    QTest::newRow("leading space does not match the start")
        << Contract{} << searchFor(kSearchByName, QStringLiteral(" Ali")) << false;
    QTest::newRow("trailing space must occur")
        << Contract{} << searchFor(kSearchByName, QStringLiteral("Hassan ")) << false;
    // An empty text is contained in any text, so this row pins down that a missing value is
    // rejected even then.
    QTest::newRow("missing name fails an empty text") << noName << searchFor(kSearchByName) << false;
    QTest::newRow("missing sponsor fails an empty text")
        << Contract{} << searchFor(kSearchBySponsor) << false;
    QTest::newRow("sponsor") << sponsored << searchFor(kSearchBySponsor, QStringLiteral("omar")) << true;
    // The item is "phone", which has no "a", while the customer's name has several. A pass here
    // would mean that the name was searched instead of the item.
    QTest::newRow("item column is the row's own")
        << Contract{} << searchFor(kSearchByItem, QStringLiteral("a")) << false;
}

void InstallmentFiltersTest::searchTest()
{
    QFETCH(Contract, contract);
    QFETCH(InstallmentSearch, search);
    QFETCH(bool, passes);
    QCOMPARE(matchesSearch(rowOf(contract), search), passes);
    // The same test decides what is shown, for an open contract under code 0.
    QCOMPARE(isRowVisible(rowOf(contract), filtercode::All, search, kToday), passes);
}

void InstallmentFiltersTest::loadNarrowsBySearchOnlyWithTextOrGroupColumn()
{
    QVERIFY(!searchFor(kSearchBySponsor).narrowsLoad());
    // A single blank counts as text, in line with the untrimmed matching in searchTest.
    QVERIFY(searchFor(kSearchBySponsor, QStringLiteral(" ")).narrowsLoad());
    // The group column narrows the load even with no group chosen, since in that state no contract
    // passes the search.
    QVERIFY(searchFor(kSearchByGroup).narrowsLoad());
}

// The keptBy column lists which of the three type codes keep the contract; an empty list means
// that none of them does.
void InstallmentFiltersTest::typeCodes_data()
{
    QTest::addColumn<QVariant>("type");
    QTest::addColumn<QVariant>("remaining");
    QTest::addColumn<QList<int>>("keptBy");

    const QList<int> none;
    // Blanks around the type and its letter case are ignored, so " Weekly " is read as weekly.
    QTest::newRow("weekly with blanks and capitals")
        << QVariant(QStringLiteral(" Weekly ")) << QVariant(5) << QList<int>{filtercode::Weekly};
    QTest::newRow("MONTHLY") << QVariant(QStringLiteral("MONTHLY")) << QVariant(5)
                             << QList<int>{filtercode::Monthly};
    QTest::newRow("daily") << QVariant(QStringLiteral("daily")) << QVariant(5)
                           << QList<int>{filtercode::Daily};
    QTest::newRow("the text null") << QVariant(QStringLiteral("null")) << QVariant(5) << none;
    QTest::newRow("yearly") << QVariant(QStringLiteral("yearly")) << QVariant(5) << none;
    QTest::newRow("empty") << QVariant(QStringLiteral("")) << QVariant(5) << none;
    QTest::newRow("missing") << QVariant() << QVariant(5) << none;
    // The type alone is not enough: with nothing remaining, a monthly contract is dropped by the
    // monthly code too.
    QTest::newRow("finished monthly") << QVariant(QStringLiteral("monthly")) << QVariant(0) << none;
}

void InstallmentFiltersTest::typeCodes()
{
    QFETCH(QVariant, type);
    QFETCH(QVariant, remaining);
    QFETCH(QList<int>, keptBy);
    Contract c;
    c.type = type;
    c.remaining = remaining;
    const RowMap row = rowOf(c);
    // Trying the three codes on every table row also proves that a contract kept by one of them is
    // dropped by the other two.
    for (int code : {filtercode::Monthly, filtercode::Daily, filtercode::Weekly}) {
        QCOMPARE(keptByLoader(row, code, InstallmentsViewKind::Detailed), keptBy.contains(code));
        // The simple view has no type filters: such a code keeps everything there.
        QVERIFY(keptByLoader(row, code, InstallmentsViewKind::Simple));
    }
}

void InstallmentFiltersTest::codesThatKeepEverythingAtLoad()
{
    Contract finished;
    finished.remaining = 0;
    Contract dueLater; // not due today
    // Plain numbers are used so that -1 can be tried as well. The loader must let both a finished
    // contract and one due on another day through under these codes.
    for (int code : {0, 3, 4, 5, 6, 7, 11, -1}) {
        // The message names the failing code, which the line number alone would not tell inside a
        // loop.
        QVERIFY2(keptByLoader(rowOf(finished), code, InstallmentsViewKind::Detailed),
                 qPrintable(QString::number(code)));
        QVERIFY(keptByLoader(rowOf(dueLater), code, InstallmentsViewKind::Detailed));
    }
    // Code 3 narrows when shown: only contracts due today.
    QVERIFY(!isRowVisible(rowOf(dueLater), filtercode::DueToday, searchFor(kSearchByName), kToday));
}

// A contract is open when its remaining amount reads as a number above zero. Numbers held as text
// count, so "0.5" is open without being rounded down, while missing, unreadable and negative
// amounts are finished.
void InstallmentFiltersTest::missingRemainingCountsAsFinished_data()
{
    QTest::addColumn<QVariant>("remaining");
    QTest::addColumn<bool>("open");
    QTest::newRow("missing") << QVariant() << false;
    QTest::newRow("zero") << QVariant(0) << false;
    QTest::newRow("text zero") << QVariant(QStringLiteral("0")) << false;
    QTest::newRow("unreadable") << QVariant(QStringLiteral("abc")) << false;
    QTest::newRow("negative") << QVariant(-5.5) << false;
    QTest::newRow("text decimal") << QVariant(QStringLiteral("0.5")) << true;
    QTest::newRow("number") << QVariant(99.5) << true;
}

void InstallmentFiltersTest::missingRemainingCountsAsFinished()
{
    QFETCH(QVariant, remaining);
    QFETCH(bool, open);
    Contract c;
    c.remaining = remaining;
    const RowMap row = rowOf(c);
    QCOMPARE(isOpen(row), open);
    QCOMPARE(keptByLoader(row, filtercode::Finished, InstallmentsViewKind::Detailed), !open);
    // The default due date is still five days away, yet the loader keeps the open contract under
    // this code. At load just the open state counts here; the due date is applied when the rows
    // are shown, as shownRowsByCode checks.
    QCOMPARE(keptByLoader(row, filtercode::DueAndLate, InstallmentsViewKind::Simple), open);
    // Finished contracts are shown only under code 2.
    QCOMPARE(isRowVisible(row, filtercode::All, searchFor(kSearchByName), kToday), open);
    // This holds for open contracts too. Under code 2 it is the loader that drops them, so the
    // visibility test does not separate them again.
    QVERIFY(isRowVisible(row, filtercode::Finished, searchFor(kSearchByName), kToday));
}

void InstallmentFiltersTest::periodIncludesBothEndDays()
{
    const QDate from(2025, 7, 1);
    const QDate to(2025, 7, 10);
    // Varies the start date alone, which is the date the period is compared with; the due date
    // plays no part.
    const auto startingOn = [](const QVariant& start) {
        Contract c;
        c.start = start;
        return rowOf(c);
    };
    QVERIFY(inSearchPeriod(startingOn(QStringLiteral("2025-07-01")), from, to));
    QVERIFY(inSearchPeriod(startingOn(QStringLiteral("2025-07-10")), from, to));
    // The last day counts in full: a start one minute before midnight on 2025-07-10 is still
    // inside, although it is later than that day's midnight.
    QVERIFY(inSearchPeriod(startingOn(QStringLiteral("2025-07-10T23:59:00")), from, to));
    QVERIFY(!inSearchPeriod(startingOn(QStringLiteral("2025-07-11")), from, to));
    QVERIFY(!inSearchPeriod(startingOn(QStringLiteral("2025-06-30")), from, to));
    // A missing or unreadable start date puts the contract outside the period; it is not treated
    // as unbounded.
    QVERIFY(!inSearchPeriod(startingOn(QVariant()), from, to));
    QVERIFY(!inSearchPeriod(startingOn(QStringLiteral("soon")), from, to));
    // A range whose first day is after its last passes nothing.
    QVERIFY(!inSearchPeriod(startingOn(QStringLiteral("2025-07-05")), to, from));
}

void InstallmentFiltersTest::shownRowsByCode()
{
    const auto dueOn = [](const QString& id, const QVariant& due) {
        Contract c;
        c.id = id;
        c.due = due;
        return rowOf(c);
    };
    // The due dates surround today's midnight: one day before, exactly on it, twelve hours after,
    // one day after, and none at all. The ids name these cases in the expected lists.
    const RowList rows{dueOn(QStringLiteral("late"), QStringLiteral("2025-07-14")),
                       dueOn(QStringLiteral("midnight"), QStringLiteral("2025-07-15")),
                       dueOn(QStringLiteral("noon"), QStringLiteral("2025-07-15T12:00:00")),
                       dueOn(QStringLiteral("later"), QStringLiteral("2025-07-16")),
                       dueOn(QStringLiteral("none"), QVariant())};
    // An empty text under the name column lets these rows through because they all carry the
    // default name, leaving the filter code as the one thing that differs.
    const InstallmentSearch any = searchFor(kSearchByName);
    QCOMPARE(idsOf(installmentsDisplayFilter(rows, filtercode::All, any, kToday)),
             (QStringList{"late", "midnight", "noon", "later", "none"}));
    // Due by today's midnight: a time later today is not yet due.
    QCOMPARE(idsOf(installmentsDisplayFilter(rows, filtercode::DueAndLate, any, kToday)),
             (QStringList{"late", "midnight"}));
    // Here the calendar day is compared and not the moment, so noon today belongs, although the
    // code above leaves it out as not yet due.
    QCOMPARE(idsOf(installmentsDisplayFilter(rows, filtercode::DueToday, any, kToday)),
             (QStringList{"midnight", "noon"}));
}

void InstallmentFiltersTest::sortsWithMissingNamesAndDueDates()
{
    const auto contract = [](const QString& id, const QVariant& name, const QVariant& due) {
        Contract c;
        c.id = id;
        c.name = name;
        c.due = due;
        return rowOf(c);
    };
    // The input order b, x, a, z matches none of the expected orders, so a sort that did nothing
    // would fail. The year 2099 puts a very distant date beside the missing one.
    const RowList rows{contract(QStringLiteral("b"), QStringLiteral("Basim"), QStringLiteral("2025-07-20")),
                       contract(QStringLiteral("x"), QVariant(), QVariant()),
                       contract(QStringLiteral("a"), QStringLiteral("Ahmed"), QStringLiteral("2099-12-31")),
                       contract(QStringLiteral("z"), QStringLiteral("زيد"), QStringLiteral("2025-07-01"))};
    // Under the item column an empty text shows the contract without a customer too.
    const InstallmentSearch byItem = searchFor(kSearchByItem);
    // A missing name sorts before any name, and the Arabic name comes after the Latin ones.
    // Descending order is the exact reverse, so the missing name moves to the end.
    QCOMPARE(idsOf(installmentsDisplayFilter(rows, filtercode::NameAscending, byItem, kToday)),
             (QStringList{"x", "a", "b", "z"}));
    QCOMPARE(idsOf(installmentsDisplayFilter(rows, filtercode::NameDescending, byItem, kToday)),
             (QStringList{"z", "b", "a", "x"}));
    // A missing due date ranks later than any real one: x comes after a, which is due in 2099.
    // With the newest first, x therefore leads the list.
    QCOMPARE(idsOf(installmentsDisplayFilter(rows, filtercode::DueOldestFirst, byItem, kToday)),
             (QStringList{"z", "b", "a", "x"}));
    QCOMPARE(idsOf(installmentsDisplayFilter(rows, filtercode::DueNewestFirst, byItem, kToday)),
             (QStringList{"x", "a", "b", "z"}));
    // Under the name column the contract without a customer is not shown at all.
    QCOMPARE(
        idsOf(installmentsDisplayFilter(rows, filtercode::NameAscending, searchFor(kSearchByName), kToday)),
        (QStringList{"a", "b", "z"}));
}

void InstallmentFiltersTest::summarySumsTheVisibleRows()
{
    Contract a;
    a.remaining = QStringLiteral("1500.5");
    a.monthly = 250;
    Contract b;
    b.remaining = 2000;
    b.monthly = QVariant();
    // The amount held as text is added as a number: 1500.5 + 2000 = 3500.5. The missing monthly
    // payment adds nothing, giving 250 + 0 = 250, but its contract is still counted.
    const InstallmentsSummary summary = summarizeInstallments(RowList{rowOf(a), rowOf(b)});
    QCOMPARE(summary.count, 2);
    QCOMPARE(summary.remaining, 3500.5);
    QCOMPARE(summary.monthly, 250.0);
}

void InstallmentFiltersTest::filterSheetCounts()
{
    const auto contract = [](const QVariant& remaining, const QVariant& due) {
        Contract c;
        c.remaining = remaining;
        c.due = due;
        return rowOf(c);
    };
    const RowList rows{contract(10, QStringLiteral("2025-07-15")),    // open, due today
                       contract(10, QStringLiteral("2025-07-01")),    // open, late
                       contract(10, QStringLiteral("2025-07-16")),    // open, not yet due
                       contract(10, QVariant()),                      // open, no due date
                       contract(0, QStringLiteral("2025-07-01")),     // finished
                       contract(QStringLiteral("\"0\""), QVariant()), // finished, quoted
                       contract(QStringLiteral("x"), QVariant()),     // unreadable: finished
                       contract(QVariant(), QVariant())};             // missing: in no count
    // The namespace is spelled out because this test method has the same name and would hide the
    // free function.
    const FilterSheetCounts counts = installments::filterSheetCounts(rows, kToday);
    // The first four rows are open, with or without a due date.
    QCOMPARE(counts.open, 4);
    // Due today and late count together, which gives the first two rows. The fifth is late as
    // well, but it is finished and stays out.
    QCOMPARE(counts.dueAndLate, 2);
    // The three are the zero, the zero inside quotation marks and the unreadable text. With four
    // open that makes seven of the eight rows: the missing amount is left out here, although
    // isOpen treats it as not open.
    QCOMPARE(counts.finished, 3);
}

void InstallmentFiltersTest::dueDatesAndDays_data()
{
    QTest::addColumn<QVariant>("due");
    QTest::addColumn<int>("days"); // -999: no due date
    // Days are counted from today to the due date, so the future is positive and the past
    // negative.
    QTest::newRow("tomorrow") << QVariant(QStringLiteral("2025-07-16")) << 1;
    QTest::newRow("yesterday") << QVariant(QStringLiteral("2025-07-14")) << -1;
    QTest::newRow("today") << QVariant(QStringLiteral("2025-07-15")) << 0;
    // Whole calendar days are counted, so a time later today still gives 0.
    QTest::newRow("later today") << QVariant(QStringLiteral("2025-07-15T18:30:00")) << 0;
    QTest::newRow("timestamp with a space") << QVariant(QStringLiteral("2025-07-20 00:00:00")) << 5;
    QTest::newRow("timestamp in milliseconds") << QVariant(QStringLiteral("2025-07-14T00:00:00.000")) << -1;
    QTest::newRow("empty") << QVariant(QStringLiteral("")) << -999;
    QTest::newRow("missing") << QVariant() << -999;
    // There is no month 13, so the text cannot be read as a date and is handled like a missing
    // one.
    QTest::newRow("unparsable") << QVariant(QStringLiteral("2025-13-01")) << -999;
}

void InstallmentFiltersTest::dueDatesAndDays()
{
    QFETCH(QVariant, due);
    QFETCH(int, days);
    Contract c;
    c.due = due;
    const std::optional<int> n = daysUntilDue(rowOf(c), kToday);
    QCOMPARE(n.value_or(-999), days);
    // Both functions must agree on when a due date exists: one that can be read gives a day count,
    // otherwise both come back empty.
    QCOMPARE(dueDateOf(rowOf(c)).has_value(), days != -999);
}

void InstallmentFiltersTest::searchLabels()
{
    // Joining key and label into one list checks the entries, their labels and their order in a
    // single comparison.
    QStringList labels;
    for (const SearchKeyEntry& entry : searchKeyEntries())
        labels << entry.key + QLatin1Char('=') + searchFieldLabel(entry.key);
    QCOMPARE(labels, (QStringList{"cust_name=اسم العميل", "item_type=اسم الصنف", "group_id=اسم المجموعة",
                                  "sponsor_name=اسم الكفيل", "notes=الملاحظات"}));
    // A key that is not among the entries gets a general label instead of an empty one.
    QCOMPARE(searchFieldLabel(QStringLiteral("phone")), QStringLiteral("البحث"));
}

// The guiless main starts a core application, so the tests run without a display. The moc include
// after it is needed because the Q_OBJECT class is declared in this source file and not in a
// header.
QTEST_GUILESS_MAIN(InstallmentFiltersTest)
#include "InstallmentFiltersTest.moc"
