/*
 * Drives the debt book screens, sheets and dialogs in a test window over a local store, then
 * compares what the widgets show with the rows that were written. Each test builds its own shop
 * with one page, opens a screen through the window's navigator, and waits on the event loop for
 * loading to end before it acts. The tests about slow writes and checks put a reply-holding client
 * between the screens and the store: hold, press, look at the waiting state, release, look at the
 * result. The expected figures come from the fixture: 900 bought, 250 paid, 650 left, against a
 * limit of 1,000.
 */
#include "backend/local/LocalBackendClient.h"
#include "common/views/PasswordConfirmDialog.h"
#include "debtbooks/AddDebtPageSheet.h"
#include "debtbooks/CreditLimitExceededDialog.h"
#include "debtbooks/DebtBookShell.h"
#include "debtbooks/DebtEntryTile.h"
#include "debtbooks/DebtInvoicePreviewScreen.h"
#include "debtbooks/DebtPageDetailsScreen.h"
#include "debtbooks/DebtPageDetailsState.h"
#include "debtbooks/DebtPageScreen.h"
#include "debtbooks/DebtPagesScreen.h"
#include "debtbooks/DebtPagesState.h"
#include "debtbooks/DebtPaymentSavedDialog.h"
#include "debtbooks/DebtViews.h"
#include "debtbooks/EditDebtPageSheet.h"
#include "debtbooks/ReceiveDebtPaymentSheet.h"
#include "debtbooks/ReceiveDebtPaymentState.h"
#include "installments/receive/ReceiveAmountCard.h"
#include "installments/receive/ReceiveNoteFields.h"
#include "support/Await.h"
#include "support/HeldReplies.h"
#include "support/MerchantStore.h"
#include "support/TestWindow.h"
#include "ui/BusyButton.h"
#include "ui/BusyIndicator.h"
#include "ui/OverlayLayer.h"
#include "ui/Overlays.h"
#include "ui/SheetLayer.h"
#include "ui/Theme.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPrintPreviewWidget>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QUrlQuery>

using namespace velto;
using namespace velto::debtbooks;

namespace {

// A book with one page of three items and one payment, for a customer with a phone.
struct ShopWithAPage
{
    // Members are initialised in the order they are declared, and each row below needs the ids of
    // those above it: the store first, then the customer and the book, then the page that points
    // to both. Moving one up would insert a row with an empty id.
    test::MerchantStore m;
    QString customer = test::addCustomer(m.store.client(), m.merchant.id, QStringLiteral("أحمد علي"));
    QString book = test::insertReturningId(m.store.client(), QStringLiteral("debt_books"),
                                           RowMap{{"user_id", m.merchant.id},
                                                  {"name", QStringLiteral("دفتر السوق")},
                                                  {"color", QStringLiteral("#3b82f6")}});
    // Several tests lean on these values. The limit of 1,000 leaves 100 of room above the 900 of
    // items, so an item of 101 passes it, and page number 3 is why automatic numbering answers 4.
    QString page = test::insertReturningId(m.store.client(), QStringLiteral("debt_pages"),
                                           RowMap{{"user_id", m.merchant.id},
                                                  {"book_id", book},
                                                  {"client_id", customer},
                                                  {"page_number", 3},
                                                  {"page_name", QStringLiteral("صفحة رقم 3")},
                                                  {"credit_limit", 1000},
                                                  {"due_date", QStringLiteral("2025-08-01")}});
    QStringList entries;

    // Fills the page once its id is known: 400 + 300 + 200 = 900 bought and 250 paid, which leaves
    // 650. Changing an amount here moves the totals expected in several tests.
    ShopWithAPage()
    {
        // The first name is long so that its tile has to shorten it. The second item, at 300, is
        // the one deleted later, which brings the total from 900 to 600, so the order matters too.
        const QList<std::pair<QString, double>> items{
            {QStringLiteral("كيس رز بسمتي ٥ كغم من النوع الممتاز للعائلة"), 400},
            {QStringLiteral("زيت"), 300},
            {QStringLiteral("سكر"), 200}};
        for (const auto& [name, amount] : items)
            entries.append(
                test::insertReturningId(m.store.client(), QStringLiteral("debt_entries"),
                                        RowMap{{"user_id", m.merchant.id},
                                               {"page_id", page},
                                               {"client_id", customer},
                                               {"item_name", name},
                                               {"amount", amount},
                                               {"entry_date", QStringLiteral("2025-07-14T18:30:00")}}));
        // The payment carries a note because the details screen is later searched for its note
        // button.
        test::insertReturningId(m.store.client(), QStringLiteral("debt_payments"),
                                RowMap{{"user_id", m.merchant.id},
                                       {"page_id", page},
                                       {"client_id", customer},
                                       {"amount_paid", 250},
                                       {"payment_note", QStringLiteral("دفعة أولى نقدًا")},
                                       {"payment_date", QStringLiteral("2025-07-15")}});
    }
    // Counts the whole table, with no filter by page or merchant, so the fixture's own rows are
    // included: 3 entries, 1 payment and 1 page before a test acts. It reads the store's database
    // directly, past any held reply, and so sees a row whose reply is still waiting.
    int stored(const QString& table)
    {
        return test::scalar(m.store.client().database(), QStringLiteral("SELECT count(*) FROM ") + table)
            .toInt();
    }
    // Repeats by hand the name, customer and limit stored in the page row above. The two must be
    // changed together, or the screen is opened with values that differ from the store.
    DebtPageArgs args() const
    {
        return DebtPageArgs{page, QStringLiteral("صفحة رقم 3"), QStringLiteral("أحمد علي"), customer, 1000};
    }
    // Opens the page's screen directly, without going through the book's list, and returns it once
    // its first load has ended.
    DebtPageScreen* openPage(test::TestWindow& w)
    {
        auto* screen = new DebtPageScreen(m.fx.context, args());
        w.navigator->push(screen);
        // QTRY_VERIFY leaves the enclosing function with a plain return, which does not compile in
        // a function that returns a value. The lambda gives it a void function to leave; after a
        // timeout the failure is recorded and the caller still gets its pointer.
        [&] { QTRY_VERIFY(!screen->state()->isLoading()); }();
        return screen;
    }
    DebtPagesScreen* openBook(test::TestWindow& w) { return openBook(w, m.fx.context); }
    // Opens the book's shell and returns the list of pages inside it. Passing a context lets a
    // test put its own client behind the screens, while the shorter overload uses the shop's.
    DebtPagesScreen* openBook(test::TestWindow& w, AppContext& context)
    {
        auto* shell =
            new DebtBookShell(context, book, QStringLiteral("دفتر السوق"), QStringLiteral("#3b82f6"), {});
        w.navigator->push(shell);
        auto* pages = qobject_cast<DebtPagesScreen*>(shell->currentScreen());
        // The null check comes first, so a shell whose current screen is of another type ends in a
        // failed wait and not in a call through a null pointer.
        [&] { QTRY_VERIFY(pages && !pages->state()->isLoading()); }();
        return pages;
    }
};

// Entrances run their course before a picture is taken; without pictures nothing waits.
void settle(int ms)
{
    // The variable's presence is what counts, even if its value is empty. Since the pause is
    // skipped in ordinary runs, no check may depend on it; a step that needs time has to wait by
    // itself.
    if (qEnvironmentVariableIsSet("VELTO_SHOTS"))
        QTest::qWait(ms);
}

// Polls the widget tree under top, at any depth, until a T exists, and returns the first one
// found. If none appears in time the failure is recorded and the result is null.
template <typename T> T* waitFor(QWidget& top)
{
    T* found = nullptr;
    [&] { QTRY_VERIFY((found = top.findChild<T*>())); }();
    return found;
}

// The spinner shown on its own over a sheet, not one inside a button.
ui::BusyIndicator* coverSpinner(const QWidget& top)
{
    // Looks at the direct parent alone to tell a button's own ring from a cover. Hidden spinners
    // are passed over, because a button's ring can exist without being shown.
    for (auto* spinner : top.findChildren<ui::BusyIndicator*>())
        if (spinner->isVisible() && !qobject_cast<ui::BusyButton*>(spinner->parentWidget()))
            return spinner;
    return nullptr;
}

} // namespace

// Qt Test runs the private slots one after another. They share no fixture, so a test can be added,
// moved or run alone without touching the others.
class DebtPageViewsTest : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the first test, so the theme is in place before a window is built and sizes
    // are measured.
    void initTestCase() { ui::Theme::apply(*qApp); }

    void thePageShowsItsItemsAndAsksBeyondTheLimit()
    {
        ShopWithAPage f;
        test::TestWindow w;
        DebtPageScreen* screen = f.openPage(w);
        QCOMPARE(screen->tiles().size(), 3);
        // The total is what was bought: 900, not the 650 left after the payment.
        QVERIFY(screen->totalLabel()->text().contains(QStringLiteral("900")));
        QVERIFY(screen->customerLabel()->text().contains(QStringLiteral("أحمد علي")));
        // Checked while the tile is still collapsed; the tile is opened afterwards for the
        // picture.
        QVERIFY(screen->tiles().first()->shownName().endsWith(QStringLiteral("...")));
        screen->tiles().first()->setExpanded(true);
        settle(900);
        test::shoot(&w.top, QStringLiteral("debt-page"));
        screen->tiles().first()->setExpanded(false);

        // 900 + 101 passes the limit of 1,000: the merchant is asked with both amounts.
        screen->itemEdit()->setText(QStringLiteral("حليب"));
        screen->priceEdit()->setText(QStringLiteral("101"));
        screen->addButton()->click();
        auto* dialog = waitFor<CreditLimitExceededDialog>(w.top);
        QVERIFY(dialog->findChild<QLabel*>(QStringLiteral("limitLine"))
                    ->text()
                    .contains(QStringLiteral("1,000")));
        // The amount asked about is the total as it would become, 900 + 101, although nothing has
        // been written yet.
        QVERIFY(dialog->findChild<QLabel*>(QStringLiteral("totalLine"))
                    ->text()
                    .contains(QStringLiteral("1,001")));
        settle(200);
        test::shoot(&w.top, QStringLiteral("debt-page-credit-limit"));
        dialog->cancelButton()->click();
        QTRY_VERIFY(!w.top.findChild<CreditLimitExceededDialog*>());
        // Cancelling keeps what was typed and stores nothing, so the next press of the button
        // offers the same item again.
        QCOMPARE(screen->priceEdit()->text(), QStringLiteral("101"));
        QCOMPARE(f.stored(QStringLiteral("debt_entries")), 3);

        screen->addButton()->click();
        // The earlier refusal is not remembered as an answer: the second press asks anew, and this
        // time the item is written, the item field is emptied and the total grows.
        waitFor<CreditLimitExceededDialog>(w.top)->continueButton()->click();
        QTRY_COMPARE(screen->tiles().size(), 4);
        QVERIFY(screen->itemEdit()->text().isEmpty());
        QCOMPARE(f.stored(QStringLiteral("debt_entries")), 4);
        QVERIFY(screen->totalLabel()->text().contains(QStringLiteral("1,001")));
    }

    void theAddCardStacksOnANarrowWindow()
    {
        ShopWithAPage f;
        test::TestWindow w(QSize(560, 900));
        DebtPageScreen* screen = f.openPage(w);
        QVERIFY(screen->isNarrow());
        QCOMPARE(screen->addButton()->text(), QStringLiteral("إضافة"));
        // The resize reaches the screen through the event loop, so the change of layout is waited
        // for. The button's longer label belongs to the wide layout.
        w.top.resize(1200, 900);
        QTRY_VERIFY(!screen->isNarrow());
        QCOMPARE(screen->addButton()->text(), QStringLiteral("إضافة المادة"));
    }

    void anItemIsDeletedBehindThePassword()
    {
        ShopWithAPage f;
        test::TestWindow w;
        DebtPageScreen* screen = f.openPage(w);
        DebtEntryTile* tile = screen->tiles().at(1);
        // The press lands near the tile's top left corner and opens it, before its delete button
        // is used.
        QTest::mouseClick(tile, Qt::LeftButton, {}, QPoint(20, 10));
        QVERIFY(tile->isExpanded());
        tile->deleteButton()->click();
        auto* gate = waitFor<PasswordConfirmDialog>(w.top);
        test::typeText(gate->passwordField(), f.m.merchant.password);
        gate->checkButton()->click();
        QTRY_COMPARE(f.stored(QStringLiteral("debt_entries")), 2);
        QTRY_COMPARE(screen->tiles().size(), 2);
        // The open state belonged to the deleted tile and must not pass to one that stays.
        QVERIFY(!screen->tiles().first()->isExpanded());
        QVERIFY(screen->totalLabel()->text().contains(QStringLiteral("600")));
    }

    // While the password is checked, neither of the dialog's buttons nor Escape does anything;
    // the check's answer goes on as before.
    void thePasswordDialogWaitsForItsCheck()
    {
        ShopWithAPage f;
        // The held client wraps the same store, and the second context shares its preferences and
        // clock, so the dialog checks against the merchant the fixture created.
        test::HeldReplies held(f.m.store.client());
        test::FakeContext fx(held, f.m.store.prefs, f.m.store.clock);
        test::TestWindow w{test::TestWindowOptions{.homePage = true}};
        // The task starts at once and is kept, not awaited. Awaiting it here would block the test,
        // since its answer depends on the steps below.
        QCoro::Task<bool> asked = confirmDebtPassword(w.home, fx.context);
        auto* gate = waitFor<PasswordConfirmDialog>(w.top);
        test::typeText(gate->passwordField(), f.m.merchant.password);
        // Set after the dialog is up and before the button is pressed, so the reply held back is
        // the one the check asks for.
        held.hold(QStringLiteral("users_full_profile"), QueryKind::Select);
        gate->checkButton()->click();
        QTRY_COMPARE(held.waiting(), 1);
        QVERIFY(gate->busy());
        QVERIFY(!gate->cancelButton()->isEnabled());
        QTest::keyClick(gate->passwordField(), Qt::Key_Escape);
        // That nothing happens cannot be polled for, so a short fixed wait gives an unwanted close
        // the time to show itself.
        QTest::qWait(50);
        QCOMPARE(w.host->modalCount(), 1);
        // The release has to come before the task is awaited; until then the check has no reply to
        // finish with.
        held.release();
        QVERIFY(test::run(std::move(asked)));
        QTRY_COMPARE(w.host->modalCount(), 0);
    }

    void theInvoiceIsPreviewedOnA4OrLetter()
    {
        ShopWithAPage f;
        test::TestWindow w;
        DebtPageScreen* screen = f.openPage(w);
        screen->printButton()->click();
        DebtInvoicePreviewScreen* preview = nullptr;
        // The cast is repeated on each poll, because the preview becomes the navigator's top
        // screen some time after the press.
        QTRY_VERIFY((preview = qobject_cast<DebtInvoicePreviewScreen*>(w.navigator->top())));
        QTRY_COMPARE(preview->pageCount(), 1);
        // The file name joins the page's name and the customer's with an underscore.
        QCOMPARE(preview->fileName(), QStringLiteral("صفحة رقم 3_أحمد علي.pdf"));
        QCOMPARE(preview->title(), QStringLiteral("معاينة الطباعة"));
        settle(100);
        test::shoot(&w.top, QStringLiteral("debt-invoice-preview"));
        preview->letterButton()->click();
        QVERIFY(preview->letterButton()->isChecked());
        QCOMPARE(preview->paper().pageSize().id(), QPageSize::Letter);
        // Pages are counted again for the new paper, so the number is waited for and not read at
        // once.
        QTRY_COMPARE(preview->pageCount(), 1);
    }

    void theInvoiceGoesToTheCustomersChat()
    {
        ShopWithAPage f;
        test::TestWindow w;
        DebtPageScreen* screen = f.openPage(w);
        // Without WhatsApp a chat opens with the invoice's title, to the stored "+964…" number.
        f.m.fx.whatsAppFiles.installed = false;
        test::run(screen->sendInvoice());
        QCOMPARE(f.m.fx.links.opened.size(), 1);
        const QUrl chat = f.m.fx.links.opened.first();
        QCOMPARE(chat.path(), QStringLiteral("/9647701112233"));
        // Arabic text is percent-encoded inside a link, so it is fully decoded before the
        // comparison.
        QCOMPARE(QUrlQuery(chat).queryItemValue(QStringLiteral("text"), QUrl::FullyDecoded),
                 QStringLiteral("فاتورة المبيعات اليومية"));
        QVERIFY(!screen->state()->isSending());

        f.m.fx.whatsAppFiles.installed = true;
        test::run(screen->sendInvoice());
        // With the app present the same call hands over a file: the entry pairs the list of paths
        // with the number, again without its plus sign.
        QCOMPARE(f.m.fx.whatsAppFiles.sends.size(), 1);
        QCOMPARE(f.m.fx.whatsAppFiles.sends.first().second, QStringLiteral("9647701112233"));
        const QString path = f.m.fx.whatsAppFiles.sends.first().first.first();
        QVERIFY(path.startsWith(QStringLiteral("/tmp/fake/فاتورة المبيعات اليومية_")));
        // A PDF file begins with these four characters, so this shows that a document was written
        // under the path that was sent.
        QVERIFY(f.m.fx.files.m_files.value(path).startsWith("%PDF"));
    }

    void aCashPaymentIsReceivedFromThePagesList()
    {
        ShopWithAPage f;
        test::TestWindow w;
        DebtPagesScreen* pages = f.openBook(w);
        QCOMPARE(pages->state()->shownPages().size(), 1);
        pages->openReceiveDebtPayment(0);
        auto* sheet = waitFor<ReceiveDebtPaymentSheet>(w.top);
        QCOMPARE(sheet->title()->text(), QStringLiteral("استلام دفعة — صفحة رقم 3"));
        // The amount is filled in beforehand with what is left on the page: 900 - 250 = 650.
        QCOMPARE(sheet->amountCard()->text(), QStringLiteral("650"));
        settle(900);
        test::shoot(&w.top, QStringLiteral("debt-receive"));
        // A note typed and then unticked is not saved.
        sheet->notes()->check()->setChecked(true);
        sheet->notes()->edit()->setPlainText(QStringLiteral("ملاحظة"));
        QCOMPARE(sheet->state()->noteText, QStringLiteral("ملاحظة"));
        // Unticking clears the note in the state, which is what a later save would read.
        sheet->notes()->check()->setChecked(false);
        QVERIFY(sheet->state()->noteText.isEmpty());
        sheet->amountCard()->edit()->setText(QStringLiteral("0"));
        sheet->confirmButton()->click();
        QTRY_VERIFY(w.top.findChild<QPushButton*>(QStringLiteral("PaymentRefusalDialog")) ||
                    w.top.findChild<QWidget*>(QStringLiteral("PaymentRefusalDialog")));
        // A payment of zero is refused before anything is written, so the fixture's payment is
        // still the only row.
        QCOMPARE(f.stored(QStringLiteral("debt_payments")), 1);
        ui::closeOverlay(w.top.findChild<QWidget*>(QStringLiteral("PaymentRefusalDialog")));
        QTRY_VERIFY(!w.top.findChild<QWidget*>(QStringLiteral("PaymentRefusalDialog")));

        // The grouped text must be read as 1250. It is more than the 650 left and is accepted all
        // the same, so the balance falls below zero: 650 - 1,250 = -600.
        sheet->amountCard()->edit()->setText(QStringLiteral("1,250"));
        sheet->confirmButton()->click();
        auto* saved = waitFor<DebtPaymentSavedDialog>(w.top);
        QCOMPARE(f.stored(QStringLiteral("debt_payments")), 2);
        QTRY_VERIFY(!w.top.findChild<ReceiveDebtPaymentSheet*>());
        settle(800);
        test::shoot(&w.top, QStringLiteral("debt-payment-saved"));
        saved->closeButton()->click();
        // The list read the page again: 900 bought, 1,500 paid.
        QTRY_COMPARE(pages->state()->allPages().first().value(QStringLiteral("remaining")).toDouble(),
                     -600.0);
    }

    // The merchant tries to close the receive sheet while its payment is being written.
    void aReceiveSheetStaysOpenUntilItsPaymentIsWritten()
    {
        ShopWithAPage f;
        test::HeldReplies held(f.m.store.client());
        test::FakeContext fx(held, f.m.store.prefs, f.m.store.clock);
        test::TestWindow w;
        DebtPagesScreen* pages = f.openBook(w, fx.context);
        pages->openReceiveDebtPayment(0);
        // Guarded pointers turn null when their widget is deleted, which lets the later check fail
        // cleanly if the sheet did close.
        const QPointer<ReceiveDebtPaymentSheet> sheet = waitFor<ReceiveDebtPaymentSheet>(w.top);
        const QPointer<ui::SheetLayer> layer =
            qobject_cast<ui::SheetLayer*>(ui::OverlayHost::of(sheet)->layerOf(sheet));
        QVERIFY(layer);
        // The sheet must have finished sliding in before its rectangle is read, or the taps and
        // the pull below would aim at places it has already left.
        QTRY_COMPARE(layer->progress(), 1.0);
        sheet->amountCard()->edit()->setText(QStringLiteral("150"));
        held.hold(QStringLiteral("debt_payments"), QueryKind::Insert);
        sheet->confirmButton()->click();
        // The row is in the store; its reply has not come back.
        QTRY_COMPARE(held.waiting(), 1);
        QCOMPARE(f.stored(QStringLiteral("debt_payments")), 2);

        // A tap on the barrier, Escape, the back button and a pull on the handle.
        const QRect surface = layer->surfaceRect();
        // Five pixels from the layer's top edge is meant to fall above the sheet, on the barrier.
        QTest::mouseClick(layer, Qt::LeftButton, {}, QPoint(surface.center().x(), 5));
        QTest::keyClick(layer, Qt::Key_Escape);
        QTest::mouseClick(layer, Qt::BackButton, {}, surface.center());
        const QPoint handle(surface.center().x(), surface.top() + 8);
        const QPoint down = handle + QPoint(0, surface.height() - 20);
        // The pull covers nearly the sheet's whole height and passes through a halfway point, so
        // the layer sees a drag and not a single jump.
        QTest::mousePress(layer, Qt::LeftButton, {}, handle);
        QTest::mouseMove(layer, (handle + down) / 2);
        QTest::mouseMove(layer, down);
        QTest::mouseRelease(layer, Qt::LeftButton, {}, down);
        // Leaves a closing animation time to run; without the wait a sheet already on its way out
        // could still pass the checks.
        QTest::qWait(400);
        QVERIFY(sheet && layer);
        QVERIFY(!layer->isClosing());
        QVERIFY(sheet->confirmButton()->isBusy());

        held.release();
        auto* saved = waitFor<DebtPaymentSavedDialog>(w.top);
        QVERIFY(saved->findChild<QLabel*>() != nullptr);
        QStringList texts;
        for (const QLabel* label : saved->findChildren<QLabel*>())
            texts.append(label->text());
        QVERIFY2(texts.contains(QStringLiteral("تم حفظ الدفعة بنجاح")), qPrintable(texts.join(u'|')));
        QTRY_VERIFY(!w.top.findChild<ReceiveDebtPaymentSheet*>());
        // Still the fixture's row and one new one: the attempts to close did not cause a second
        // write.
        QCOMPARE(f.stored(QStringLiteral("debt_payments")), 2);
        saved->closeButton()->click();
        // The list shows the page's new balance: 900 bought, 250 + 150 paid.
        QTRY_COMPARE(pages->state()->allPages().first().value(QStringLiteral("remaining")).toDouble(), 500.0);
    }

    // A new page's sheet is covered by a spinner while the page is written: neither Escape nor
    // another press of its button sends the page twice, and the cover goes with the reply.
    void anAddedPagesSheetIsCoveredUntilThePageIsWritten()
    {
        ShopWithAPage f;
        test::HeldReplies held(f.m.store.client());
        test::FakeContext fx(held, f.m.store.prefs, f.m.store.clock);
        test::TestWindow w;
        DebtPagesScreen* pages = f.openBook(w, fx.context);
        pages->openAddDebtPageSheet();
        const QPointer<AddDebtPageSheet> sheet = waitFor<AddDebtPageSheet>(w.top);
        // Sets the customer directly, without going through a picker.
        sheet->chooseCustomer(f.customer, QStringLiteral("أحمد علي"));
        sheet->numberEdit()->setText(QStringLiteral("7"));
        sheet->nameEdit()->setText(QStringLiteral("صفحة رقم 7"));
        held.hold(QStringLiteral("debt_pages"), QueryKind::Insert);
        sheet->saveButton()->click();
        QTRY_COMPARE(held.waiting(), 1);
        QTRY_VERIFY(coverSpinner(w.top));
        QTest::keyClick(coverSpinner(w.top), Qt::Key_Escape);
        // A click made in code does not pass through the widgets lying on top, so the cover alone
        // cannot stop it. The sheet itself has to ignore the second press.
        sheet->saveButton()->click();
        QTest::qWait(50);
        QVERIFY(sheet && coverSpinner(w.top));
        QCOMPARE(f.stored(QStringLiteral("debt_pages")), 2);
        held.release();
        // The guarded pointer turning null shows that the sheet was deleted, not just hidden.
        QTRY_VERIFY(!sheet);
        QTRY_VERIFY(!coverSpinner(w.top));
        QCOMPARE(f.stored(QStringLiteral("debt_pages")), 2);
    }

    void theDetailsShowThePageAndItsEdit()
    {
        ShopWithAPage f;
        test::TestWindow w;
        DebtPagesScreen* pages = f.openBook(w);
        pages->openDebtPageDetails(0);
        DebtPageDetailsScreen* details = nullptr;
        QTRY_VERIFY((details = qobject_cast<DebtPageDetailsScreen*>(w.navigator->top())));
        // Values are read after the placeholder has gone, since before that the page's data is not
        // shown.
        QTRY_VERIFY(!details->showsPlaceholder());
        QCOMPARE(details->state()->payments().size(), 1);
        QVERIFY(details->infoValue(QStringLiteral("السقف المالي")).contains(QStringLiteral("1,000")));
        QVERIFY(details->infoValue(QStringLiteral("المتبقي على الصفحة")).contains(QStringLiteral("650")));
        QVERIFY(details->infoValue(QStringLiteral("تاريخ الاستحقاق")).contains(QStringLiteral("2025-08-01")));
        QVERIFY(details->findChild<QToolButton*>(QStringLiteral("paymentNote")));
        settle(900);
        test::shoot(&w.top, QStringLiteral("debt-page-details"));

        details->openEditDebtPageSheet();
        auto* sheet = waitFor<EditDebtPageSheet>(w.top);
        QCOMPARE(sheet->nameEdit()->text(), QStringLiteral("صفحة رقم 3"));
        QCOMPARE(sheet->customerEdit()->text(), QStringLiteral("أحمد علي"));
        QCOMPARE(sheet->dueDate(), QDate(2025, 8, 1));
        settle(400);
        test::shoot(&w.top, QStringLiteral("debt-page-edit"));
        // The due date stands as the fields above it do: its box as high and as wide as the
        // credit limit's, edge to edge under it.
        auto* due = sheet->findChild<QPushButton*>(QStringLiteral("dueDate"));
        QCOMPARE(due->findChild<QLineEdit*>(QStringLiteral("dueDateText"))->text(),
                 QStringLiteral("2025-08-01"));
        QWidget* dueBox = due->findChild<QWidget*>(QStringLiteral("fieldBox"));
        QWidget* limitBox = sheet->limitEdit()->parentWidget();
        // The two boxes have different parents, so both are mapped into the sheet's coordinates
        // before their edges are compared.
        const QRect dueRect(dueBox->mapTo(sheet, QPoint()), dueBox->size());
        const QRect limitRect(limitBox->mapTo(sheet, QPoint()), limitBox->size());
        QCOMPARE(dueRect.height(), limitRect.height());
        QCOMPARE(dueRect.left(), limitRect.left());
        QCOMPARE(dueRect.width(), limitRect.width());
        sheet->nameEdit()->setText(QStringLiteral("حساب أحمد"));
        sheet->limitEdit()->setText(QStringLiteral("2,500"));
        // While the number is fetched the button takes no press and a ring stands in its label.
        ui::BusyButton* autoNumber = sheet->autoNumberButton();
        QList<bool> ringShown;
        // The busy state may come and go between two polls, so it is recorded from the signal,
        // connected before the press. A single true in the list means the button went busy once,
        // with its label empty and its ring turning.
        connect(autoNumber, &ui::BusyButton::busyChanged, this, [&ringShown, autoNumber](bool busy) {
            if (busy)
                ringShown.append(!autoNumber->isEnabled() && autoNumber->text().isEmpty() &&
                                 autoNumber->spinner()->isVisible() && autoNumber->spinner()->isSpinning());
        });
        autoNumber->click();
        // The book's one page has number 3, so the next number offered is 4.
        QTRY_COMPARE(sheet->numberEdit()->text(), QStringLiteral("4"));
        QCOMPARE(ringShown, QList<bool>{true});
        QVERIFY(!autoNumber->isBusy() && autoNumber->isEnabled());
        QCOMPARE(autoNumber->text(), QStringLiteral("الترقيم التلقائي"));
        QVERIFY(!autoNumber->spinner()->isVisible());
        sheet->saveButton()->click();
        QTRY_VERIFY(!w.top.findChild<EditDebtPageSheet*>());
        QTRY_COMPARE(details->infoValue(QStringLiteral("اسم الصفحة")), QStringLiteral("حساب أحمد"));
        QVERIFY(details->infoValue(QStringLiteral("السقف المالي")).contains(QStringLiteral("2,500")));
        // The list that opened the details holds the edit before it reads the pages again.
        QCOMPARE(pages->state()->allPages().first().text(QStringLiteral("page_name")),
                 QStringLiteral("حساب أحمد"));
        // The table holds a single page, so the query needs no condition. The value 4 shows that
        // the fetched number was saved along with the typed name and limit.
        QCOMPARE(
            test::scalar(f.m.store.client().database(), QStringLiteral("SELECT page_number FROM debt_pages"))
                .toInt(),
            4);
    }
};

// Supplies a main function that creates the application and runs the class. The moc file is
// included after it because the class with Q_OBJECT is declared in a source file, not in a header.
QTEST_MAIN(DebtPageViewsTest)
#include "DebtPageViewsTest.moc"
