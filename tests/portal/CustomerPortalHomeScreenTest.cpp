// The portal home as the customer sees it over the embedded store: the merchant's request asked
// in its dialog, the merchants and their cards once approved, the news banners meant for the
// customer, the payment history, and a payment the merchant records arriving on the open screen.

#include "portal/CustomerPortalHomeScreen.h"

#include "portal/CustomerPortalHomeState.h"
#include "portal/LinkRequestDialog.h"
#include "portal/LinkRequestState.h"
#include "portal/NewsDetailsDialog.h"
#include "portal/NewsPicture.h"
#include "portal/PortalInstallmentCard.h"
#include "portal/PortalMerchantCard.h"
#include "portal/PortalNewsCarousel.h"
#include "portal/PortalPaymentHistorySheet.h"
#include "portal/PortalPaymentHistoryState.h"
#include "support/FakeContext.h"
#include "support/StoreFixture.h"
#include "support/TestPhotos.h"
#include "support/TestWindow.h"
#include "ui/ElidedLabel.h"
#include "ui/Overlays.h"
#include "ui/Theme.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace velto;
using namespace velto::portal;
using namespace velto::test;

namespace {

// Shows the home screen in a test window over a seeded store and checks its labels and the
// overlays it opens. Home seeds merchants, contracts, payments, links and news, then signs the
// customer in; both tests build it first, wrap its client, preferences and clock in a FakeContext,
// and push the screen. The pending link request opens a dialog over the screen, so it is approved
// or refused before the rest is used. Steps that depend on loading wait with the QTRY macros,
// which keep the event loop running.
const QString kPassword = QStringLiteral("Secret-123");

// Returns the first T under top that is visible and not inside a closed overlay, or null. A widget
// can stay in the tree after its overlay was closed, and counting it would make the waits for its
// disappearance fail.
template <typename T> T* shown(QWidget& top)
{
    for (T* w : top.findChildren<T*>())
        if (!ui::isInClosedOverlay(w) && w->isVisible())
            return w;
    return nullptr;
}

// Packs a 480 by 200 PNG into the address itself, so a banner loads its picture without a network.
QString dataUrl(int hue)
{
    return QStringLiteral("data:image/png;base64,") +
           QString::fromLatin1(photoBytes(hue, {480, 200}, "PNG").toBase64());
}

// Merchant A linked customer P with two contracts (one ten days late, one due next month) and
// their payments; merchant B's link waits for P's answer. News: two for P with pictures, one
// without a picture, one meant for another customer.
struct Home
{
    StoreFixture f;
    QString a, b, p, rowA, rowB, fridge, washer, linkB;

    Home()
    {
        a = f.addMerchant(QStringLiteral("7701234567"), kPassword,
                          QStringLiteral("متجر النور للأجهزة المنزلية"));
        b = f.addMerchant(QStringLiteral("7701234568"), kPassword, QStringLiteral("معرض الأمل"));
        p = f.addPortalCustomer(QStringLiteral("7501112222"), kPassword);
        rowA = f.seed("customers", {{"user_id", a}, {"cust_name", "علي"}, {"cust_phone", "07501112222"}});
        rowB = f.seed("customers", {{"user_id", b}, {"cust_name", "علي"}, {"cust_phone", "07501112222"}});
        fridge = f.seed("installments", {{"user_id", a},
                                         {"customer_id", rowA},
                                         {"item_type", "ثلاجة سامسونج"},
                                         {"due_date", "2025-07-05"},
                                         {"remaining_amount", 450000},
                                         {"monthly_payment", 50000}});
        washer = f.seed("installments", {{"user_id", a},
                                         {"customer_id", rowA},
                                         {"item_type", "غسالة"},
                                         {"due_date", "2025-08-15"},
                                         {"remaining_amount", 300000},
                                         {"monthly_payment", 25000}});
        // B's link still waits, so this contract must stay hidden from P until the approval.
        f.seed("installments", {{"user_id", b},
                                {"customer_id", rowB},
                                {"item_type", "تلفاز"},
                                {"remaining_amount", 200000},
                                {"monthly_payment", 20000}});
        // Both pairs must deduce to the same type for the braced list to compile, hence 150000.0
        // and not 150000. The extra 0.5 and the time of day in the second pair exercise the
        // rounding and the date-only text checked later.
        for (const auto& [amount, day] :
             {std::pair{150000.0, "2025-05-10"}, std::pair{50000.5, "2025-06-10T09:30:00"}})
            f.seed("payments", {{"user_id", a},
                                {"installment_id", fridge},
                                {"customer_id", rowA},
                                {"amount_paid", amount},
                                {"payment_date", day}});
        const QString linkA =
            f.seed("customer_links", {{"user_id", a}, {"customer_table_id", rowA}, {"phone", "07501112222"}});
        // Link A is switched on here; linkB gets no such update, which leaves it as the request
        // the screen asks about.
        f.rows(f.from("customer_links").update(RowMap{{"is_active", true}}).eq("id", linkA));
        linkB =
            f.seed("customer_links", {{"user_id", b}, {"customer_table_id", rowB}, {"phone", "07501112222"}});
        // Its early created_at puts this banner on page 1, behind the one targeted at P.
        f.seed("newsCustomer", {{"title", "عروض الصيف"},
                                {"content", "خصم على الأجهزة"},
                                {"is_public", true},
                                {"image_url", dataUrl(200)},
                                {"link_url", "https://example.com/offers"},
                                {"created_at", "2025-07-10T09:15:00+00:00"}});
        f.seed(
            "newsCustomer",
            {{"title", "لك وحدك"}, {"is_public", false}, {"target_user_id", p}, {"image_url", dataUrl(20)}});
        // This row and the next must stay out of the carousel, one for want of a picture, the
        // other because it targets A: four rows give two pages.
        f.seed("newsCustomer", {{"title", "بلا صورة"}, {"is_public", true}});
        f.seed(
            "newsCustomer",
            {{"title", "لغيرك"}, {"is_public", false}, {"target_user_id", a}, {"image_url", dataUrl(100)}});
        QVERIFY(f.signIn(QStringLiteral("7501112222"), kPassword));
    }
};

// Searches the whole screen, not one merchant's card, so item names have to be unique among the
// seeded contracts. Null when no card carries the item.
PortalInstallmentCard* cardOf(CustomerPortalHomeScreen* screen, const QString& item)
{
    for (PortalInstallmentCard* card : screen->findChildren<PortalInstallmentCard*>())
        if (card->findChild<ui::ElidedLabel*>(QStringLiteral("installmentItem"))->text() == item)
            return card;
    return nullptr;
}

QString lineOf(QWidget* card, const char* name)
{
    return card->findChild<ui::ElidedLabel*>(QString::fromLatin1(name))->text();
}

} // namespace

class CustomerPortalHomeScreenTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { ui::Theme::apply(*qApp); }

    void theCustomerApprovesAndFollowsItsMerchants()
    {
        // Declared first because the context is made from its client, preferences and clock;
        // locals are destroyed in reverse order, so the store outlives the context and the window.
        Home h;
        FakeContext fx{h.f.client(), h.f.prefs, h.f.clock};
        TestWindow window;
        auto* screen = new CustomerPortalHomeScreen(fx.context);
        window.navigator->push(screen);

        // B's request comes first; A's data is there behind it.
        LinkRequestDialog* request = nullptr;
        // The macro evaluates its expression again on each attempt, so request ends up pointing at
        // the dialog the successful attempt found.
        QTRY_VERIFY((request = shown<LinkRequestDialog>(window.top)));
        QCOMPARE(request->state().merchantName(), QStringLiteral("معرض الأمل"));
        QTRY_COMPARE(screen->merchantCards().size(), 1);
        QTest::qWait(600);
        shoot(&window.top, QStringLiteral("portal-link-request"));
        request->findChild<QPushButton*>(QStringLiteral("approveLinkButton"))->click();
        QTRY_COMPARE(request->state().face(), LinkRequestState::Face::Success);
        shoot(&window.top, QStringLiteral("portal-link-approved"));
        // Nothing clicks the dialog away: after showing its success face it has to close by
        // itself.
        QTRY_VERIFY(!shown<LinkRequestDialog>(window.top));
        QTRY_COMPARE(screen->merchantCards().size(), 2);

        // The banners meant for P, newest first.
        QCOMPARE(screen->carousel()->pageCount(), 2);
        QTRY_VERIFY(screen->carousel()->page(0)->loaded());

        PortalMerchantCard* first = screen->merchantCards().first();
        QCOMPARE(first->findChild<ui::ElidedLabel*>(QStringLiteral("merchantName"))->text(),
                 QStringLiteral("متجر النور للأجهزة المنزلية"));
        // The number was registered without its leading zero and is shown with it.
        QVERIFY(first->findChild<QLabel*>(QStringLiteral("merchantPhone"))
                    ->text()
                    .contains(QStringLiteral("07701234567")));
        // Left open on purpose: the last check wants this card still expanded after the live
        // refresh.
        first->setExpanded(true);
        PortalInstallmentCard* fridge = cardOf(screen, QStringLiteral("ثلاجة سامسونج"));
        QVERIFY(fridge);
        // Due 2025-07-05 and ten days late puts the fixture's clock on 2025-07-15; the washer, due
        // 2025-08-15, is therefore still active below.
        QCOMPARE(fridge->badgeText(), QStringLiteral("متأخر ١٠ يوم"));
        QVERIFY(fridge->late());
        // 150000 + 50000.5 = 200000.5, shown rounded to 200,001.
        QCOMPARE(lineOf(fridge, "paidLine"), QStringLiteral("المبلغ الواصل: 200,001 د.ع"));
        QCOMPARE(lineOf(fridge, "remainingLine"), QStringLiteral("المبلغ المتبقي الكلي: 450,000 د.ع"));
        QCOMPARE(cardOf(screen, QStringLiteral("غسالة"))->badgeText(), QStringLiteral("نشط"));
        QTest::qWait(900);
        shoot(&window.top, QStringLiteral("portal-home"));

        // The fridge's payments, newest first, with their total.
        fridge->findChild<QPushButton*>(QStringLiteral("installmentDetailsButton"))->click();
        PortalPaymentHistorySheet* sheet = nullptr;
        QTRY_VERIFY((sheet = shown<PortalPaymentHistorySheet>(window.top)));
        QTRY_VERIFY(!sheet->state().loading());
        const QList<QLabel*> dates = sheet->findChildren<QLabel*>(QStringLiteral("paymentDate"));
        QCOMPARE(dates.size(), 2);
        // The later payment leads, and its 2025-06-10T09:30:00 is cut to the day.
        QCOMPARE(dates.first()->text(), QStringLiteral("2025-06-10"));
        QCOMPARE(sheet->findChild<QLabel*>(QStringLiteral("paymentsTotal"))->text(),
                 QStringLiteral("200,001 د.ع"));
        QTest::qWait(400);
        shoot(&window.top, QStringLiteral("portal-payments"));
        ui::closeOverlay(sheet);
        QTRY_VERIFY(!shown<PortalPaymentHistorySheet>(window.top));

        // A payment the merchant records reaches the open screen, the card left open.
        FakePreferenceStore otherPrefs;
        // The merchant gets a client with its own preferences and clock, so signing in there
        // leaves the customer's session on the open screen alone.
        FakeClock otherClock;
        auto merchant = h.f.openClient(otherPrefs, otherClock);
        QVERIFY(run(merchant->auth().signInWithPassword(emailFor(QStringLiteral("7701234567")), kPassword)));
        // 400000 is the 450000 still owed less the 50000 paid now.
        const QVariantMap params = paymentParams(h.a, h.fridge, h.rowA, QVariant(), 50000, 400000);
        QVERIFY(run(merchant->rpc(QStringLiteral("save_payment_tx_v2"), params)));
        // The card is looked up afresh on each attempt and tested for null, not reached through
        // fridge, because a refresh may rebuild the cards. The sum goes from 200000.5 to 250000.5,
        // shown as 250,001.
        QTRY_VERIFY(cardOf(screen, QStringLiteral("ثلاجة سامسونج")) &&
                    lineOf(cardOf(screen, QStringLiteral("ثلاجة سامسونج")), "paidLine") ==
                        QStringLiteral("المبلغ الواصل: 250,001 د.ع"));
        QVERIFY(screen->merchantCards().first()->expanded());
    }

    void newsDetailsOpenOnlyWebLinks()
    {
        Home h;
        FakeContext fx{h.f.client(), h.f.prefs, h.f.clock};
        TestWindow window;
        auto* screen = new CustomerPortalHomeScreen(fx.context);
        window.navigator->push(screen);
        QTRY_VERIFY(shown<LinkRequestDialog>(window.top));
        shown<LinkRequestDialog>(window.top)
            ->findChild<QPushButton*>(QStringLiteral("refuseLinkButton"))
            ->click();
        QTRY_VERIFY(!shown<LinkRequestDialog>(window.top));
        QTRY_COMPARE(screen->carousel()->pageCount(), 2);
        // Emits the carousel's signal directly in place of a simulated tap; index 1 is the second
        // page, the older banner.
        emit screen->carousel()->bannerTapped(1);
        NewsDetailsDialog* details = nullptr;
        QTRY_VERIFY((details = shown<NewsDetailsDialog>(window.top)));
        QCOMPARE(details->findChild<QLabel*>(QStringLiteral("newsTitle"))->text(),
                 QStringLiteral("عروض الصيف"));
        // Skips the label's first character and compares the next 20, exactly the length of the
        // expected text.
        QCOMPARE(details->findChild<QLabel*>(QStringLiteral("newsTime"))->text().mid(1, 20),
                 QStringLiteral("2025-07-10 - 09:15 ص"));
        QTest::qWait(800);
        shoot(&window.top, QStringLiteral("portal-news-details"));
        details->findChild<QPushButton*>(QStringLiteral("openNewsButton"))->click();
        // The fake context records opened links, so the click can be counted.
        QCOMPARE(fx.links.opened.size(), 1);
        QVERIFY(NewsDetailsDialog::openable(QStringLiteral("https://example.com/a")));
        // A local file, a script and an empty link must all be turned down; the https address
        // above passes.
        QVERIFY(!NewsDetailsDialog::openable(QStringLiteral("file:///etc/passwd")));
        QVERIFY(!NewsDetailsDialog::openable(QStringLiteral("javascript:alert(1)")));
        QVERIFY(!NewsDetailsDialog::openable(QString()));
        // Refused, the request stays for the next time.
        QVERIFY(!h.f.rows(h.f.from("customer_links").select("is_active").eq("id", h.linkB))
                     .first()
                     .value("is_active")
                     .toBool());
    }
};

// Widgets need a QApplication, which this macro creates; initTestCase reaches it through qApp.
QTEST_MAIN(CustomerPortalHomeScreenTest)
#include "CustomerPortalHomeScreenTest.moc"
