// The new-contract form's state inside the installments window over the embedded store: the
// picker's customers and their colours, choosing a customer and a group, the ready flag, the dates
// set at each opening, the periodic payment held at the sale after the frame, and a saved contract
// reaching the detailed view through its change channel with the form's values kept.
#include "installments/contracts/NewInvoiceFormState.h"

#include "common/PreferenceKeys.h"
#include "installments/InstallmentsWindowState.h"
#include "installments/contracts/PriceCalculator.h"
#include "support/Await.h"
#include "support/DiagCapture.h"
#include "support/FakeContext.h"
#include "support/StoreFixture.h"

#include <QSignalSpy>
#include <QTest>
#include <QUuid>

using namespace velto;
using namespace velto::installments;

namespace {

// Holds one merchant's store and, after open(), the window state under test. The context and the
// window are pointers because they are built only in open(), which lets a test add customers,
// contracts and groups first. Members are destroyed in reverse order, so the window goes before
// the context it was given, and both go before the store; keep that order when adding members.
struct Window
{
    test::StoreFixture store;
    test::Account merchant;
    std::unique_ptr<test::FakeContext> fx;
    std::unique_ptr<InstallmentsWindowState> window;

    // Stores the signed-up merchant's id under UserID, the same id that customer() writes as
    // user_id, so the rows and the device name one merchant.
    Window()
    {
        merchant = test::signUpMerchant(store.client(), QStringLiteral("7701234567"));
        test::must(store.prefs.setText(prefkey::UserID, merchant.id), "store the merchant");
    }

    // Builds the context and the window state, starts loading and hands back the window's form.
    // Rows that the first load must see have to be inserted before this call. A second call would
    // replace the window state, so a reference kept from the first call must not be used after it.
    NewInvoiceFormState& open(InstallmentsViewKind kind = InstallmentsViewKind::Detailed)
    {
        fx = std::make_unique<test::FakeContext>(store.client(), store.prefs, store.clock);
        window = std::make_unique<InstallmentsWindowState>(fx->context, kind);
        window->start();
        // A QTRY macro returns without a value and so can't stand in a function that returns a
        // reference. If the load takes longer than 5 seconds, the form is returned all the same
        // and the test's own checks have to show it.
        QTest::qWaitFor([this] { return !window->isLoading(); }, 5000);
        return window->invoiceForm();
    }

    // Inserts a customer of the merchant and returns the new row's id. It moves the shared clock
    // forward by a minute and leaves it there, which is why tests compare dates with
    // store.clock.now() and not with a fixed time.
    QString customer(const QString& name, const QString& sponsor = {})
    {
        RowMap row{{"user_id", merchant.id}, {"cust_name", name}, {"spon_name", sponsor}};
        // Newest first in the picker: each customer a minute after the one before.
        store.clock.advanceMs(60000);
        // The time comes from the fake clock, so the order of the customers is the same in every
        // run, however quickly the inserts follow each other.
        row.insert(QStringLiteral("created_at"), store.clock.now().toString(Qt::ISODateWithMs));
        return test::insertReturningId(store.client(), QStringLiteral("customers"), row);
    }
};

// Keeps the order of the rows, so comparing its result checks the sorting as well as the names.
QStringList namesOf(const RowList& rows)
{
    return test::StoreFixture::texts(rows, QStringLiteral("cust_name"));
}

} // namespace

// Each test builds its own store or fake backend, so no rows, clock changes or form entries pass
// from one test to the next.
class NewInvoiceFormStateTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Inserts three customers and expects them in reverse order of insertion, then narrows the
    // list by search, and last checks that a second opening does not fetch the list again.
    void pickerListsEveryCustomerNewestFirst()
    {
        Window w;
        const QString ali = w.customer(QStringLiteral("علي حسن"), QStringLiteral("حسن"));
        w.customer(QStringLiteral("Sara Khalid"));
        w.customer(QStringLiteral("زينب"));
        // Only the oldest of the three customers gets a contract, so the colour check below has
        // one customer of each kind.
        test::addContract(w.store.client(), w.merchant.id, ali, 1000);
        NewInvoiceFormState& form = w.open();
        test::run(form.prepareOpening());
        QVERIFY(!form.customersLoading());
        QCOMPARE(
            namesOf(form.pickerCustomers()),
            (QStringList{QStringLiteral("زينب"), QStringLiteral("Sara Khalid"), QStringLiteral("علي حسن")}));
        QCOMPARE(form.filteredPickerCustomers().size(), 3);
        // Green for a customer with a contract, red for one without.
        QVERIFY(form.customerHasContracts(ali));
        // The first row is the newest customer, who was given no contract.
        QVERIFY(!form.customerHasContracts(form.pickerCustomers().first().text(QStringLiteral("id"))));

        // Latin names match whatever the case; the search is kept and cleared back to all.
        form.setPickerSearch(QStringLiteral("sara"));
        QCOMPARE(namesOf(form.filteredPickerCustomers()), (QStringList{QStringLiteral("Sara Khalid")}));
        form.setPickerSearch(QStringLiteral("لا أحد"));
        QVERIFY(form.filteredPickerCustomers().isEmpty());
        // The text is kept even though it matched nobody, so an empty result does not reset the
        // search.
        QCOMPARE(form.pickerSearch(), QStringLiteral("لا أحد"));
        form.setPickerSearch(QString());
        QCOMPARE(form.filteredPickerCustomers().size(), 3);

        // A customer added later appears only in a new window: the list is not reloaded.
        w.customer(QStringLiteral("جديد"));
        // The store now holds four customers, yet the second prepareOpening() leaves the three
        // already loaded.
        test::run(form.prepareOpening());
        QCOMPARE(form.pickerCustomers().size(), 3);
    }

    // The form is ready only with both a customer and an item that is more than blanks; the flag
    // is checked after each step, so either one alone is shown to be too little.
    void choosingACustomerFillsTheGuarantorAndReadiness()
    {
        Window w;
        w.customer(QStringLiteral("علي حسن"), QStringLiteral("حسن"));
        w.customer(QStringLiteral("زينب"));
        NewInvoiceFormState& form = w.open();
        test::run(form.prepareOpening());
        QVERIFY(!form.invoiceFormReady());
        // Typed before the choice so that the check below proves the customer's own guarantor
        // replaces it.
        form.setGuarantor(QStringLiteral("typed before"));
        test::DiagCapture diag;
        // The list is newest first: index 0 is the customer added second, index 1 the one added
        // first, who has a guarantor.
        form.chooseCustomer(form.pickerCustomers().at(1));
        QCOMPARE(form.customerName(), QStringLiteral("علي حسن"));
        QCOMPARE(form.guarantor(), QStringLiteral("حسن"));
        QCOMPARE(diag.lines.value(0), QStringLiteral("تم اختيار العميل: علي حسن والكفيل: حسن"));
        QVERIFY(!form.invoiceFormReady());
        form.setItem(QStringLiteral("   "));
        QVERIFY(!form.invoiceFormReady());
        form.setItem(QStringLiteral("ثلاجة"));
        QVERIFY(form.invoiceFormReady());
        // A customer without a guarantor empties what was typed.
        form.setGuarantor(QStringLiteral("typed"));
        form.chooseCustomer(form.pickerCustomers().at(0));
        // Qt treats a null and an empty string as equal here, so this checks only that no text is
        // left.
        QCOMPARE(form.guarantor(), QString());
    }

    // Choosing a group in the form changes the form's field text but not the group selected in the
    // window.
    void groupChoiceIsTheFormsOwn()
    {
        Window w;
        test::addGroup(w.store.client(), w.merchant.id, QStringLiteral("السوق"));
        test::addGroup(w.store.client(), w.merchant.id, QStringLiteral("Market B"));
        NewInvoiceFormState& form = w.open();
        // The names are waited for because open() waits only for isLoading() to fall, not for the
        // groups.
        QTRY_COMPARE(form.groupNames().size(), 2);
        QCOMPARE(form.groupFieldText(), QStringLiteral("بدون مجموعة"));
        QCOMPARE(matchingGroupNames(form.groupNames(), QStringLiteral("market")), QStringList{"Market B"});
        QVERIFY(matchingGroupNames(form.groupNames(), QStringLiteral("zz")).isEmpty());
        form.chooseGroup(QStringLiteral("السوق"));
        QCOMPARE(form.groupFieldText(), QStringLiteral("السوق"));
        QVERIFY(!w.window->selectedGroupId().has_value());
        // An empty optional is how the form is told to go back to no group.
        form.chooseGroup(std::nullopt);
        QCOMPARE(form.groupFieldText(), QStringLiteral("بدون مجموعة"));
    }

    // The periodic payment may not exceed the sale: with a sale of 1,200, a typed 1,500 stays as
    // typed until the event loop runs and is then rewritten to 1,200.
    void periodicPaymentIsCappedAfterTheFrame()
    {
        Window w;
        NewInvoiceFormState& form = w.open();
        QCOMPARE(form.periodicLabel(), QStringLiteral("مبلغ التسديد"));
        form.chooseInstallmentType(QStringLiteral("weekly"));
        QCOMPARE(form.periodicLabel(), QStringLiteral("التسديد الأسبوعي"));
        form.calculator().setText(PriceField::Sale, QStringLiteral("1,200"));
        // The spy is connected before the text is set, so the signal can't be missed.
        QSignalSpy rewritten(&form, &NewInvoiceFormState::periodicRewritten);
        form.setPeriodicText(QStringLiteral("1,500"));
        // Not during the keystroke itself.
        QCOMPARE(form.periodicText(), QStringLiteral("1,500"));
        // Waiting runs the event loop, which the delayed rewrite needs; it gives up after one
        // second.
        QVERIFY(rewritten.wait(1000));
        QCOMPARE(form.periodicText(), QStringLiteral("1,200"));
    }

    void savedContractReachesTheDetailedViewAndTheFormKeepsItsValues()
    {
        Window w;
        w.customer(QStringLiteral("علي حسن"), QStringLiteral("حسن"));
        NewInvoiceFormState& form = w.open();
        // An insert made before the channel has joined might not be reported to it, and the row
        // awaited below would then not arrive.
        QTest::qWait(100); // the channels have joined
        test::run(form.prepareOpening());
        // Exact equality works because the form reads the same fake clock, which moves only when a
        // test advances it.
        QCOMPARE(form.startDate(), w.store.clock.now());
        form.chooseCustomer(form.pickerCustomers().first());
        form.setItem(QStringLiteral("ثلاجة"));
        form.chooseInstallmentType(QStringLiteral("monthly"));
        form.calculator().setText(PriceField::Purchase, QStringLiteral("1,000"));
        // 900 is below the purchase price of 1,000, which is the one reason for the refusal
        // expected below.
        form.calculator().setText(PriceField::Sale, QStringLiteral("900"));
        // The test makes this call itself after each change of the sale, since no input field is
        // there to do it.
        form.calculator().onSalePriceChanged();
        form.setPeriodicText(QStringLiteral("100"));

        // A refusal leaves the saving flag off and the values in place.
        QCOMPARE(test::run(form.save()), InstallmentSaveOutcome::refusal(refusal::saleBelowPurchase));
        QVERIFY(!form.isSaving());

        form.calculator().setText(PriceField::Sale, QStringLiteral("1,200"));
        form.calculator().onSalePriceChanged();
        // Replaces the due date set by prepareOpening(), so the date found in the stored row can
        // only come from this choice.
        form.pickDueDate(QDate(2025, 8, 15));
        QCOMPARE(test::run(form.save()), InstallmentSaveOutcome::saved());
        QVERIFY(!form.isSaving());
        QTRY_COMPARE_WITH_TIMEOUT(w.window->installmentRows().size(), 1, 5000);
        QCOMPARE(w.window->installmentRows().first().text(QStringLiteral("item_type")),
                 QStringLiteral("ثلاجة"));
        // Only the first ten characters, the date itself, are compared, so a time after it would
        // not matter.
        QCOMPARE(w.window->installmentRows().first().text(QStringLiteral("due_date")).left(10),
                 QStringLiteral("2025-08-15"));

        // The next opening shows the same entries with both dates set anew.
        w.store.clock.advanceMs(3600 * 1000);
        test::run(form.prepareOpening());
        QCOMPARE(form.customerName(), QStringLiteral("علي حسن"));
        QCOMPARE(form.calculator().text(PriceField::Sale), QStringLiteral("1,200"));
        QCOMPARE(form.installmentType(), std::optional<QString>(QStringLiteral("monthly")));
        QCOMPARE(form.startDate(), w.store.clock.now());
        // The picked 15 August is gone: the due date is the clock's time again, one hour later
        // than at the first opening.
        QCOMPARE(form.dueDate(), w.store.clock.now());
    }

    // A save whose reply was lost is retried with the same request key (the store answers the
    // contract stored first); the form opened again, or the next contract after a saved one, is a
    // new press with a new key.
    void aRetrySendsTheSameKey()
    {
        // Uses the fake backend and not the embedded store, because the test has to make an insert
        // fail and read the queries that were sent.
        test::FakeContext fx;
        fx.addMerchant(QStringLiteral("+9647701234567"), QStringLiteral("Secret-123"));
        InstallmentsWindowState window(fx.context, InstallmentsViewKind::Simple);
        NewInvoiceFormState& form = window.invoiceForm();
        // Starts with prepareOpening(), so each call of fill() also counts as opening the form
        // again; the last part of the test relies on that. The customer row is written by hand.
        const auto fill = [&] {
            test::run(form.prepareOpening());
            form.chooseCustomer(RowMap{{"id", QStringLiteral("c-1")}, {"cust_name", QStringLiteral("علي")}});
            form.setItem(QStringLiteral("ثلاجة"));
            form.chooseInstallmentType(QStringLiteral("monthly"));
            form.calculator().setText(PriceField::Purchase, QStringLiteral("1,000"));
            form.calculator().setText(PriceField::Sale, QStringLiteral("1,200"));
            form.calculator().onSalePriceChanged();
            form.setPeriodicText(QStringLiteral("100"));
        };
        // Collects the request key of each insert in the order sent. Failed inserts are recorded
        // too: one lost save and one good one give two keys.
        const auto keys = [&] {
            QStringList sent;
            for (const Query& q : fx.backend.queriesOn(QStringLiteral("installments"), QueryKind::Insert))
                sent.append(q.rows.first().text(QStringLiteral("request_key")));
            return sent;
        };
        const Error lost = Error::of(QLatin1StringView("network"), QStringLiteral("the reply was lost"));
        fill();
        // Affects one insert only, so the save after the refused one goes through without further
        // setup.
        fx.backend.failNext.insert(QStringLiteral("installments:insert"), lost);
        QCOMPARE(test::run(form.save()), InstallmentSaveOutcome::refusal(refusal::connection));
        QCOMPARE(test::run(form.save()), InstallmentSaveOutcome::saved());
        QCOMPARE(keys().size(), 2);
        // The key must parse as a UUID; without this check two empty keys would pass the
        // comparison below.
        QVERIFY(!QUuid::fromString(keys().first()).isNull());
        QCOMPARE(keys().at(1), keys().first());

        // Saved again without reopening: the success before it ended the old key, so the third
        // insert carries a new one.
        QCOMPARE(test::run(form.save()), InstallmentSaveOutcome::saved());
        QVERIFY(keys().at(2) != keys().at(1));

        fx.backend.failNext.insert(QStringLiteral("installments:insert"), lost);
        QCOMPARE(test::run(form.save()), InstallmentSaveOutcome::refusal(refusal::connection));
        // The fourth insert failed, but reopening comes between it and the next save, so the fifth
        // insert must not reuse its key.
        fill();
        QCOMPARE(test::run(form.save()), InstallmentSaveOutcome::saved());
        QCOMPARE(keys().size(), 5);
        QVERIFY(keys().at(4) != keys().at(3));
    }

    // The simple view has no change feed: the contract the merchant just added is loaded at once,
    // and the picker counts it.
    void savedContractReachesTheSimpleView()
    {
        Window w;
        const QString ali = w.customer(QStringLiteral("علي حسن"));
        NewInvoiceFormState& form = w.open(InstallmentsViewKind::Simple);
        // The window starts without contracts, so the single row found later can only be the one
        // saved here.
        QCOMPARE(w.window->installmentRows().size(), 0);
        test::run(form.prepareOpening());
        form.chooseCustomer(form.pickerCustomers().first());
        form.setItem(QStringLiteral("ثلاجة"));
        form.chooseInstallmentType(QStringLiteral("monthly"));
        form.calculator().setText(PriceField::Purchase, QStringLiteral("1,000"));
        form.calculator().setText(PriceField::Sale, QStringLiteral("1,200"));
        form.calculator().onSalePriceChanged();
        form.setPeriodicText(QStringLiteral("100"));
        QCOMPARE(test::run(form.save()), InstallmentSaveOutcome::saved());
        QTRY_COMPARE_WITH_TIMEOUT(w.window->installmentRows().size(), 1, 5000);
        // The count is waited for separately, since it need not change at the same moment as the
        // rows.
        QTRY_COMPARE(w.window->installmentCount(ali), 1);
    }
};

// No widgets are created here, so a core application without a display is enough; it still
// provides the event loop that the waits need.
QTEST_GUILESS_MAIN(NewInvoiceFormStateTest)
#include "NewInvoiceFormStateTest.moc"
