// The delegate's road on a merchant's device, with the real screens, on either backend (the
// embedded store, and a velto-server over a database of the private cluster): the merchant is
// signed in on the device, the delegate signs in there (the merchant's session on it ends), takes
// a payment through its window; the merchant switches it off from another client; the delegate's
// next request finds its session ended and the window shows the notice.
#include "app/account/DelegateLoginState.h"
#include "backend/ErrorCodes.h"
#include "common/PreferenceKeys.h"
#include "common/views/SlideActionsFrame.h"
#include "delegates/DelegateDisabledDialog.h"
#include "delegates/DelegateInstallmentCard.h"
#include "delegates/DelegateInstallmentsScreen.h"
#include "installments/receive/PaymentSavedDialog.h"
#include "installments/receive/ReceiveAmountCard.h"
#include "installments/receive/ReceiveInstallmentSheet.h"
#include "support/FakeContext.h"
#include "support/SharedBackend.h"
#include "support/TestWindow.h"
#include "ui/BusyButton.h"
#include "ui/Theme.h"
#include "ui/VirtualColumn.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <algorithm>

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

} // namespace

class DelegateRoadTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { ui::Theme::apply(*qApp); }

    void theDelegatesRoad_data()
    {
        QTest::addColumn<test::BackendKind>("kind");
        QTest::newRow("embedded") << test::BackendKind::Embedded;
        QTest::newRow("server") << test::BackendKind::Postgres;
    }
    void theDelegatesRoad()
    {
        QFETCH(test::BackendKind, kind);
        test::SharedBackend backend(kind);
        VELTO_START_SHARED_BACKEND(backend);
        const bool embedded = kind == test::BackendKind::Embedded;

        // The shop, written by the merchant on a client of its own (its other window).
        const std::unique_ptr<test::Shopkeeper> merchant = backend.newMerchant();
        BackendClient& office = *merchant->client;
        const QString customer = test::addCustomer(office, merchant->uid(), QStringLiteral("سارة محمود"));
        const QString contract = test::addContract(office, merchant->uid(), customer, 150000);
        const QString other = test::addCustomer(office, merchant->uid(),
                                                QStringLiteral("عبد الرحمن إسماعيل عبد الكريم الجبوري"));
        test::addContract(office, merchant->uid(), other, 2'400'000);
        const QString delegate = test::addDelegate(office, merchant->uid(), QStringLiteral("ahmad"), true);

        // The device, on which the merchant is signed in.
        test::FakePreferenceStore prefs;
        test::FakeClock ownClock{QDateTime::currentDateTime()};
        test::FakeClock& clock = embedded ? *backend.clock() : ownClock;
        const std::unique_ptr<BackendClient> device = backend.openClient(prefs);
        QVERIFY(
            test::run(device->auth().signInWithPassword(merchant->account.email, merchant->account.password))
                .ok());
        test::must(prefs.setText(prefkey::UserID, merchant->uid()), "store the merchant");
        test::FakeContext fx(*device, prefs, clock);
        test::TestWindow window;
        QVERIFY(device->auth().currentSession());
        QVERIFY(device->auth().currentSession()->delegateId.isEmpty());

        const auto merchantSessions = [&] {
            return backend
                .scalar(embedded ? QStringLiteral("SELECT COUNT(*) FROM auth_sessions WHERE user_id = $1 AND "
                                                  "delegate_id IS NULL")
                                 : QStringLiteral("SELECT count(*) FROM velto_private.sessions "
                                                  "WHERE user_id = CAST($1 AS uuid) AND delegate_id IS NULL"),
                        {merchant->uid()})
                .toLongLong();
        };
        const qint64 before = merchantSessions();
        app::DelegateLoginState login(fx.context);
        QCOMPARE(test::run(login.signInDelegate(QStringLiteral("ahmad"), QStringLiteral("delegate-pw"))),
                 app::DelegateLoginState::Outcome::SignedIn);
        QCOMPARE(device->auth().currentSession()->delegateId, delegate);
        QCOMPARE(prefs.text(prefkey::DelegateID), delegate);
        QCOMPARE(merchantSessions(), before - 1);

        // The delegate takes a payment through the contract's card.
        auto* screen = new DelegateInstallmentsScreen(fx.context);
        window.navigator->push(screen);
        QTRY_COMPARE(screen->list()->rowCount(), 2);
        QTest::qWait(900); // the entrance has ended
        DelegateInstallmentCard* card = screen->cardAt(1);
        QVERIFY(card);
        QCOMPARE(card->nameText(), QStringLiteral("سارة محمود"));
        QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(card->width() / 2, 8));
        QTRY_VERIFY(screen->cardAt(1) && screen->cardAt(1)->isExpanded());
        // The card's actions wait under it: slid aside, it shows them.
        views::SlideActionsFrame* frame = screen->frameAt(1);
        frame->setReveal(views::SlideActionsFrame::Side::End);
        frame->actionButton(views::SlideActionsFrame::Side::End, 0)->click();
        installments::ReceiveInstallmentSheet* sheet = nullptr;
        QTRY_VERIFY((sheet = shown<installments::ReceiveInstallmentSheet>(window.top)));
        sheet->amountCard()->findChild<QLineEdit*>()->setText(QStringLiteral("15000"));
        sheet->confirmButton()->click();
        installments::PaymentSavedDialog* saved = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((saved = shown<installments::PaymentSavedDialog>(window.top)), 10000);
        // The merchant reads the payment in the delegate's name.
        const RowList paid = test::fetch(office.from(QStringLiteral("payments"))
                                             .select(QStringLiteral("delegate_id, amount_paid"))
                                             .eq(QStringLiteral("installment_id"), contract));
        QCOMPARE(paid.size(), 1);
        QCOMPARE(paid.first().text(QStringLiteral("delegate_id")), delegate);
        QCOMPARE(qRound64(paid.first().value(QStringLiteral("amount_paid")).toDouble()), 15000);
        saved->closeButton()->click();
        QTRY_COMPARE(screen->currentBody(), static_cast<QWidget*>(screen->list()));
        QVERIFY(!shown<DelegateDisabledDialog>(window.top));

        // The merchant, in its other window, switches the delegate off.
        const RowList off = test::fetch(office.from(QStringLiteral("delegates"))
                                            .update(RowMap{{"isactive", false}})
                                            .eq(QStringLiteral("id"), delegate)
                                            .select(QStringLiteral("id")));
        QCOMPARE(off.size(), 1);

        // The delegate's next request.
        const auto next =
            test::attempt(device->from(QStringLiteral("installments")).select(QStringLiteral("id")));
        QVERIFY(!next.ok());
        QCOMPARE(next.error().code, QString(errc::Unauthorized));
        QVERIFY(!device->auth().currentSession());
        DelegateDisabledDialog* notice = nullptr;
        QTRY_VERIFY((notice = shown<DelegateDisabledDialog>(window.top)));
        const QList<QLabel*> labels = notice->findChildren<QLabel*>();
        QVERIFY(std::any_of(labels.cbegin(), labels.cend(), [](const QLabel* l) {
            return l->text().contains(QStringLiteral("تم تعطيل حساب المندوب"));
        }));
        QTest::qWait(400);
        test::shoot(&window.top,
                    QStringLiteral("delegate-road-disabled-") + QString::fromLatin1(backend.name()));
    }
};

QTEST_MAIN(DelegateRoadTest)
#include "DelegateRoadTest.moc"
