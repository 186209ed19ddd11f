/*
 * Exercises the debt page screens' state classes, their shared rules and the PDF invoice. Tests
 * about what is really kept use a PageFixture over a local store: it inserts rows, the test drives
 * a state object through its coroutines with test::run, then SQL reads back what was written.
 * Tests about input checks, lost replies or store errors use a FakeContext, whose backend exposes
 * its tables, records queries and can be told to fail the next insert. A merchant id has to be in
 * the preferences, and loaded with loadDebtPageUserId on the page screen, before an item is added.
 */
#include "debtbooks/DebtPageState.h"

#include "backend/ErrorCodes.h"
#include "backend/local/LocalBackendClient.h"
#include "common/PreferenceKeys.h"
#include "debtbooks/DebtBookRules.h"
#include "debtbooks/DebtInvoiceDocument.h"
#include "debtbooks/DebtPageDetailsState.h"
#include "debtbooks/DebtPageRules.h"
#include "debtbooks/ReceiveDebtPaymentState.h"
#include "receipts/documents/DocumentPainter.h"
#include "support/Await.h"
#include "support/MerchantStore.h"
#include "support/PdfText.h"

#include <QTest>
#include <QUuid>

using namespace velto;
using namespace velto::debtbooks;

namespace {

// A merchant's book with one page for one customer; its items and payments as the test adds them.
struct PageFixture
{
    // Members initialise in declaration order, and each one below needs those above it: the
    // customer needs the signed-in merchant, the book needs the store, and the page needs both the
    // book and the customer. Reordering them would insert rows with ids that are not there yet.
    test::MerchantStore m;
    QString customer = test::addCustomer(m.store.client(), m.merchant.id, QStringLiteral("أحمد علي"));
    QString book =
        test::insertReturningId(m.store.client(), QStringLiteral("debt_books"),
                                RowMap{{"user_id", m.merchant.id}, {"name", QStringLiteral("دفتر")}});
    // Tests count on this number: the edit draft has to open with "4", and the automatic number
    // after it has to be 5.
    QString page = addPage(4);

    // Adds a further page to the same book for the same customer. The id is returned but `page`
    // keeps pointing at the first page, so items and payments added later still go there.
    QString addPage(int number, double limit = 0)
    {
        return test::insertReturningId(
            m.store.client(), QStringLiteral("debt_pages"),
            RowMap{{"user_id", m.merchant.id},
                   {"book_id", book},
                   {"client_id", customer},
                   {"page_number", number},
                   {"page_name", QStringLiteral("صفحة ") + QString::number(number)},
                   {"credit_limit", limit},
                   {"due_date", QStringLiteral("2025-08-01")}});
    }
    // Attaches the item to `page` and returns its id, which the deletion tests need. It writes
    // through the client, not through a DebtPageState, so a state sees the row only after a load.
    QString addEntry(double amount, const QString& name = QStringLiteral("رز"))
    {
        return test::insertReturningId(m.store.client(), QStringLiteral("debt_entries"),
                                       RowMap{{"user_id", m.merchant.id},
                                              {"page_id", page},
                                              {"client_id", customer},
                                              {"item_name", name},
                                              {"amount", amount}});
    }
    // The day is ISO text (yyyy-MM-dd). Nothing here checks the amount against what the page owes,
    // so a test can set up whatever history it wants.
    void addPayment(double amount, const QString& day)
    {
        test::insertReturningId(m.store.client(), QStringLiteral("debt_payments"),
                                RowMap{{"user_id", m.merchant.id},
                                       {"page_id", page},
                                       {"client_id", customer},
                                       {"amount_paid", amount},
                                       {"payment_date", day}});
    }
    // Reads one value by SQL from the merchant's own database, so a check does not depend on what
    // the state under test believes it has written.
    QVariant stored(const QString& sql, const QVariantList& params = {})
    {
        return test::scalar(m.store.client().database(), sql, params);
    }
    // A limit of 0 means the page has no limit. The limit is passed here and not read from the
    // stored page, so a test can vary it without touching the row.
    DebtPageArgs args(double limit = 0) const
    {
        return DebtPageArgs{page, QStringLiteral("صفحة 4"), QStringLiteral("أحمد علي"), customer, limit};
    }
    // The page as the pages list hands it on.
    RowMap listRow(double totalDebt, double remaining) const
    {
        // The totals are the caller's figures and are not worked out from stored items or
        // payments. Only total_paid is derived: listRow(5000, 1500) gives 3500 paid. The customer
        // is embedded as a nested row under "customers", next to the plain client_id, because the
        // states can take it from either.
        return RowMap{{"id", page},
                      {"book_id", book},
                      {"client_id", customer},
                      {"page_number", 4},
                      {"page_name", QStringLiteral("صفحة 4")},
                      {"credit_limit", 0},
                      {"due_date", QStringLiteral("2025-08-01")},
                      {"customers", QVariant::fromValue(
                                        RowMap{{"id", customer}, {"cust_name", QStringLiteral("أحمد علي")}})},
                      {"total_debt", totalDebt},
                      {"total_paid", totalDebt - remaining},
                      {"remaining", remaining}};
    }
};

// A second merchant signed in on the same store file.
struct OtherMerchant
{
    // Opens a further client on the first merchant's store and clock but with its own preferences,
    // so the two sign-ins do not overwrite each other.
    explicit OtherMerchant(test::StoreFixture& store)
        : client(store.openClient(prefs, store.clock, QStringLiteral("other"))),
          account(test::signUpMerchant(*client, QStringLiteral("7705555555"))),
          fx(*client, prefs, store.clock)
    {
        // The states take the acting merchant from the preferences, so without this they would not
        // act as the account that was just signed up.
        test::must(prefs.setText(prefkey::UserID, account.id), "store the other merchant");
    }
    // The order of these members matters: the client is opened with prefs, the account is created
    // through the client, and the context ties all of them together. On destruction the context
    // goes first and prefs last, so nothing outlives what it refers to.
    test::FakePreferenceStore prefs;
    std::unique_ptr<local::LocalBackendClient> client;
    test::Account account;
    test::FakeContext fx;
};

// Stands in for the over-limit question on the screen. It notes the limit and the would-be total
// it was asked about, then gives the fixed answer. `asked` is a plain pointer, so the list has to
// outlive the task.
QCoro::Task<bool> answer(bool yes, QList<std::pair<double, double>>* asked, double limit, double total)
{
    asked->append({limit, total});
    co_return yes;
}

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for the
// slot of the same name. Each test builds its own fixture, so rows, keys and clock settings do not
// leak from one into the next.
class DebtPageStateTest : public QObject
{
    Q_OBJECT

private slots:
    // The state counts as loading from construction, before any load is started, so a screen has
    // no moment where it would show an empty page as the result. The total is 1500 + 250.5 =
    // 1750.5.
    void itemsLoadWithTheirTotal()
    {
        PageFixture f;
        f.addEntry(1500);
        f.addEntry(250.5);
        DebtPageState state(f.m.fx.context, f.args());
        QVERIFY(state.isLoading());
        test::run(state.loadDebtEntries());
        QVERIFY(!state.isLoading());
        QVERIFY(!state.loadFailed());
        QCOMPARE(state.items().size(), 2);
        QCOMPARE(state.total(), 1750.5);
    }

    // Each row is added to a page that already holds 900. With a limit of 1000, a price of 100
    // lands exactly on 1000 and passes without a question, while 101 makes 1001 and asks. A limit
    // of 0 switches the check off, so even 5,000,000 goes through.
    void theCreditLimitAsksOnlyBeyondIt_data()
    {
        QTest::addColumn<double>("limit");
        QTest::addColumn<QString>("price");
        QTest::addColumn<bool>("asks");
        QTest::newRow("up to the limit") << 1000.0 << QStringLiteral("100") << false;
        QTest::newRow("one past it") << 1000.0 << QStringLiteral("101") << true;
        QTest::newRow("no limit") << 0.0 << QStringLiteral("5000000") << false;
        // Typed as every other amount field takes it.
        QTest::newRow("grouped") << 0.0 << QStringLiteral("1,500") << false;
        QTest::newRow("Arabic-Indic digits") << 0.0 << QStringLiteral("٥٠٠") << false;
        QTest::newRow("Arabic-Indic, one past the limit") << 1000.0 << QStringLiteral("١٠١") << true;
    }
    void theCreditLimitAsksOnlyBeyondIt()
    {
        QFETCH(double, limit);
        QFETCH(QString, price);
        QFETCH(bool, asks);
        PageFixture f;
        f.addEntry(900);
        DebtPageState state(f.m.fx.context, f.args(limit));
        // Has to come before addDebtEntry: the stored item carries the merchant's id in user_id.
        state.loadDebtPageUserId();
        // The items must be loaded first, because the limit is checked against the page's total so
        // far. The expected 1001 is the loaded 900 plus 101.
        test::run(state.loadDebtEntries());
        QList<std::pair<double, double>> asked;
        // Declined: nothing is stored and the page stays as it was.
        const auto no = [&asked](double l, double t) { return answer(false, &asked, l, t); };
        const auto outcome = test::run(state.addDebtEntry(QStringLiteral("سكر"), price, no));
        // Checked before the second attempt below, which asks again and would make the count 2.
        QCOMPARE(asked.size(), asks ? 1 : 0);
        if (asks) {
            QCOMPARE(asked.first().first, 1000.0);
            // The question is given the total as it would be with the new item, not the present
            // one.
            QCOMPARE(asked.first().second, 1001.0);
            QCOMPARE(outcome, DebtPageState::AddOutcome::Declined);
            QCOMPARE(f.stored(QStringLiteral("SELECT count(*) FROM debt_entries")).toInt(), 1);
            QCOMPARE(state.total(), 900.0);
            // Going on stores it.
            const auto yes = [&asked](double l, double t) { return answer(true, &asked, l, t); };
            // The refused attempt left the total at 900, so this one meets the same limit and
            // needs its own yes; an earlier answer is not remembered.
            QCOMPARE(test::run(state.addDebtEntry(QStringLiteral("سكر"), price, yes)),
                     DebtPageState::AddOutcome::Saved);
        } else {
            QCOMPARE(outcome, DebtPageState::AddOutcome::Saved);
        }
        // Both branches end with the same two rows, the 900 from the fixture and the new item, so
        // the checks from here on serve the asked and the unasked cases alike.
        QCOMPARE(f.stored(QStringLiteral("SELECT count(*) FROM debt_entries")).toInt(), 2);
        QCOMPARE(state.items().size(), 2);
        // The new item comes last in the list, after those already there.
        QCOMPARE(state.items().last().text(QStringLiteral("item_name")), QStringLiteral("سكر"));
        // Follows the state's own list after a save without a load by the test. For a price of 100
        // the total is 1000.
        QCOMPARE(state.total(), 900 + parseEntryPrice(price));
    }

    // Text that gives no amount above zero is refused like a missing one, and so is a name made of
    // blanks even when its price of 500 is good.
    void anItemNeedsANameAndAPrice_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("price");
        QTest::newRow("no price") << QStringLiteral("سكر") << QString();
        QTest::newRow("zero") << QStringLiteral("سكر") << QStringLiteral("0");
        QTest::newRow("no number") << QStringLiteral("سكر") << QStringLiteral("abc");
        QTest::newRow("negative") << QStringLiteral("سكر") << QStringLiteral("-5");
        QTest::newRow("blank name") << QStringLiteral("  ") << QStringLiteral("500");
    }
    void anItemNeedsANameAndAPrice()
    {
        QFETCH(QString, item);
        QFETCH(QString, price);
        test::FakeContext fx;
        // With a merchant id in place, a refusal can only come from the input and not from a
        // missing sign-in.
        QVERIFY(fx.prefs.setText(prefkey::UserID, QStringLiteral("m1")));
        DebtPageState state(fx.context, DebtPageArgs{QStringLiteral("p1"), {}, {}, QStringLiteral("c1"), 0});
        state.loadDebtPageUserId();
        // Starts collecting before the item is added, since a notice sent earlier than this would
        // be missed.
        const auto notices = test::noticesOf(&state);
        // The confirmation callback may be left empty here: the page has a limit of 0, so there is
        // no question to ask.
        QCOMPARE(test::run(state.addDebtEntry(item, price, {})), DebtPageState::AddOutcome::Refused);
        QCOMPARE(*notices, QStringList{QStringLiteral("يرجى إدخال المادة والسعر")});
        // The refusal comes before anything is sent, so the fake backend's table stays empty.
        QVERIFY(fx.backend.tables.value(QStringLiteral("debt_entries")).isEmpty());
    }

    // Keeps storing and showing apart. Blanks around both fields are dropped and the amount is
    // stored as 12.5, while formatPageAmount rounds to whole units and shows "13". Rounding before
    // the write would lose half a unit from the debt.
    void aDecimalPriceIsKept()
    {
        PageFixture f;
        DebtPageState state(f.m.fx.context, f.args());
        state.loadDebtPageUserId();
        QCOMPARE(test::run(state.addDebtEntry(QStringLiteral(" خبز "), QStringLiteral(" 12.5 "), {})),
                 DebtPageState::AddOutcome::Saved);
        QCOMPARE(f.stored(QStringLiteral("SELECT amount FROM debt_entries")).toDouble(), 12.5);
        QCOMPARE(f.stored(QStringLiteral("SELECT item_name FROM debt_entries")).toString(),
                 QStringLiteral("خبز"));
        QCOMPARE(f.stored(QStringLiteral("SELECT user_id FROM debt_entries")).toString(), f.m.merchant.id);
        QCOMPARE(formatPageAmount(12.5), QStringLiteral("13"));
    }

    void deletingAnItemReloadsFromTheStore()
    {
        PageFixture f;
        const QString first = f.addEntry(1000);
        f.addEntry(2000);
        DebtPageState state(f.m.fx.context, f.args());
        test::run(state.loadDebtEntries());
        // The test does not load again after this: deleteDebtEntry itself refreshes the list and
        // the total, which falls from 3000 to 2000.
        QVERIFY(test::run(state.deleteDebtEntry(first)));
        QCOMPARE(state.items().size(), 1);
        QCOMPARE(state.total(), 2000.0);
    }

    // The store, not the screen, keeps one merchant's items and payments from another.
    void anotherMerchantCannotTouchThePage()
    {
        PageFixture f;
        const QString entry = f.addEntry(1000);
        f.addPayment(300, QStringLiteral("2025-07-15"));
        OtherMerchant other(f.m.store);

        // The same page id seen through the other merchant's context. The read does not fail; it
        // simply finds no rows.
        DebtPageState theirs(other.fx.context, f.args());
        test::run(theirs.loadDebtEntries());
        QVERIFY(theirs.items().isEmpty());
        // Deleting an item one may not see reports success, because a delete that matches no row
        // is no error. The result therefore proves nothing, and the count read through the first
        // merchant's store is what shows that the item survived.
        QVERIFY(test::run(theirs.deleteDebtEntry(entry)));
        QCOMPARE(f.stored(QStringLiteral("SELECT count(*) FROM debt_entries")).toInt(), 1);

        // An item or a payment in their own name on this merchant's page is refused.
        theirs.loadDebtPageUserId();
        // Failed, not Refused: the name and price are valid, so the screen lets them through and
        // the store turns the write down.
        QCOMPARE(test::run(theirs.addDebtEntry(QStringLiteral("x"), QStringLiteral("5"), {})),
                 DebtPageState::AddOutcome::Failed);
        // The sheet proposes the remaining 700, a valid amount, so this too gets past the sheet's
        // own check and fails at the store.
        ReceiveDebtPaymentState pay(other.fx.context, f.listRow(1000, 700));
        QCOMPARE(test::run(pay.saveDebtPayment()), ReceiveDebtPaymentState::SaveOutcome::Failed);
        // A row written straight in this merchant's name is refused too.
        const auto forged = test::run(other.client->from(QStringLiteral("debt_payments"))
                                          .insert(RowMap{{"user_id", f.m.merchant.id},
                                                         {"page_id", f.page},
                                                         {"amount_paid", 5},
                                                         {"payment_date", QStringLiteral("2025-07-15")}})
                                          .execute());
        // An insert differs from a delete here: a row that is not allowed gives an error, while a
        // delete filtered down to nothing comes back ok, as the next query shows.
        QVERIFY(!forged.ok());
        const auto removed = test::run(other.client->from(QStringLiteral("debt_payments"))
                                           .remove()
                                           .eq(QStringLiteral("page_id"), f.page)
                                           .execute());
        QVERIFY(removed.ok());
        // Both counts are taken through the first merchant's database and must match what the
        // fixture put in, so neither the deletes nor the attempted inserts had any effect.
        QCOMPARE(f.stored(QStringLiteral("SELECT count(*) FROM debt_entries")).toInt(), 1);
        QCOMPARE(f.stored(QStringLiteral("SELECT count(*) FROM debt_payments")).toInt(), 1);

        // The page row itself is handed over, totals included, so the empty list comes from the
        // payments query and not from a missing page.
        DebtPageDetailsState details(other.fx.context, f.listRow(1000, 700));
        test::run(details.loadDebtPagePayments());
        QVERIFY(details.payments().isEmpty());
    }

    // The sheet opens with the remaining amount already filled in, grouped by thousands and with
    // its decimals kept, and reads the same form back: "1,250.5" becomes 1250.5.
    void theSheetProposesTheRemainingAndReadsTheAmount_data()
    {
        QTest::addColumn<double>("remaining");
        QTest::addColumn<QString>("typed"); // empty: the proposed amount unchanged
        QTest::addColumn<QString>("proposed");
        QTest::addColumn<double>("saved"); // 0: refused
        QTest::newRow("whole remaining") << 150000.0 << QString() << QStringLiteral("150,000") << 150000.0;
        QTest::newRow("decimal remaining") << 1250.5 << QString() << QStringLiteral("1,250.5") << 1250.5;
        QTest::newRow("typed with separators")
            << 5000.0 << QStringLiteral("1,250.5") << QStringLiteral("5,000") << 1250.5;
        QTest::newRow("blanks around")
            << 5000.0 << QStringLiteral("  2000 ") << QStringLiteral("5,000") << 2000.0;
        // A payment above the remaining amount is accepted as typed. The remaining amount is a
        // proposal and not an upper bound.
        QTest::newRow("more than remains")
            << 3000.0 << QStringLiteral("5000") << QStringLiteral("3,000") << 5000.0;
        // When nothing remains, the proposed "0" is itself refused, so pressing save on an
        // untouched sheet writes nothing.
        QTest::newRow("nothing remains") << 0.0 << QString() << QStringLiteral("0") << 0.0;
        // The left-to-right mark in front keeps the minus sign on the left of the digits inside
        // right-to-left text. The sheet shows the overpaid amount, but saving it is refused
        // because it is below zero.
        QTest::newRow("overpaid page") << -100.0 << QString() << QStringLiteral("\u200E-100") << 0.0;
        QTest::newRow("no number") << 5000.0 << QStringLiteral("abc") << QStringLiteral("5,000") << 0.0;
        QTest::newRow("negative") << 5000.0 << QStringLiteral("-50") << QStringLiteral("5,000") << 0.0;
    }
    void theSheetProposesTheRemainingAndReadsTheAmount()
    {
        QFETCH(double, remaining);
        QFETCH(QString, typed);
        QFETCH(QString, proposed);
        QFETCH(double, saved);
        test::FakeContext fx;
        QVERIFY(fx.prefs.setText(prefkey::UserID, QStringLiteral("m1")));
        ReceiveDebtPaymentState state(fx.context, RowMap{{"id", QStringLiteral("p1")},
                                                         {"client_id", QStringLiteral("c1")},
                                                         {"total_debt", 200000},
                                                         {"remaining", remaining}});
        // The proposal is set by the constructor; no load is needed before the sheet can be shown.
        QCOMPARE(state.amountText, proposed);
        if (!typed.isEmpty())
            state.amountText = typed;
        const auto outcome = test::run(state.saveDebtPayment());
        // The saving flag has to drop after a refusal as well as after a save, otherwise the sheet
        // would stay blocked.
        QVERIFY(!state.isSaving());
        const RowList written = fx.backend.tables.value(QStringLiteral("debt_payments"));
        // An exact comparison is fine here: 0 is a marker taken straight from the table above, not
        // a computed amount.
        if (saved == 0) {
            QCOMPARE(outcome, ReceiveDebtPaymentState::SaveOutcome::Refused);
            QVERIFY(written.isEmpty());
            return;
        }
        QCOMPARE(outcome, ReceiveDebtPaymentState::SaveOutcome::Saved);
        QCOMPARE(written.size(), 1);
        QCOMPARE(written.first().value(QStringLiteral("amount_paid")).toDouble(), saved);
    }

    // A save whose reply was lost is retried from the same sheet with the same request key, so the
    // store answers the first write; a new sheet (or, on the page screen, the next item once one is
    // saved) is a new press with a new key.
    void aRetrySendsTheSameKey_data()
    {
        QTest::addColumn<QString>("table");
        QTest::newRow("debt payment") << QStringLiteral("debt_payments");
        QTest::newRow("debt item") << QStringLiteral("debt_entries");
    }
    void aRetrySendsTheSameKey()
    {
        QFETCH(QString, table);
        test::FakeContext fx;
        QVERIFY(fx.prefs.setText(prefkey::UserID, QStringLiteral("m1")));
        const RowMap page{{"id", QStringLiteral("p1")},
                          {"client_id", QStringLiteral("c1")},
                          {"total_debt", 1000},
                          {"remaining", 1000}};
        // One flag picks the class in both `open` and `press`, which is what makes the
        // static_casts below valid: a sheet opened as a payment is pressed as a payment.
        const bool payment = table == QLatin1String("debt_payments");
        // One press of the sheet's (or the item form's) save: true when saved.
        const auto press = [&](QObject& sheet) {
            if (payment)
                return test::run(static_cast<ReceiveDebtPaymentState&>(sheet).saveDebtPayment()) ==
                       ReceiveDebtPaymentState::SaveOutcome::Saved;
            return test::run(static_cast<DebtPageState&>(sheet).addDebtEntry(
                       QStringLiteral("سكر"), QStringLiteral("250"), {})) == DebtPageState::AddOutcome::Saved;
        };
        // Returns a ready form as a plain QObject so that both kinds share the steps below. The
        // item form also needs the merchant id loaded; the payment sheet has no such step.
        const auto open = [&]() -> std::unique_ptr<QObject> {
            if (payment)
                return std::make_unique<ReceiveDebtPaymentState>(fx.context, page);
            auto form = std::make_unique<DebtPageState>(
                fx.context, DebtPageArgs{QStringLiteral("p1"), {}, {}, QStringLiteral("c1"), 0});
            form->loadDebtPageUserId();
            return form;
        };
        // Reads the keys from the recorded insert queries and not from the stored rows, so an
        // attempt that failed is counted too.
        const auto sentKeys = [&] {
            QStringList keys;
            for (const Query& q : fx.backend.queriesOn(table, QueryKind::Insert))
                keys.append(q.rows.first().text(QStringLiteral("request_key")));
            return keys;
        };

        auto sheet = open();
        // The entry is named by table and operation and is used up by one insert, so the first
        // press fails and the second goes through with nothing to reset.
        fx.backend.failNext.insert(
            table + QStringLiteral(":insert"),
            Error::of(QLatin1StringView("network"), QStringLiteral("the reply was lost")));
        QVERIFY(!press(*sheet));
        QVERIFY(press(*sheet));
        QStringList keys = sentKeys();
        // Two presses, two inserts sent: the failed one and its retry.
        QCOMPARE(keys.size(), 2);
        // fromString gives a null id for text that is not a UUID, so this rules out an empty or
        // malformed key. Without it, two empty keys would pass the comparison below.
        QVERIFY(!QUuid::fromString(keys.first()).isNull());
        QCOMPARE(keys.at(1), keys.first());

        // The next write: a new sheet, or the page screen's next item after a saved one.
        if (payment)
            sheet = open();
        // For an item the same form is pressed again. It must have changed its key after the
        // successful save, or the store would take this new item for a repeat of the last one and
        // drop it.
        QVERIFY(press(*sheet));
        keys = sentKeys();
        QCOMPARE(keys.size(), 3);
        QVERIFY(!QUuid::fromString(keys.at(2)).isNull());
        // The same name and price are sent again on purpose, so the key is what tells a second
        // identical item from a retry.
        QVERIFY(keys.at(2) != keys.first());
    }

    // The store refuses an amount of 0 or less by itself; the sheet tells it as its own refusal.
    void theStoresAmountRefusalIsTheSheets()
    {
        test::FakeContext fx;
        QVERIFY(fx.prefs.setText(prefkey::UserID, QStringLiteral("m1")));
        // The proposed amount is 1000, which passes the sheet's own check. The Refused below can
        // therefore only come from translating the store's check violation; another error, such as
        // the lost reply above, leaves the press unsaved but is not the user's input at fault.
        ReceiveDebtPaymentState pay(fx.context, RowMap{{"id", QStringLiteral("p1")}, {"remaining", 1000}});
        fx.backend.failNext.insert(
            QStringLiteral("debt_payments:insert"),
            Error::of(errc::CheckViolation, QStringLiteral("violates check constraint")));
        QCOMPARE(test::run(pay.saveDebtPayment()), ReceiveDebtPaymentState::SaveOutcome::Refused);

        DebtPageState items(fx.context, DebtPageArgs{QStringLiteral("p1"), {}, {}, QStringLiteral("c1"), 0});
        items.loadDebtPageUserId();
        const auto notices = test::noticesOf(&items);
        // The price of 5 is valid to the form, so again the refusal starts at the store. The user
        // gets the same notice as for a blank field.
        fx.backend.failNext.insert(
            QStringLiteral("debt_entries:insert"),
            Error::of(errc::CheckViolation, QStringLiteral("violates check constraint")));
        QCOMPARE(test::run(items.addDebtEntry(QStringLiteral("سكر"), QStringLiteral("5"), {})),
                 DebtPageState::AddOutcome::Refused);
        QCOMPARE(*notices, QStringList{QStringLiteral("يرجى إدخال المادة والسعر")});
    }

    void aPaymentIsWrittenInCash()
    {
        PageFixture f;
        // The clock must be set before the sheet is built, because the constructor takes the
        // payment date from it.
        f.m.store.clock.set(QDateTime(QDate(2025, 7, 20), QTime(10, 0)));
        RowMap row = f.listRow(1000, 1000);
        row.insert(QStringLiteral("client_id"), QVariant()); // the embedded customer stands in
        ReceiveDebtPaymentState state(f.m.fx.context, row);
        // The date is the clock's local day as ISO text, the form in which it is then stored.
        QCOMPARE(state.paymentDate, QStringLiteral("2025-07-20"));
        QCOMPARE(state.customerName(), QStringLiteral("أحمد علي"));
        state.noteText = QStringLiteral("  دفعة أولى ");
        QCOMPARE(test::run(state.saveDebtPayment()), ReceiveDebtPaymentState::SaveOutcome::Saved);
        auto& db = f.m.store.client().database();
        QCOMPARE(test::scalar(db, QStringLiteral("SELECT payment_method FROM debt_payments")).toString(),
                 QStringLiteral("نقدي"));
        QCOMPARE(test::scalar(db, QStringLiteral("SELECT payment_note FROM debt_payments")).toString(),
                 QStringLiteral("دفعة أولى"));
        // client_id was blanked in the row above, so the id stored here can only have come from
        // the embedded customer.
        QCOMPARE(test::scalar(db, QStringLiteral("SELECT client_id FROM debt_payments")).toString(),
                 f.customer);
        QCOMPARE(test::scalar(db, QStringLiteral("SELECT payment_date FROM debt_payments")).toString(),
                 QStringLiteral("2025-07-20"));

        // A note of blanks is no note; a page row without a customer still saves.
        RowMap bare = f.listRow(1000, 1000);
        // Takes away the embedded customer but leaves client_id, so the sheet has no name to show
        // and falls back to the general word for a customer.
        bare.remove(QStringLiteral("customers"));
        ReceiveDebtPaymentState second(f.m.fx.context, bare);
        QCOMPARE(second.customerName(), QStringLiteral("عميل"));
        second.noteText = QStringLiteral("   ");
        QCOMPARE(test::run(second.saveDebtPayment()), ReceiveDebtPaymentState::SaveOutcome::Saved);
        // The clock is set by hand, so both payments may carry the same created_at; rowid breaks
        // the tie and picks the later one. The note must be NULL and not an empty string, so that
        // one test is enough to tell whether there is a note.
        QVERIFY(test::scalar(
                    db, QStringLiteral("SELECT payment_note FROM debt_payments ORDER BY created_at DESC, "
                                       "rowid DESC LIMIT 1"))
                    .isNull());
    }

    // The remaining 500 would be a valid payment, so the missing merchant is the sole reason to
    // stop. It has its own outcome, apart from Refused and Failed, and the saving flag is released
    // here too.
    void withoutAMerchantNothingIsPaid()
    {
        test::MerchantStore m(test::MerchantStore::Identity::SignedOut);
        ReceiveDebtPaymentState state(m.fx.context, RowMap{{"id", QStringLiteral("p")}, {"remaining", 500}});
        QCOMPARE(test::run(state.saveDebtPayment()), ReceiveDebtPaymentState::SaveOutcome::NoUser);
        QVERIFY(!state.isSaving());
    }

    void theDetailsListThePaymentsNewestFirst()
    {
        PageFixture f;
        // Inserted oldest first, so the expected order cannot come about by simply returning rows
        // as they were written.
        f.addPayment(1000, QStringLiteral("2025-07-01"));
        f.addPayment(2500, QStringLiteral("2025-07-15"));
        DebtPageDetailsState state(f.m.fx.context, f.listRow(5000, 1500));
        QVERIFY(state.isLoading());
        test::run(state.loadDebtPagePayments());
        QVERIFY(!state.isLoading());
        QCOMPARE(test::StoreFixture::texts(state.payments(), QStringLiteral("payment_date")),
                 (QStringList{QStringLiteral("2025-07-15"), QStringLiteral("2025-07-01")}));
        // Added up from the listed payments, 2500 + 1000, and not taken from the page row's
        // total_paid.
        QCOMPARE(paymentsTotal(state.payments()), 3500.0);
    }

    void anEditIsCheckedAndWrittenIntoThePage_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("limit");
        QTest::addColumn<int>("outcome");
        using O = DebtPageDetailsState::UpdateOutcome;
        // Keeping number 4 is no clash, since the page being edited does not count as another
        // page. The name is stored without its blanks and "1,500" is read as 1500.
        QTest::newRow("its own number") << QStringLiteral("4") << QStringLiteral(" محل أحمد ")
                                        << QStringLiteral("1,500") << int(O::Saved);
        // Only 0 counts as a missing number; a negative one is accepted and stored as typed. The
        // empty limit is valid as well.
        QTest::newRow("a negative number")
            << QStringLiteral("-3") << QStringLiteral("x") << QString() << int(O::Saved);
        // Number 7 belongs to the extra page the test adds to the same book.
        QTest::newRow("another page's number")
            << QStringLiteral("7") << QStringLiteral("x") << QString() << int(O::NumberTaken);
        QTest::newRow("number 0") << QStringLiteral("0") << QStringLiteral("x") << QString()
                                  << int(O::Incomplete);
        QTest::newRow("no name") << QStringLiteral("4") << QStringLiteral("  ") << QString()
                                 << int(O::Incomplete);
        // A bad limit is an outcome of its own, so the user is told which field to correct. An
        // empty limit is fine, but text that cannot be read must not quietly turn into no limit.
        QTest::newRow("a limit that is no number")
            << QStringLiteral("4") << QStringLiteral("x") << QStringLiteral("abc") << int(O::BadCreditLimit);
        QTest::newRow("a negative limit")
            << QStringLiteral("4") << QStringLiteral("x") << QStringLiteral("-500") << int(O::BadCreditLimit);
        // The sign must be noticed whatever digits follow it. This is -1,000 written with
        // Arabic-Indic digits and the Arabic thousands separator.
        QTest::newRow("a negative limit in Arabic-Indic digits")
            << QStringLiteral("4") << QStringLiteral("x") << QStringLiteral("-١٬٠٠٠")
            << int(O::BadCreditLimit);
    }
    void anEditIsCheckedAndWrittenIntoThePage()
    {
        QFETCH(QString, number);
        QFETCH(QString, name);
        QFETCH(QString, limit);
        QFETCH(int, outcome);
        PageFixture f;
        f.addPage(7);
        const QString other = test::addCustomer(f.m.store.client(), f.m.merchant.id, QStringLiteral("سعيد"));
        DebtPageDetailsState state(f.m.fx.context, f.listRow(5000, 5000));
        // Stays empty unless pageEdited is emitted, which lets the test check both that a save
        // announces the page and that a refused edit does not.
        std::optional<RowMap> edited;
        connect(&state, &DebtPageDetailsState::pageEdited, this,
                [&edited](const RowMap& row) { edited = row; });
        QList<Notice> told;
        connect(&state, &DebtPageDetailsState::notice, this, [&told](const Notice& n) { told.append(n); });
        // The draft comes filled from the page row, so the test replaces the fields it means to
        // change, just as the edit sheet would.
        PageEditDraft draft = state.editDraft();
        QCOMPARE(draft.numberText, QStringLiteral("4"));
        QCOMPARE(draft.dueDate, QDate(2025, 8, 1));
        // Every row of the table also moves the page to another customer and another due date, so
        // a refused edit that wrote some of its fields would not go unnoticed in the saved cases'
        // counterpart checks on the name.
        draft.customerId = other;
        draft.customerName = QStringLiteral("سعيد");
        draft.numberText = number;
        draft.nameText = name;
        draft.creditLimitText = limit;
        draft.dueDate = QDate(2025, 9, 15);
        QCOMPARE(int(test::run(state.updateDebtPage(draft))), outcome);
        // Read after the update in every case, so it holds the new name after a save and the old
        // one after a refusal.
        const QString stored =
            f.stored(QStringLiteral("SELECT page_name FROM debt_pages WHERE id = ?"), {f.page}).toString();
        if (outcome == int(DebtPageDetailsState::UpdateOutcome::BadCreditLimit)) {
            QCOMPARE(told.size(), 1);
            QCOMPARE(told.first().text(), QStringLiteral("السقف المالي غير صالح، أدخل رقمًا صحيحًا"));
        }
        // A refused edit must leave three things alone: the listeners, the stored page and the
        // state's own copy. If the copy changed without the store, the screen would show an edit
        // that was never kept.
        if (outcome != int(DebtPageDetailsState::UpdateOutcome::Saved)) {
            QVERIFY(!edited);
            QCOMPARE(stored, QStringLiteral("صفحة 4"));
            QCOMPARE(state.page().text(QStringLiteral("page_name")), QStringLiteral("صفحة 4"));
            return;
        }
        QCOMPARE(stored, name.trimmed());
        QVERIFY(edited);
        const RowMap& page = state.page();
        QCOMPARE(page.text(QStringLiteral("page_name")), name.trimmed());
        QCOMPARE(page.text(QStringLiteral("page_number")), number);
        QCOMPARE(page.text(QStringLiteral("due_date")), QStringLiteral("2025-09-15"));
        // The customer stands in the page row twice, as client_name and as the embedded row, and
        // both must follow the change or different screens would name different customers.
        QCOMPARE(page.text(QStringLiteral("client_name")), QStringLiteral("سعيد"));
        QCOMPARE(page.embedded(QStringLiteral("customers")).text(QStringLiteral("id")), other);
        // The totals stay those the list worked out.
        QCOMPARE(page.value(QStringLiteral("total_debt")).toDouble(), 5000.0);
        // Of the rows that reach this point only "1,500" gives a limit; the unreadable and
        // negative ones returned above.
        if (!limit.isEmpty())
            QCOMPARE(f.stored(QStringLiteral("SELECT credit_limit FROM debt_pages WHERE id = ?"), {f.page})
                         .toDouble(),
                     1500.0);
    }

    // The limit may arrive as a double, a whole number or numeric text, and each has to open as
    // plain grouped digits. Qt's default number format writes 1000000.0 as "1e+06", which would be
    // a poor thing to show in an amount field and hand back to the parser.
    void theEditReopensTheStoredLimitAsTyped_data()
    {
        QTest::addColumn<QVariant>("stored"); // the page row's credit_limit as a backend gives it
        QTest::addColumn<QString>("shown");
        QTest::addColumn<double>("readBack");
        QTest::newRow("a million as a double") << QVariant(1000000.0) << QStringLiteral("1,000,000") << 1e6;
        QTest::newRow("ten million as a whole number")
            << QVariant(qint64(10000000)) << QStringLiteral("10,000,000") << 1e7;
        QTest::newRow("a million as numeric text")
            << QVariant(QStringLiteral("1000000.00")) << QStringLiteral("1,000,000") << 1e6;
        QTest::newRow("with a fraction") << QVariant(250.5) << QStringLiteral("250.5") << 250.5;
        QTest::newRow("no limit") << QVariant(0) << QStringLiteral("0") << 0.0;
        // A missing limit opens as an empty field, unlike a stored 0, yet both read back as 0,
        // meaning no limit.
        QTest::newRow("none stored") << QVariant() << QString() << 0.0;
    }
    void theEditReopensTheStoredLimitAsTyped()
    {
        QFETCH(QVariant, stored);
        QFETCH(QString, shown);
        QFETCH(double, readBack);
        PageFixture f;
        RowMap row = f.listRow(1000, 1000);
        // Put into the row directly and not through the store, so the variant keeps exactly the
        // type under test.
        row.insert(QStringLiteral("credit_limit"), stored);
        const DebtPageDetailsState state(f.m.fx.context, row);
        const PageEditDraft draft = state.editDraft();
        QCOMPARE(draft.creditLimitText, shown);
        // Saved again untouched, it is the same limit.
        QCOMPARE(parseCreditLimit(draft.creditLimitText), std::optional<double>(readBack));
    }

    void theAutomaticNumberCountsThePageItself()
    {
        PageFixture f;
        DebtPageDetailsState state(f.m.fx.context, f.listRow(0, 0));
        // The book holds one page, numbered 4. The answer is 5, one past the highest number;
        // counting the pages would have given 2. A page without a book has nothing to count from
        // and gets 1.
        QCOMPARE(test::run(state.nextDebtPageNumber()), std::optional<QString>(QStringLiteral("5")));
        RowMap bookless = f.listRow(0, 0);
        bookless.remove(QStringLiteral("book_id"));
        DebtPageDetailsState first(f.m.fx.context, bookless);
        QCOMPARE(test::run(first.nextDebtPageNumber()), std::optional<QString>(QStringLiteral("1")));
    }

    void rulesOfThePageScreens()
    {
        // The automatic name uses the page's own number. Both 0 and a missing number mean there is
        // none yet, so they give the name of a new page.
        QCOMPARE(autoNameFromOwnNumber(RowMap{{"page_number", 4}}), QStringLiteral("صفحة رقم 4"));
        QCOMPARE(autoNameFromOwnNumber(RowMap{{"page_number", 0}}), QStringLiteral("صفحة جديدة"));
        QCOMPARE(autoNameFromOwnNumber(RowMap{}), QStringLiteral("صفحة جديدة"));
        // The limit counts kept characters, without the dots: 26 letters become 25 plus "...",
        // while exactly 25 stay whole.
        QCOMPARE(shortenedName(QString(26, QChar(u'ب')), 25),
                 QString(25, QChar(u'ب')) + QStringLiteral("..."));
        QCOMPARE(shortenedName(QString(25, QChar(u'ب')), 25), QString(25, QChar(u'ب')));
        // Amounts may come as grouped text, and a null value counts as 0 and not as an error.
        QCOMPARE(detailAmount(QStringLiteral("1,200")), 1200.0);
        QCOMPARE(detailAmount(QVariant()), 0.0);
        // A day past the end of the month rolls over: February 2025 has 28 days, so the 30th
        // becomes 2 March. Text in another layout gives no date at all.
        QCOMPARE(detailDate(QStringLiteral("2025-02-30")),
                 std::optional<QString>(QStringLiteral("2025-03-02")));
        QCOMPARE(detailDate(QStringLiteral("15/07/2025")), std::nullopt);
        // The comparison is strict: 900 + 100 equals the limit and passes, 900 + 101 exceeds it,
        // and a limit of 0 never counts as exceeded.
        QVERIFY(!exceedsCreditLimit(1000, 900, 100));
        QVERIFY(exceedsCreditLimit(1000, 900, 101));
        QVERIFY(!exceedsCreditLimit(0, 900, 1e9));
    }

    // The name is page, underscore, customer and ".pdf". Both parts are free text typed by the
    // merchant, so each has to be made fit for a single file name first.
    void theInvoiceFileNameStaysOneName_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("customer");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << QStringLiteral("صفحة 1") << QStringLiteral("أحمد")
                               << QStringLiteral("صفحة 1_أحمد.pdf");
        // The joining underscore stays even when the page has no name.
        QTest::newRow("no page name") << QString() << QStringLiteral("أحمد") << QStringLiteral("_أحمد.pdf");
        // Each ".." and each slash of either kind becomes one underscore: "../x" gives "__x" and
        // "..\..\y" gives "____y", with the joining one between them. A single dot is kept, as the
        // next row shows.
        QTest::newRow("climbing out")
            << QStringLiteral("../x") << QStringLiteral("..\\..\\y") << QStringLiteral("__x_____y.pdf");
        // Direction marks are removed, not replaced. U+202E reverses the text after it on screen,
        // so "fdp.exe" would read as "exe.pdf" and hide the real name.
        QTest::newRow("direction marks")
            << QStringLiteral("\u202Efdp.exe") << QStringLiteral("\u200Fعلي\u2066")
            << QStringLiteral("fdp.exe_علي.pdf");
        // Line breaks and tabs turn into a space, which keeps the words apart.
        QTest::newRow("a line break")
            << QStringLiteral("سطر\nثاني") << QStringLiteral("a\tb") << QStringLiteral("سطر ثاني_a b.pdf");
        // Signs that Windows does not allow in file names each become an underscore, so "a:b*c?"
        // gives "a_b_c_".
        QTest::newRow("reserved signs")
            << QStringLiteral("a:b*c?") << QStringLiteral("<d>|\"") << QStringLiteral("a_b_c___d___.pdf");
    }
    void theInvoiceFileNameStaysOneName()
    {
        QFETCH(QString, page);
        QFETCH(QString, customer);
        QFETCH(QString, expected);
        const QString name = debtInvoiceFileName(page, customer);
        QCOMPARE(name, expected);
        // Holds for every row whatever its expected text says, so a row added later with a wrong
        // expectation still cannot let a path through.
        QVERIFY(!name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')));
        QVERIFY(!name.contains(QLatin1String("..")));
    }

    // Items that do not fit the first page go on to the next; none is dropped.
    void anInvoiceOfEightyItemsKeepsThemAll()
    {
        const auto font = receipts::loadDocumentFont(QStringLiteral(":/fonts/Tajawal-Regular.ttf"));
        QVERIFY2(font.ok(), test::why(font));
        // The fields are given in order: page name, customer, items, total and time. Items and
        // total start empty and are filled by the loop.
        DebtInvoice invoice{QStringLiteral("صفحة 3"),
                            QStringLiteral("أحمد علي"),
                            {},
                            0,
                            QDateTime(QDate(2025, 7, 20), QTime(14, 5))};
        for (int i = 1; i <= 80; ++i) {
            // The trailing x closes the number: a search for "item1x" does not also find
            // "item10x", which plain "item1" would.
            invoice.items.append(
                RowMap{{"item_name", QStringLiteral("item%1x").arg(i)}, {"amount", 1000 * i}});
            // The total is passed in next to the items, so it is kept in step here: 1000 × (1 + …
            // + 80) = 3,240,000, the figure looked for on the last page.
            invoice.total += 1000 * i;
        }
        const test::PdfFile pdf(buildDebtInvoiceDocument(invoice, font.value()));
        pdf.shoot(QStringLiteral("debt-invoice-80"));
        const QStringList pages = pdf.pageTexts();
        QVERIFY(pages.size() > 1);
        // The page numbers from 1 to the last, to compare with the pages on which a repeated text
        // is found.
        QList<int> all;
        for (int p = 1; p <= pages.size(); ++p)
            all.append(p);
        // Every item once, in order: the last of one page comes right before the first of the next.
        int lastPage = 1;
        for (int i = 1; i <= 80; ++i) {
            const QList<int> on = test::pagesWith(pages, QStringLiteral("item%1x").arg(i));
            // One page exactly: none would mean a dropped item, two an item repeated across a page
            // break.
            QCOMPARE(on.size(), 1);
            QVERIFY(on.first() == lastPage || on.first() == lastPage + 1);
            lastPage = on.first();
        }
        // The last item is on the last page, so the total is not left alone on a page without
        // rows.
        QCOMPARE(lastPage, int(pages.size()));
        // The table's titles stand again over the rows of every page; the total ends the last.
        QCOMPARE(test::pagesWith(pages, QStringLiteral("المادة")), all);
        QCOMPARE(test::pagesWith(pages, QStringLiteral("3,240,000")), QList<int>{int(pages.size())});
        QCOMPARE(test::pagesWith(pages, QStringLiteral("لتعاملكم")), all);
        // The date and time belong to the heading, which is printed once, unlike the table titles.
        // 14:05 is shown on the 12-hour clock as 02:05 PM.
        QCOMPARE(test::pagesWith(pages, QStringLiteral("2025/07/20")), QList<int>{1});
        QCOMPARE(test::pagesWith(pages, QStringLiteral("02:05 PM")), QList<int>{1});
    }

    // With no items and no page name the document must still be one full page, with its title and
    // a total of 0, and not an empty file.
    void anEmptyInvoiceHasItsTitlesAndATotalOfNothing()
    {
        const auto font = receipts::loadDocumentFont(QStringLiteral(":/fonts/Tajawal-Regular.ttf"));
        QVERIFY2(font.ok(), test::why(font));
        const DebtInvoice invoice{
            QString(), QStringLiteral("أحمد"), {}, 0, QDateTime(QDate(2025, 7, 20), QTime(9, 0))};
        const test::PdfFile pdf(buildDebtInvoiceDocument(invoice, font.value()));
        pdf.shoot(QStringLiteral("debt-invoice-empty"));
        const QStringList pages = pdf.pageTexts();
        QCOMPARE(pages.size(), 1);
        QVERIFY(!test::pagesWith(pages, QStringLiteral("فاتورة المبيعات اليومية")).isEmpty());
        QVERIFY(!test::pagesWith(pages, QStringLiteral("0 د.ع")).isEmpty());
    }
};

// Supplies main() and runs the slots. The .moc include after it has to stay, because a class with
// Q_OBJECT declared in a .cpp file needs its generated code compiled into that same file.
QTEST_MAIN(DebtPageStateTest)
#include "DebtPageStateTest.moc"
