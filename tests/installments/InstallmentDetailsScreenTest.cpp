// The contract pages on screen over the store: the details with their chooser, photo, facts and
// payments; the edit behind the password that writes its log; the photo viewer; the read-only
// details of a delegate.
#include "installments/account/InstallmentDetailsScreen.h"

#include "common/PreferenceKeys.h"
#include "common/views/PasswordConfirmDialog.h"
#include "installments/account/ContractFactsCard.h"
#include "installments/account/ContractPaymentCard.h"
#include "installments/account/InstallmentDetailsReadOnlyScreen.h"
#include "installments/account/InstallmentDetailsState.h"
#include "installments/account/InstallmentEditDialog.h"
#include "installments/account/InstallmentImageViewer.h"
#include "installments/account/InstallmentTypeChooser.h"
#include "installments/account/InstallmentTypeTile.h"
#include "installments/account/PaymentNoteDialog.h"
#include "receipts/print/MobileReceiptPrintScreen.h"
#include "support/FakeContext.h"
#include "support/StoreFixture.h"
#include "support/TestPhotos.h"
#include "support/TestWindow.h"
#include "ui/BusyButton.h"
#include "ui/LabelledField.h"
#include "ui/Navigator.h"
#include "ui/SnackBar.h"
#include "ui/ZoomableImageView.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

using namespace velto;
using namespace velto::installments;

namespace {

// A merchant with one contract of a named customer in a group, a photo and three payments.
struct Shop
{
    // Members are built in the order they are declared: the sign-up needs the store's client, and
    // the context needs the client, preferences and clock. Moving the store below either would use
    // it before it exists.
    test::StoreFixture store;
    test::Account merchant = test::signUpMerchant(store.client(), QStringLiteral("7701234567"));
    test::FakeContext fx{store.client(), store.prefs, store.clock};
    QString customer, group, contract;

    Shop()
    {
        // The merchant's id has to be in the preferences before a screen opens, since that is
        // where the code under test finds who is signed in.
        test::must(store.prefs.setText(prefkey::UserID, merchant.id), "store the merchant");
        customer = test::addCustomer(store.client(), merchant.id, QStringLiteral("سارة محمود"));
        group = test::addGroup(store.client(), merchant.id, QStringLiteral("السوق"));
        contract = test::addContract(store.client(), merchant.id, customer, 1200000, group);
        // The column holds text, so the bytes go in as Base64.
        const QString photo = QString::fromLatin1(test::photoBytes(200).toBase64());
        test::must(test::run(store.client()
                                 .from(QStringLiteral("installments"))
                                 .update(RowMap{{"image_base64", photo},
                                                {"sponsor_name", QStringLiteral("حسن علي")},
                                                {"notes", QStringLiteral("تسليم في البيت")}})
                                 .eq(QStringLiteral("id"), contract)
                                 .execute()),
                   "photo");
        // Recorded in the order August, July, September, so the order by payment day (150,000,
        // 100,000, 50,000) differs from newest recorded first (50,000, 150,000, 100,000). The sum
        // is 300,000. The notes cover a real text, an empty one and one of blanks.
        pay(100000, QStringLiteral("2025-08-01"), QStringLiteral("دفعة نقداً"));
        pay(150000, QStringLiteral("2025-07-01"), QString());
        pay(50000, QStringLiteral("2025-09-01"), QStringLiteral("   "));
    }
    void pay(double amount, const QString& day, const QString& note)
    {
        // A minute passes before each payment, so no two share a record time. With equal times the
        // order of the read-only page would not be settled.
        store.clock.advanceMs(60'000);
        QVariantMap params = test::paymentParams(merchant.id, contract, customer, group, amount, 0, day);
        params.insert(QStringLiteral("p_notes"), note);
        auto reply = test::run(store.client().rpc(QStringLiteral("save_payment_tx_v2"), params));
        // The call can succeed and still answer success = false, so both are checked. QVERIFY2
        // leaves by a plain return, which is why pay returns nothing.
        QVERIFY2(reply.ok() && reply->toMap().value(QStringLiteral("success")).toBool(), test::why(reply));
    }
    // The row as the installments window hands it over.
    RowMap openerRow()
    {
        return test::must(test::run(store.client()
                                        .from(QStringLiteral("installments"))
                                        .select(contractPageColumns())
                                        .eq(QStringLiteral("id"), contract)
                                        .single()),
                          "opener's row");
    }
    // Binds the contract's id to the statement's placeholder, so the SQL given here must hold
    // exactly one "?" and mean the contract by it.
    QVariant stored(const QString& sql) { return test::scalar(store.client().database(), sql, {contract}); }
};

// A second screenshot with the page scrolled to its end.
void shootEnd(test::TestWindow& window, QWidget* screen, const QString& name)
{
    for (auto* scroll : screen->findChildren<QScrollArea*>())
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    // Lets the page lay out and paint at its new position before the picture is taken.
    QApplication::processEvents();
    test::shoot(&window.top, name);
}

// Reads the cards in the order Qt keeps the children, which the tests take as the order on the
// page. Each card must own a label named "amount".
QStringList amountsOn(QWidget* screen)
{
    QStringList amounts;
    for (auto* card : screen->findChildren<ContractPaymentCard*>())
        amounts << card->findChild<QLabel*>(QStringLiteral("amount"))->text();
    return amounts;
}

} // namespace

// These tests run the real widgets over an embedded store. Loads and dialogs finish in the event
// loop, so results are awaited with the QTRY macros, which poll until a time limit instead of
// checking once.
class InstallmentDetailsScreenTest : public QObject
{
    Q_OBJECT
private slots:
    void detailsShowTheContract()
    {
        // Declared before the window, so the store and context are destroyed after it and outlive
        // the widgets that use them.
        Shop shop;
        test::TestWindow window;
        auto* screen = new InstallmentDetailsScreen(shop.fx.context, shop.openerRow());
        window.navigator->push(screen);
        // Payments and extras load separately, and either may finish first. The facts, cards and
        // total are read only after both.
        QTRY_VERIFY(!screen->state()->paymentsLoading() && !screen->state()->extrasLoading());
        QApplication::processEvents();
        auto* facts = screen->findChild<ContractFactsCard*>();
        QVERIFY(facts);
        QCOMPARE(facts->valueOf(QStringLiteral("اسم العميل")), QStringLiteral("سارة محمود"));
        QCOMPARE(facts->valueOf(QStringLiteral("اسم المجموعة")), QStringLiteral("السوق"));
        // 1,200,000 less the three payments of 300,000 together.
        QCOMPARE(facts->valueOf(QStringLiteral("المبلغ المتبقي")), QStringLiteral("900,000"));
        // 1,200,000 over 120,000 a month, 900,000 left.
        QCOMPARE(facts->valueOf(QStringLiteral("عدد الأشهر الكلي")), QStringLiteral("10 شهر تقريباً"));
        // 900,000 / 120,000 = 7.5, and this page rounds a started month up to 8. The read-only
        // page reaches 7 for the same contract by another rule.
        QCOMPARE(facts->valueOf(QStringLiteral("الأشهر المتبقية")), QStringLiteral("8 شهر تقريباً"));
        // By payment day; only the note that is not blank has a button.
        QCOMPARE(amountsOn(screen), (QStringList{"150,000 د.ع", "100,000 د.ع", "50,000 د.ع"}));
        int notes = 0;
        for (auto* card : screen->findChildren<ContractPaymentCard*>())
            notes += card->noteButton() ? 1 : 0;
        QCOMPARE(notes, 1);
        QCOMPARE(screen->findChild<QLabel*>(QStringLiteral("totalValue"))->text(),
                 QStringLiteral("300,000 د.ع"));
        // Only the third tile is lit for the contract as added. The second one is weekly, as the
        // value saved after the click shows.
        const auto tiles = screen->chooser()->tiles();
        QCOMPARE(tiles.size(), 3);
        QVERIFY(tiles.at(2)->highlighted() && !tiles.at(0)->highlighted());
        QTest::qWait(900);
        test::shoot(&window.top, QStringLiteral("details"));
        shootEnd(window, screen, QStringLiteral("details-end"));

        // A tap on a tile saves the type.
        QTest::mouseClick(tiles.at(1), Qt::LeftButton);
        // The column is read once the save has ended; before that the store could still hold the
        // old type.
        QTRY_VERIFY(!screen->state()->typeSaving());
        QCOMPARE(
            shop.stored(QStringLiteral("SELECT installment_type FROM installments WHERE id = ?")).toString(),
            QStringLiteral("weekly"));
        QVERIFY(tiles.at(1)->highlighted());
        // Looks the card up again instead of using facts, so the check also holds if the card was
        // rebuilt after the change. The figure stays 7.5 rounded up to 8, since a new type changes
        // the words and not the payment.
        QTRY_COMPARE(screen->findChild<ContractFactsCard*>()->valueOf(QStringLiteral("الأسابيع المتبقية")),
                     QStringLiteral("8  أسبوع تقريباً"));

        // The note of a payment in its dialog.
        ContractPaymentCard* noted = nullptr;
        // The count above proved that exactly one card has a note button, so noted is set when the
        // loop ends.
        for (auto* card : screen->findChildren<ContractPaymentCard*>())
            noted = card->noteButton() ? card : noted;
        noted->noteButton()->click();
        PaymentNoteDialog* note = nullptr;
        // The assignment inside the condition is meant: each poll stores what it found, and the
        // loop ends once the dialog exists.
        QTRY_VERIFY((note = window.top.findChild<PaymentNoteDialog*>()));
        QCOMPARE(note->findChild<QLabel*>(QStringLiteral("noteText"))->text(), QStringLiteral("دفعة نقداً"));
        QTest::qWait(300);
        test::shoot(&window.top, QStringLiteral("details-note"));
        note->findChild<QPushButton*>(QStringLiteral("closeButton"))->click();
        // findChild also finds hidden widgets, so this passes only when the dialog is really gone
        // from the window and not merely closed.
        QTRY_VERIFY(!window.top.findChild<PaymentNoteDialog*>());

        // The receipt waits for its own screens and says so.
        screen->receiptButton()->click();
        QTRY_VERIFY(window.host->currentSnackBar());
    }

    void photoOpensTheZoomableViewer()
    {
        Shop shop;
        test::TestWindow window;
        auto* screen = new InstallmentDetailsScreen(shop.fx.context, shop.openerRow());
        window.navigator->push(screen);
        QTRY_VERIFY(!screen->state()->extrasLoading() && !screen->state()->paymentsLoading());
        screen->openImageViewer();
        InstallmentImageViewer* viewer = nullptr;
        QTRY_VERIFY((viewer = window.top.findChild<InstallmentImageViewer*>()));
        // The name carries the contract's id, which ties the viewer to the contract it was opened
        // for.
        QCOMPARE(viewer->objectName(), QStringLiteral("installment-image-") + shop.contract);
        ui::ZoomableImageView* view = viewer->view();
        // The scale is held between 0.5 and 4. A factor of 0.1 stops at 0.5, and 100 times that
        // would be 50 but stops at 4.
        view->zoomBy(0.1, QRectF(view->rect()).center());
        QCOMPARE(view->scale(), 0.5);
        view->zoomBy(100, QRectF(view->rect()).center());
        QCOMPARE(view->scale(), 4.0);
        view->resetZoom();
        QTest::qWait(400);
        test::shoot(&window.top, QStringLiteral("details-photo"));
        viewer->findChild<QToolButton*>(QStringLiteral("backButton"))->click();
        QTRY_VERIFY(!window.top.findChild<InstallmentImageViewer*>());
    }

    // Follows one edit from the button through the password, the recomputed fields, a refused save
    // and an accepted one down to the stored row and its log entry.
    void editBehindThePasswordWritesItsLog()
    {
        Shop shop;
        test::TestWindow window;
        auto* screen = new InstallmentDetailsScreen(shop.fx.context, shop.openerRow());
        window.navigator->push(screen);
        QTRY_VERIFY(!screen->state()->paymentsLoading());
        screen->editButton()->click();
        PasswordConfirmDialog* gate = nullptr;
        QTRY_VERIFY((gate = window.top.findChild<PasswordConfirmDialog*>()));
        // Has to be the password that signUpMerchant gives its merchant, otherwise the gate would
        // not open the form.
        QTest::keyClicks(gate->passwordField(), QStringLiteral("Secret-123"));
        gate->checkButton()->click();
        InstallmentEditDialog* dialog = nullptr;
        QTRY_VERIFY((dialog = window.top.findChild<InstallmentEditDialog*>()));
        // The form loads after it appears, so its fields are read and typed into only when that
        // loading is over.
        QTRY_VERIFY(dialog->state()->groupsLoaded());
        using Field = InstallmentEditDialog::Field;
        QCOMPARE(dialog->field(Field::Paid)->edit()->text(), QStringLiteral("300,000"));
        QLineEdit* price = dialog->field(Field::Price)->edit();
        // Selecting everything first makes the typed digits replace the old price instead of
        // joining it.
        price->selectAll();
        QTest::keyClicks(price, QStringLiteral("1000000"));
        // The total follows the price at once. It equals the price here because no interest has
        // been added yet; the rate comes next.
        QCOMPARE(dialog->field(Field::Total)->edit()->text(), QStringLiteral("1,000,000"));
        QLineEdit* rate = dialog->field(Field::Rate)->edit();
        rate->selectAll();
        QTest::keyClicks(rate, QStringLiteral("20"));
        // 1,000,000 and 20 percent give 1,200,000, and less the 300,000 already paid 900,000
        // remain.
        QCOMPARE(dialog->field(Field::Total)->edit()->text(), QStringLiteral("1,200,000"));
        QCOMPARE(dialog->field(Field::Remaining)->edit()->text(), QStringLiteral("900,000"));
        QTest::qWait(400);
        test::shoot(&window.top, QStringLiteral("details-edit"));

        // A due day that is no calendar day is refused before anything is written.
        QLineEdit* due = dialog->field(Field::DueDate)->edit();
        due->selectAll();
        QTest::keyClicks(due, QStringLiteral("1/9/2025"));
        dialog->saveButton()->click();
        QTRY_VERIFY(window.host->currentSnackBar());
        QCOMPARE(
            shop.stored(QStringLiteral("SELECT COUNT(*) FROM installments_edit_log WHERE installment_id = ?"))
                .toLongLong(),
            qint64(0));
        // After a refusal the button has to be free again, since the same form is corrected and
        // saved next.
        QVERIFY(!dialog->saveButton()->isBusy());
        due->selectAll();
        QTest::keyClicks(due, QStringLiteral("2025-09-01"));
        dialog->saveButton()->click();
        // The dialog has to be gone and the saving flag cleared before the store is read, or the
        // checks could run ahead of the write.
        QTRY_VERIFY(!window.top.findChild<InstallmentEditDialog*>());
        QTRY_VERIFY(!screen->state()->editSaving());
        // One entry for two presses of the button: the refused attempt left no trace in the log.
        QCOMPARE(
            shop.stored(QStringLiteral("SELECT COUNT(*) FROM installments_edit_log WHERE installment_id = ?"))
                .toLongLong(),
            qint64(1));
        // The column name is put into the SQL text because a placeholder can stand for a value but
        // not for a name. The names are the literals listed here.
        for (const auto& [column, value] :
             {std::pair{"sale_price", 1000000.0}, std::pair{"total_with_interest", 1200000.0},
              std::pair{"remaining_amount", 900000.0}}) {
            QCOMPARE(
                shop.stored(
                        QStringLiteral("SELECT %1 FROM installments WHERE id = ?").arg(QLatin1String(column)))
                    .toDouble(),
                value);
        }
        QCOMPARE(shop.stored(QStringLiteral("SELECT due_date FROM installments WHERE id = ?")).toString(),
                 QStringLiteral("2025-09-01"));
        // The card shows the stored contract at once.
        QTRY_COMPARE(screen->findChild<ContractFactsCard*>()->valueOf(QStringLiteral("سعر الشراء")),
                     QStringLiteral("1,000,000"));
    }

    void readOnlyDetailsForADelegate()
    {
        Shop shop;
        test::TestWindow window;
        RowMap row = shop.openerRow();
        auto* screen = new InstallmentDetailsReadOnlyScreen(shop.fx.context, row);
        window.navigator->push(screen);
        QTRY_VERIFY(!screen->state()->paymentsLoading() && !screen->state()->extrasLoading());
        QApplication::processEvents();
        auto* facts = screen->findChild<ContractFactsCard*>();
        QCOMPARE(facts->valueOf(QStringLiteral("عدد الأشهر الكلي")), QStringLiteral("10 شهر"));
        // Whole months less the number of payments: 1,200,000 / 120,000 = 10, and 10 - 3 = 7. The
        // amounts paid play no part, which is why the other page can say 8.
        QCOMPARE(facts->valueOf(QStringLiteral("الأشهر المتبقية")), QStringLiteral("7 شهر"));
        QCOMPARE(facts->valueOf(QStringLiteral("المبلغ الكلي")), QStringLiteral("1,200,000"));
        // Newest recorded first.
        QCOMPARE(amountsOn(screen), (QStringList{"50,000 د.ع", "150,000 د.ع", "100,000 د.ع"}));
        // A delegate may not change the type, so the chooser is absent here and not just disabled.
        QVERIFY(!screen->findChild<InstallmentTypeChooser*>());
        QTest::qWait(900);
        test::shoot(&window.top, QStringLiteral("details-readonly"));
        shootEnd(window, screen, QStringLiteral("details-readonly-end"));
        // The receipt screen prints by itself once shown; here it only has to open, on a machine
        // without Bluetooth.
        shop.fx.context.bluetooth = nullptr;
        screen->receiptButton()->click();
        // Opening the receipt takes a while, so the top screen is polled until it has the right
        // type.
        QTRY_VERIFY(qobject_cast<receipts::MobileReceiptPrintScreen*>(window.navigator->top()));
    }
};

// Starts a full widget application. The screens need it, and with it a platform plugin, unlike the
// tests that run without a GUI.
QTEST_MAIN(InstallmentDetailsScreenTest)
#include "InstallmentDetailsScreenTest.moc"
