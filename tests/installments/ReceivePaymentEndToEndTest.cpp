// A merchant receives payments from the installments window until a contract is paid off, over the
// embedded store: the card's receive button opens the sheet, a refused payment shows its dialog and
// keeps the sheet with what was typed, a saved one closes the sheet once the list is fresh and
// offers WhatsApp, and after every payment the store's contract owes its total less its payments.
#include "installments/InstallmentCard.h"
#include "installments/InstallmentsWindowState.h"
#include "installments/InvoicesDetailedView.h"
#include "installments/receive/PaymentRefusalDialog.h"
#include "installments/receive/PaymentSavedDialog.h"
#include "installments/receive/ReceiveAmountCard.h"
#include "installments/receive/ReceiveInstallmentSheet.h"
#include "support/FakeContext.h"
#include "support/StoreFixture.h"
#include "support/TestWindow.h"
#include "ui/BusyButton.h"
#include "ui/OverlayLayer.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QUrlQuery>

using namespace velto;
using namespace velto::installments;

namespace {

constexpr double total = 150000;

struct Shop
{
    test::StoreFixture store;
    test::Account merchant = test::signUpMerchant(store.client(), QStringLiteral("7701234567"));
    test::FakeContext fx{store.client(), store.prefs, store.clock};
    QString customer;
    QString contract;
    std::unique_ptr<test::TestWindow> window;
    InvoicesDetailedView* view = nullptr;

    Shop()
    {
        test::must(store.prefs.setText(QStringLiteral("UserID"), merchant.id), "store the merchant");
        customer = test::insertReturningId(store.client(), QStringLiteral("customers"),
                                           RowMap{{"user_id", merchant.id},
                                                  {"cust_name", QStringLiteral("سارة محمود")},
                                                  {"cust_phone", QStringLiteral("07701112222")}});
        contract = test::addContract(store.client(), merchant.id, customer, total);
        test::must(test::run(store.client()
                                 .from(QStringLiteral("installments"))
                                 .update(RowMap{{"monthly_payment", 50000}})
                                 .eq(QStringLiteral("id"), contract)
                                 .execute()),
                   "the monthly amount");
        window = std::make_unique<test::TestWindow>(test::TestWindowOptions{.homePage = true});
        view = new InvoicesDetailedView(fx.context);
        window->navigator->push(view);
    }
    double stored(const char* sql)
    {
        return test::scalar(store.client().database(), QString::fromUtf8(sql), {contract}).toDouble();
    }
    void rule(const QString& column, bool on)
    {
        test::must(test::run(store.client()
                                 .from(QStringLiteral("user_settings"))
                                 .update(RowMap{{column, on}})
                                 .eq(QStringLiteral("user_id"), merchant.id)
                                 .execute()),
                   "the rule");
    }
    InstallmentCard* card() const
    {
        for (InstallmentCard* c : view->findChildren<InstallmentCard*>())
            if (c->isVisible() && c->contractId() == contract)
                return c;
        return nullptr;
    }
    ReceiveInstallmentSheet* openSheet() const
    {
        for (ReceiveInstallmentSheet* s : window->top.findChildren<ReceiveInstallmentSheet*>())
            if (!ui::isInClosedOverlay(s))
                return s;
        return nullptr;
    }
    template <typename T> T* dialog() const
    {
        for (T* d : window->top.findChildren<T*>())
            if (!ui::isInClosedOverlay(d))
                return d;
        return nullptr;
    }
};

// Types the amount into the open sheet and confirms.
void confirm(ReceiveInstallmentSheet* sheet, const QString& amount)
{
    QLineEdit* edit = sheet->amountCard()->edit();
    edit->selectAll();
    edit->del();
    test::typeText(edit, amount);
    QTest::mouseClick(sheet->confirmButton(), Qt::LeftButton);
}

} // namespace

class ReceivePaymentEndToEndTest : public QObject
{
    Q_OBJECT
private slots:
    void paysAContractOff();
};

void ReceivePaymentEndToEndTest::paysAContractOff()
{
    Shop shop;
    QTRY_VERIFY(shop.card());
    QTest::qWait(600); // the window's entrance is over

    for (int payment = 1; payment <= 3; ++payment) {
        shop.store.clock.advanceMs(60'000);
        QTRY_VERIFY(shop.card());
        shop.card()->receiveButton()->click();
        QTRY_VERIFY(shop.openSheet());
        ReceiveInstallmentSheet* sheet = shop.openSheet();
        QTest::qWait(400);
        if (payment == 1) {
            test::shoot(&shop.window->top, QStringLiteral("receive-sheet-window"));
            // One dinar above what is left: refused before anything is stored.
            confirm(sheet, QStringLiteral("150,001"));
            QTRY_VERIFY(shop.dialog<PaymentRefusalDialog>());
            QCOMPARE(
                shop.dialog<PaymentRefusalDialog>()->findChild<QLabel*>(QStringLiteral("dialogText"))->text(),
                QStringLiteral("لا يمكن استلام مبلغ اكبر من المبلغ المتبقي!"));
            QTest::mouseClick(shop.dialog<PaymentRefusalDialog>()->closeButton(), Qt::LeftButton);
            QTRY_VERIFY(!shop.dialog<PaymentRefusalDialog>());
            // The sheet stayed with what was typed, its button ready again.
            QCOMPARE(shop.openSheet(), sheet);
            QCOMPARE(sheet->amountCard()->text(), QStringLiteral("150,001"));
            QVERIFY(!sheet->confirmButton()->isBusy());
        }
        if (payment == 2) {
            // A second payment on the same day, with the rule on: its own refusal.
            shop.rule(QStringLiteral("limit_one_payment_per_day"), true);
            confirm(sheet, QStringLiteral("50,000"));
            QTRY_VERIFY(shop.dialog<PaymentRefusalDialog>());
            QCOMPARE(
                shop.dialog<PaymentRefusalDialog>()->findChild<QLabel*>(QStringLiteral("dialogText"))->text(),
                QStringLiteral("لا يمكن استلام دفعة لنفس العميل مرتين في اليوم .. يمكنك تغير هذه الخاصية "
                               "من الاعدادت"));
            QTest::mouseClick(shop.dialog<PaymentRefusalDialog>()->closeButton(), Qt::LeftButton);
            QTRY_VERIFY(!shop.dialog<PaymentRefusalDialog>());
            shop.rule(QStringLiteral("limit_one_payment_per_day"), false);
        }

        // While the flow saves, the button is busy and takes no press.
        ReceiveInstallmentFlow& flow = shop.view->state()->receiveFlow();
        QStringList whileSaving;
        const QMetaObject::Connection watch = connect(&flow, &ReceiveInstallmentFlow::changed, this, [&] {
            if (!flow.isSavingPayment())
                return;
            ui::BusyButton* button = sheet->confirmButton();
            whileSaving.append(button->isBusy() && !button->isEnabled() && button->icon().isNull()
                                   ? QStringLiteral("busy")
                                   : QStringLiteral("ready"));
            QTest::mouseClick(button, Qt::LeftButton);
            // The sheet opened again during the save shows the busy button too.
            auto* again = new ReceiveInstallmentSheet(shop.view, flow);
            whileSaving.append(again->confirmButton()->isBusy() ? QStringLiteral("busy")
                                                                : QStringLiteral("ready"));
            delete again;
        });
        confirm(sheet, QStringLiteral("50,000"));
        QTRY_VERIFY(shop.dialog<PaymentSavedDialog>());
        disconnect(watch);
        QCOMPARE(whileSaving, (QStringList{QStringLiteral("busy"), QStringLiteral("busy")}));
        QVERIFY(!shop.openSheet());
        QCOMPARE(shop.stored("SELECT COUNT(*) FROM payments WHERE installment_id = ?"), payment);
        // The store's contract owes its total less its payments.
        const double paid = shop.stored("SELECT SUM(amount_paid) FROM payments WHERE installment_id = ?");
        QCOMPARE(paid, 50000.0 * payment);
        QCOMPARE(shop.stored("SELECT remaining_amount FROM installments WHERE id = ?"), total - paid);
        // The list was fresh before the sheet closed.
        const RowList& rows = shop.view->state()->installmentRows();
        if (payment < 3) {
            QCOMPARE(rows.size(), 1);
            QCOMPARE(rows.first().value(QStringLiteral("remaining_amount")).toDouble(), total - paid);
        }

        auto* saved = shop.dialog<PaymentSavedDialog>();
        QTest::qWait(750);
        if (payment == 1)
            test::shoot(&shop.window->top, QStringLiteral("payment-saved-window"));
        // WhatsApp opens the customer's chat and leaves the dialog open.
        shop.fx.links.opened.clear();
        QTest::mouseClick(saved->whatsAppButton(), Qt::LeftButton);
        QTRY_COMPARE(shop.fx.links.opened.size(), 1);
        const QUrl link = shop.fx.links.opened.first();
        QVERIFY2(link.toString().contains(QStringLiteral("9647701112222")), qPrintable(link.toString()));
        QVERIFY(link.toString(QUrl::FullyDecoded).contains(QStringLiteral("سارة محمود")));
        QCOMPARE(shop.dialog<PaymentSavedDialog>(), saved);
        QTest::mouseClick(saved->closeButton(), Qt::LeftButton);
        QTRY_VERIFY(!shop.dialog<PaymentSavedDialog>());
    }
    QCOMPARE(shop.stored("SELECT remaining_amount FROM installments WHERE id = ?"), 0.0);
}

QTEST_MAIN(ReceivePaymentEndToEndTest)
#include "ReceivePaymentEndToEndTest.moc"
