// The two ways a merchant deletes a finished contract, on screen over the embedded store: the
// window's card asks once and the list is loaded again without it; the customer's page asks for
// the password and then waits out the countdown, and only its ready button deletes. The countdown
// itself: 5 down to 0 a tick apart, ready on the sixth tick, cancelled at any time.
#include "common/views/DeleteCountdownDialog.h"
#include "common/views/PasswordConfirmDialog.h"
#include "installments/InstallmentCard.h"
#include "installments/InstallmentDeleteConfirmDialog.h"
#include "installments/InstallmentsWindowState.h"
#include "installments/InvoicesDetailedView.h"
#include "installments/contracts/DeleteInstallmentFlow.h"
#include "support/FakeContext.h"
#include "support/StoreFixture.h"
#include "support/TestWindow.h"
#include "ui/Overlays.h"
#include "ui/SnackBar.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace velto;
using namespace velto::installments;

namespace {

const QString kPhone = QStringLiteral("7701234567");
const QString kPassword = QStringLiteral("Secret-123");
const QString kDeleted = QStringLiteral("تم حذف القسط وكل دفعاته بنجاح");

// A signed-in merchant on an embedded store with one finished contract (paid in one payment)
// and one that still owes, in a window.
struct Shop
{
    test::StoreFixture store;
    QString uid, customer, finished, owing;
    std::unique_ptr<test::FakeContext> fx;
    test::TestWindow window{test::TestWindowOptions{.homePage = true}};

    Shop()
    {
        uid = store.addMerchant(kPhone, kPassword);
        if (!store.signIn(kPhone, kPassword))
            qFatal("the merchant did not sign in");
        test::must(store.prefs.setText(QStringLiteral("UserID"), uid), "store the merchant");
        fx = std::make_unique<test::FakeContext>(store.client(), store.prefs, store.clock);
        customer = test::addCustomer(store.client(), uid, QStringLiteral("علي حسن"));
        finished = test::addContract(store.client(), uid, customer, 100000);
        const QVariantMap paid = test::paymentParams(uid, finished, customer, QVariant(), 100000, 0);
        auto reply = test::run(store.client().rpc(QStringLiteral("save_payment_tx_v2"), paid));
        if (!reply || !reply->toMap().value(QStringLiteral("success")).toBool())
            qFatal("the contract was not paid off");
        owing = test::addContract(store.client(), uid, customer, 50000);
    }
    int count(const QString& sql, const QVariantList& params = {})
    {
        return test::scalar(store.client().database(), sql, params).toInt();
    }
    bool contractLeft(const QString& id)
    {
        return count(QStringLiteral("SELECT COUNT(*) FROM installments WHERE id = ?"), {id}) == 1;
    }
    QString snackText() const
    {
        ui::SnackBar* bar = window.host->currentSnackBar();
        return bar ? bar->text() : QString();
    }
    // The finished contract's row as a screen holds it.
    RowMap finishedRow() const
    {
        return RowMap{{"id", finished},
                      {"remaining_amount", 0},
                      {"item_type", QStringLiteral("ثلاجة")},
                      {"customers", QVariant::fromValue(RowMap{{"cust_name", QStringLiteral("علي حسن")}})}};
    }
};

// How far the customer's page gets: which dialog answers no, or none.
struct PageAnswer
{
    QString stop; // "password", "countdown" or empty for a deletion
};

// The countdown shown on its own, with ticks the test gives by hand (its timer far away).
struct Countdown
{
    test::TestWindow window;
    DeleteCountdownDialog* dialog = new DeleteCountdownDialog(QStringLiteral("سيحذف نهائيًا"), 3'600'000);
    std::optional<QVariant> answer;
    std::function<QCoro::Task<>()> open = [this]() -> QCoro::Task<> {
        ui::DialogOptions options;
        options.barrierDismissible = false;
        answer = co_await ui::showDialog(&window.top, dialog, options);
    };
    Countdown() { open(); }
};

} // namespace

Q_DECLARE_METATYPE(PageAnswer)

class DeleteFlowsTest : public QObject
{
    Q_OBJECT
private slots:
    // The counts 5 … 0, one a tick, with the button grey and closed; the sixth tick makes it
    // ready and ends the timer. Pressing it before does nothing, pressing it then answers yes.
    void theCountdownIsReadyOnTheSixthTick()
    {
        Countdown c;
        QTRY_VERIFY(c.dialog->isVisible());
        QVERIFY(c.dialog->isCounting());
        QStringList labels{c.dialog->confirmButton()->text()};
        for (int tick = 1; tick <= 5; ++tick) {
            c.dialog->tick();
            labels << c.dialog->confirmButton()->text();
            QVERIFY(!c.dialog->confirmButton()->isEnabled());
        }
        QCOMPARE(labels,
                 (QStringList{"انتظر (5)", "انتظر (4)", "انتظر (3)", "انتظر (2)", "انتظر (1)", "انتظر (0)"}));
        QTest::mouseClick(c.dialog->confirmButton(), Qt::LeftButton);
        QTest::qWait(50);
        QVERIFY(!c.answer);
        QCOMPARE(c.window.host->modalCount(), 1);

        c.dialog->tick();
        QVERIFY(c.dialog->isReady());
        QVERIFY(!c.dialog->isCounting());
        QVERIFY(c.dialog->confirmButton()->isEnabled());
        QCOMPARE(c.dialog->confirmButton()->text(), QStringLiteral("نعم، احذف"));
        c.dialog->confirmButton()->click();
        QTRY_VERIFY(c.answer);
        QCOMPARE(c.answer->toBool(), true);
    }

    void cancelAnswersNoWhileCounting()
    {
        Countdown c;
        QTRY_VERIFY(c.dialog->isVisible());
        c.dialog->tick();
        c.dialog->cancelButton()->click();
        QVERIFY(!c.dialog->isCounting());
        QTRY_VERIFY(c.answer);
        QCOMPARE(c.answer->toBool(), false);
    }

    // On its own clock: not ready after five seconds, ready after six.
    void theCountdownTakesSixSeconds()
    {
        test::TestWindow window;
        std::optional<bool> answer;
        const QString message = QStringLiteral("سيتم حذف هذا القسط نهائيًا بما في ذلك المبالغ المسددة لهذا "
                                               "القسط.\n\nهل ترغب في المتابعة؟");
        std::function<QCoro::Task<>()> ask = [&]() -> QCoro::Task<> {
            answer = co_await DeleteCountdownDialog::ask(&window.top, message);
        };
        ask();
        QElapsedTimer clock;
        clock.start();
        DeleteCountdownDialog* dialog = nullptr;
        QTRY_VERIFY((dialog = window.top.findChild<DeleteCountdownDialog*>()));
        QTest::qWait(700); // the dialog's opening
        test::shoot(&window.top, QStringLiteral("delete-countdown-counting"));
        QTRY_VERIFY_WITH_TIMEOUT(dialog->confirmButton()->text() == QStringLiteral("انتظر (0)"), 7000);
        QVERIFY(!dialog->isReady());
        QTRY_VERIFY_WITH_TIMEOUT(dialog->isReady(), 3000);
        QVERIFY2(clock.elapsed() >= 5800, qPrintable(QString::number(clock.elapsed())));
        test::shoot(&window.top, QStringLiteral("delete-countdown-ready"));
        dialog->confirmButton()->click();
        QTRY_VERIFY(answer);
        QCOMPARE(*answer, true);
    }

    // The window's card: the confirmation, the archive and delete, the list loaded again without
    // the contract, then the green text.
    void theWindowDeletesAFinishedContract()
    {
        Shop shop;
        auto* view = new InvoicesDetailedView(shop.fx->context);
        shop.window.navigator->push(view);
        view->state()->chooseFilter(2);
        QTRY_VERIFY(view->cardAt(0));
        QTRY_VERIFY(!view->cardAt(1));

        view->cardAt(0)->deleteButton()->click();
        InstallmentDeleteConfirmDialog* confirm = nullptr;
        QTRY_VERIFY((confirm = shop.window.top.findChild<InstallmentDeleteConfirmDialog*>()));
        QTest::qWait(300);
        confirm->confirmButton()->click();

        QTRY_COMPARE(shop.snackText(), kDeleted);
        QVERIFY(!shop.contractLeft(shop.finished));
        QVERIFY(shop.contractLeft(shop.owing));
        QCOMPARE(shop.count(QStringLiteral("SELECT COUNT(*) FROM installments_delete WHERE id = ?"),
                            {shop.finished}),
                 1);
        QCOMPARE(shop.count(QStringLiteral("SELECT COUNT(*) FROM payments_delete")), 1);
        QCOMPARE(shop.count(QStringLiteral("SELECT COUNT(*) FROM payments")), 0);
        QTRY_VERIFY(!view->cardAt(0)); // the reload came back without it
    }

    // A contract deleted on another device after the list was loaded: nothing is written and the
    // merchant is told; the list is loaded again.
    void theWindowSaysWhenTheContractIsGone()
    {
        Shop shop;
        auto* screen = new ui::Page;
        shop.window.navigator->push(screen);
        int reloads = 0;
        std::function<QCoro::Task<>()> reload = [&reloads]() -> QCoro::Task<> {
            ++reloads;
            co_return;
        };
        test::must(shop.store.client().database().run(QStringLiteral("DELETE FROM payments")), "elsewhere");
        test::must(shop.store.client().database().run(QStringLiteral("DELETE FROM installments WHERE id = ?"),
                                                      {shop.finished}),
                   "elsewhere");
        deleteFromInstallmentsWindow(screen, shop.fx->context, shop.finishedRow(), reload);
        InstallmentDeleteConfirmDialog* confirm = nullptr;
        QTRY_VERIFY((confirm = shop.window.top.findChild<InstallmentDeleteConfirmDialog*>()));
        confirm->confirmButton()->click();

        QTRY_COMPARE(shop.snackText(), QStringLiteral("هذا القسط محذوف مسبقًا، لم يتغير شيء"));
        QCOMPARE(reloads, 1);
        QCOMPARE(shop.count(QStringLiteral("SELECT COUNT(*) FROM installments_delete")), 0);
        QCOMPARE(shop.count(QStringLiteral("SELECT COUNT(*) FROM payments_delete")), 0);
    }

    // The window closed while the store deletes: the deletion is done, yet nothing touches the
    // screen that has gone (no reload, no text).
    void aClosedWindowIsNotReloaded()
    {
        test::FakeContext fx;
        test::must(fx.prefs.setText(QStringLiteral("UserID"), QStringLiteral("u1")), "store the merchant");
        fx.backend.latencyMs = 200;
        int calls = 0;
        fx.backend.procedures.insert(QStringLiteral("delete_installment_with_archive"),
                                     [&calls](const QVariantMap&) -> Result<QVariant> {
                                         ++calls;
                                         return QVariant(QVariantMap{{QStringLiteral("success"), true}});
                                     });
        test::TestWindow window{test::TestWindowOptions{.homePage = true}};
        auto* screen = new ui::Page;
        window.navigator->push(screen);
        int reloads = 0;
        std::function<QCoro::Task<>()> reload = [&reloads]() -> QCoro::Task<> {
            ++reloads;
            co_return;
        };
        const RowMap row{{"id", QStringLiteral("c1")}, {"remaining_amount", 0}};
        deleteFromInstallmentsWindow(screen, fx.context, row, reload);
        InstallmentDeleteConfirmDialog* confirm = nullptr;
        QTRY_VERIFY((confirm = window.top.findChild<InstallmentDeleteConfirmDialog*>()));
        confirm->confirmButton()->click();
        QTRY_COMPARE(fx.backend.rpcCalls.size(), 1);
        window.navigator->pop();

        QTRY_COMPARE(calls, 1);
        QTest::qWait(300);
        QCOMPARE(reloads, 0);
        QVERIFY(!window.host->currentSnackBar());
    }

    // The customer's page: a wrong password keeps the gate open; the right one leads to the
    // countdown; only its ready button deletes and starts the page's reload.
    void theCustomerPageAsksTwice_data()
    {
        QTest::addColumn<PageAnswer>("answer");
        QTest::newRow("deleted") << PageAnswer{};
        QTest::newRow("password cancelled") << PageAnswer{QStringLiteral("password")};
        QTest::newRow("countdown cancelled") << PageAnswer{QStringLiteral("countdown")};
    }
    void theCustomerPageAsksTwice()
    {
        QFETCH(PageAnswer, answer);
        Shop shop;
        auto* screen = new ui::Page;
        shop.window.navigator->push(screen);
        int reloads = 0;
        bool finished = false;
        std::function<QCoro::Task<>()> run = [&]() -> QCoro::Task<> {
            co_await deleteFromCustomerPage(screen, shop.fx->context, shop.finishedRow(),
                                            [&reloads] { ++reloads; });
            finished = true;
        };
        run();

        PasswordConfirmDialog* gate = nullptr;
        QTRY_VERIFY((gate = shop.window.top.findChild<PasswordConfirmDialog*>()));
        QTest::qWait(700);
        if (answer.stop == QLatin1String("password")) {
            gate->cancelButton()->click();
        } else {
            test::typeText(gate->passwordField(), QStringLiteral("Wrong-999"));
            gate->checkButton()->click();
            QTRY_COMPARE(shop.snackText(), PasswordConfirmDialog::wrongPasswordMessage());
            QVERIFY(shop.window.top.findChild<PasswordConfirmDialog*>());
            gate->passwordField()->clear();
            test::typeText(gate->passwordField(), kPassword);
            gate->checkButton()->click();

            DeleteCountdownDialog* countdown = nullptr;
            QTRY_VERIFY((countdown = shop.window.top.findChild<DeleteCountdownDialog*>()));
            QTRY_VERIFY(!shop.window.top.findChild<PasswordConfirmDialog*>());
            if (answer.stop == QLatin1String("countdown")) {
                countdown->cancelButton()->click();
            } else {
                for (int tick = 0; tick < DeleteCountdownDialog::StartCount + 1; ++tick)
                    countdown->tick();
                countdown->confirmButton()->click();
            }
        }
        QTRY_VERIFY(finished);

        const bool deleted = answer.stop.isEmpty();
        QCOMPARE(shop.contractLeft(shop.finished), !deleted);
        QCOMPARE(reloads, deleted ? 1 : 0);
        QCOMPARE(shop.count(QStringLiteral("SELECT COUNT(*) FROM installments_delete")), deleted ? 1 : 0);
        if (deleted)
            QTRY_COMPARE(shop.snackText(), kDeleted);
    }

    // Money left on the row refuses before any dialog, on both screens.
    void moneyLeftOpensNoDialog()
    {
        Shop shop;
        auto* screen = new ui::Page;
        shop.window.navigator->push(screen);
        RowMap row = shop.finishedRow();
        row.insert(QStringLiteral("remaining_amount"), QStringLiteral("0.5"));
        bool done = false;
        std::function<QCoro::Task<>()> run = [&]() -> QCoro::Task<> {
            co_await deleteFromCustomerPage(screen, shop.fx->context, row, [] {});
            co_await deleteFromInstallmentsWindow(screen, shop.fx->context, row, {});
            done = true;
        };
        run();
        QTRY_VERIFY(done);
        QCOMPARE(shop.window.host->modalCount(), 0);
        QCOMPARE(shop.snackText(), QStringLiteral("❌ لا يمكن حذف هذا القسط لأنه يحتوي على مبلغ متبقي."));
        QVERIFY(shop.contractLeft(shop.finished));
    }
};

QTEST_MAIN(DeleteFlowsTest)
#include "DeleteFlowsTest.moc"
