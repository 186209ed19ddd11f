// The new-contract sheet on screen over the embedded store, opened from the detailed view's add
// button: both steps, the pickers writing into the form, the calculator following typed prices,
// the refusal dialog over the sheet, and a saved contract reaching the list by its change channel.
#include "installments/contracts/NewInvoiceForm.h"

#include "common/PreferenceKeys.h"
#include "installments/InstallmentsWindowState.h"
#include "installments/InvoicesDetailedView.h"
#include "installments/contracts/ContractRefusalDialog.h"
#include "installments/contracts/CustomerPickerDialog.h"
#include "installments/contracts/GroupPickerDialog.h"
#include "installments/contracts/InvoiceTypeTile.h"
#include "installments/contracts/ItemImageSourceSheet.h"
#include "installments/contracts/NewInvoiceFirstStep.h"
#include "installments/contracts/NewInvoiceFormState.h"
#include "installments/contracts/NewInvoiceSecondStep.h"
#include "support/Await.h"
#include "support/FakeContext.h"
#include "support/StoreFixture.h"
#include "support/TestPhotos.h"
#include "support/TestWindow.h"
#include "ui/BusyButton.h"
#include "ui/LabelledField.h"
#include "ui/OverlayLayer.h"
#include "ui/Overlays.h"
#include "ui/SnackBar.h"
#include "ui/Theme.h"
#include "ui/VirtualColumn.h"

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

using namespace velto;
using namespace velto::installments;

namespace {

// Puts the detailed view into a test window for a merchant with two customers, one finished
// contract and one group. Members are destroyed in reverse order, so the window goes before the
// context and the store that its view works on. The view is handed to the navigator, and the
// fixture keeps only a plain pointer to it.
struct Fixture
{
    test::StoreFixture store;
    const test::Account merchant = test::signUpMerchant(store.client(), QStringLiteral("7701234567"));
    test::FakeContext fx{store.client(), store.prefs, store.clock};
    test::TestWindow window{test::TestWindowOptions{.homePage = true}};
    InvoicesDetailedView* view = nullptr;
    QString loadingText;
    // Starts as true, so the check for a disabled button passes only if the button was really seen
    // disabled during loading.
    bool loadingEnabled = true;

    // All rows are in the store before open() creates the view, so its first load already finds
    // them.
    Fixture()
    {
        test::must(store.prefs.setText(prefkey::UserID, merchant.id), "store the merchant");
        const QString ali = test::addCustomer(store.client(), merchant.id, QStringLiteral("علي حسن"));
        test::addCustomer(store.client(), merchant.id, QStringLiteral("زينب كاظم"));
        test::addContract(store.client(), merchant.id, ali, 0); // finished: ali is green
        test::addGroup(store.client(), merchant.id, QStringLiteral("السوق"));
    }

    // Goes the way a merchant does: shows the view, waits for its load, presses the add button and
    // waits for the sheet. It returns null if the sheet is not on top after 5 seconds. The
    // listener is connected before the press because the loading state can be over before a later
    // look at the button would catch it.
    NewInvoiceForm* open()
    {
        view = new InvoicesDetailedView(fx.context);
        window.navigator->push(view);
        QTest::qWaitFor([this] { return !view->state()->isLoading(); }, 5000);
        QTest::qWait(600);
        // What the button shows at each change of the form (the store may answer at once).
        QObject::connect(&view->state()->invoiceForm(), &NewInvoiceFormState::changed, view, [this] {
            // Changes outside the load are skipped, so the two fields keep what the button showed
            // while the customers were loading. Passing the view as context ends the connection
            // when the view is destroyed.
            if (view->state()->invoiceForm().customersLoading()) {
                loadingText = view->addButton()->text();
                loadingEnabled = view->addButton()->isEnabled();
            }
        });
        QTest::mouseClick(view->addButton(), Qt::LeftButton);
        // The press does not open the sheet at once, as the picker's customers are loaded first.
        QTest::qWaitFor([this] { return top<NewInvoiceForm>() != nullptr; }, 5000);
        QTest::qWait(300);
        return top<NewInvoiceForm>();
    }

    // Gives the content of the topmost layer if it is a T, and null both when no layer is open and
    // when something else is on top. Waiting for top<X>() therefore waits until X is uppermost,
    // and asking for the sheet again after a picker shows that the picker has closed.
    template <typename T> T* top() const
    {
        ui::OverlayLayer* layer = window.host->topLayer();
        return layer ? qobject_cast<T*>(layer->content()) : nullptr;
    }

    // Empty when no bar is showing, so it can be polled before the message appears.
    QString snackText() const
    {
        ui::SnackBar* bar = window.host->currentSnackBar();
        return bar ? bar->text() : QString();
    }
};

// Adds to the end of what the field holds: end(false) moves the cursor without selecting. To
// replace a value, a test selects all of it and calls test::typeText directly.
void typeInto(QLineEdit* edit, const QString& text)
{
    edit->setFocus();
    edit->end(false);
    test::typeText(edit, text);
}

// Clicks the line edit inside the field, not the frame or caption around it.
void clickField(ui::LabelledField* field)
{
    QTest::mouseClick(field->edit(), Qt::LeftButton);
}

} // namespace

// Each test builds its own store and window; entries made in one sheet are not seen by the next
// test.
class NewInvoiceFormTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Walks through the first step in the order a merchant might: customer, group, photo, item,
    // then forward and back. The main button must stay disabled until both the customer and the
    // item are there.
    void firstStepPicksTheCustomerGroupAndPhoto()
    {
        Fixture f;
        NewInvoiceForm* sheet = f.open();
        NewInvoiceFirstStep* step = sheet->firstStep();
        // While the picker's customers loaded the button said so and took no second press.
        QCOMPARE(f.loadingText, QStringLiteral("جاري التحميل..."));
        QVERIFY(!f.loadingEnabled);
        QCOMPARE(f.view->addButton()->text(), QStringLiteral("إضافة فاتورة جديد"));
        QVERIFY(f.view->addButton()->isEnabled());
        // The progress counts from 1 while step() counts from 0, so step 0 shows 1 and step 1
        // shows 2.
        QCOMPARE(sheet->progress()->value(), 1);
        QVERIFY(!sheet->mainButton()->isEnabled());
        // isHidden() tells whether the button itself was hidden, whatever the state of its
        // parents.
        QVERIFY(sheet->backButton()->isHidden());
        QCOMPARE(step->groupField()->edit()->text(), QStringLiteral("بدون مجموعة"));

        clickField(step->customerField());
        QTRY_VERIFY(f.top<CustomerPickerDialog>());
        CustomerPickerDialog* picker = f.top<CustomerPickerDialog>();
        QTRY_COMPARE(picker->list()->rowCount(), 2);
        QTest::qWait(200);
        // Green for a customer with a contract (a finished one counts), red for one without.
        const RowList& shown = f.view->state()->invoiceForm().filteredPickerCustomers();
        // The fixture gives its customers no creation times, so the test looks up which of the two
        // rows holds the one with the contract and does not assume an order; the other is then 1 -
        // ali.
        const int ali = shown.at(0).text(QStringLiteral("cust_name")) == QStringLiteral("علي حسن") ? 0 : 1;
        // The labels may not exist as soon as the row count is right, so both are waited for
        // before they are read.
        QTRY_VERIFY(picker->nameLabelOf(ali) && picker->nameLabelOf(1 - ali));
        QCOMPARE(picker->nameLabelOf(ali)->text(), QStringLiteral("علي حسن"));
        QCOMPARE(picker->nameLabelOf(ali)->palette().color(QPalette::WindowText), ui::Theme::green);
        QCOMPARE(picker->nameLabelOf(1 - ali)->palette().color(QPalette::WindowText), ui::Theme::cancelRed);
        test::shoot(&f.window.top, QStringLiteral("new-invoice-customer-picker"));
        test::typeText(picker->searchEdit(), QStringLiteral("لا أحد"));
        QVERIFY(picker->showsNoResults());
        picker->searchEdit()->clear();
        QCOMPARE(picker->list()->rowCount(), 2);
        // Choosing a row closes the picker, which leaves the sheet on top again.
        QTest::mouseClick(picker->list()->widgetFor(ali), Qt::LeftButton);
        QTRY_VERIFY(f.top<NewInvoiceForm>());
        QCOMPARE(step->customerField()->edit()->text(), QStringLiteral("علي حسن"));

        clickField(step->groupField());
        QTRY_VERIFY(f.top<GroupPickerDialog>());
        GroupPickerDialog* groups = f.top<GroupPickerDialog>();
        QCOMPARE(groups->entryTexts(), (QStringList{QStringLiteral("بدون مجموعة"), QStringLiteral("السوق")}));
        test::typeText(groups->searchEdit(), QStringLiteral("zz"));
        // The entry for no group stays even when the search matches no group, so the choice can
        // still be taken back.
        QCOMPARE(groups->entryTexts(), QStringList{QStringLiteral("بدون مجموعة")});
        groups->searchEdit()->clear();
        // Entry 0 is the one for no group, so 1 is the fixture's only group.
        QTest::mouseClick(groups->entries().at(1), Qt::LeftButton);
        QTRY_VERIFY(f.top<NewInvoiceForm>());
        QCOMPARE(step->groupField()->edit()->text(), QStringLiteral("السوق"));

        // A photo from the gallery, then the sheet again dismissed without a choice: no photo.
        f.fx.picker.nextFiles = {QStringLiteral("/tmp/fake/fridge.jpg")};
        QTest::mouseClick(step->photoTile(), Qt::LeftButton);
        QTRY_VERIFY(f.top<ItemImageSourceSheet>());
        QTest::mouseClick(f.top<ItemImageSourceSheet>()->galleryRow(), Qt::LeftButton);
        QTRY_COMPARE(step->photoText()->text(), QStringLiteral("تم اختيار الصورة"));
        QTest::qWait(300);
        QTest::mouseClick(step->photoTile(), Qt::LeftButton);
        QTRY_VERIFY(f.top<ItemImageSourceSheet>());
        // Closes the source sheet without pressing a row; the photo chosen a moment ago must be
        // dropped, and the tile offers to add one again.
        ui::closeOverlay(f.top<ItemImageSourceSheet>());
        QTRY_COMPARE(step->photoText()->text(), QStringLiteral("إضافة صورة للصنف"));

        // Blanks are no item; a word is.
        typeInto(step->itemField()->edit(), QStringLiteral("   "));
        // The customer is already chosen here, so the blank item alone keeps the button disabled.
        QVERIFY(!sheet->mainButton()->isEnabled());
        typeInto(step->itemField()->edit(), QStringLiteral("ثلاجة"));
        QVERIFY(sheet->mainButton()->isEnabled());
        QTest::qWait(300);
        test::shoot(&f.window.top, QStringLiteral("new-invoice-step-1"));
        QTest::mouseClick(sheet->mainButton(), Qt::LeftButton);
        QCOMPARE(sheet->step(), 1);
        QCOMPARE(sheet->progress()->value(), 2);
        QTest::mouseClick(sheet->backButton(), Qt::LeftButton);
        QCOMPARE(sheet->step(), 0);
        // typeInto() appended the word to the three blanks, and the field keeps them: going
        // forward and back does not trim the text.
        QCOMPARE(step->itemField()->edit()->text(), QStringLiteral("   ثلاجة"));
    }

    // A merchant without groups is offered no entry at all, not even "بدون مجموعة", and a search
    // changes nothing of that.
    void groupPickerWithoutGroupsOffersNothing()
    {
        // Builds its own store because the fixture always adds a group.
        test::StoreFixture store;
        const test::Account merchant = test::signUpMerchant(store.client(), QStringLiteral("7701234568"));
        test::must(store.prefs.setText(prefkey::UserID, merchant.id), "store the merchant");
        test::FakeContext fx{store.client(), store.prefs, store.clock};
        InstallmentsWindowState window(fx.context, InstallmentsViewKind::Detailed);
        // The window is not started in this test, so the group names are loaded by a direct call.
        test::run(window.loadGroupNames());
        // The dialog is created on the stack with a fixed size and is never pushed into a window,
        // so it needs no sheet or overlay beneath it.
        GroupPickerDialog dialog(window.invoiceForm(), QSize(700, 500));
        QVERIFY(dialog.showsNoGroups());
        QVERIFY(dialog.entries().isEmpty());
        test::typeText(dialog.searchEdit(), QStringLiteral("س"));
        QVERIFY(dialog.showsNoGroups());
        QCOMPARE(window.invoiceForm().groupFieldText(), QStringLiteral("بدون مجموعة"));
    }

    // Follows one contract from a missing type through a refused sale to a saved row, checking
    // after each typed price what the other price fields show.
    void secondStepCalculatesRefusesAndSaves()
    {
        Fixture f;
        NewInvoiceForm* sheet = f.open();
        NewInvoiceFormState& form = f.view->state()->invoiceForm();
        // Chosen through the form's state, since the picker has its own test above; which of the
        // two customers it is makes no difference here.
        form.chooseCustomer(form.pickerCustomers().first());
        typeInto(sheet->firstStep()->itemField()->edit(), QStringLiteral("غسالة"));
        QTest::mouseClick(sheet->mainButton(), Qt::LeftButton);
        NewInvoiceSecondStep* step = sheet->secondStep();
        QCOMPARE(step->periodicField()->caption()->text(), QStringLiteral("مبلغ التسديد"));
        // The day of the fake clock, set when the sheet was opened.
        QCOMPARE(step->startField()->edit()->text(), QStringLiteral("2025-07-15"));

        // Without a type the save does not start.
        QTest::mouseClick(sheet->mainButton(), Qt::LeftButton);
        // A missing type is answered with a snack bar, and the sheet stays on top; the price
        // refusal further down opens a dialog instead.
        QCOMPARE(f.snackText(), QStringLiteral("يرجى اختيار نوع القسط (يومي / أسبوعي / شهري)"));
        QTest::mouseClick(step->typeTiles().at(1), Qt::LeftButton);
        QVERIFY(step->typeTiles().at(1)->isChecked());
        // The choice turns blue over 200 ms, not at once.
        auto* chosen = qobject_cast<InvoiceTypeTile*>(step->typeTiles().at(1));
        QVERIFY(chosen);
        // Has to be read right after the click, before anything runs the event loop for long, or
        // the animation could already be finished.
        QVERIFY(chosen->level() < 1.0);
        QTRY_COMPARE(chosen->level(), 1.0);
        QCOMPARE(qobject_cast<InvoiceTypeTile*>(step->typeTiles().at(0))->level(), 0.0);
        test::shoot(&f.window.top, QStringLiteral("invoice-form-type-chosen"));
        QCOMPARE(step->periodicField()->caption()->text(), QStringLiteral("التسديد الأسبوعي"));

        typeInto(step->priceEdit(PriceField::Purchase), QStringLiteral("1000000"));
        QCOMPARE(step->priceEdit(PriceField::Purchase)->text(), QStringLiteral("1,000,000"));
        typeInto(step->priceEdit(PriceField::Rate), QStringLiteral("12.345"));
        // The third decimal is cut off and not rounded: 12.345 becomes 12.34, and the profit is
        // worked out from that.
        QCOMPARE(step->priceEdit(PriceField::Rate)->text(), QStringLiteral("12.34"));
        // 12.34 % of 1,000,000 is 123,400, and added to the purchase price it gives the sale of
        // 1,123,400.
        QCOMPARE(step->priceEdit(PriceField::Profit)->text(), QStringLiteral("123,400"));
        QCOMPARE(step->priceEdit(PriceField::Sale)->text(), QStringLiteral("1,123,400"));
        QCOMPARE(step->saleSuffix()->palette().color(QPalette::WindowText), ui::Theme::doneGreen);

        // A sale below the purchase: no profit, red, and the save refused over the sheet.
        QLineEdit* sale = step->priceEdit(PriceField::Sale);
        sale->setFocus();
        // Selects the whole calculated price so that the typing replaces it and is not added to
        // its end.
        sale->selectAll();
        test::typeText(sale, QStringLiteral("900000"));
        // 900,000 less 1,000,000 would be -100,000, but profit and rate stop at zero and do not go
        // negative.
        QCOMPARE(step->priceEdit(PriceField::Profit)->text(), QStringLiteral("0"));
        QCOMPARE(step->priceEdit(PriceField::Rate)->text(), QStringLiteral("0.00"));
        QCOMPARE(step->saleSuffix()->palette().color(QPalette::WindowText), ui::Theme::cancelRed);
        typeInto(step->periodicField()->edit(), QStringLiteral("2000000"));
        // 2,000,000 is more than the sale, so it is lowered to 900,000. The rewrite comes after
        // the keystroke, hence the wait.
        QTRY_COMPARE(step->periodicField()->edit()->text(), QStringLiteral("900,000"));
        QTest::mouseClick(sheet->mainButton(), Qt::LeftButton);
        QTRY_VERIFY(f.top<ContractRefusalDialog>());
        QCOMPARE(f.top<ContractRefusalDialog>()->reasonLabel()->text(), refusal::saleBelowPurchase);
        QVERIFY(!form.isSaving());
        QTest::qWait(800);
        test::shoot(&f.window.top, QStringLiteral("new-invoice-refusal"));
        QTest::mouseClick(f.top<ContractRefusalDialog>()->closeButton(), Qt::LeftButton);
        // Compares with the pointer from the start: the same sheet must have survived the refusal,
        // not a new one.
        QTRY_VERIFY(f.top<NewInvoiceForm>() == sheet);

        // Profit typed: the sale follows and turns green.
        QLineEdit* profit = step->priceEdit(PriceField::Profit);
        profit->setFocus();
        profit->selectAll();
        test::typeText(profit, QStringLiteral("250000"));
        // 1,000,000 plus 250,000 gives 1,250,000, and 250,000 is 25 % of the purchase. The
        // periodic payment of 900,000 is now below the sale, so the next save is not refused.
        QCOMPARE(sale->text(), QStringLiteral("1,250,000"));
        QCOMPARE(step->priceEdit(PriceField::Rate)->text(), QStringLiteral("25.00"));
        QTest::qWait(300);
        test::shoot(&f.window.top, QStringLiteral("new-invoice-step-2"));

        // Taken before the save so that only the growth by one row is checked, whatever the list
        // already holds from the fixture.
        const qsizetype before = f.view->state()->installmentRows().size();
        QTest::mouseClick(sheet->mainButton(), Qt::LeftButton);
        QTRY_COMPARE(f.snackText(), QStringLiteral("✔️ تم إضافة القسط بنجاح"));
        // A successful save closes the sheet, so the earlier sheet pointer is not used from here
        // on.
        QTRY_VERIFY(!f.top<NewInvoiceForm>());
        QVERIFY(!form.isSaving());
        // The list learns of the contract through its change channel.
        QTRY_COMPARE_WITH_TIMEOUT(f.view->state()->installmentRows().size(), before + 1, 5000);
        // The new contract is expected at the head of the list.
        QCOMPARE(f.view->state()->installmentRows().first().text(QStringLiteral("item_type")),
                 QStringLiteral("غسالة"));

        // Opened again: the same entries on the first step.
        QTest::mouseClick(f.view->addButton(), Qt::LeftButton);
        QTRY_VERIFY(f.top<NewInvoiceForm>());
        // The sheet was left on its second step but opens on the first; the entries come back
        // because the form's state belongs to the view's state and not to the sheet.
        QCOMPARE(f.top<NewInvoiceForm>()->step(), 0);
        QCOMPARE(f.top<NewInvoiceForm>()->firstStep()->itemField()->edit()->text(), QStringLiteral("غسالة"));
        QCOMPARE(f.top<NewInvoiceForm>()->secondStep()->priceEdit(PriceField::Sale)->text(),
                 QStringLiteral("1,250,000"));
    }
};

// Needs the full widget application, because the tests click and type into real widgets.
QTEST_MAIN(NewInvoiceFormTest)
#include "NewInvoiceFormTest.moc"
