// The delegate's window and the merchant's delegates' report on screen over the embedded store:
// a payment received through the card, the notice of a switched-off delegate, the report's cards
// in both widths, and its print preview.
#include "app/account/DelegateLoginState.h"
#include "backend/ErrorCodes.h"
#include "common/PreferenceKeys.h"
#include "delegates/DelegateDisabledDialog.h"
#include "delegates/DelegateFilterBar.h"
#include "delegates/DelegateInstallmentCard.h"
#include "delegates/DelegateInstallmentsScreen.h"
#include "delegates/DelegateInstallmentsState.h"
#include "delegates/DelegatePaymentCard.h"
#include "delegates/DelegatePaymentsPdfPreview.h"
#include "delegates/DelegatePaymentsReportScreen.h"
#include "delegates/DelegatePaymentsReportState.h"
#include "delegates/DelegatePaymentsSummaryCard.h"
#include "installments/receive/PaymentSavedDialog.h"
#include "installments/receive/ReceiveAmountCard.h"
#include "installments/receive/ReceiveInstallmentSheet.h"
#include "support/MerchantStore.h"
#include "support/TestWindow.h"
#include "ui/BusyButton.h"
#include "ui/DropDown.h"
#include "ui/Theme.h"
#include "ui/VirtualColumn.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace velto;
using namespace velto::delegates;

namespace {

template <typename T> T* shown(QWidget& top)
{
    for (T* w : top.findChildren<T*>())
        if (!ui::isInClosedOverlay(w) && w->isVisible())
            return w;
    return nullptr;
}

struct Shop
{
    test::MerchantStore shop;
    QString customer = test::addCustomer(shop.store.client(), shop.merchant.id, QStringLiteral("سارة محمود"));
    QString contract = test::addContract(shop.store.client(), shop.merchant.id, customer, 150000);
    QString delegate =
        test::addDelegate(shop.store.client(), shop.merchant.id, QStringLiteral("ahmad"), true);
    test::TestWindow window;

    Shop()
    {
        test::must(shop.store.prefs.setText(prefkey::DelegateID, delegate), "store the delegate");
        test::must(shop.store.prefs.setBool(prefkey::isDelegate, true), "delegate mode");
        const QString other = test::addCustomer(shop.store.client(), shop.merchant.id,
                                                QStringLiteral("عبد الرحمن إسماعيل عبد الكريم الجبوري"));
        test::addContract(shop.store.client(), shop.merchant.id, other, 2'400'000);
    }
};

} // namespace

class DelegateScreensTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { ui::Theme::apply(*qApp); }

    void delegateReceivesAPaymentThroughItsCard()
    {
        Shop s;
        auto* screen = new DelegateInstallmentsScreen(s.shop.fx.context);
        s.window.navigator->push(screen);
        QCOMPARE(screen->currentBody(), screen->loadingView());
        QTRY_COMPARE(screen->list()->rowCount(), 2);
        QTest::qWait(900); // the entrance has ended
        DelegateInstallmentCard* card = screen->cardAt(1);
        QVERIFY(card);
        QCOMPARE(card->nameText(), QStringLiteral("سارة محمود"));
        QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(card->width() / 2, 8));
        QTRY_VERIFY(screen->cardAt(1) && screen->cardAt(1)->isExpanded());
        QCOMPARE(screen->cardAt(0)->nameText().right(3), QStringLiteral("..."));
        test::shoot(&s.window.top, QStringLiteral("delegate-window"));

        screen->cardAt(1)->receiveButton()->click();
        installments::ReceiveInstallmentSheet* sheet = nullptr;
        QTRY_VERIFY((sheet = shown<installments::ReceiveInstallmentSheet>(s.window.top)));
        QTest::qWait(500);
        test::shoot(&s.window.top, QStringLiteral("delegate-receive-sheet"));
        sheet->amountCard()->findChild<QLineEdit*>()->setText(QStringLiteral("15000"));
        sheet->confirmButton()->click();
        installments::PaymentSavedDialog* saved = nullptr;
        QTRY_VERIFY((saved = shown<installments::PaymentSavedDialog>(s.window.top)));
        QCOMPARE(test::scalar(s.shop.store.client().database(),
                              QStringLiteral("SELECT delegate_id FROM payments WHERE installment_id = ?"),
                              {s.contract})
                     .toString(),
                 s.delegate);
        saved->closeButton()->click();
        QTRY_COMPARE(screen->currentBody(), static_cast<QWidget*>(screen->list()));
    }

    void switchedOffDelegateGetsANoticeThatClosesTheApplication()
    {
        Shop s;
        test::must(test::run(s.shop.store.client()
                                 .from(QStringLiteral("delegates"))
                                 .update(RowMap{{"isactive", false}})
                                 .eq(QStringLiteral("id"), s.delegate)
                                 .execute()),
                   "switch the delegate off");
        auto* screen = new DelegateInstallmentsScreen(s.shop.fx.context);
        QSignalSpy closing(screen, &DelegateInstallmentsScreen::closeApplicationRequested);
        s.window.navigator->push(screen);
        DelegateDisabledDialog* notice = nullptr;
        QTRY_VERIFY((notice = shown<DelegateDisabledDialog>(s.window.top)));
        QTest::qWait(400);
        test::shoot(&s.window.top, QStringLiteral("delegate-disabled"));
        // Neither a tap on the barrier nor Escape closes it.
        QTest::mouseClick(&s.window.top, Qt::LeftButton, {}, QPoint(10, 10));
        QTest::keyClick(notice, Qt::Key_Escape);
        QTest::qWait(300);
        QVERIFY(shown<DelegateDisabledDialog>(s.window.top));
        notice->closeAppButton()->click();
        QTRY_COMPARE(closing.count(), 1);
        // Only the run ends: the next start opens the window again, whose check shows the notice.
        QVERIFY(s.shop.store.prefs.flag(prefkey::isDelegate));
        QCOMPARE(s.shop.store.prefs.text(prefkey::DelegateID), s.delegate);
    }

    // The delegate's road on one device: the merchant is signed in, the delegate signs in there
    // (the merchant's session on it ends), takes a payment; the merchant switches it off from
    // another client; the delegate's next request finds its session ended and the window shows
    // the notice.
    void theDelegatesRoad()
    {
        Shop s;
        local::LocalBackendClient& device = s.shop.store.client();
        QVERIFY(device.auth().currentSession());
        QVERIFY(device.auth().currentSession()->delegateId.isEmpty());
        const auto merchantSessions = [&s] {
            return test::scalar(s.shop.store.client().database(),
                                QStringLiteral("SELECT COUNT(*) FROM auth_sessions WHERE user_id = ? AND "
                                               "delegate_id IS NULL"),
                                {s.shop.merchant.id})
                .toLongLong();
        };
        const qint64 before = merchantSessions();
        app::DelegateLoginState login(s.shop.fx.context);
        QCOMPARE(test::run(login.signInDelegate(QStringLiteral("ahmad"), QStringLiteral("delegate-pw"))),
                 app::DelegateLoginState::Outcome::SignedIn);
        QCOMPARE(device.auth().currentSession()->delegateId, s.delegate);
        QCOMPARE(merchantSessions(), before - 1);

        auto* screen = new DelegateInstallmentsScreen(s.shop.fx.context);
        s.window.navigator->push(screen);
        QTRY_COMPARE(screen->list()->rowCount(), 2);
        QTest::qWait(900);
        QTest::mouseClick(screen->cardAt(1), Qt::LeftButton, {}, QPoint(screen->cardAt(1)->width() / 2, 8));
        QTRY_VERIFY(screen->cardAt(1) && screen->cardAt(1)->isExpanded());
        screen->cardAt(1)->receiveButton()->click();
        installments::ReceiveInstallmentSheet* sheet = nullptr;
        QTRY_VERIFY((sheet = shown<installments::ReceiveInstallmentSheet>(s.window.top)));
        sheet->amountCard()->findChild<QLineEdit*>()->setText(QStringLiteral("15000"));
        sheet->confirmButton()->click();
        installments::PaymentSavedDialog* saved = nullptr;
        QTRY_VERIFY((saved = shown<installments::PaymentSavedDialog>(s.window.top)));
        QCOMPARE(test::scalar(device.database(),
                              QStringLiteral("SELECT delegate_id FROM payments WHERE installment_id = ?"),
                              {s.contract})
                     .toString(),
                 s.delegate);
        saved->closeButton()->click();
        QTRY_COMPARE(screen->currentBody(), static_cast<QWidget*>(screen->list()));
        QVERIFY(!shown<DelegateDisabledDialog>(s.window.top));

        // The merchant, in another window, switches the delegate off.
        test::FakePreferenceStore otherPrefs;
        auto other = s.shop.store.openClient(otherPrefs, s.shop.store.clock);
        QVERIFY(test::run(other->auth().signInWithPassword(s.shop.merchant.email, s.shop.merchant.password))
                    .ok());
        const auto off = test::run(other->from(QStringLiteral("delegates"))
                                       .update(RowMap{{"isactive", false}})
                                       .eq(QStringLiteral("id"), s.delegate)
                                       .select(QStringLiteral("id"))
                                       .execute());
        QVERIFY(off.ok() && off->size() == 1);

        // The delegate's next request.
        const auto next =
            test::run(device.from(QStringLiteral("installments")).select(QStringLiteral("id")).execute());
        QVERIFY(!next.ok());
        QCOMPARE(next.error().code, QString(errc::Unauthorized));
        QVERIFY(!device.auth().currentSession());
        DelegateDisabledDialog* notice = nullptr;
        QTRY_VERIFY((notice = shown<DelegateDisabledDialog>(s.window.top)));
        const QList<QLabel*> labels = notice->findChildren<QLabel*>();
        QVERIFY(std::any_of(labels.cbegin(), labels.cend(), [](const QLabel* l) {
            return l->text().contains(QStringLiteral("تم تعطيل حساب المندوب"));
        }));
        QTest::qWait(400);
        test::shoot(&s.window.top, QStringLiteral("delegate-road-disabled"));
    }

    void reportShowsCardsInBothWidthsAndPreviewsThem()
    {
        Shop s;
        const QString today = s.shop.store.clock.today().toString(Qt::ISODate);
        for (int i = 1; i <= 3; ++i) {
            QVariantMap params = test::paymentParams(s.shop.merchant.id, s.contract, s.customer, QVariant(),
                                                     5000.0 * i, 0, today);
            params.insert(QStringLiteral("p_delegate_id"), s.delegate);
            auto reply =
                test::run(s.shop.store.client().rpc(QStringLiteral("save_payment_delegate"), params));
            QVERIFY2(reply.ok() && reply->toMap().value(QStringLiteral("success")).toBool(),
                     test::why(reply));
            s.shop.store.clock.advanceMs(60'000);
        }
        auto* report = new DelegatePaymentsReportScreen(s.shop.fx.context);
        s.window.navigator->push(report);
        QTRY_VERIFY(!report->state()->isLoading());
        QCOMPARE(report->list()->rowCount(), 0); // today without a delegate: nothing
        QTRY_COMPARE(report->delegateChoice()->count(), 2);
        report->delegateChoice()->setCurrentIndex(1);
        emit report->delegateChoice()->activated(1);
        QTRY_COMPARE(report->list()->rowCount(), 3);
        QVERIFY(report->isWide());
        QTest::qWait(900);
        DelegatePaymentCard* first = report->cardAt(0);
        QVERIFY(first && first->isWide());
        QTest::mouseClick(first, Qt::LeftButton, {}, QPoint(first->width() / 2, 10));
        QTRY_VERIFY(report->cardAt(0)->isExpanded());
        QVERIFY(report->cardAt(0)->texts().contains(QStringLiteral("ahmad")));
        QCOMPARE(report->summaryCard()->texts().last(), QStringLiteral("📌 عدد الأقساط المعروضة: 3"));
        test::shoot(&s.window.top, QStringLiteral("delegate-report"));

        // The narrow form, below 600 pixels.
        s.window.top.resize(560, 1000);
        QTRY_VERIFY(report->cardAt(0) && !report->cardAt(0)->isWide());
        QVERIFY(report->cardAt(0)->isExpanded());
        QTest::qWait(200);
        if (!qEnvironmentVariable("VELTO_SHOTS").isEmpty())
            s.window.top.grab().save(qEnvironmentVariable("VELTO_SHOTS") +
                                     QStringLiteral("/delegate-report-560.png"));
        s.window.top.resize(1600, 1000);

        report->printButton()->click();
        DelegatePaymentsPdfPreview* preview = nullptr;
        QTRY_VERIFY((preview = s.window.top.findChild<DelegatePaymentsPdfPreview*>()));
        QTRY_COMPARE(preview->pageCount(), 1);
        QTest::qWait(300);
        test::shoot(&s.window.top, QStringLiteral("delegate-report-preview"));
        preview->choosePaper(ReportPaper::Letter);
        QTRY_COMPARE(preview->pageCount(), 1);
        QCOMPARE(preview->paper(), ReportPaper::Letter);
    }
};

QTEST_MAIN(DelegateScreensTest)
#include "DelegateScreensTest.moc"
