// Hostile text pasted into the inputs of the screens, over the embedded store: very long text,
// emoji and combining marks, direction controls, a lone surrogate, NUL, SQL and path syntax. A
// field that accepts the text stores it and shows it back exactly (a lone surrogate, which UTF-8
// cannot hold, as the replacement character); one that refuses it says why in Arabic; no screen
// crashes or stops answering.
#include "HostileText.h"

#include "accounts/PaymentsFilterBar.h"
#include "accounts/PaymentsLogScreen.h"
#include "accounts/PaymentsLogState.h"
#include "app/account/SignUpScreen.h"
#include "app/signin/LoginScreen.h"
#include "common/views/PasswordConfirmDialog.h"
#include "customers/CustomerEditScreen.h"
#include "customers/CustomerEditState.h"
#include "customers/CustomerFormBody.h"
#include "customers/CustomerFormScreen.h"
#include "customers/CustomerRecord.h"
#include "customers/CustomersScreen.h"
#include "customers/CustomersState.h"
#include "debtbooks/AddDebtBookSheet.h"
#include "debtbooks/DebtBooksState.h"
#include "debtbooks/DebtPageScreen.h"
#include "debtbooks/DebtPageState.h"
#include "installments/InstallmentCard.h"
#include "installments/InstallmentsFilterCard.h"
#include "installments/InstallmentsWindowState.h"
#include "installments/InvoicesDetailedView.h"
#include "installments/account/InstallmentDetailsScreen.h"
#include "installments/account/InstallmentDetailsState.h"
#include "installments/account/InstallmentEditDialog.h"
#include "installments/account/InstallmentEditState.h"
#include "installments/contracts/ContractRefusalDialog.h"
#include "installments/contracts/NewInvoiceFirstStep.h"
#include "installments/contracts/NewInvoiceForm.h"
#include "installments/contracts/NewInvoiceFormState.h"
#include "installments/contracts/NewInvoiceSecondStep.h"
#include "installments/contracts/PriceCalculator.h"
#include "installments/receive/PaymentRefusalDialog.h"
#include "installments/receive/PaymentSavedDialog.h"
#include "installments/receive/ReceiveAmountCard.h"
#include "installments/receive/ReceiveInstallmentSheet.h"
#include "settings/EditGroupDialog.h"
#include "settings/GeneralSettingsDialog.h"
#include "settings/GroupsManager.h"
#include "settings/GroupsManagerState.h"
#include "settings/SettingsScreen.h"
#include "settings/SettingsState.h"
#include "settings/WhatsAppTemplateEditor.h"
#include "settings/WhatsAppTemplateState.h"
#include "settings/delegates/DelegateCard.h"
#include "settings/delegates/DelegatesManager.h"
#include "settings/print/ReceiptInfoEditor.h"
#include "ui/BusyButton.h"
#include "ui/LabelledField.h"
#include "ui/Overlays.h"
#include "ui/Theme.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextEdit>

using namespace velto;
using namespace velto::test::hostile;

namespace {

// Each name serves twice, as the key of the form's field and as the column of the stored row. A
// name added here is therefore typed, checked in the store and checked in the edit form without
// further code.
const QStringList kCustomerFields{
    QStringLiteral("cust_name"),    QStringLiteral("cust_phone"),       QStringLiteral("cust_age"),
    QStringLiteral("cust_address"), QStringLiteral("cust_card_number"), QStringLiteral("cust_note"),
    QStringLiteral("spon_name"),    QStringLiteral("spon_phone"),       QStringLiteral("spon_address"),
    QStringLiteral("spon_kinship"), QStringLiteral("spon_card_number")};

} // namespace

// The store and the window live for the whole run, so rows saved for one text are still there for
// the next. The cases allow for that: they look a row up by its id, take the newest one, or
// compare a count with the count before.
class HostileTextTest : public QObject, test::hostile::Screens
{
    Q_OBJECT

    // The debt page the item case adds to, made at its first row.
    QString m_debtPage;
    // Set together with `m_debtPage`, whose emptiness tells whether the page has still to be made.
    QString m_debtCustomer;

private Q_SLOTS:
    void initTestCase() { start(); }
    void cleanupTestCase() { stop(); }
    // Qt Test calls this after each data row, a failed one too, so a dialog left open by a failure
    // does not cover the next row's screen.
    void cleanup() { QVERIFY2(tidy(), "the window stopped answering"); }

    // The new account form and the edit form take every text in every field, store it and show it
    // back exactly.
    void customerFormsKeepTheText_data() { test::hostile::addHostileValues(); }
    void customerFormsKeepTheText()
    {
        QFETCH(QString, text);
        const QString stored = asStored(text);
        // The new account gets a later time than the rows before it, which is what `newestRow()`
        // sorts by.
        m_shop->store.clock.advanceMs(1000);
        auto* form = new customers::CustomerFormScreen(context());
        m_window->navigator->push(form);
        for (const QString& column : kCustomerFields) {
            QWidget* edit = form->body()->field(column)->edit();
            paste(edit, text);
            // Compared with `text`, not `stored`: the widget holds UTF-16 and keeps a lone
            // surrogate, which is only replaced on the way through UTF-8.
            QCOMPARE(fieldText(edit), text);
        }
        form->body()->saveButton()->click();
        // When the form stays open, the snack bar's message becomes the failure text and shows why
        // the save was refused.
        QVERIFY2(closes(form), qPrintable(snackText()));
        const RowMap row = newestRow(QStringLiteral("customers"));
        for (const QString& column : kCustomerFields)
            QVERIFY2(row.text(column) == stored, qPrintable(column));

        // Shown back by the edit form, which stores a change of it as exactly.
        auto* edit = new customers::CustomerEditScreen(context(), row.text(QStringLiteral("id")));
        m_window->navigator->push(edit);
        // The form has the account's texts only once it has loaded; reading the fields earlier
        // would compare empty ones.
        QTRY_VERIFY(!edit->state()->loading());
        for (const QString& column : kCustomerFields)
            QVERIFY2(fieldText(edit->body()->field(column)->edit()) == stored, qPrintable(column));
        // Two characters longer than the pasted text, so the long row now saves 10,002 and a limit
        // of exactly 10,000 would show here.
        const QString changed = text + QStringLiteral(" ٢");
        paste(edit->body()->field(QStringLiteral("cust_note"))->edit(), changed);
        paste(edit->body()->field(QStringLiteral("cust_name"))->edit(), changed);
        edit->body()->saveButton()->click();
        QVERIFY2(closes(edit), qPrintable(snackText()));
        const RowMap updated = m_shop->store
                                   .rows(test::StoreFixture::from(QStringLiteral("customers"))
                                             .select()
                                             .eq(QStringLiteral("id"), row.text(QStringLiteral("id"))))
                                   .value(0);
        QCOMPARE(updated.text(QStringLiteral("cust_name")), asStored(changed));
        QCOMPARE(updated.text(QStringLiteral("cust_note")), asStored(changed));
        // The address was not edited, so this checks that saving two changed fields writes the
        // others back unharmed.
        QCOMPARE(updated.text(QStringLiteral("cust_address")), stored);
    }

    // The customers' search box: any text filters without a crash or a stall, and the account
    // whose name it is stays found.
    void customerSearchFindsTheName_data() { test::hostile::addHostileValues(); }
    void customerSearchFindsTheName()
    {
        QFETCH(QString, text);
        // Put straight into the store, so a failure here is one of the search and not of the form.
        const QString id = test::insertReturningId(m_shop->store.client(), QStringLiteral("customers"),
                                                   RowMap{{"user_id", m_shop->merchant.id},
                                                          {"cust_name", text},
                                                          {"type", customers::kCustomerAccount}});
        auto* list = new customers::CustomersScreen(context());
        m_window->navigator->push(list);
        QTRY_VERIFY(!list->state()->isLoading());
        // As typed (a lone surrogate finds nothing stored), then as the stored name reads.
        paste(list->searchEdit(), text);
        // Only the response is checked after this first paste, since the rows shown for it may
        // rightly be none.
        QVERIFY(answers());
        // For well-formed text this is the same string again; it differs just for the lone
        // surrogates, which the stored name holds as U+FFFD.
        paste(list->searchEdit(), asStored(text));
        QVERIFY(answers());
        QTRY_VERIFY(!list->state()->shownRows().isEmpty());
        QStringList found;
        for (const RowMap& row : list->state()->shownRows())
            found << row.text(QStringLiteral("id"));
        // Tested for containing the account, not for being equal to it: accounts saved with the
        // same text by an earlier case match as well.
        QVERIFY2(found.contains(id), qPrintable(found.join(QLatin1Char(','))));
    }

    // The new contract form keeps the texts (item, guarantor, notes); its amount fields take no
    // such text, and a save without the price says why.
    void contractFormKeepsTheTextAndTakesNoneAsAnAmount_data() { test::hostile::addHostileValues(); }
    void contractFormKeepsTheTextAndTakesNoneAsAnAmount()
    {
        using namespace installments;
        QFETCH(QString, text);
        const QString stored = asStored(text);
        m_shop->store.clock.advanceMs(1000);
        // Each data row adds another customer of this same name, which is why the picker loop
        // below goes by id.
        const QString customer = addAccount(QStringLiteral("زبون العقد"));
        auto* view = new InvoicesDetailedView(context());
        m_window->navigator->push(view);
        QTRY_VERIFY(!view->state()->isLoading());
        view->addButton()->click();
        NewInvoiceForm* sheet = nullptr;
        // The inner parentheses hold an assignment: each retry looks the sheet up again, and the
        // pointer is set once it is open. The other cases wait for their dialogs in the same way.
        QTRY_VERIFY((sheet = overlay<NewInvoiceForm>()));
        // The form's state belongs to the view's state, and the sheet shows it; choosing the
        // customer through it takes the place of clicking through the picker.
        NewInvoiceFormState& form = view->state()->invoiceForm();
        QTRY_VERIFY(!form.customersLoading());
        for (const RowMap& row : form.pickerCustomers())
            if (row.text(QStringLiteral("id")) == customer)
                form.chooseCustomer(row);
        NewInvoiceFirstStep* first = sheet->firstStep();
        for (ui::LabelledField* field : {first->itemField(), first->guarantorField(), first->notesField()}) {
            paste(field->edit(), text);
            QCOMPARE(fieldText(field->edit()), text);
        }
        // The first press does not save. It moves the sheet on from step 0, and the price fields
        // are used only after step 1 is reached.
        sheet->mainButton()->click();
        QTRY_COMPARE(sheet->step(), 1);
        NewInvoiceSecondStep* second = sheet->secondStep();
        // An amount field keeps no more of the text than its digits, if any.
        QList<QLineEdit*> amounts;
        for (const PriceField f :
             {PriceField::Purchase, PriceField::Sale, PriceField::Profit, PriceField::Rate})
            amounts << second->priceEdit(f);
        amounts << second->periodicField()->edit();
        for (QLineEdit* amount : amounts) {
            paste(amount, text);
            // An empty field passes too, so a field may either drop the text whole or keep such
            // digits as 456 from the long one.
            QVERIFY2(isNumberText(amount->text()), qPrintable(amount->text()));
        }
        second->typeTiles().at(2)->click();
        // Digits left over from the paste could pass for a price, and the save would then not be
        // refused for the missing one.
        clear(amounts);
        sheet->mainButton()->click();
        const QString refusal = refusalText<ContractRefusalDialog>();
        QVERIFY2(hasArabic(refusal), qPrintable(refusal));
        // `refusalText()` has closed the refusal dialog, and the form under it must still be open
        // with the texts typed so far.
        QVERIFY(overlay<NewInvoiceForm>());

        // The sale price is left to the form: 1,000,000 and a profit of 250,000 must be stored as
        // a total of 1,250,000.
        test::typeText(second->priceEdit(PriceField::Purchase), QStringLiteral("1000000"));
        test::typeText(second->priceEdit(PriceField::Profit), QStringLiteral("250000"));
        test::typeText(second->periodicField()->edit(), QStringLiteral("100000"));
        sheet->mainButton()->click();
        // The form closes only when the contract is accepted, so a timeout means a refusal and
        // prints what the snack bar says.
        QVERIFY2(QTest::qWaitFor([&] { return !overlay<NewInvoiceForm>(); }, 5000), qPrintable(snackText()));
        const RowMap row = newestRow(QStringLiteral("installments"));
        // Proves that the newest row is the contract of this data row before its texts are
        // compared.
        QCOMPARE(row.text(QStringLiteral("customer_id")), customer);
        QCOMPARE(row.text(QStringLiteral("item_type")), stored);
        QCOMPARE(row.text(QStringLiteral("sponsor_name")), stored);
        QCOMPARE(row.text(QStringLiteral("notes")), stored);
        QCOMPARE(row.value(QStringLiteral("total_with_interest")).toDouble(), 1250000.0);
    }

    // The contract's edit form shows the texts back as stored and stores a change of them exactly;
    // such text as an amount, the rate or a date is refused in Arabic with nothing changed.
    void contractEditKeepsTheText_data() { test::hostile::addHostileValues(); }
    void contractEditKeepsTheText()
    {
        using namespace installments;
        using Field = InstallmentEditDialog::Field;
        QFETCH(QString, text);
        const QString stored = asStored(text);
        // The contract and its texts are written to the store directly, so the dialog opens on
        // text that has already been through UTF-8 and must be compared with `stored`.
        const QString contract = test::addContract(m_shop->store.client(), m_shop->merchant.id,
                                                   addAccount(QStringLiteral("ع")), 500000);
        test::must(test::run(m_shop->store.client()
                                 .from(QStringLiteral("installments"))
                                 .update(RowMap{{"item_type", text}, {"sponsor_name", text}, {"notes", text}})
                                 .eq(QStringLiteral("id"), contract)
                                 .execute()),
                   "the contract's texts");
        const RowMap opener = test::must(test::run(m_shop->store.client()
                                                       .from(QStringLiteral("installments"))
                                                       .select(contractPageColumns())
                                                       .eq(QStringLiteral("id"), contract)
                                                       .single()),
                                         "the contract");
        auto* screen = new InstallmentDetailsScreen(context(), opener);
        m_window->navigator->push(screen);
        QTRY_VERIFY(!screen->state()->paymentsLoading());
        screen->editButton()->click();
        // The edit button leads to a password prompt first; the edit dialog opens only after the
        // merchant's own password is confirmed.
        PasswordConfirmDialog* gate = nullptr;
        QTRY_VERIFY((gate = overlay<PasswordConfirmDialog>()));
        QTest::keyClicks(gate->passwordField(), m_shop->merchant.password);
        gate->checkButton()->click();
        InstallmentEditDialog* dialog = nullptr;
        QTRY_VERIFY((dialog = overlay<InstallmentEditDialog>()));
        // Waits for the groups as well, so that the dialog is complete before its fields are read
        // and saved.
        QTRY_VERIFY(dialog->state()->groupsLoaded());
        // The notes are a multi-line editor found by its object name, so renaming that object
        // breaks this case.
        auto* notes = dialog->findChild<QPlainTextEdit*>(QStringLiteral("notes"));
        QVERIFY(notes);
        QCOMPARE(dialog->field(Field::Item)->edit()->text(), stored);
        QCOMPARE(dialog->field(Field::Sponsor)->edit()->text(), stored);
        QCOMPARE(notes->toPlainText(), stored);

        // Such text as the price: the save says why it does not go, and nothing changes.
        QLineEdit* price = dialog->field(Field::Price)->edit();
        // Two forms of the same price are kept: the field's own text, to type it back later, and
        // the stored number, to show that a refused save left it alone.
        const QString priceBefore = price->text();
        const double storedPrice =
            rowById(QStringLiteral("installments"), contract).value(QStringLiteral("sale_price")).toDouble();
        paste(price, text);
        // A field that filters the paste down to digits, or to nothing, has no bad text left to
        // refuse, so the refusal is only demanded when something else than a number stands in it.
        if (!isNumberText(price->text())) {
            dialog->saveButton()->click();
            const QString refusal = refusalText<ContractRefusalDialog>();
            QVERIFY2(hasArabic(refusal), qPrintable(refusal));
            QCOMPARE(rowById(QStringLiteral("installments"), contract)
                         .value(QStringLiteral("sale_price"))
                         .toDouble(),
                     storedPrice);
            // The refusal can show before the save has wound up, and a press on a button that is
            // still busy might not count.
            QTRY_VERIFY(!dialog->saveButton()->isBusy());
        }
        // Selected first, so that typing replaces whatever the paste left behind.
        price->selectAll();
        test::typeText(price, priceBefore);
        // The whole row is kept, not single columns, so a refused save that touched anything at
        // all, a time of change included, is noticed below.
        const RowMap before = rowById(QStringLiteral("installments"), contract);
        // One field at a time is spoiled and then restored, so that each refusal can only come
        // from the field under test.
        for (const Field typed :
             {Field::Rate, Field::Total, Field::Monthly, Field::StartDate, Field::DueDate}) {
            QLineEdit* edit = dialog->field(typed)->edit();
            const QString was = edit->text();
            paste(edit, text);
            dialog->saveButton()->click();
            const QString refusal = refusalText<ContractRefusalDialog>();
            // The message names the field, since the same check runs for five of them.
            QVERIFY2(hasArabic(refusal), qPrintable(dialog->field(typed)->objectName()));
            QTRY_VERIFY(!dialog->saveButton()->isBusy());
            QCOMPARE(rowById(QStringLiteral("installments"), contract), before);
            // Cleared by itself because `was` may be empty: typing nothing over a selection would
            // leave the pasted text in place and spoil the next round.
            clear({edit});
            test::typeText(edit, was);
        }
        // The change stands in front this time, so a save that kept only the old beginning of the
        // text would be seen.
        const QString changed = QStringLiteral("٢ ") + text;
        paste(dialog->field(Field::Item)->edit(), changed);
        paste(dialog->field(Field::Sponsor)->edit(), changed);
        paste(notes, changed);
        dialog->saveButton()->click();
        QTRY_VERIFY(!overlay<InstallmentEditDialog>());
        // The dialog can be gone while the screen is still saving, so the row is read only after
        // both are done.
        QTRY_VERIFY(!screen->state()->editSaving());
        const RowMap row = rowById(QStringLiteral("installments"), contract);
        QCOMPARE(row.text(QStringLiteral("item_type")), asStored(changed));
        QCOMPARE(row.text(QStringLiteral("sponsor_name")), asStored(changed));
        QCOMPARE(row.text(QStringLiteral("notes")), asStored(changed));
        // The price was typed back as it first read, so this save of the texts must leave the
        // number where it was.
        QCOMPARE(row.value(QStringLiteral("sale_price")).toDouble(), storedPrice);
    }

    // The receive sheet: the amount takes no such text and the confirm says why; the note is
    // stored exactly with the payment.
    void receivedPaymentKeepsItsNote_data() { test::hostile::addHostileValues(); }
    void receivedPaymentKeepsItsNote()
    {
        using namespace installments;
        QFETCH(QString, text);
        m_shop->store.clock.advanceMs(60'000);
        // With the rule against payments of nothing on, as a merchant who wants typing slips
        // caught sets it (without it, text that reads as no number is a payment of 0 by design).
        test::must(test::run(m_shop->store.client()
                                 .from(QStringLiteral("user_settings"))
                                 .update(RowMap{{"no_zero_amount", true}})
                                 .eq(QStringLiteral("user_id"), m_shop->merchant.id)
                                 .execute()),
                   "the zero rule");
        // The remaining amount starts at 90,000, the figure that has to be unchanged after the
        // refused payment.
        const QString contract = test::addContract(m_shop->store.client(), m_shop->merchant.id,
                                                   addAccount(QStringLiteral("دافع")), 90000);
        auto* view = new InvoicesDetailedView(context());
        m_window->navigator->push(view);
        InstallmentCard* card = nullptr;
        // Contracts of earlier rows have cards too, so the card is matched by contract id, and
        // hidden ones are passed over because a click needs the one on screen. The lambda leaves
        // its find in `card` for the code after the wait.
        const auto findCard = [&] {
            for (InstallmentCard* c : view->findChildren<InstallmentCard*>())
                if (c->isVisible() && c->contractId() == contract)
                    card = c;
            return card != nullptr;
        };
        QTRY_VERIFY(findCard());
        card->receiveButton()->click();
        ReceiveInstallmentSheet* sheet = nullptr;
        QTRY_VERIFY((sheet = overlay<ReceiveInstallmentSheet>()));
        QLineEdit* amount = sheet->amountCard()->edit();
        paste(amount, text);
        sheet->confirmButton()->click();
        const QString refusal = refusalText<PaymentRefusalDialog>();
        QVERIFY2(hasArabic(refusal), qPrintable(refusal));
        // A refusal must leave no trace in either place: the contract's remaining amount here, and
        // the payments table below.
        QCOMPARE(rowById(QStringLiteral("installments"), contract)
                     .value(QStringLiteral("remaining_amount"))
                     .toDouble(),
                 90000.0);

        // The table is read once the refused attempt has ended, so a payment written late would
        // still be caught.
        QTRY_VERIFY(!sheet->confirmButton()->isBusy());
        QVERIFY(m_shop->store
                    .rows(test::StoreFixture::from(QStringLiteral("payments"))
                              .select()
                              .eq(QStringLiteral("installment_id"), contract))
                    .isEmpty());
        sheet->noteCheck()->setChecked(true);
        paste(sheet->noteEdit(), text);
        QCOMPARE(sheet->noteEdit()->toPlainText(), text);
        // The refused text is still in the field and has to be replaced, not added to.
        amount->selectAll();
        test::typeText(amount, QStringLiteral("5000"));
        sheet->confirmButton()->click();
        // The saved dialog opens after the payment went through, so the payments can be read from
        // here on.
        QTRY_VERIFY(overlay<PaymentSavedDialog>());
        const RowList payments = m_shop->store.rows(test::StoreFixture::from(QStringLiteral("payments"))
                                                        .select()
                                                        .eq(QStringLiteral("installment_id"), contract));
        // Exactly one payment: the refused press left none, and the accepted press did not store
        // it twice.
        QCOMPARE(payments.size(), 1);
        QCOMPARE(payments.first().text(QStringLiteral("notes")), asStored(text));
        QCOMPARE(payments.first().value(QStringLiteral("amount_paid")).toDouble(), 5000.0);
    }

    // Both WhatsApp templates: stored as pasted, and in the field again at the next opening.
    void whatsAppTemplatesKeepTheText_data() { test::hostile::addHostileValues(); }
    void whatsAppTemplatesKeepTheText()
    {
        using namespace settings;
        QFETCH(QString, text);
        // Both kinds go through the same editor, and each keeps its text in a table of its own.
        for (const TemplateKind kind : {TemplateKind::DueReminder, TemplateKind::AfterPayment}) {
            test::run(loadWhatsAppTemplate(m_window->home, context(), kind, ui::Theme::blue));
            WhatsAppTemplateEditor* editor = nullptr;
            QTRY_VERIFY((editor = overlay<WhatsAppTemplateEditor>()));
            paste(editor->textField(), text);
            QCOMPARE(editor->textField()->toPlainText(), text);
            editor->saveButton()->click();
            QTRY_VERIFY(!overlay<WhatsAppTemplateEditor>());
            // The table's name comes from the state's own description of the kind, so this case
            // need not repeat the two names.
            const QString table = WhatsAppTemplateState(context(), kind).info().table;
            const RowList rows = m_shop->store.rows(test::StoreFixture::from(table).select());
            // The store is shared by the data rows, so one row here means that saving a template
            // again replaces it and does not add a second.
            QCOMPARE(rows.size(), 1);
            // The column is spelled this way in the store; correcting the spelling here alone
            // would read no value.
            QCOMPARE(rows.first().text(QStringLiteral("messege")), asStored(text));

            // Opened a second time so that the text has to come from the store and not from the
            // editor just used; hence the comparison with the UTF-8 form.
            test::run(loadWhatsAppTemplate(m_window->home, context(), kind, ui::Theme::blue));
            QTRY_VERIFY((editor = overlay<WhatsAppTemplateEditor>()));
            QCOMPARE(editor->textField()->toPlainText(), asStored(text));
            // Closed without saving, so that the next kind starts with no editor open and
            // `overlay()` cannot return this one.
            ui::closeOverlay(editor);
            QTRY_VERIFY(!overlay<WhatsAppTemplateEditor>());
        }
    }

    // A group's name: stored as pasted and listed as stored.
    void groupKeepsItsName_data() { test::hostile::addHostileValues(); }
    void groupKeepsItsName()
    {
        using namespace settings;
        QFETCH(QString, text);
        SettingsState tab(context());
        GroupsManager::open(m_window->home, context(), tab, ui::Theme::blue);
        GroupsManager* sheet = nullptr;
        QTRY_VERIFY((sheet = overlay<GroupsManager>()));
        // Counting before the list has loaded would take 0 as the base, and groups of earlier rows
        // arriving later would look like new ones.
        QTRY_VERIFY(sheet->state()->hasLoaded());
        const qsizetype before = sheet->state()->groups().size();
        paste(sheet->nameField(), text);
        QCOMPARE(sheet->nameField()->text(), text);
        sheet->saveButton()->click();
        // The count is relative because groups saved for the earlier texts stay in the list.
        QTRY_COMPARE(sheet->state()->groups().size(), before + 1);
        const RowMap row = newestRow(QStringLiteral("groups"));
        QCOMPARE(row.text(QStringLiteral("group_name")), asStored(text));
        // The sheet lists the new group first; the rename below relies on that when it takes
        // `first()`.
        QCOMPARE(sheet->state()->groups().first().text(QStringLiteral("group_name")), asStored(text));

        // Renamed through its dialog, which shows the stored name.
        QCoro::Task<> renaming =
            EditGroupDialog::open(m_window->home, *sheet->state(), sheet->state()->groups().first());
        // A QCoro task starts running when it is called, so the dialog opens while the task is
        // merely held in `renaming`.
        EditGroupDialog* dialog = nullptr;
        QTRY_VERIFY((dialog = overlay<EditGroupDialog>()));
        QCOMPARE(dialog->nameField()->text(), asStored(text));
        const QString renamed = QStringLiteral("٢ ") + text;
        paste(dialog->nameField(), renamed);
        dialog->confirmButton()->click();
        // Runs the held task to its end after the click, so that the rename is finished before the
        // store is read.
        test::run(std::move(renaming));
        // Looked up by the id noted before, which also shows that the rename changed that group
        // and made no other.
        QCOMPARE(rowById(QStringLiteral("groups"), row.text(QStringLiteral("id")))
                     .text(QStringLiteral("group_name")),
                 asStored(renamed));
    }

    // A delegate's user name: an English one is stored exactly; any other is refused in Arabic
    // and nothing is added.
    void delegateNameIsKeptOrRefused_data() { test::hostile::addHostileValues(); }
    void delegateNameIsKeptOrRefused()
    {
        using namespace settings;
        QFETCH(QString, text);
        // The task is held while the manager is in use and is run to its end only after the
        // manager has been closed at the bottom.
        QCoro::Task<> opening = openDelegatesManager(m_window->home, context(), ui::Theme::blue);
        DelegatesManager* manager = nullptr;
        QTRY_VERIFY((manager = overlay<DelegatesManager>()));
        // `before` is the base of both checks below, and cards that came in after the count would
        // upset it, so the manager gets 100 ms first.
        QTest::qWait(100);
        const qsizetype before = manager->cards().size();
        paste(manager->usernameField(), text);
        paste(manager->passwordField(), text);
        QCOMPARE(manager->usernameField()->text(), text);
        manager->addButton()->click();
        // Five of the seven texts contain Arabic and must be refused; the SQL and the path text
        // are plain ASCII and are kept.
        if (hasArabic(text)) {
            QString refusal;
            // The text is captured inside the wait, since the snack bar may be gone again by the
            // time of the next line.
            QTRY_VERIFY(!(refusal = snackText()).isEmpty());
            QVERIFY2(hasArabic(refusal), qPrintable(refusal));
            QCOMPARE(manager->cards().size(), before);
        } else {
            QTRY_COMPARE(manager->cards().size(), before + 1);
            // A new delegate's card comes first, so its name can be checked without searching the
            // cards.
            QCOMPARE(manager->cards().first()->username(), asStored(text));
            QCOMPARE(newestRow(QStringLiteral("delegates")).text(QStringLiteral("username")), asStored(text));
        }

        // A delegate's name changed through the edit dialog: the same rules.
        const QString plain =
            QStringLiteral("agent%1").arg(qHash(QString::fromLatin1(QTest::currentDataTag())));
        // After a refusal the fields still hold the pasted text, and typing alone would add to it.
        clear({manager->usernameField(), manager->passwordField()});
        // The name is `agent` and a hash of the row's tag: plain ASCII, which is accepted, and
        // different from row to row, as the delegates of earlier rows are still in the store.
        QTest::keyClicks(manager->usernameField(), plain);
        QTest::keyClicks(manager->passwordField(), QStringLiteral("pass1234"));
        manager->addButton()->click();
        // Waits for the name and not for a count, because the first card may still be the one
        // added above.
        QTRY_VERIFY(!manager->cards().isEmpty() && manager->cards().first()->username() == plain);
        const QString id = newestRow(QStringLiteral("delegates")).text(QStringLiteral("id"));
        DelegateCard* card = manager->cards().first();
        // A swipe to the left by half the card's width, for example -200 on a card 400 wide, is
        // what brings up the edit dialog.
        card->swipe(-card->width() / 2);
        QWidget* dialog = nullptr;
        QTRY_VERIFY((dialog = m_window->top.findChild<QWidget*>(QStringLiteral("EditDelegateDialog"))));
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("username"));
        QCOMPARE(name->text(), plain);
        // The added letter keeps the new name apart from the delegate that was stored under `text`
        // itself when the text was accepted above.
        const QString renamed = text + QStringLiteral("x");
        paste(name, renamed);
        dialog->findChild<QPushButton*>(QStringLiteral("save"))->click();
        if (hasArabic(text)) {
            QString refusal;
            // One Arabic message, that a delegate was disabled, is not a refusal, so the wait goes
            // on past it. The assignment stands in the first operand and is therefore done before
            // the comparison reads `refusal`.
            QTRY_VERIFY(hasArabic(refusal = snackText()) && refusal != QStringLiteral("⛔ تم تعطيل المندوب"));
            QCOMPARE(rowById(QStringLiteral("delegates"), id).text(QStringLiteral("username")), plain);
            // A refused change leaves the dialog open, so it is cancelled here; an accepted one
            // has to close it without help.
            dialog->findChild<QPushButton*>(QStringLiteral("cancel"))->click();
        } else {
            QTRY_COMPARE(rowById(QStringLiteral("delegates"), id).text(QStringLiteral("username")),
                         asStored(renamed));
        }
        // On both paths the edit dialog must be gone before the manager under it is closed.
        QTRY_VERIFY(!m_window->top.findChild<QWidget*>(QStringLiteral("EditDelegateDialog")));
        ui::closeOverlay(manager);
        test::run(std::move(opening));
    }

    // The receipt's store details: stored as pasted and in the editor again at the next opening.
    void receiptDetailsKeepTheText_data() { test::hostile::addHostileValues(); }
    void receiptDetailsKeepTheText()
    {
        using namespace settings;
        QFETCH(QString, text);
        // Held while the editor is open, and run to its end after the save has been pressed.
        QCoro::Task<> opening = loadPrintSettings(m_window->home, context(), ui::Theme::blue);
        ReceiptInfoEditor* editor = nullptr;
        QTRY_VERIFY((editor = overlay<ReceiptInfoEditor>()));
        // The list is of plain widgets because it mixes single-line fields with the notes editor;
        // `fieldText()` finds out which one it has.
        for (QWidget* field : QList<QWidget*>{editor->storeNameField(), editor->phone1Field(),
                                              editor->phone2Field(), editor->notesField()}) {
            paste(field, text);
            QCOMPARE(fieldText(field), text);
        }
        editor->saveButton()->click();
        test::run(std::move(opening));
        QTRY_VERIFY(!overlay<ReceiptInfoEditor>());
        const RowList rows =
            m_shop->store.rows(test::StoreFixture::from(QStringLiteral("print_settings")).select());
        // One row however many texts were saved before, so the store's details are replaced and
        // not piled up.
        QCOMPARE(rows.size(), 1);
        // The same keys name the columns of the table, so each field is checked against its own
        // column and the key is printed when it differs.
        for (const QString& column :
             {prefkey::storeName, prefkey::storePhone1, prefkey::storePhone2, prefkey::storeNotes})
            QVERIFY2(rows.first().text(column) == asStored(text), qPrintable(column));

        QCoro::Task<> again = loadPrintSettings(m_window->home, context(), ui::Theme::blue);
        QTRY_VERIFY((editor = overlay<ReceiptInfoEditor>()));
        QCOMPARE(editor->storeNameField()->text(), asStored(text));
        QCOMPARE(editor->notesField()->toPlainText(), asStored(text));
        // Left by the back button, not by a save, so the second opening ends without writing
        // again.
        editor->backButton()->click();
        test::run(std::move(again));
    }

    // The contracts' and the payments' search boxes: any text searches without a crash or a
    // stall, and the customer whose name it is stays found.
    void searchBoxesFindTheName_data() { test::hostile::addHostileValues(); }
    void searchBoxesFindTheName()
    {
        QFETCH(QString, text);
        m_shop->store.clock.advanceMs(60'000);
        const QString contract =
            test::addContract(m_shop->store.client(), m_shop->merchant.id, addAccount(text), 80000);
        // The customer was added inside the call above and its id was not kept, so it is read from
        // the contract for the payment.
        const RowMap contractRow = rowById(QStringLiteral("installments"), contract);
        // The payment goes in through the store's procedure and not through a screen: 1,000 paid
        // on 80,000 leaves the 79,000 passed along.
        const auto reply = test::run(m_shop->store.client().rpc(
            QStringLiteral("save_payment_tx_v2"),
            test::paymentParams(m_shop->merchant.id, contract,
                                contractRow.text(QStringLiteral("customer_id")), {}, 1000, 79000,
                                m_shop->store.clock.today().toString(Qt::ISODate))));
        // A reply can arrive and still report a failure, so its `success` value is checked along
        // with the reply itself.
        QVERIFY2(reply && reply->toMap().value(QStringLiteral("success")).toBool(), test::why(reply));
        const QString payment = reply->toMap().value(QStringLiteral("payment_id")).toString();

        auto* contracts = new installments::InvoicesDetailedView(context());
        m_window->navigator->push(contracts);
        QTRY_VERIFY(!contracts->state()->isLoading());
        QStringList found;
        // The stored form comes last on purpose: the results below are those of the last text
        // typed, and the raw lone surrogates would match no stored name.
        for (const QString& typed : {text, asStored(text)}) {
            paste(contracts->filterCard()->searchField(), typed);
            QVERIFY(answers());
        }
        QTRY_VERIFY(!contracts->state()->visibleRows().isEmpty());
        for (const RowMap& row : contracts->state()->visibleRows())
            found << row.text(QStringLiteral("id"));
        QVERIFY2(found.contains(contract), qPrintable(found.join(QLatin1Char(','))));
        // The contracts page is taken off before the payments page goes on, so the second search
        // runs on a page directly above home.
        m_window->navigator->pop();

        auto* payments = new accounts::PaymentsLogScreen(context());
        m_window->navigator->push(payments);
        // The payments must be there before anything is typed, so that the search has rows to
        // filter.
        QTRY_VERIFY(!payments->state()->paymentRows().isEmpty());
        for (const QString& typed : {text, asStored(text)}) {
            paste(payments->filterBar()->searchField(), typed);
            QVERIFY(answers());
        }
        // Emptied, or the contract ids from the first search would stay among the payment ids.
        found.clear();
        QTRY_VERIFY(!payments->state()->visibleIndexes().isEmpty());
        // The state gives positions in `paymentRows()` and not rows, so each one is looked up
        // there for its id.
        for (const qsizetype at : payments->state()->visibleIndexes())
            found << payments->state()->paymentRows().at(at).text(QStringLiteral("id"));
        QVERIFY2(found.contains(payment), qPrintable(found.join(QLatin1Char(','))));
    }

    // The phone of the sign-in and of the sign-up: such text is no phone; the field keeps at most
    // its digits and the press says why in Arabic, with nothing sent.
    void phonesOfSignInAndSignUpRefuseTheText_data() { test::hostile::addHostileValues(); }
    void phonesOfSignInAndSignUpRefuseTheText()
    {
        QFETCH(QString, text);
        auto* login = new app::LoginScreen(context());
        m_window->navigator->push(login);
        paste(login->phoneField(), text);
        QVERIFY2(isNumberText(login->phoneField()->text()), qPrintable(login->phoneField()->text()));
        // The password is filled in so that the phone is the only thing left to complain about.
        login->passwordField()->setText(QStringLiteral("Secret-123"));
        login->loginButton()->click();
        QTRY_VERIFY(login->phoneErrorLabel()->isVisible());
        QVERIFY2(hasArabic(login->phoneErrorLabel()->text()), qPrintable(login->phoneErrorLabel()->text()));
        // The list belongs to the shared store, so it is empty only if no code has been sent since
        // the run began.
        QVERIFY(m_shop->store.codes.isEmpty());
        m_window->navigator->pop();

        auto* signUp = new app::SignUpScreen(context());
        m_window->navigator->push(signUp);
        QLineEdit* phone = signUp->phoneField()->edit();
        paste(phone, text);
        QVERIFY2(isNumberText(phone->text()), qPrintable(phone->text()));
        signUp->sendButton()->click();
        // Here the message belongs to the field itself, while the sign-in page has a separate
        // label for it.
        QTRY_VERIFY(!signUp->phoneField()->error().isEmpty());
        QVERIFY2(hasArabic(signUp->phoneField()->error()), qPrintable(signUp->phoneField()->error()));
        QVERIFY(m_shop->store.codes.isEmpty());
    }

    // A new debt book's name and note: stored as pasted.
    void debtBookKeepsItsNameAndNote_data() { test::hostile::addHostileValues(); }
    void debtBookKeepsItsNameAndNote()
    {
        QFETCH(QString, text);
        m_shop->store.clock.advanceMs(1000);
        // The sheet works on this local state, so it has to be closed before the function returns;
        // the wait after the save sees to that.
        debtbooks::DebtBooksState books(context());
        auto* sheet = new debtbooks::AddDebtBookSheet(books);
        // The task ends with the sheet, so it is held here and finished on the last line.
        QCoro::Task<QVariant> shown = ui::showBottomSheet(m_window->home, sheet);
        paste(sheet->nameEdit(), text);
        paste(sheet->noteEdit(), text);
        QCOMPARE(sheet->nameEdit()->text(), text);
        sheet->saveButton()->click();
        // A sheet that stays open means the save was refused, and the newest book would then be
        // that of an earlier row.
        QTRY_VERIFY(!overlay<debtbooks::AddDebtBookSheet>());
        const RowMap row = newestRow(QStringLiteral("debt_books"));
        QCOMPARE(row.text(QStringLiteral("name")), asStored(text));
        QCOMPARE(row.text(QStringLiteral("note")), asStored(text));
        test::run(std::move(shown));
    }

    // An item sold on a debt page: such text as the price is refused in Arabic with nothing
    // added; as the name it is stored as pasted beside a plain price.
    void debtPageItemKeepsItsName_data() { test::hostile::addHostileValues(); }
    void debtPageItemKeepsItsName()
    {
        QFETCH(QString, text);
        m_shop->store.clock.advanceMs(1000);
        // Made once and used by the later texts too, so the page's entries grow from row to row.
        if (m_debtPage.isEmpty()) {
            BackendClient& client = m_shop->store.client();
            const QString merchant = m_shop->merchant.id;
            const test::hostile::DebtPageSeed seed = test::hostile::seedDebtPage(client, merchant);
            m_debtCustomer = seed.customer;
            m_debtPage = seed.page;
        }
        // The two names must be the ones `seedDebtPage()` stores, as the screen is given them and
        // the ids together.
        const debtbooks::DebtPageArgs args{m_debtPage, QStringLiteral("صفحة رقم 1"),
                                           QStringLiteral("زبون الدفتر"), m_debtCustomer, 0};
        auto* screen = new debtbooks::DebtPageScreen(context(), args);
        m_window->navigator->push(screen);
        QTRY_VERIFY(!screen->state()->isLoading());
        // The base for the refusal check, since entries of earlier rows are on the page already.
        const int entries = count(QStringLiteral("debt_entries"));
        paste(screen->itemEdit(), text);
        QCOMPARE(screen->itemEdit()->text(), text);
        // What the field makes of the text is not checked, only that the press below is refused.
        paste(screen->priceEdit(), text);
        screen->addButton()->click();
        QString refusal;
        QTRY_VERIFY(!(refusal = snackText()).isEmpty());
        QVERIFY2(hasArabic(refusal), qPrintable(refusal));
        QVERIFY(answers());
        QCOMPARE(count(QStringLiteral("debt_entries")), entries);
        // Taken away so that the old refusal is not still showing when the second press is made.
        QVERIFY(dismissSnack());
        // `paste()` selects everything first, so 1500 replaces whatever is left of the refused
        // price.
        paste(screen->priceEdit(), QStringLiteral("1500"));
        screen->addButton()->click();
        // The newest entry is read again at each try. An entry of an earlier row cannot end the
        // wait too soon, because each row has a different text.
        QTRY_COMPARE(newestRow(QStringLiteral("debt_entries")).text(QStringLiteral("item_name")),
                     asStored(text));
        QCOMPARE(newestRow(QStringLiteral("debt_entries")).value(QStringLiteral("amount")).toDouble(),
                 1500.0);
    }

    // The general settings' days field takes digits only: such text leaves it as it was.
    void generalSettingsDaysTakeDigitsOnly_data() { test::hostile::addHostileValues(); }
    void generalSettingsDaysTakeDigitsOnly()
    {
        using namespace settings;
        QFETCH(QString, text);
        auto* screen = new SettingsScreen(context());
        m_window->navigator->push(screen);
        screen->generalSettingsButton()->click();
        GeneralSettingsDialog* sheet = nullptr;
        QTRY_VERIFY((sheet = overlay<GeneralSettingsDialog>()));
        QLineEdit* days = sheet->daysField();
        const QString before = days->text();
        paste(days, text);
        QVERIFY2(isNumberText(days->text()), qPrintable(days->text()));
        // Accepts a field left alone, an emptied one, or one that kept a run of the text: from the
        // SQL text a kept `1` passes, while `11`, joined from `1=1`, does not unless it stood
        // there before.
        QVERIFY(days->text() == before || text.contains(days->text()));
    }
};

// Creates the application object that `start()` styles through `qApp`, then runs the slots. The
// moc include has to follow because the `Q_OBJECT` class is defined in a source file and not in a
// header.
QTEST_MAIN(HostileTextTest)
#include "HostileTextTest.moc"
