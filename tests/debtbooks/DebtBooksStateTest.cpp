/*
 * Runs the book list and the overview against an embedded store, to check that what they report
 * and delete agrees with the rows really there. Each test seeds pages, entries and payments
 * through the fixture, builds a state on the same context, waits for its load and then compares
 * the state's rows and table counts with worked sums. A deletion passes two gates:
 * requestDebtBookDeletion() answers from loaded totals, and deleteDebtBook() is decided by the
 * store. Loading has to come first, because both take a book row out of the loaded list.
 */
#include "debtbooks/DebtBooksState.h"

#include "backend/local/LocalBackendClient.h"
#include "debtbooks/DebtOverviewState.h"
#include "support/Await.h"
#include "support/MerchantStore.h"

#include <QTest>

using namespace velto;
using namespace velto::debtbooks;

namespace {

// A merchant's book of three pages on the embedded store, each with items and payments.
struct BookFixture
{
    // Has to stay the first member: members are initialised in declaration order, and the customer
    // and the book below are inserted through this store.
    test::MerchantStore m;
    QString customer = test::addCustomer(m.store.client(), m.merchant.id);
    QString book = addBook(QStringLiteral("دفتر السوق"));

    QString addBook(const QString& name)
    {
        return test::insertReturningId(
            m.store.client(), QStringLiteral("debt_books"),
            RowMap{{"user_id", m.merchant.id}, {"name", name}, {"color", "#3b82f6"}, {"note", ""}});
    }
    // The default due date is the fixture's today, so a page is neither late nor early unless a
    // test says so.
    QString addPage(const QString& bookId, int number, const QString& due = QStringLiteral("2025-07-15"))
    {
        return test::insertReturningId(m.store.client(), QStringLiteral("debt_pages"),
                                       RowMap{{"user_id", m.merchant.id},
                                              {"book_id", bookId},
                                              {"client_id", customer},
                                              {"page_number", number},
                                              {"page_name", QStringLiteral("صفحة")},
                                              {"due_date", due}});
    }
    void addEntry(const QString& page, double amount)
    {
        test::insertReturningId(m.store.client(), QStringLiteral("debt_entries"),
                                RowMap{{"user_id", m.merchant.id},
                                       {"page_id", page},
                                       {"client_id", customer},
                                       {"item_name", QStringLiteral("سكر")},
                                       {"amount", amount}});
    }
    // Dated today by default, which makes the payment count towards the day's takings in the
    // overview.
    void addPayment(const QString& page, double amount, const QString& day = QStringLiteral("2025-07-15"))
    {
        test::insertReturningId(m.store.client(), QStringLiteral("debt_payments"),
                                RowMap{{"user_id", m.merchant.id},
                                       {"page_id", page},
                                       {"client_id", customer},
                                       {"amount_paid", amount},
                                       {"payment_method", QStringLiteral("نقدي")},
                                       {"payment_date", day}});
    }
    qint64 count(const char* table)
    {
        // The table name is joined into the statement because SQL placeholders can stand for
        // values but not for identifiers; callers pass literals.
        return test::scalar(m.store.client().database(),
                            QStringLiteral("SELECT count(*) FROM ") + QLatin1String(table))
            .toLongLong();
    }
    RowMap loadedBook(DebtBooksState& state, const QString& id)
    {
        // Searches the unfiltered list, so a search text set on the state cannot hide the book. An
        // id that was not loaded gives an empty row.
        for (const RowMap& b : state.allBooks())
            if (b.text(QStringLiteral("id")) == id)
                return b;
        return {};
    }
};

} // namespace

// Every test makes its own fixture and store, which is why the counts can be exact and the tests
// can run in any order.
class DebtBooksStateTest : public QObject
{
    Q_OBJECT

private slots:
    void totalsComeFromEveryPage()
    {
        BookFixture f;
        const QString p1 = f.addPage(f.book, 1);
        const QString p2 = f.addPage(f.book, 2);
        f.addEntry(p1, 1000);
        f.addEntry(p2, 500);
        f.addPayment(p1, 400);
        const QString empty = f.addBook(QStringLiteral("فارغ"));
        DebtBooksState state(f.m.fx.context);
        test::run(state.loadDebtBooks());
        QVERIFY(!state.isLoading());
        const RowMap book = f.loadedBook(state, f.book);
        // 1000 and 500 bought less 400 paid leaves 1100 across the two pages.
        QCOMPARE(book.value(QStringLiteral("remaining_total")).toDouble(), 1100.0);
        QCOMPARE(book.value(QStringLiteral("paid_total")).toDouble(), 400.0);
        QCOMPARE(book.value(QStringLiteral("pages_count")).toInt(), 2);
        // The empty book is compared by its own row, to show that pages of the other book are not
        // credited to it.
        QCOMPARE(f.loadedBook(state, empty).value(QStringLiteral("pages_count")).toInt(), 0);

        // The search narrows shownBooks(), while allBooks() keeps the full list.
        state.setSearchText(QStringLiteral("فارغ"));
        QCOMPARE(state.shownBooks().size(), 1);
        // A reload keeps the search the field still shows.
        test::run(state.loadDebtBooks());
        QCOMPARE(state.shownBooks().size(), 1);
    }

    void aPageThatOwesIsNotHiddenByAnOverpaidOne()
    {
        BookFixture f;
        const QString owing = f.addPage(f.book, 1);
        const QString overpaid = f.addPage(f.book, 2);
        f.addEntry(owing, 100);
        f.addEntry(overpaid, 100);
        // The overpayment of 100 exactly cancels the 100 owed on the first page, so the book's net
        // remainder is 0 while one page still owes.
        f.addPayment(overpaid, 200);
        DebtBooksState state(f.m.fx.context);
        test::run(state.loadDebtBooks());
        const RowMap book = f.loadedBook(state, f.book);
        QCOMPARE(book.value(QStringLiteral("remaining_total")).toDouble(), 0.0);
        // A returned notice is the refusal; an empty optional means the deletion may go ahead.
        const std::optional<Notice> refusal = state.requestDebtBookDeletion(book);
        QVERIFY(refusal);
        // The text names the 100 owed on the first page, not the net of 0.
        QCOMPARE(refusal->text(), bookStillOwesText(100));

        // The store refuses too, whatever the client believed.
        QList<Notice> notices;
        connect(&state, &DebtBooksState::notice, this, [&](const Notice& n) { notices.append(n); });
        // Called directly, past the refusal above, to reach the store's own check.
        QVERIFY(!test::run(state.deleteDebtBook(book)));
        // The book and both pages are still there, so the refusal came before anything was removed
        // for good.
        QCOMPARE(f.count("debt_books"), 1);
        QCOMPARE(f.count("debt_pages"), 2);
        QVERIFY(!notices.isEmpty());
    }

    // A book whose pages were paid in full in decimal amounts owes nothing, and goes.
    void aBookPaidInDecimalsGoes()
    {
        BookFixture f;
        const QString first = f.addPage(f.book, 1);
        // In doubles 0.1 + 0.2 is slightly more than 0.3, so a plain subtraction leaves a tiny
        // negative remainder here and a tiny positive one on the second page. A comparison with
        // exact zero would call that second page unpaid and block the deletion.
        f.addEntry(first, 0.3);
        f.addPayment(first, 0.1);
        f.addPayment(first, 0.2);
        const QString second = f.addPage(f.book, 2);
        f.addEntry(second, 0.1);
        f.addEntry(second, 0.2);
        f.addPayment(second, 0.3);
        DebtBooksState state(f.m.fx.context);
        test::run(state.loadDebtBooks());
        const RowMap book = f.loadedBook(state, f.book);
        QVERIFY(!state.requestDebtBookDeletion(book));
        QVERIFY(test::run(state.deleteDebtBook(book)));
        QCOMPARE(f.count("debt_books"), 0);
    }

    void aSettledBookGoesWithEverythingOnIt()
    {
        BookFixture f;
        const QString other = f.addBook(QStringLiteral("آخر"));
        // The other book still owes 50. It must neither block the deletion of the settled book nor
        // lose rows to it.
        f.addEntry(f.addPage(other, 1), 50);
        for (int n = 1; n <= 3; ++n) {
            const QString p = f.addPage(f.book, n);
            f.addEntry(p, 300);
            // 100 and 200 settle the 300 bought, in two rows, so that each page has several
            // payments to remove.
            f.addPayment(p, 100);
            f.addPayment(p, 200);
        }
        DebtBooksState state(f.m.fx.context);
        test::run(state.loadDebtBooks());
        const RowMap book = f.loadedBook(state, f.book);
        QVERIFY(!state.requestDebtBookDeletion(book));
        QVERIFY(test::run(state.deleteDebtBook(book)));
        // What remains is the other book with its one page and one entry; all six payments
        // belonged to the deleted book.
        QCOMPARE(f.count("debt_books"), 1);
        QCOMPARE(f.count("debt_pages"), 1);
        QCOMPARE(f.count("debt_entries"), 1);
        QCOMPARE(f.count("debt_payments"), 0);
        // The state's list has dropped the book as well, without a further load by the test.
        QCOMPARE(state.allBooks().size(), 1);
    }

    void aFailureMidWayLeavesEverything()
    {
        BookFixture f;
        for (int n = 1; n <= 3; ++n) {
            const QString p = f.addPage(f.book, n);
            f.addEntry(p, 300);
            // Every page is settled, by 150 + 150 or by 7 + 293, so the debt check cannot be what
            // stops the deletion. The 7 occurs once and is the value the trigger below waits for.
            f.addPayment(p, n == 3 ? 7 : 150);
            f.addPayment(p, n == 3 ? 293 : 150);
        }
        // The store fails while it removes the third page's payments.
        test::must(f.m.store.client().database().exec(QStringLiteral(
                       "CREATE TRIGGER fail_mid_way BEFORE DELETE ON debt_payments WHEN OLD.amount_paid = 7 "
                       "BEGIN SELECT RAISE(ABORT, 'XX000: disk trouble'); END;")),
                   "inject the failure");
        DebtBooksState state(f.m.fx.context);
        test::run(state.loadDebtBooks());
        QVERIFY(!test::run(state.deleteDebtBook(f.loadedBook(state, f.book))));
        // Deletion is all or nothing: whatever was removed before the trigger fired is back, down
        // to 3 entries and 6 payments.
        QCOMPARE(f.count("debt_books"), 1);
        QCOMPARE(f.count("debt_pages"), 3);
        QCOMPARE(f.count("debt_entries"), 3);
        QCOMPARE(f.count("debt_payments"), 6);
    }

    void aBookIsAddedWithItsColourInLowerCase()
    {
        BookFixture f;
        DebtBooksState state(f.m.fx.context);
        test::run(state.loadDebtBooks());
        // A name of spaces counts as empty, and the outcome is Refused with no row written.
        QCOMPARE(test::run(state.addDebtBook(QStringLiteral("   "), {}, QStringLiteral("#6366F1"))),
                 DebtBooksState::AddOutcome::Refused);
        QCOMPARE(test::run(state.addDebtBook(QStringLiteral(" جديد "), {}, QStringLiteral("#6366F1"))),
                 DebtBooksState::AddOutcome::Saved);
        // Looking the row up by the trimmed name proves the spaces were not stored. Joining with
        // || would give NULL if the note were NULL, so the result also shows that a missing note
        // is saved as an empty text.
        QCOMPARE(test::scalar(f.m.store.client().database(),
                              QStringLiteral("SELECT color || '|' || note FROM debt_books WHERE name = ?"),
                              {QStringLiteral("جديد")})
                     .toString(),
                 QStringLiteral("#6366f1|"));
        // The fixture's book and the new one: the list takes in the saved book without the test
        // loading again.
        QCOMPARE(state.allBooks().size(), 2);
    }

    void overviewFigures()
    {
        BookFixture f; // today is 2025-07-15
        const QString lateOwing = f.addPage(f.book, 1, QStringLiteral("2025-07-14"));
        f.addEntry(lateOwing, 50000);
        // Paid yesterday, so these 20000 lower the debt to 30000 but stay out of today's takings.
        f.addPayment(lateOwing, 20000, QStringLiteral("2025-07-14"));
        const QString lateSettled = f.addPage(f.book, 2, QStringLiteral("2025-07-14"));
        f.addEntry(lateSettled, 50000);
        // Settled today: the page is past its date yet not overdue, and its 50000 are the whole of
        // today's takings.
        f.addPayment(lateSettled, 50000);
        f.addPage(f.book, 3, QStringLiteral("2025-07-10")); // late, nothing bought
        // Due today with a time part and nothing bought; it still counts as due today.
        f.addPage(f.book, 4, QStringLiteral("2025-07-15T00:00:00.000"));
        DebtOverviewState state(f.m.fx.context);
        test::run(state.loadDebtOverview());
        QVERIFY(!state.loadError());
        QCOMPARE(state.figures().books, 1);
        QCOMPARE(state.figures().pages, 4);
        QCOMPARE(state.figures().dueToday, 1);
        // Of three pages past their date one counts, since the other two owe nothing.
        QCOMPARE(state.figures().overdue, 1);
        QCOMPARE(state.figures().paidToday, 50000.0);
    }

    void overviewWithoutMerchant()
    {
        // Signed out, so there is no merchant id to load for. The load must end with a message and
        // clear its loading flag, or the screen would wait forever.
        test::MerchantStore m(test::MerchantStore::Identity::SignedOut);
        DebtOverviewState state(m.fx.context);
        test::run(state.loadDebtOverview());
        QCOMPARE(state.loadError().value_or(QString()), QStringLiteral("لم يتم العثور على مستخدم حالي."));
        QVERIFY(!state.isLoading());
    }
};

// These states need an event loop for their asynchronous loads but no display.
QTEST_GUILESS_MAIN(DebtBooksStateTest)
#include "DebtBooksStateTest.moc"
