/*
 * Checks the state behind a debt book's list of pages: loading with totals and filters, adding a
 * page, suggesting its number and name, and deleting it. The paging test feeds canned rows through
 * a fake backend and the picker test only filters a list. The other tests write rows straight into
 * a merchant's local store, load a DebtPagesState over them, and compare its answers with what the
 * store then holds. Rows that a test expects to find listed must go in before the load; the
 * numbering test adds some afterwards on purpose.
 */
#include "debtbooks/DebtPagesState.h"

#include "backend/ErrorCodes.h"
#include "backend/local/LocalBackendClient.h"
#include "common/PreferenceKeys.h"
#include "debtbooks/DebtBookRules.h"
#include "support/Await.h"
#include "support/FakeContext.h"
#include "support/MerchantStore.h"

#include <QTest>

using namespace velto;
using namespace velto::debtbooks;

namespace {

// One merchant with a customer and an empty book. Members are initialised in the order they are
// declared, so m must stay first: customer and book both insert through its store under the
// merchant's id. With book above m, addBook would use a store that is not yet constructed.
struct PagesFixture
{
    test::MerchantStore m;
    QString customer = test::addCustomer(m.store.client(), m.merchant.id);
    QString book = addBook();

    QString addBook()
    {
        return test::insertReturningId(m.store.client(), QStringLiteral("debt_books"),
                                       RowMap{{"user_id", m.merchant.id}, {"name", QStringLiteral("دفتر")}});
    }
    // The fixed due date, 2025-07-01, lies before the 2025-07-15 that the decimals test takes as
    // today, so there a page must count as closed although its date has passed.
    QString addPage(const QString& bookId, int number)
    {
        return test::insertReturningId(m.store.client(), QStringLiteral("debt_pages"),
                                       RowMap{{"user_id", m.merchant.id},
                                              {"book_id", bookId},
                                              {"client_id", customer},
                                              {"page_number", number},
                                              {"page_name", QStringLiteral("صفحة")},
                                              {"due_date", QStringLiteral("2025-07-01")}});
    }
    void addEntry(const QString& page, double amount)
    {
        test::insertReturningId(m.store.client(), QStringLiteral("debt_entries"),
                                RowMap{{"user_id", m.merchant.id},
                                       {"page_id", page},
                                       {"client_id", customer},
                                       {"item_name", QStringLiteral("رز")},
                                       {"amount", amount}});
    }
    void addPayment(const QString& page, double amount)
    {
        test::insertReturningId(m.store.client(), QStringLiteral("debt_payments"),
                                RowMap{{"user_id", m.merchant.id},
                                       {"page_id", page},
                                       {"client_id", customer},
                                       {"amount_paid", amount},
                                       {"payment_date", QStringLiteral("2025-07-15")}});
    }
    // Reads one value straight from the database, going round the state, so that a test judges
    // what was written and not what the state believes.
    QVariant stored(const QString& sql, const QVariantList& params = {})
    {
        return test::scalar(m.store.client().database(), sql, params);
    }
    // The name has a space at both ends and the number is text as typed, so a saved page shows
    // that the state trims and parses its fields. Without a limit argument the credit limit is
    // left blank, which must not stop a page from being saved.
    DebtPageDraft draft(const QString& number, const QString& limit = {})
    {
        return DebtPageDraft{customer, number, QStringLiteral(" صفحة أحمد "), limit, QDate(2025, 8, 15)};
    }
    // Looks through allPages rather than shownPages, so a settled page is found even while the
    // filter hides it. An unknown id gives an empty row.
    RowMap loaded(DebtPagesState& state, const QString& id)
    {
        for (const RowMap& p : state.allPages())
            if (p.text(QStringLiteral("id")) == id)
                return p;
        return {};
    }
};

} // namespace

class DebtPagesStateTest : public QObject
{
    Q_OBJECT

private slots:
    // Loading must go on past a capped answer. The user id is put in the preferences because this
    // test has no merchant store to sign in with, and the canned rows carry the same "m1".
    void aBookOfManyPagesThroughACappedBackend()
    {
        test::FakeContext fx;
        QVERIFY(fx.prefs.setText(prefkey::UserID, QStringLiteral("m1")));
        RowList pages;
        for (int i = 0; i < 2500; ++i)
            pages.append(RowMap{{"id", QString::number(i)},
                                {"user_id", QStringLiteral("m1")},
                                {"book_id", QStringLiteral("b1")},
                                {"page_number", i + 1},
                                {"created_at", QStringLiteral("2025-01-01T00:00:00+00:00")}});
        fx.backend.tables.insert(QStringLiteral("debt_pages"), pages);
        // The hosted backend answers at most 1,000 rows, however many were asked for.
        fx.backend.intercept = [&fx](const Query& q) -> std::optional<Result<RowList>> {
            // An empty optional leaves queries on other tables to the fake's own handling.
            if (q.table != QLatin1String("debt_pages"))
                return std::nullopt;
            RowList all = fx.backend.tables.value(q.table);
            const qint64 from = q.offset.value_or(0);
            // A larger limit is cut to 1,000 and a missing one counts as 1,000. From offset 2000
            // only the last 500 of the 2,500 rows remain, so the third answer is a short one.
            return Result<RowList>(all.mid(from, int(std::min<qint64>(q.limit.value_or(1000), 1000))));
        };
        DebtPagesState state(fx.context, QStringLiteral("b1"));
        test::run(state.loadDebtPages());
        QCOMPARE(state.allPages().size(), 2500);
        // Three queries bring 1,000, 1,000 and 500 rows. Stopping after the first would lose 1,500
        // pages, and asking again after the short answer would make a fourth query.
        QCOMPARE(fx.backend.queriesOn(QStringLiteral("debt_pages")).size(), 3);
    }

    // Three pages stand for the three cases: paid exactly (50,000 - 50,000 = 0), paid past its
    // items (2,000 - 2,500 = -500) and one with no entries at all. Only the first counts as
    // settled.
    void loadAddsTotalsAndHidesSettledPages()
    {
        PagesFixture f;
        const QString settled = f.addPage(f.book, 1);
        f.addEntry(settled, 50000);
        f.addPayment(settled, 50000);
        const QString overpaid = f.addPage(f.book, 2);
        f.addEntry(overpaid, 1000);
        f.addEntry(overpaid, 1000);
        f.addPayment(overpaid, 2500);
        f.addPage(f.book, 3);
        DebtPagesState state(f.m.fx.context, f.book);
        test::run(state.loadDebtPages());
        QCOMPARE(state.allPages().size(), 3);
        // Before a filter is chosen the settled page is left out, while allPages still holds it.
        QCOMPARE(state.shownPages().size(), 2);
        const RowMap p = f.loaded(state, overpaid);
        // The overpayment stays negative instead of being cut to zero. The two entries of 1,000
        // are added up first, so a load that kept only one of them would give -1,500.
        QCOMPARE(p.value(QStringLiteral("remaining")).toDouble(), -500.0);
        QCOMPARE(p.text(QStringLiteral("client_name")), QStringLiteral("علي"));
        state.setFilter(DebtPageFilter::Completed);
        // One match means that neither the overpaid page nor the empty one passes as completed,
        // although the empty one also has nothing remaining.
        QCOMPARE(state.shownPages().size(), 1);
        state.setFilter(DebtPageFilter::All);
        QCOMPARE(state.shownPages().size(), 3);
    }

    // Sends drafts from the worst to the good one through the same state, so the refused ones
    // would show up as extra pages at the end.
    void aNewPageIsStoredAsTheMerchantTypedIt()
    {
        PagesFixture f;
        DebtPagesState state(f.m.fx.context, f.book);
        // Gathers the text and the seconds of each notice in the order they are raised.
        QList<std::pair<QString, int>> told;
        connect(&state, &DebtPagesState::notice, this, [&told](const Notice& n) {
            told.append({n.text(), n.seconds()});
        });
        test::run(state.loadDebtPages());
        QCOMPARE(state.defaultDueDate(), QDate(2025, 8, 15));
        // A page number must be a whole number above zero: "0" and "1.5" are both treated like a
        // field left empty.
        QCOMPARE(test::run(state.addDebtPage(f.draft(QStringLiteral("0")))),
                 DebtPagesState::AddOutcome::Incomplete);
        // The required fields' reminder is short; the saved page's news stays a little longer.
        QCOMPARE(told.value(0), std::make_pair(QStringLiteral("يرجى تعبئة جميع الحقول المطلوبة"), 2));
        QCOMPARE(test::run(state.addDebtPage(f.draft(QStringLiteral("1.5")))),
                 DebtPagesState::AddOutcome::Incomplete);
        // The number is valid here, so it is the word in the limit field that gets its own
        // outcome.
        QCOMPARE(test::run(state.addDebtPage(f.draft(QStringLiteral("4"), QStringLiteral("ألف")))),
                 DebtPagesState::AddOutcome::BadCreditLimit);
        // Spaces around the number and the thousands comma in the limit are accepted: " 7 " is
        // stored as 7 and "1,500" as 1500.
        QCOMPARE(test::run(state.addDebtPage(f.draft(QStringLiteral(" 7 "), QStringLiteral("1,500")))),
                 DebtPagesState::AddOutcome::Saved);
        // Joining the columns checks them in one comparison. In SQL a null joined with || makes
        // the whole text null, so a column left unset fails here too.
        QCOMPARE(
            f.stored(QStringLiteral("SELECT page_number || '|' || page_name || '|' || credit_limit || '|' || "
                                    "due_date FROM debt_pages"))
                .toString(),
            QStringLiteral("7|صفحة أحمد|1500|2025-08-15"));
        QCOMPARE(state.allPages().size(), 1);
        QCOMPARE(told.last(), std::make_pair(QStringLiteral("تم إضافة الصفحة بنجاح"), 3));
    }

    // The number is taken only within its own book: 3 is refused beside the existing page 3, yet
    // saved in the other book.
    void aPageNumberIsUniqueInItsBook()
    {
        PagesFixture f;
        f.addPage(f.book, 3);
        const QString other = f.addBook();
        DebtPagesState state(f.m.fx.context, f.book);
        test::run(state.loadDebtPages());
        QCOMPARE(test::run(state.addDebtPage(f.draft(QStringLiteral("3")))),
                 DebtPagesState::AddOutcome::NumberTaken);
        DebtPagesState elsewhere(f.m.fx.context, other);
        test::run(elsewhere.loadDebtPages());
        QCOMPARE(test::run(elsewhere.addDebtPage(f.draft(QStringLiteral("3")))),
                 DebtPagesState::AddOutcome::Saved);
        // The store holds the rule for a client that skipped the check.
        const auto again = test::run(f.m.store.client()
                                         .from(QStringLiteral("debt_pages"))
                                         .insert(RowMap{{"user_id", f.m.merchant.id},
                                                        {"book_id", f.book},
                                                        {"page_number", 3},
                                                        {"page_name", QStringLiteral("x")}})
                                         .execute());
        // This insert goes through the client without the state, so the refusal comes from the
        // store itself and carries the unique violation code.
        QVERIFY(!again.ok());
        QCOMPARE(again.error().code, QString(errc::UniqueViolation));
    }

    // The pages are inserted after the load and the state is not loaded again, so both suggestions
    // must come from a fresh look at the store and not from the list in memory.
    void automaticNumberAndName()
    {
        PagesFixture f;
        DebtPagesState state(f.m.fx.context, f.book);
        test::run(state.loadDebtPages());
        QCOMPARE(test::run(state.nextDebtPageNumber()).value_or(QString()), QStringLiteral("1"));
        QCOMPARE(test::run(state.autoDebtPageName()).value_or(QString()), QStringLiteral("صفحة رقم 1"));
        for (int n : {1, 2, 7})
            f.addPage(f.book, n);
        // The number follows the highest one in use, the name follows how many pages there are:
        // with 1, 2 and 7 stored, the number is 7 + 1 = 8 and the name says 3 + 1 = 4. Counting
        // for the number as well would suggest 4 and, later on, run into the existing 7.
        QCOMPARE(test::run(state.nextDebtPageNumber()).value_or(QString()), QStringLiteral("8"));
        QCOMPARE(test::run(state.autoDebtPageName()).value_or(QString()), QStringLiteral("صفحة رقم 4"));
        QVERIFY(!state.numberingBusy());
        QVERIFY(!state.namingBusy());
    }

    // Sums of decimal amounts carry binary noise (0.1 + 0.2 is not 0.3 in a double): a page paid in
    // full is completed and closed, and goes, whichever way its amounts add up.
    void aPagePaidInFullWithDecimalsCloses_data()
    {
        // The rows cover both signs of the noise. In plain doubles 0.1 + 0.2 - 0.3 leaves about
        // 0.00000000000000006 still owing, while 0.3 paid by 0.1 and 0.2 ends the same amount
        // below zero.
        QTest::addColumn<QList<double>>("items");
        QTest::addColumn<QList<double>>("payments");
        QTest::newRow("0.3 paid by 0.1 and 0.2") << QList<double>{0.3} << QList<double>{0.1, 0.2};
        QTest::newRow("0.1 and 0.2 paid by 0.3") << QList<double>{0.1, 0.2} << QList<double>{0.3};
        QTest::newRow("0.7 paid by 0.1, 0.2 and 0.4") << QList<double>{0.7} << QList<double>{0.1, 0.2, 0.4};
    }
    void aPagePaidInFullWithDecimalsCloses()
    {
        QFETCH(QList<double>, items);
        QFETCH(QList<double>, payments);
        PagesFixture f;
        const QString page = f.addPage(f.book, 1);
        for (const double amount : items)
            f.addEntry(page, amount);
        for (const double amount : payments)
            f.addPayment(page, amount);
        DebtPagesState state(f.m.fx.context, f.book);
        test::run(state.loadDebtPages());
        const RowMap loaded = f.loaded(state, page);
        QVERIFY(isCompletedDebtPage(loaded));
        QVERIFY(
            pagePassesFilter(loaded, DebtPageFilter::Completed, QDateTime(QDate(2025, 7, 15), QTime(10, 0))));
        // The due date is two weeks past on the day given, so a remainder taken as real debt would
        // not come out as closed.
        QCOMPARE(computeDebtPageStatus(
                     QStringLiteral("2025-07-01"), debtAmount(loaded.value(QStringLiteral("total_paid"))),
                     debtAmount(loaded.value(QStringLiteral("remaining"))), QDate(2025, 7, 15))
                     .kind,
                 DebtPageStatusKind::Closed);
        // False means that nothing stands in the way of the deletion, which deleteDebtPage then
        // carries out.
        QVERIFY(!state.requestDebtPageDeletion(loaded));
        QVERIFY(test::run(state.deleteDebtPage(loaded)));
        QCOMPARE(f.stored(QStringLiteral("SELECT count(*) FROM debt_pages")).toInt(), 0);
    }

    // The first page still owes 1 - 0.5 = 0.5, less than a whole unit, so the tolerance for binary
    // noise must not swallow it. The second is at 100 - 300 = -200 and may go.
    void deletionGuardedByWhatThePageOwes()
    {
        PagesFixture f;
        const QString owing = f.addPage(f.book, 1);
        f.addEntry(owing, 1);
        f.addPayment(owing, 0.5);
        const QString overpaid = f.addPage(f.book, 2);
        f.addEntry(overpaid, 100);
        f.addPayment(overpaid, 300);
        DebtPagesState state(f.m.fx.context, f.book);
        test::run(state.loadDebtPages());
        // The request answers true for the page that owes. Deleting is refused for that page even
        // when deleteDebtPage is called directly.
        QVERIFY(state.requestDebtPageDeletion(f.loaded(state, owing)));
        QVERIFY(!state.requestDebtPageDeletion(f.loaded(state, overpaid)));
        QVERIFY(!test::run(state.deleteDebtPage(f.loaded(state, owing))));
        QVERIFY(test::run(state.deleteDebtPage(f.loaded(state, overpaid))));
        // One row left in each table shows that the deleted page took its entry and payment along
        // and that the owing page kept its own.
        QCOMPARE(f.stored(QStringLiteral("SELECT count(*) FROM debt_pages")).toInt(), 1);
        QCOMPARE(f.stored(QStringLiteral("SELECT count(*) FROM debt_entries")).toInt(), 1);
        QCOMPARE(f.stored(QStringLiteral("SELECT count(*) FROM debt_payments")).toInt(), 1);
    }

    void anotherMerchantsPageIsOutOfReach()
    {
        PagesFixture f;
        const QString mine = f.addPage(f.book, 1);
        test::MerchantStore other;
        DebtPagesState state(other.fx.context, f.book);
        test::run(state.loadDebtPages());
        QVERIFY(state.allPages().isEmpty());
        RowMap row{{"id", mine}};
        // The row is made by hand from the id alone, as the other merchant's list never holds it.
        // The result is not looked at: what counts is that the page is still stored.
        test::run(state.deleteDebtPage(row));
        QCOMPARE(f.stored(QStringLiteral("SELECT count(*) FROM debt_pages")).toInt(), 1);
    }

    void customerPickerSearch()
    {
        RowList customers{RowMap{{"cust_name", QStringLiteral("Abc")}},
                          RowMap{{"cust_name", QStringLiteral("xaby")}},
                          RowMap{{"cust_name", QStringLiteral("zz")}}};
        // The match ignores case and may fall anywhere in the name, so "ab" finds "Abc" and
        // "xaby". The key is not trimmed, hence " ab" finds nothing, and an empty key keeps the
        // whole list.
        QCOMPARE(filterPickerCustomers(customers, QStringLiteral("ab")).size(), 2);
        QCOMPARE(filterPickerCustomers(customers, QStringLiteral(" ab")).size(), 0);
        QCOMPARE(filterPickerCustomers(customers, QString()).size(), 3);
    }
};

// Runs on a core application without a GUI, as the state needs no widgets. The moc include below
// is needed because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(DebtPagesStateTest)
#include "DebtPagesStateTest.moc"
