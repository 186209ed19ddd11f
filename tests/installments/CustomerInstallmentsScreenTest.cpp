// The customer's page on screen over the embedded store: the header and its call, one card per
// contract with its status, tint and figures, the payments of an opened card, the search and its
// clear button, another merchant's customer, and the hand-overs of a card.
#include "installments/account/CustomerInstallmentsScreen.h"

#include "common/PreferenceKeys.h"
#include "common/views/DeleteCountdownDialog.h"
#include "common/views/PasswordConfirmDialog.h"
#include "installments/InstallmentStatusChip.h"
#include "installments/account/CustomerInstallmentCard.h"
#include "installments/account/CustomerInstallmentsState.h"
#include "installments/account/InstallmentDetailsScreen.h"
#include "installments/account/InstallmentDetailsState.h"
#include "installments/account/PaymentHistoryTable.h"
#include "installments/receive/ReceiveInstallmentSheet.h"
#include "support/FakeContext.h"
#include "support/StoreFixture.h"
#include "support/TestWindow.h"
#include "ui/BusyButton.h"
#include "ui/Navigator.h"
#include "ui/OverlayLayer.h"
#include "ui/Overlays.h"
#include "ui/SnackBar.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace velto;
using namespace velto::installments;

namespace {

// The fake clock stands at 2025-07-15 10:00.
struct Fixture
{
    // Members are built in the order they are declared. The merchant signs up through the store's
    // client, and the fake context takes that same client with the store's preferences and clock,
    // so the store has to stay first.
    test::StoreFixture store;
    const test::Account merchant = test::signUpMerchant(store.client(), QStringLiteral("7701234567"));
    test::FakeContext fx{store.client(), store.prefs, store.clock};
    test::TestWindow window{test::TestWindowOptions{.homePage = true}};
    QString customer;
    QStringList contracts; // in the page's order, newest first
    // Null until open() has run, so a test has to call open() before it reads the page through
    // this pointer.
    CustomerInstallmentsScreen* screen = nullptr;

    // The phone is a QVariant so that a test can pass a null one and get a customer stored without
    // a number.
    explicit Fixture(const QVariant& phone = QStringLiteral("+9647701112233"))
    {
        // The page shows only what belongs to the merchant whose id is kept under this key, so it
        // has to be stored before open() starts a load.
        test::must(store.prefs.setText(prefkey::UserID, merchant.id), "store the merchant");
        // With the fake link opener in the context, a test can read which links and files were
        // handed over, or make the opener refuse.
        fx.context.links = &fx.links;
        // The customer goes in before the contracts because add() writes its id into the rows it
        // seeds.
        customer = store.seed("customers",
                              {{"user_id", merchant.id}, {"cust_name", "سارة محمد"}, {"cust_phone", phone}});
        const QString group = store.seed("groups", {{"user_id", merchant.id}, {"group_name", "السوق"}});
        // The creation days run 3, 2 and 1 June, so appending the ids in this order already gives
        // the newest first order, and contracts.first() is the page's first card. Against the
        // clock's 15 July the three are late, due today and paid off. Another contract added here
        // would shift the indexes the tests use.
        add("ABC Phone", "2025-05-20", 600000, "monthly", group, "2025-06-03");
        add("ثلاجة سامسونج", "2025-07-15", 200000, "weekly", {}, "2025-06-02");
        add("تلفاز", "2025-06-01", 0, "daily", {}, "2025-06-01");
        // Both payments go to the first contract only; the tests rely on the second one having
        // none. They are seeded as plain rows beside a remaining amount of 600,000 that add() has
        // already set.
        store.seed("payments", {{"user_id", merchant.id},
                                {"customer_id", customer},
                                {"installment_id", contracts.first()},
                                {"amount_paid", 150000},
                                {"payment_date", "2025-04-20"},
                                {"notes", "دفعة أولى"}});
        // The half dinar shows that a fraction survives the formatting, and the missing note gives
        // an empty cell in the history table.
        store.seed("payments", {{"user_id", merchant.id},
                                {"customer_id", customer},
                                {"installment_id", contracts.first()},
                                {"amount_paid", 150000.5},
                                {"payment_date", "2025-05-20"}});
    }

    // Only the item, due date, remaining amount, type, group and creation day differ between
    // contracts. The total of 900,000 and the monthly payment of 150,000 are shared, which makes
    // six months for each of them.
    void add(const char* item, const char* due, double remaining, const char* type, const QVariant& group,
             const char* created)
    {
        contracts.append(store.seed("installments", {{"user_id", merchant.id},
                                                     {"customer_id", customer},
                                                     {"group_id", group},
                                                     {"item_type", item},
                                                     {"sponsor_name", "أبو علي"},
                                                     {"sale_price", 750000},
                                                     {"interest_rate", 20},
                                                     {"total_with_interest", 900000},
                                                     {"monthly_payment", 150000},
                                                     {"remaining_amount", remaining},
                                                     {"installment_type", type},
                                                     {"due_date", due},
                                                     {"created_at", QString(created) + "T10:00:00"}}));
    }

    // Puts the page on the navigator and returns once its load has ended, whether in contracts, a
    // failure or no customer. The caller checks which of these it was.
    void open(const QString& id)
    {
        screen = new CustomerInstallmentsScreen(fx.context, id);
        window.navigator->push(screen);
        QTRY_VERIFY(screen->body() != CustomerInstallmentsScreen::Body::Loading);
        QTest::qWait(700); // the entrance is over
    }

    // Gives an empty string while no snack bar is up, so a test can poll it until the expected
    // text appears.
    QString snackText() const
    {
        ui::SnackBar* bar = window.host->currentSnackBar();
        return bar ? bar->text() : QString();
    }

    // Null when no layer is open and also when the top layer holds something else. A test can
    // therefore wait on it both for the sheet to open and for it to give way to the saved dialog.
    ReceiveInstallmentSheet* sheet() const
    {
        ui::OverlayLayer* layer = window.host->topLayer();
        return layer ? qobject_cast<ReceiveInstallmentSheet*>(layer->content()) : nullptr;
    }

    // Sends a real mouse press to the middle of the head, 10 pixels from its top. A click opens a
    // closed card and closes an open one.
    void clickHead(CustomerInstallmentCard* card)
    {
        QTest::mouseClick(card->head(), Qt::LeftButton, {}, QPoint(card->head()->width() / 2, 10));
    }
};

} // namespace

class CustomerInstallmentsScreenTest : public QObject
{
    Q_OBJECT
private slots:
    void cardsShowStatusTintAndFigures()
    {
        Fixture f;
        f.open(f.customer);
        QCOMPARE(f.screen->body(), CustomerInstallmentsScreen::Body::Contracts);
        QCOMPARE(f.screen->nameText(), QStringLiteral("سارة محمد"));
        QVERIFY(f.screen->phoneText().contains(QStringLiteral("+9647701112233")));
        QVERIFY(f.screen->callButton()->isVisible());
        QCOMPARE(f.screen->countText(), QStringLiteral("الأقساط (3)"));
        QVERIFY(!f.screen->emptyView()->isVisible());

        // The cards come in the order of the page, so they can be compared with the expected list
        // by index.
        const QList<CustomerInstallmentCard*> cards = f.screen->shownCards();
        QCOMPARE(cards.size(), 3);
        struct Expected
        {
            QString title, status, due;
            CustomerInstallmentCard::Tint tint;
        };
        // From 20 May to 15 July there are 11 + 30 + 15 = 56 days, hence 56 days late. The second
        // is due on the clock's own day. The third was due on 1 June but has nothing remaining, so
        // it counts as finished and not as late.
        const QList<Expected> expected{
            {"ABC Phone", "متأخر 56 يوم", "تاريخ الاستحقاق: 20-05-2025",
             CustomerInstallmentCard::Tint::DueOrLate},
            {"ثلاجة سامسونج", "مستحق اليوم", "تاريخ الاستحقاق: 15-07-2025",
             CustomerInstallmentCard::Tint::DueOrLate},
            {"تلفاز", "مكتمل", "تاريخ الاستحقاق: 01-06-2025", CustomerInstallmentCard::Tint::Finished},
        };
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(cards[i]->titleText(), expected[i].title);
            QCOMPARE(cards[i]->statusChip()->text(), expected[i].status);
            QCOMPARE(cards[i]->dueText(), expected[i].due);
            QCOMPARE(cards[i]->tint(), expected[i].tint);
            // The required figure follows the shared monthly payment of 150,000, so it reads the
            // same on the finished card as on the others.
            QCOMPARE(cards[i]->requiredText(), QStringLiteral("المطلوب: 150,000 د.ع"));
            QVERIFY(!cards[i]->isExpanded());
        }
        test::shoot(f.screen, QStringLiteral("customer-page"));
    }

    void openedCardReadsItsPayments()
    {
        Fixture f;
        f.open(f.customer);
        CustomerInstallmentCard* late = f.screen->shownCards().first();
        f.clickHead(late);
        QVERIFY(late->isExpanded());
        // The payments arrive after the card has opened, so the table is compared only once its
        // loading has ended.
        QTRY_VERIFY(!late->history()->isLoading());
        // The rows stand in order of payment date, each with its amount, day and note.
        const QList<QStringList> cells{{"150,000 د.ع", "2025-04-20", "دفعة أولى"},
                                       {"150,000.5 د.ع", "2025-05-20", ""}};
        QCOMPARE(late->history()->cellTexts(), cells);
        QCOMPARE(late->history()->remainingMonthsText(), QStringLiteral("4 شهر")); // 6 months, 2 paid
        QVERIFY(late->detailTexts().contains(QStringLiteral("المجموعة: السوق")));
        // Between 20 May and 15 July one full month has passed, on 20 June. One month is counted
        // late, and the amount due on the next line is 1 × 150,000 = 150,000.
        QVERIFY(late->detailTexts().contains(QStringLiteral("الأشهر المتأخرة: 1 شهر")));
        QVERIFY(late->detailTexts().contains(QStringLiteral("المبلغ المستحق: (1 × 150,000) = 150,000 د.ع")));
        QTest::qWait(150); // the opened card's rows settle
        test::shoot(f.screen, QStringLiteral("customer-page-open"));

        // The contract due today has no payments and no overdue lines.
        CustomerInstallmentCard* today = f.screen->shownCards().at(1);
        f.clickHead(today);
        // A history without payments shows a message in place of rows. It is polled because this
        // card reads its own payments after the click.
        QTRY_COMPARE(today->history()->messageText(), QStringLiteral("لا توجد دفعات بعد."));
        for (const QString& line : today->detailTexts())
            QVERIFY2(!line.startsWith(QStringLiteral("الأشهر المتأخرة")), qPrintable(line));

        // The second click on the same head closes the card again, even though another card was
        // opened in between.
        f.clickHead(late);
        QVERIFY(!late->isExpanded());
    }

    void paymentReceivedFromACardRedrawsThePage()
    {
        Fixture f;
        f.open(f.customer);
        f.screen->shownCards().first()->receiveButton()->click();
        ReceiveInstallmentSheet* sheet = nullptr;
        // The assignment inside the check runs again at each poll, so the pointer holds the sheet
        // once the check passes. The extra parentheses mark the assignment as intended.
        QTRY_VERIFY((sheet = f.sheet()));
        QTest::qWait(400);
        test::shoot(f.screen->window(), QStringLiteral("customer-page-receive"));
        // No amount is typed, so the one the sheet proposes is saved. The remaining amount checked
        // below shows that it was one monthly payment: 600,000 - 150,000 = 450,000.
        sheet->confirmButton()->click();
        // The sheet closes at once and the page reloads behind the saved dialog.
        QTRY_VERIFY(!f.sheet());
        QTRY_COMPARE(f.screen->body(), CustomerInstallmentsScreen::Body::Contracts);
        // The card is taken from the page again after the payment instead of being kept from
        // before, because the reload redraws the page.
        CustomerInstallmentCard* card = f.screen->shownCards().first();
        QTRY_VERIFY(card->figures().openAmount == 450000);
        // Counted from the clock's 15 July, 30 days lead to 14 August. The new due date is thus
        // not simply one month after the old one of 20 May, which would still be in the past.
        QCOMPARE(card->statusChip()->text(), QStringLiteral("تبقى 30 يوم")); // the next due date
    }

    void finishedContractDeletedFromItsCard()
    {
        Fixture f;
        f.open(f.customer);
        CustomerInstallmentCard* finished = f.screen->shownCards().last();
        // Deleting is refused while money remains on a contract, so the test first makes sure that
        // the last card is the finished one.
        QCOMPARE(finished->tint(), CustomerInstallmentCard::Tint::Finished);
        finished->deleteButton()->click();
        PasswordConfirmDialog* gate = nullptr;
        QTRY_VERIFY((gate = f.window.top.findChild<PasswordConfirmDialog*>()));
        // The gate checks the password against the signed-in merchant, so it has to be the one the
        // account was signed up with.
        test::typeText(gate->passwordField(), f.merchant.password);
        gate->checkButton()->click();
        DeleteCountdownDialog* countdown = nullptr;
        QTRY_VERIFY((countdown = f.window.top.findChild<DeleteCountdownDialog*>()));
        // The button opens only on the tick after the count has reached 0, hence one tick more
        // than StartCount. Ticking by hand spares the test the real seconds; with a tick fewer the
        // click below would do nothing.
        for (int tick = 0; tick < DeleteCountdownDialog::StartCount + 1; ++tick)
            countdown->tick();
        countdown->confirmButton()->click();
        // The page loads again without the contract.
        QTRY_COMPARE(f.screen->shownCards().size(), 2);
        QCOMPARE(f.screen->countText(), QStringLiteral("الأقساط (2)"));
        for (CustomerInstallmentCard* card : f.screen->shownCards())
            QVERIFY(card->titleText() != QStringLiteral("تلفاز"));
    }

    void searchNarrowsAndClears()
    {
        Fixture f;
        f.open(f.customer);
        // Lower case letters find "ABC Phone", so the search ignores case. The results are
        // compared without polling because the cards are narrowed as the text changes, with no new
        // load.
        test::typeText(f.screen->searchField(), QStringLiteral("abc"));
        QCOMPARE(f.screen->shownCards().size(), 1);
        QCOMPARE(f.screen->shownCards().first()->titleText(), QStringLiteral("ABC Phone"));
        QCOMPARE(f.screen->countText(), QStringLiteral("الأقساط (1)"));

        test::typeText(f.screen->searchField(), QStringLiteral("zz"));
        QVERIFY(f.screen->shownCards().isEmpty());
        QCOMPARE(f.screen->countText(), QStringLiteral("الأقساط (0)"));
        // The customer does have contracts and only the search hides them, so the empty view comes
        // with its clear button. For a customer without contracts the same view appears without
        // that button, as failedLoadOffersARetry() checks.
        QVERIFY(f.screen->emptyView()->isVisible());
        QVERIFY(f.screen->clearSearchButton()->isVisible());
        test::shoot(f.screen, QStringLiteral("customer-page-empty-search"));

        // One press empties the field and brings back the three cards at once.
        f.screen->clearSearchButton()->click();
        QVERIFY(f.screen->searchField()->text().isEmpty());
        QCOMPARE(f.screen->shownCards().size(), 3);
        QVERIFY(!f.screen->emptyView()->isVisible());
    }

    void callThatTheMachineRefusesSaysSo()
    {
        Fixture f;
        f.fx.links.accept = false;
        f.open(f.customer);
        f.screen->callButton()->click();
        // The fake keeps the link even when it refuses it, so this shows that the page tried
        // exactly once and with the right number.
        QCOMPARE(f.fx.links.opened, QList<QUrl>{QUrl("tel:+9647701112233")});
        QTRY_COMPARE(f.snackText(), QStringLiteral("تعذر إجراء الاتصال"));
    }

    void customerWithoutPhoneHasNoCallButton()
    {
        // The braces matter: with round brackets this line would declare a function and not an
        // object.
        Fixture f{QVariant()};
        f.open(f.customer);
        QCOMPARE(f.screen->phoneText(), QStringLiteral("بدون رقم"));
        QVERIFY(!f.screen->callButton()->isVisible());
    }

    void failedLoadOffersARetry()
    {
        // This test uses the context's own in-memory backend and not the embedded store, because
        // that backend can be told to fail a chosen call.
        test::FakeContext fx;
        const QString uid = fx.addMerchant(QStringLiteral("+9647701234567"), QStringLiteral("Secret-123"));
        fx.backend.tables["customers"].append(RowMap{{"id", "c1"}, {"user_id", uid}, {"cust_name", "علي"}});
        // Fails one read of the contracts and leaves the customer's read alone, so a failure of
        // the contracts is enough to bring up the error. Nothing is set again later, which lets
        // the retry succeed.
        fx.backend.failNext.insert("installments:select",
                                   Error::of(QLatin1StringView("down"), "انقطع الاتصال"));
        test::TestWindow window{test::TestWindowOptions{.homePage = true}};
        auto* screen = new CustomerInstallmentsScreen(fx.context, "c1");
        window.navigator->push(screen);
        QTRY_COMPARE(screen->body(), CustomerInstallmentsScreen::Body::Failed);
        // The page puts its own opening words before the error's message; the state's errorText()
        // holds the message alone.
        QCOMPARE(screen->errorText(), QStringLiteral("حدث خطأ: انقطع الاتصال"));
        test::shoot(screen, QStringLiteral("customer-page-failed"));
        screen->retryButton()->click();
        // A customer without contracts still ends in the Contracts body, with a count of 0 and the
        // empty view. NoCustomer is kept for a customer that was not found.
        QTRY_COMPARE(screen->body(), CustomerInstallmentsScreen::Body::Contracts);
        QCOMPARE(screen->nameText(), QStringLiteral("علي"));
        QCOMPARE(screen->phoneText(), QStringLiteral("بدون رقم"));
        QCOMPARE(screen->countText(), QStringLiteral("الأقساط (0)"));
        QVERIFY(screen->emptyView()->isVisible());
        QVERIFY(!screen->clearSearchButton()->isVisible());
    }

    void anotherMerchantsCustomerShowsNoData()
    {
        Fixture f;
        f.store.merchant(QStringLiteral("m2"));
        // The customer and its contract really exist in the store, so an empty page can only come
        // from the check on the merchant and not from a wrong id.
        const QString other = f.store.seed("customers", {{"user_id", "m2"}, {"cust_name", "زبون آخر"}});
        f.store.seed("installments", {{"user_id", "m2"}, {"customer_id", other}, {"remaining_amount", 5}});
        f.open(other);
        // The page answers as if the customer did not exist; this is not treated as a failed load.
        QCOMPARE(f.screen->body(), CustomerInstallmentsScreen::Body::NoCustomer);
        QVERIFY(f.screen->cards().isEmpty());
        test::shoot(f.screen, QStringLiteral("customer-page-none"));
    }

    void detailsOpenOverThePageAndTheStatementOpensAsAPdf()
    {
        Fixture f;
        f.open(f.customer);
        f.screen->shownCards().at(1)->detailsButton()->click();
        // The details are expected on top as soon as the click returns. The cast gives null if
        // some other page is there.
        auto* details = qobject_cast<InstallmentDetailsScreen*>(f.window.navigator->top());
        QVERIFY(details);
        // A change the details saved (here the notes, as an edit writes them) is on the page when
        // the merchant comes back.
        const QString edited = f.screen->state()->installments().at(1).text(QStringLiteral("id"));
        f.store.rows(test::StoreFixture::from(QStringLiteral("installments"))
                         .update(RowMap{{"notes", QStringLiteral("ملاحظة جديدة")}})
                         .eq(QStringLiteral("id"), edited));
        // The signal is sent by hand after the row has been changed, in the order a real save
        // would follow, so that the reload reads the new notes. It goes out before the pop because
        // the details page may be gone afterwards.
        emit details->state()->contractSaved();
        f.window.navigator->pop();
        QTRY_COMPARE(f.window.navigator->top(), f.screen);
        // The size is awaited first so that at(1) in the next check has a row to read.
        QTRY_COMPARE(f.screen->state()->installments().size(), 3);
        QTRY_COMPARE(f.screen->state()->installments().at(1).text(QStringLiteral("notes")),
                     QStringLiteral("ملاحظة جديدة"));
        QTRY_VERIFY(f.screen->body() != CustomerInstallmentsScreen::Body::Loading);
        QTest::qWait(700);

        f.fx.context.files = &f.fx.files;
        CustomerInstallmentCard* card = f.screen->shownCards().first();
        f.clickHead(card);
        card->statementButton()->click();
        // The statement is made in the background, and the file handed to the link opener is the
        // sign that it is done. Only then can the button be expected to be enabled again.
        QTRY_COMPARE(f.fx.links.openedFiles.size(), 1);
        QVERIFY(card->statementButton()->isEnabled());
        const QString path = QStringLiteral("/tmp/fake/installment_receipt.pdf");
        // The fake keeps written files in memory under their path. PDF files begin with these four
        // characters, so this checks the kind of content and not just that something was written.
        QVERIFY(f.fx.files.m_files.value(path).startsWith("%PDF"));
        QCOMPARE(f.fx.links.openedFiles.size(), 1);

        // A contract without payments writes nothing and says so.
        f.fx.files.m_files.clear();
        CustomerInstallmentCard* unpaid = f.screen->shownCards().at(1);
        f.clickHead(unpaid);
        unpaid->statementButton()->click();
        QTRY_COMPARE(f.snackText(), QStringLiteral("لا توجد دفعات لهذا القسط"));
        QVERIFY(f.fx.files.m_files.isEmpty());
        // Still the one file from the first card's statement, so nothing was opened for the
        // contract without payments.
        QCOMPARE(f.fx.links.openedFiles.size(), 1);
    }
};

// The page is made of widgets, so the test needs the main function that creates a full
// application. The included moc file is required because the test class is declared in this source
// file.
QTEST_MAIN(CustomerInstallmentsScreenTest)
#include "CustomerInstallmentsScreenTest.moc"
