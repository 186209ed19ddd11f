// Hostile text pasted into the debt books' sheets and into the search boxes of lists and pickers,
// over the embedded store: a text the field takes is stored and shown back exactly, one it refuses
// is refused in Arabic with nothing written, a search finds what the text names, and no screen
// crashes or stops answering.
#include "HostileText.h"
#include "app/account/AccountSettingsScreen.h"
#include "app/account/DelegateLoginDialog.h"
#include "app/account/FeedbackSentDialog.h"
#include "app/account/FeedbackSheet.h"
#include "app/account/ProfileForm.h"
#include "app/account/ProfileFormState.h"
#include "common/PreferenceKeys.h"
#include "common/views/PasswordConfirmDialog.h"
#include "common/views/WorkingButton.h"
#include "customers/CustomerPortalLinkDialog.h"
#include "customers/PortalCodeBoxes.h"
#include "debtbooks/AddDebtPageSheet.h"
#include "debtbooks/CustomerSearchDialog.h"
#include "debtbooks/DebtBookShell.h"
#include "debtbooks/DebtBooksHomeShell.h"
#include "debtbooks/DebtBooksScreen.h"
#include "debtbooks/DebtBooksState.h"
#include "debtbooks/DebtCustomerPicker.h"
#include "debtbooks/DebtPageDetailsScreen.h"
#include "debtbooks/DebtPagesScreen.h"
#include "debtbooks/DebtPagesState.h"
#include "debtbooks/DebtPaymentSavedDialog.h"
#include "debtbooks/DebtPaymentsReportScreen.h"
#include "debtbooks/DebtPaymentsReportState.h"
#include "debtbooks/EditDebtPageSheet.h"
#include "debtbooks/ReceiveDebtPaymentSheet.h"
#include "delegates/DelegateFilterBar.h"
#include "delegates/DelegateInstallmentsScreen.h"
#include "delegates/DelegateInstallmentsState.h"
#include "installments/InstallmentsWindowState.h"
#include "installments/InvoicesDetailedView.h"
#include "installments/account/CustomerInstallmentsScreen.h"
#include "installments/account/CustomerInstallmentsState.h"
#include "installments/contracts/CustomerPickerDialog.h"
#include "installments/contracts/GroupPickerDialog.h"
#include "installments/contracts/NewInvoiceFirstStep.h"
#include "installments/contracts/NewInvoiceForm.h"
#include "installments/contracts/NewInvoiceFormState.h"
#include "installments/receive/PaymentRefusalDialog.h"
#include "installments/receive/ReceiveAmountCard.h"
#include "installments/receive/ReceiveNoteFields.h"
#include "receipts/settings/WifiPrinterSetupSheet.h"
#include "ui/BusyButton.h"
#include "ui/LabelledField.h"
#include "ui/SnackBar.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>

using namespace velto;
using namespace velto::test::hostile;

// Opens the real screens, sheets and dialogs over one shared store, puts a row's hostile text into
// their fields, and then checks the stored rows, the screen's state or the message shown. The
// store is started and seeded once, so rows pile up across data rows and cases; the checks
// therefore compare with a count or row taken beforehand, or look for an id. A field just pasted
// into must hold the raw text, while anything that has been through the store must equal
// asStored(text). Work finishes asynchronously, so a wait for a message, a closed overlay or an
// idle button comes before the store is read.
class HostileSheetsTest : public QObject, test::hostile::Screens
{
    Q_OBJECT

    // One book with one page, which the sheets' cases receive on and edit.
    QString m_book;
    // The edit case renames this page on each data row, so it is looked up by this id and not by
    // its name.
    QString m_page;
    // Goes into the seeded debt entry as its client_id, so that the entry and its page name the
    // same customer.
    QString m_pageCustomer;
    // Incremented before each use, so no page number is typed twice in a run. The new-page case
    // uses three per data row: 101 and 102 for its two refused saves and 103 for the accepted one,
    // then 104 onwards.
    qint64 m_nextNumber = 100;
    // Set once the delegate "known" has been added. The store outlives a data row, so a second row
    // must not add the same user name again.
    bool m_knownDelegate = false;

    QString itsId(const RowMap& row) const { return row.text(QStringLiteral("id")); }

    // The ids of `rows`, for a message when the one looked for is missing.
    static QStringList ids(const RowList& rows)
    {
        // Keeps the order of `rows`, which callers rely on: the index of an id in this list is
        // passed to a dialog's choose() as the row to pick.
        QStringList found;
        for (const RowMap& row : rows)
            found << row.text(QStringLiteral("id"));
        return found;
    }

    // Pastes the text as typed (a lone surrogate finds nothing stored), then as the store holds it.
    static bool searchFor(QLineEdit* search, const QString& text)
    {
        // Nothing looks at what this first paste finds; it only has to leave the window answering.
        // Callers read the results after the second paste, so what they check is the search for
        // the stored form.
        paste(search, text);
        if (!answers())
            return false;
        paste(search, asStored(text));
        return answers();
    }

    // Pushes a fresh shell for the seeded book at each call, so the pages are loaded again with
    // whatever earlier cases wrote. The result is ready for use once its state has stopped
    // loading.
    debtbooks::DebtPagesScreen* openBook()
    {
        auto* shell = new debtbooks::DebtBookShell(context(), m_book, QStringLiteral("دفتر"),
                                                   QStringLiteral("#3b82f6"), {});
        m_window->navigator->push(shell);
        auto* pages = qobject_cast<debtbooks::DebtPagesScreen*>(shell->currentScreen());
        // QTRY_VERIFY leaves its function with a bare return, which one that returns a pointer
        // cannot have, hence the lambda. A failed wait is recorded as a test failure and ends only
        // the lambda.
        [&] { QTRY_VERIFY(pages && !pages->state()->isLoading()); }();
        return pages;
    }

    // Gives the page's position in the list as shown, which is what the open calls take, or -1
    // when the search has filtered it out. Ask again after a search or a reload, since positions
    // move with the list.
    static int shownAt(const debtbooks::DebtPagesScreen* pages, const QString& page)
    {
        const RowList& shown = pages->state()->shownPages();
        for (int i = 0; i < shown.size(); ++i)
            if (shown.at(i).text(QStringLiteral("id")) == page)
                return i;
        return -1;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Must come first: the client and the merchant's id below are both read from m_shop.
        start();
        BackendClient& client = m_shop->store.client();
        const QString merchant = m_shop->merchant.id;
        const test::hostile::DebtPageSeed seed = test::hostile::seedDebtPage(client, merchant);
        m_pageCustomer = seed.customer;
        m_book = seed.book;
        m_page = seed.page;
        // Gives the page a debt to pay off. Each data row of the payment case takes 500 from this
        // same page, and 1,000,000 leaves room for 2,000 such payments.
        test::insertReturningId(client, QStringLiteral("debt_entries"),
                                RowMap{{"user_id", merchant},
                                       {"page_id", m_page},
                                       {"client_id", m_pageCustomer},
                                       {"item_name", QStringLiteral("رز")},
                                       {"amount", 1'000'000},
                                       {"entry_date", QStringLiteral("2025-07-14T18:30:00")}});
    }
    void cleanupTestCase() { stop(); }
    // Qt Test calls this after every data row, failed ones included, so a window that hangs is
    // reported against the row that caused it.
    void cleanup() { QVERIFY2(tidy(), "the window stopped answering"); }

    // A new page: its customer found by name in the search dialog; such text as the number or the
    // credit limit refused in Arabic with no page added; as the name, stored exactly. The pages'
    // search then finds the page by its customer.
    void newDebtPageKeepsItsNameAndRefusesTheNumbers_data() { addHostileValues(); }
    void newDebtPageKeepsItsNameAndRefusesTheNumbers()
    {
        using namespace debtbooks;
        // Runs once for each row added by the matching _data slot; the name here has to be that of
        // the data column.
        QFETCH(QString, text);
        // The cases that read back with newestRow() all move the clock first, so that what this
        // run writes does not share its time with the previous run's rows.
        m_shop->store.clock.advanceMs(1000);
        const QString customer = addAccount(text);
        DebtPagesScreen* pages = openBook();
        pages->openAddDebtPageSheet();
        AddDebtPageSheet* sheet = nullptr;
        QTRY_VERIFY((sheet = overlay<AddDebtPageSheet>()));

        sheet->pickCustomer();
        CustomerSearchDialog* dialog = nullptr;
        QTRY_VERIFY((dialog = overlay<CustomerSearchDialog>()));
        QVERIFY(searchFor(dialog->searchEdit(), text));
        const RowList& found = pages->state()->customerPicker().shownCustomers();
        // choose() takes a row of the filtered list, so the index comes from shownCustomers()
        // after the search. The customer is matched by id because other cases add accounts under
        // the same text.
        const qsizetype row = ids(found).indexOf(customer);
        QVERIFY2(row >= 0, qPrintable(ids(found).join(QLatin1Char(','))));
        dialog->choose(int(row));
        QTRY_VERIFY(!overlay<CustomerSearchDialog>());
        // The picked name comes from the store, so it is compared in its stored form; the page
        // name pasted further down is still the raw text.
        QTRY_COMPARE(sheet->customerEdit()->text(), asStored(text));
        QTRY_VERIFY(!snackText().isEmpty()); // the choice is confirmed
        // The confirmation has to go before any save is tried. The refusal below is recognised by
        // a snack bar that is not empty, and this one would be taken for it.
        QVERIFY(dismissSnack());

        // Taken after the customer is chosen and before the first save, so each refused save can
        // be shown to have added no page.
        const int before = count(QStringLiteral("debt_pages"));
        paste(sheet->nameEdit(), text);
        QCOMPARE(sheet->nameEdit()->text(), text);
        // Two rounds, one bad field in each. With the counter at 100, the first types 101 and
        // pastes the text into the number field; the second types 102 and pastes it into the
        // limit, so there the number is good and only the limit can be refused. The hostile name
        // stays in place through both.
        for (QLineEdit* field : {sheet->numberEdit(), sheet->limitEdit()}) {
            clear({sheet->numberEdit(), sheet->limitEdit()});
            test::typeText(sheet->numberEdit(), QString::number(++m_nextNumber));
            paste(field, text);
            sheet->saveButton()->click();
            QString refusal;
            QTRY_VERIFY(!(refusal = snackText()).isEmpty());
            QVERIFY2(hasArabic(refusal), qPrintable(refusal));
            QCOMPARE(count(QStringLiteral("debt_pages")), before);
            // A refusal must leave the sheet open, because the next round and the final save go on
            // using the same fields.
            QVERIFY(overlay<AddDebtPageSheet>());
            QVERIFY(dismissSnack());
        }
        // The accepted save uses a new number and an empty limit, so it also shows that a page can
        // be added with no limit given.
        clear({sheet->numberEdit(), sheet->limitEdit()});
        test::typeText(sheet->numberEdit(), QString::number(++m_nextNumber));
        sheet->saveButton()->click();
        // The sheet closing is the sign that the save went through, so the newest row is read only
        // after it. If it stays open, the snack bar's text explains why.
        QTRY_VERIFY2(!overlay<AddDebtPageSheet>(), qPrintable(snackText()));
        const RowMap page = newestRow(QStringLiteral("debt_pages"));
        QCOMPARE(page.text(QStringLiteral("page_name")), asStored(text));
        QCOMPARE(page.text(QStringLiteral("client_id")), customer);

        // The page's name and its customer's name are both this text, so either one can bring the
        // page up.
        QVERIFY(searchFor(pages->searchEdit(), text));
        QTRY_VERIFY2(shownAt(pages, itsId(page)) >= 0,
                     qPrintable(ids(pages->state()->shownPages()).join(',')));
    }

    // The page's edit: such text as the number or the limit is refused in Arabic and the page
    // keeps its values; as the name it is stored exactly.
    void debtPageEditKeepsTheNameAndRefusesTheNumbers_data() { addHostileValues(); }
    void debtPageEditKeepsTheNameAndRefusesTheNumbers()
    {
        using namespace debtbooks;
        QFETCH(QString, text);
        DebtPagesScreen* pages = openBook();
        pages->openDebtPageDetails(shownAt(pages, m_page));
        DebtPageDetailsScreen* details = nullptr;
        // The details screen may take a moment to reach the top, so the cast is repeated at each
        // poll and assigns `details` once it succeeds.
        QTRY_VERIFY((details = qobject_cast<DebtPageDetailsScreen*>(m_window->navigator->top())));
        QTRY_VERIFY(!details->state()->isLoading());
        details->openEditDebtPageSheet();
        EditDebtPageSheet* sheet = nullptr;
        QTRY_VERIFY((sheet = overlay<EditDebtPageSheet>()));
        // The whole row is kept, so a refused save that changes any column at all is caught, not
        // just one that touches the number or the limit.
        const RowMap before = rowById(QStringLiteral("debt_pages"), m_page);
        // The page's own number, read before the fields are cleared. Typing it back keeps the
        // number valid while the limit is tested and lets the last save keep it.
        const QString number = sheet->numberEdit()->text();
        for (QLineEdit* field : {sheet->numberEdit(), sheet->limitEdit()}) {
            clear({sheet->numberEdit(), sheet->limitEdit()});
            test::typeText(sheet->numberEdit(), number);
            paste(field, text);
            sheet->saveButton()->click();
            QString refusal;
            QTRY_VERIFY(!(refusal = snackText()).isEmpty());
            QVERIFY2(hasArabic(refusal), qPrintable(refusal));
            QCOMPARE(rowById(QStringLiteral("debt_pages"), m_page), before);
            // click() does nothing on a disabled button, so the next round has to wait until the
            // refused save has released it.
            QTRY_VERIFY(sheet->saveButton()->isEnabled());
            QVERIFY(dismissSnack());
        }
        clear({sheet->numberEdit(), sheet->limitEdit()});
        test::typeText(sheet->numberEdit(), number);
        // The name is pasted only after both refusals, so until this point the name field still
        // holds what the sheet opened with.
        paste(sheet->nameEdit(), text);
        sheet->saveButton()->click();
        QTRY_VERIFY2(!overlay<EditDebtPageSheet>(), qPrintable(snackText()));
        // Earlier data rows have already renamed this page, so the comparison is with this row's
        // text and not with the seeded name.
        QTRY_COMPARE(rowById(QStringLiteral("debt_pages"), m_page).text(QStringLiteral("page_name")),
                     asStored(text));
    }

    // A cash payment on the page: such text as the amount is refused in Arabic with nothing
    // saved; as the note it is stored exactly, and the payments' search by note finds it.
    void debtPaymentKeepsItsNoteAndRefusesTheAmount_data() { addHostileValues(); }
    void debtPaymentKeepsItsNoteAndRefusesTheAmount()
    {
        using namespace debtbooks;
        QFETCH(QString, text);
        m_shop->store.clock.advanceMs(1000);
        DebtPagesScreen* pages = openBook();
        const int payments = count(QStringLiteral("debt_payments"));
        pages->openReceiveDebtPayment(shownAt(pages, m_page));
        ReceiveDebtPaymentSheet* sheet = nullptr;
        QTRY_VERIFY((sheet = overlay<ReceiveDebtPaymentSheet>()));
        QLineEdit* amount = sheet->amountCard()->edit();
        paste(amount, text);
        sheet->confirmButton()->click();
        // A bad amount is answered by a dialog of its own and not by a snack bar, so the message
        // is read from there.
        const QString refusal = refusalText<installments::PaymentRefusalDialog>();
        QVERIFY2(hasArabic(refusal), qPrintable(refusal));
        QCOMPARE(count(QStringLiteral("debt_payments")), payments);

        // The note is switched on before its field is filled. This happens after the refusal, so
        // the refused attempt carried no note.
        sheet->notes()->check()->setChecked(true);
        paste(sheet->notes()->edit(), text);
        QCOMPARE(sheet->notes()->edit()->toPlainText(), text);
        // Selects what the refused paste left in the field, so that typing replaces it and the
        // amount is exactly 500.
        amount->selectAll();
        test::typeText(amount, QStringLiteral("500"));
        sheet->confirmButton()->click();
        QTRY_VERIFY(overlay<DebtPaymentSavedDialog>());
        const RowMap payment = newestRow(QStringLiteral("debt_payments"));
        QCOMPARE(payment.text(QStringLiteral("payment_note")), asStored(text));
        QCOMPARE(payment.value(QStringLiteral("amount_paid")).toDouble(), 500.0);
        ui::closeOverlay(overlay<DebtPaymentSavedDialog>());

        // The sheet and the dialogs were overlays, so the shell pushed by openBook() is still on
        // top of the navigator; its second tab lists the payments.
        auto* shell = qobject_cast<DebtBookShell*>(m_window->navigator->top());
        QVERIFY(shell);
        shell->selectTab(1);
        auto* report = qobject_cast<DebtPaymentsReportScreen*>(shell->currentScreen());
        QVERIFY(report);
        // An empty list straight after opening would also count as not loading, so the wait asks
        // for rows as well before the search starts.
        QTRY_VERIFY(!report->state()->isLoading() && !report->state()->loadedRows().isEmpty());
        // The text was saved in the note, so the search is pointed at that column before anything
        // is pasted.
        report->state()->setSearchKey(QStringLiteral("payment_note"));
        QVERIFY(searchFor(report->searchEdit(), text));
        // A failure prints the loaded rows and not the displayed ones, which tells a payment that
        // never loaded from one the search dropped.
        QVERIFY2(ids(report->state()->displayedRows()).contains(itsId(payment)),
                 qPrintable(ids(report->state()->loadedRows()).join(',')));
    }

    // The books' search: the book whose name the text is stays found.
    void debtBooksSearchFindsTheBook_data() { addHostileValues(); }
    void debtBooksSearchFindsTheBook()
    {
        QFETCH(QString, text);
        // Inserted straight into the store before the screen exists, so the first load already
        // includes it. The raw text is sent, and the store gives it its stored form.
        const QString book = test::insertReturningId(
            m_shop->store.client(), QStringLiteral("debt_books"),
            RowMap{{"user_id", m_shop->merchant.id}, {"name", text}, {"color", QStringLiteral("#10b981")}});
        auto* shell = new debtbooks::DebtBooksHomeShell(context());
        m_window->navigator->push(shell);
        shell->selectTab(0); // the books' list; the shell opens on the overview
        debtbooks::DebtBooksScreen* books = nullptr;
        // The current screen is looked up again at each poll, so the wait covers both the tab
        // change and the list's loading.
        QTRY_VERIFY((books = qobject_cast<debtbooks::DebtBooksScreen*>(shell->currentScreen())) &&
                    !books->state()->isLoading());
        QVERIFY(searchFor(books->searchEdit(), text));
        QTRY_VERIFY2(ids(books->state()->shownBooks()).contains(book),
                     qPrintable(ids(books->state()->shownBooks()).join(',')));
    }

    // The new contract's pickers: the customer and the group whose names the text is stay found
    // and are chosen.
    void contractPickersFindTheNames_data() { addHostileValues(); }
    void contractPickersFindTheNames()
    {
        using namespace installments;
        QFETCH(QString, text);
        const QString customer = addAccount(text);
        test::addGroup(m_shop->store.client(), m_shop->merchant.id, text);
        auto* view = new InvoicesDetailedView(context());
        m_window->navigator->push(view);
        QTRY_VERIFY(!view->state()->isLoading());
        view->addButton()->click();
        NewInvoiceForm* sheet = nullptr;
        QTRY_VERIFY((sheet = overlay<NewInvoiceForm>()));
        NewInvoiceFormState& form = view->state()->invoiceForm();
        // The picker filters the customers the form has loaded, so it is opened only when they are
        // in.
        QTRY_VERIFY(!form.customersLoading());

        // A real mouse click on the field is what opens the picker; the test does not call an open
        // method.
        QTest::mouseClick(sheet->firstStep()->customerField()->edit(), Qt::LeftButton);
        CustomerPickerDialog* customers = nullptr;
        QTRY_VERIFY((customers = overlay<CustomerPickerDialog>()));
        QVERIFY(searchFor(customers->searchEdit(), text));
        // Taken from the filtered list after the search, as choose() counts rows there, and
        // matched by id because the same name can belong to several accounts.
        const qsizetype row = ids(form.filteredPickerCustomers()).indexOf(customer);
        QVERIFY2(row >= 0, qPrintable(ids(form.filteredPickerCustomers()).join(',')));
        customers->choose(int(row));
        QTRY_VERIFY(!overlay<CustomerPickerDialog>());
        QCOMPARE(sheet->firstStep()->customerField()->edit()->text(), asStored(text));

        QTest::mouseClick(sheet->firstStep()->groupField()->edit(), Qt::LeftButton);
        GroupPickerDialog* groups = nullptr;
        QTRY_VERIFY((groups = overlay<GroupPickerDialog>()));
        QVERIFY(searchFor(groups->searchEdit(), text));
        // Groups are matched by the text of their entries, in its stored form, because the new
        // group's id is not kept.
        QVERIFY2(groups->entryTexts().contains(asStored(text)), qPrintable(groups->entryTexts().join(',')));
    }

    // The delegate's window: its search finds the contract of the customer whose name the text is.
    void delegateSearchFindsTheContract_data() { addHostileValues(); }
    void delegateSearchFindsTheContract()
    {
        QFETCH(QString, text);
        BackendClient& client = m_shop->store.client();
        PreferenceStore& prefs = m_shop->store.prefs;
        m_shop->store.clock.advanceMs(60'000);
        const QString contract = test::addContract(client, m_shop->merchant.id, addAccount(text), 70000);
        // The user name is built from a hash of the data row's tag, so it differs between rows and
        // stays plain letters and digits however odd the tag or the text is.
        const QString delegate = test::addDelegate(
            client, m_shop->merchant.id,
            QStringLiteral("agent%1").arg(qHash(QString::fromLatin1(QTest::currentDataTag()))), true);
        // Both preferences are set before the screen is created, so that it opens in the
        // delegate's mode for this delegate.
        test::must(prefs.setText(prefkey::DelegateID, delegate), "the delegate");
        test::must(prefs.setBool(prefkey::isDelegate, true), "the delegate's mode");
        // Runs on every way out, including the early return of a failed check. The preferences are
        // shared by all cases, and the sign-in case expects the device not to be in the delegate's
        // mode.
        const auto leave = qScopeGuard([&] {
            (void)prefs.setBool(prefkey::isDelegate, false);
            (void)prefs.setText(prefkey::DelegateID, QString());
        });
        auto* screen = new delegates::DelegateInstallmentsScreen(context());
        m_window->navigator->push(screen);
        // Waits for the contracts themselves, so that the search has something to filter; its
        // result is then read from visibleRows().
        QTRY_VERIFY(!screen->state()->shownInstallments().isEmpty());
        QVERIFY(searchFor(screen->filterBar()->searchField(), text));
        QTRY_VERIFY2(ids(screen->state()->visibleRows()).contains(contract),
                     qPrintable(ids(screen->state()->visibleRows()).join(',')));
    }

    // A customer's contracts page: its search finds the contract whose item the text is.
    void customerContractsSearchFindsTheItem_data() { addHostileValues(); }
    void customerContractsSearchFindsTheItem()
    {
        QFETCH(QString, text);
        // The customer's name is ordinary, so only the item can make the search match.
        const QString customer = addAccount(QStringLiteral("صاحب العقود"));
        BackendClient& client = m_shop->store.client();
        // A second contract of the same customer that the search has to leave out; without it, a
        // search that filtered nothing would pass.
        test::addContract(client, m_shop->merchant.id, customer, 40000);
        const QString contract = test::addContract(client, m_shop->merchant.id, customer, 50000);
        // The item is written by an update after the contract is added, and before the screen is
        // created so that its load sees it.
        test::must(test::run(client.from(QStringLiteral("installments"))
                                 .update(RowMap{{"item_type", text}})
                                 .eq(QStringLiteral("id"), contract)
                                 .execute()),
                   "the contract's item");
        auto* screen = new installments::CustomerInstallmentsScreen(context(), customer);
        m_window->navigator->push(screen);
        // The customer is new in every run, so exactly these two contracts must load, however many
        // rows ran before.
        QTRY_COMPARE(screen->state()->installments().size(), 2);
        QVERIFY(searchFor(screen->searchField(), text));
        // shownIndexes() holds positions in installments(), not rows, so each is turned into an
        // id. The list is built again at each call, which lets the wait below see the search take
        // effect.
        const auto found = [&] {
            QStringList shown;
            for (const qsizetype at : screen->state()->shownIndexes())
                shown << screen->state()->installments().at(at).text(QStringLiteral("id"));
            return shown;
        };
        // Equality is stricter than the contains() of other searches: the list must be this one
        // contract, with the other filtered out.
        QTRY_COMPARE(found(), QStringList{contract});
    }

    // A complaint or a suggestion: sent with its text exactly.
    void feedbackKeepsTheText_data() { addHostileValues(); }
    void feedbackKeepsTheText()
    {
        QFETCH(QString, text);
        m_shop->store.clock.advanceMs(1000);
        // The task stays unfinished while the test works the sheet, and is run to its end last.
        QCoro::Task<void> opening = app::FeedbackSheet::open(m_window->home, context());
        app::FeedbackSheet* sheet = nullptr;
        QTRY_VERIFY((sheet = overlay<app::FeedbackSheet>()));
        paste(sheet->contentField(), text);
        QCOMPARE(sheet->contentField()->toPlainText(), text);
        sheet->sendButton()->click();
        QTRY_VERIFY2(overlay<app::FeedbackSentDialog>(), qPrintable(snackText()));
        QCOMPARE(newestRow(QStringLiteral("User_feedback")).text(QStringLiteral("content")), asStored(text));
        // Closed before the task is awaited, so that run() does not wait on a dialog nobody will
        // answer.
        ui::closeOverlay(overlay<app::FeedbackSentDialog>());
        test::run(std::move(opening));
    }

    // A network printer: such text as the port is refused in Arabic with nothing stored; as the
    // address it is stored exactly.
    void networkPrinterKeepsTheAddressAndRefusesThePort_data() { addHostileValues(); }
    void networkPrinterKeepsTheAddressAndRefusesThePort()
    {
        QFETCH(QString, text);
        // The platform is passed explicitly, so the case takes the same path on every machine that
        // runs it.
        QCoro::Task<bool> opening =
            receipts::openWifiPrinterSetup(m_window->home, context(), receipts::DevicePlatform::Ios);
        receipts::WifiPrinterSetupSheet* sheet = nullptr;
        QTRY_VERIFY((sheet = overlay<receipts::WifiPrinterSetupSheet>()));
        // Reads the table afresh at each call, so the same lambda gives the state before and after
        // a save.
        const auto printers = [&] {
            return m_shop->store.rows(test::StoreFixture::from(QStringLiteral("user_print_prefs")).select());
        };
        const RowList before = printers();
        paste(sheet->ipField(), text);
        QCOMPARE(sheet->ipField()->text(), text);
        paste(sheet->portField(), text);
        // Some rows may leave a number in the port field, which is no longer a text to refuse, so
        // the refusal is checked only for the others. The address already holds the hostile text,
        // so an unchanged table shows that it was not saved on its own.
        if (!isNumberText(sheet->portField()->text())) {
            sheet->saveButton()->click();
            QString refusal;
            QTRY_VERIFY(!(refusal = snackText()).isEmpty());
            QVERIFY2(hasArabic(refusal), qPrintable(refusal));
            QCOMPARE(printers(), before);
            QVERIFY(dismissSnack());
        }
        clear({sheet->portField()});
        test::typeText(sheet->portField(), QStringLiteral("9100"));
        sheet->saveButton()->click();
        // The task gives true only for a completed setup, so awaiting it checks the outcome and
        // also makes sure the save is over before the table is read.
        QVERIFY2(test::run(std::move(opening)), qPrintable(snackText()));
        const RowList rows = printers();
        // One row is expected whichever data row this is, even though each of them saves a printer
        // for the same merchant.
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().text(QStringLiteral("ip")), asStored(text));
        QCOMPARE(rows.first().value(QStringLiteral("port")).toInt(), 9100);
    }
    // The delegate's sign-in: such a user name or password is refused in Arabic and the device
    // stays the merchant's.
    void delegateSignInRefusesTheText_data() { addHostileValues(); }
    void delegateSignInRefusesTheText()
    {
        QFETCH(QString, text);
        const QString known = QStringLiteral("known");
        if (!m_knownDelegate) {
            test::addDelegate(m_shop->store.client(), m_shop->merchant.id, known, true);
            m_knownDelegate = true;
        }
        // The first pair fails with an unknown user. The second names a delegate who exists, so
        // there the password alone is the reason for the refusal.
        for (const auto& [username, password] : {std::pair{text, text}, std::pair{known, text}}) {
            QCoro::Task<bool> opening = app::DelegateLoginDialog::open(m_window->home, context());
            app::DelegateLoginDialog* sheet = nullptr;
            QTRY_VERIFY((sheet = overlay<app::DelegateLoginDialog>()));
            paste(sheet->usernameField()->edit(), username);
            paste(sheet->passwordField()->edit(), password);
            QCOMPARE(sheet->usernameField()->edit()->text(), username);
            sheet->loginButton()->click();
            QString refusal;
            QTRY_VERIFY(!(refusal = snackText()).isEmpty());
            QVERIFY2(hasArabic(refusal), qPrintable(refusal));
            QTRY_VERIFY(!sheet->loginButton()->isBusy());
            // The first half of the check is that the preference could be read; a value that was
            // never set then counts as false, meaning not a delegate.
            const Result<std::optional<bool>> mode = m_shop->store.prefs.getBool(prefkey::isDelegate);
            QVERIFY(mode && !mode->value_or(false));
            // The dialog may have closed already, so it is closed here only if still shown. After
            // that the task can finish, and it must report that nobody signed in.
            if (overlay<app::DelegateLoginDialog>())
                ui::closeOverlay(sheet);
            QVERIFY(!test::run(std::move(opening)));
            // Cleared last, so that the second pair waits for a message of its own and does not
            // pass on this one.
            QVERIFY(dismissSnack());
        }
    }
    // The merchant's profile: the name and the district stored exactly and shown again at the
    // next opening.
    void profileKeepsTheNameAndDistrict_data() { addHostileValues(); }
    void profileKeepsTheNameAndDistrict()
    {
        using Panel = app::AccountSettingsScreen::SettingsPanel;
        QFETCH(QString, text);
        auto* screen = new app::AccountSettingsScreen(context());
        m_window->navigator->push(screen);
        // Finds the form anew at each opening and waits up to five seconds for its data. It gives
        // null if that never comes, which the caller checks; qWaitFor() is used because the QTRY
        // macros cannot return a value.
        const auto openForm = [&]() -> app::ProfileForm* {
            screen->entry(Panel::Profile)->click();
            app::ProfileForm* form = nullptr;
            const bool ready = QTest::qWaitFor(
                [&] {
                    form = screen->panel() ? screen->panel()->findChild<app::ProfileForm*>() : nullptr;
                    return form && !form->state()->loading();
                },
                5000);
            return ready ? form : nullptr;
        };
        app::ProfileForm* form = openForm();
        QVERIFY(form);
        const QList<ui::LabelledField*> fields = form->findChildren<ui::LabelledField*>();
        ui::LabelledField* district = nullptr;
        // The one typed field beside the name (the phone is shown, not typed).
        for (ui::LabelledField* field : fields)
            if (field != form->nameField() && !field->edit()->isReadOnly())
                district = field;
        QVERIFY(district);
        paste(form->nameField()->edit(), text);
        paste(district->edit(), text);
        form->governorateBox()->setCurrentIndex(1);
        // setCurrentIndex() does not emit activated(), which Qt keeps for a choice made by the
        // user, so the signal is sent by hand for the form to notice the choice.
        emit form->governorateBox()->activated(1);
        form->saveButton()->click();
        // Waits for the save to end before the row is read; whether it worked is told by the
        // stored name, with the snack bar's text as the explanation.
        QTRY_VERIFY(!form->saveButton()->isBusy());
        const RowMap row = rowById(QStringLiteral("users_full_profile"), m_shop->merchant.id);
        QVERIFY2(row.text(QStringLiteral("display_name")) == asStored(text), qPrintable(snackText()));
        QCOMPARE(row.text(QStringLiteral("district")), asStored(text));

        screen->toggleSettingsPanel(Panel::Profile);
        // The old panel must be gone before the second opening, or openForm() could find the old
        // form, still holding the pasted text, and prove nothing about what was stored.
        QTRY_VERIFY(!screen->panel());
        QVERIFY((form = openForm()));
        QCOMPARE(form->nameField()->edit()->text(), asStored(text));
    }
    // The customer's portal code: the boxes take digits only, so such text leaves them as they
    // were and the confirmation asks for the four digits in Arabic.
    void portalCodeTakesDigitsOnly_data() { addHostileValues(); }
    void portalCodeTakesDigitsOnly()
    {
        using namespace customers;
        QFETCH(QString, text);
        QCoro::Task<std::optional<QString>> asking = CustomerPortalLinkDialog::ask(m_window->home);
        CustomerPortalLinkDialog* dialog = nullptr;
        QTRY_VERIFY((dialog = overlay<CustomerPortalLinkDialog>()));
        QLineEdit* code = dialog->boxes()->edit();
        paste(code, text);
        // Digits within the text may get through, but fewer than four: "12" would pass, "1234"
        // would not, since a full code would be confirmed instead of refused.
        QVERIFY2(isNumberText(code->text()) && code->text().size() < 4, qPrintable(code->text()));
        dialog->confirmButton()->click();
        // Checked without waiting: the error has to be up as soon as the click returns.
        QVERIFY(dialog->errorShown());
        // The text of all the labels is joined, so the message is found whichever label shows it.
        QString said;
        for (const QLabel* label : dialog->findChildren<QLabel*>())
            said += label->text();
        QVERIFY2(said.contains(QStringLiteral("الرجاء إدخال 4 أرقام كاملة")), qPrintable(said));
        dialog->cancelButton()->click();
        // Cancelling must end the question with no code at all, an empty optional.
        QVERIFY(!test::run(std::move(asking)));
    }

    // The password asked before a protected action: such text is a wrong password, said in
    // Arabic, and the action does not run.
    void passwordGateRefusesTheText_data() { addHostileValues(); }
    void passwordGateRefusesTheText()
    {
        QFETCH(QString, text);
        // Set only by the protected action handed to the gate, so it shows directly whether the
        // action ran.
        bool ran = false;
        QCoro::Task<void> asking =
            PasswordConfirmDialog::open(m_window->home, context(), [&] { ran = true; }, {});
        PasswordConfirmDialog* gate = nullptr;
        QTRY_VERIFY((gate = overlay<PasswordConfirmDialog>()));
        paste(gate->passwordField(), text);
        QCOMPARE(gate->passwordField()->text(), text);
        gate->checkButton()->click();
        QString refusal;
        QTRY_VERIFY(!(refusal = snackText()).isEmpty());
        QVERIFY2(hasArabic(refusal), qPrintable(refusal));
        // The gate must be idle before the flag is looked at, otherwise an action started late in
        // the check would be missed.
        QTRY_VERIFY(!gate->busy());
        QVERIFY(!ran);
        gate->cancelButton()->click();
        test::run(std::move(asking));
        // Looked at again once the task has ended, so that cancelling is also shown not to run the
        // action.
        QVERIFY(!ran);
    }
};

// The class with Q_OBJECT is declared in a .cpp, so its moc output has to be included below, after
// the declaration.
QTEST_MAIN(HostileSheetsTest)
#include "HostileSheetsTest.moc"
