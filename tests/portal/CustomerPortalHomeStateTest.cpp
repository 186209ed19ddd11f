// The portal home's data over the embedded store, signed in as a portal customer: what its links
// open, the link requests and their approval, and the channels that keep the home current while
// merchants write from their own clients.

#include "portal/CustomerPortalHomeState.h"

#include "backend/local/LocalBackendClient.h"
#include "portal/LinkRequestState.h"
#include "portal/PortalHomeData.h"
#include "portal/PortalPaymentHistoryState.h"
#include "support/FakeContext.h"
#include "support/StoreFixture.h"

#include <QCoro/QCoroTimer>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace velto;
using namespace velto::portal;
using namespace velto::test;

namespace {

const QString kPassword = QStringLiteral("Secret-123");
const QString kMerchantA = QStringLiteral("7701234567");
const QString kMerchantB = QStringLiteral("7701234568");
const QString kMerchantC = QStringLiteral("7701234569");
const QString kCustomerP = QStringLiteral("7501112222");
const QString kCustomerQ = QStringLiteral("7509999999");

// Merchant A linked two of its customer rows to portal customer P, both approved; merchant B's
// link to P waits for P's approval; A also asked portal customer Q, who has not answered; merchant
// C has not linked P yet.
struct World
{
    StoreFixture f;
    QString a, b, c, p, q;
    QString rowA1, rowA2, rowB, rowQ;
    QString contractA1, contractA2, contractB;
    QString linkB, linkQ;

    World()
    {
        a = f.addMerchant(kMerchantA, kPassword, QStringLiteral("متجر النور"));
        b = f.addMerchant(kMerchantB, kPassword, QStringLiteral("معرض الأمل"));
        c = f.addMerchant(kMerchantC, kPassword);
        p = f.addPortalCustomer(kCustomerP, kPassword);
        q = f.addPortalCustomer(kCustomerQ, kPassword);
        rowA1 = customer(a, "علي", "07501112222");
        rowA2 = customer(a, "علي حسن", "07501112222");
        rowB = customer(b, "علي", "07501112222");
        rowQ = customer(a, "زينب", "07509999999");
        contractA1 = contract(a, rowA1, "ثلاجة");
        contractA2 = contract(a, rowA2, "غسالة");
        contractB = contract(b, rowB, "تلفاز");
        payment(a, rowA1, contractA1, 1000);
        payment(a, rowA1, contractA1, 500.5);
        payment(b, rowB, contractB, 7000);
        approve(link(a, rowA1, "07501112222"));
        approve(link(a, rowA2, "+9647501112222"));
        linkB = link(b, rowB, "07501112222");
        linkQ = link(a, rowQ, "07509999999");
    }

    QString customer(const QString& owner, const char* name, const char* phone)
    {
        return f.seed("customers", {{"user_id", owner}, {"cust_name", name}, {"cust_phone", phone}});
    }
    QString contract(const QString& owner, const QString& row, const char* item)
    {
        return f.seed("installments", {{"user_id", owner},
                                       {"customer_id", row},
                                       {"item_type", item},
                                       {"due_date", "2025-07-05"},
                                       {"remaining_amount", 90000},
                                       {"monthly_payment", 10000}});
    }
    void payment(const QString& owner, const QString& row, const QString& contract, double amount)
    {
        f.seed("payments", {{"user_id", owner},
                            {"installment_id", contract},
                            {"customer_id", row},
                            {"amount_paid", amount},
                            {"payment_date", "2025-07-01"}});
    }
    // The portal customer signed up first, so the store starts every link to it pending.
    QString link(const QString& owner, const QString& row, const char* phone)
    {
        return f.seed("customer_links", {{"user_id", owner}, {"customer_table_id", row}, {"phone", phone}});
    }
    void approve(const QString& id)
    {
        f.rows(f.from("customer_links").update(RowMap{{"is_active", true}}).eq("id", id));
    }
    bool pending(const QString& id)
    {
        return !f.rows(f.from("customer_links").select("is_active").eq("id", id))
                    .first()
                    .value("is_active")
                    .toBool();
    }
    // Merchants' names as loaded for the signed-in customer.
    QStringList merchantNames()
    {
        const RowList merchants = must(run(loadLinkedMerchants(f.client())), "load the merchants");
        return StoreFixture::texts(merchants, portalkey::displayName);
    }
};

QCoro::Task<bool> approveThrough(BackendClient& backend, QString linkId, QString name)
{
    LinkRequestState request(backend, linkId, name);
    co_await request.approveLinkRequest();
    co_return request.linked();
}

} // namespace

class CustomerPortalHomeStateTest : public QObject
{
    Q_OBJECT

private slots:
    void approvedLinksOnlyOpenAMerchantsData()
    {
        World w;
        QVERIFY(w.f.signIn(kCustomerP, kPassword));
        const RowList merchants = must(run(loadLinkedMerchants(w.f.client())), "load");
        // A once, with its first link's row only; B's link still waits.
        QCOMPARE(StoreFixture::texts(merchants, portalkey::displayName), QStringList{"متجر النور"});
        QCOMPARE(merchants.first().text(portalkey::phone), QStringLiteral("+964") + kMerchantA);
        const QList<RowMap> rows = merchants.first().embeddedList(portalkey::installments);
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().text("item_type"), QStringLiteral("ثلاجة"));
        QCOMPARE(rows.first().text(portalkey::paidAmount), QStringLiteral("1500.50"));

        // Approval shows B's data.
        LinkRequestState request(w.f.client(), w.linkB, QStringLiteral("معرض الأمل"));
        QSignalSpy closed(&request, &LinkRequestState::closeRequested);
        run(request.approveLinkRequest());
        QCOMPARE(request.face(), LinkRequestState::Face::Success);
        QCOMPARE(closed.size(), 1);
        QCOMPARE(closed.first().first().toBool(), true);
        QVERIFY(!w.pending(w.linkB));
        QCOMPARE(w.merchantNames(), (QStringList{"متجر النور", "معرض الأمل"}));
    }

    // The store switches only the customer's own link: another's matches no row, and the dialog
    // says so rather than "linked".
    void anotherCustomersLinkIsNotApproved()
    {
        World w;
        QVERIFY(w.f.signIn(kCustomerP, kPassword));
        LinkRequestState request(w.f.client(), w.linkQ, QStringLiteral("متجر النور"));
        QSignalSpy closed(&request, &LinkRequestState::closeRequested);
        run(request.approveLinkRequest());
        QCOMPARE(request.face(), LinkRequestState::Face::Failure);
        QCOMPARE(*request.failureText(), QStringLiteral("فشل في ربط الحساب: لم يعد طلب الربط هذا متاحاً"));
        QVERIFY(!request.busy());
        QCOMPARE(closed.size(), 0);
        QVERIFY(w.pending(w.linkQ));

        // Refusing closes with false and writes nothing.
        LinkRequestState refused(w.f.client(), w.linkB, QStringLiteral("معرض الأمل"));
        QSignalSpy refusal(&refused, &LinkRequestState::closeRequested);
        refused.refuse();
        QCOMPARE(refusal.size(), 1);
        QCOMPARE(refusal.first().first().toBool(), false);
        QVERIFY(w.pending(w.linkB));
    }

    void withoutASessionNothingIsAsked()
    {
        World w;
        QVERIFY(run(loadLinkedMerchants(w.f.client())).value().isEmpty());
        FakeContext fx{w.f.client(), w.f.prefs, w.f.clock};
        CustomerPortalHomeState state(fx.context);
        int asked = 0;
        state.setLinkRequestAsker([&asked](QString, QString) -> QCoro::Task<bool> {
            ++asked;
            co_return false;
        });
        state.start();
        state.startLive();
        QTRY_VERIFY(!state.merchantsLoading());
        QCOMPARE(state.merchantsFace(), CustomerPortalHomeState::MerchantsFace::None);
        QVERIFY(!state.linkChannel());
        QVERIFY(state.installmentChannels().isEmpty());
        QCOMPARE(asked, 0);
    }

    // Public news with a picture become banners; one banner never moves, two alternate; a news row
    // written meanwhile reaches the home through its channel.
    void bannersAndTheirCarousel()
    {
        World w;
        w.f.seed("newsCustomer",
                 {{"title", "first"}, {"is_public", true}, {"image_url", "https://example.com/1.png"}});
        w.f.seed("newsCustomer", {{"title", "no picture"}, {"is_public", true}, {"image_url", "  "}});
        QVERIFY(w.f.signIn(kCustomerP, kPassword));
        FakeContext fx{w.f.client(), w.f.prefs, w.f.clock};
        CustomerPortalHomeState state(fx.context);
        state.start();
        state.startLive();
        QTRY_VERIFY(!state.newsLoading());
        QCOMPARE(state.banners().size(), 1);
        QVERIFY(state.carouselRunning());
        state.setCarouselShown(true);
        state.advanceCarousel();
        QCOMPARE(state.bannerIndex(), 0);
        w.f.seed("newsCustomer",
                 {{"title", "second"}, {"is_public", true}, {"image_url", "https://example.com/2.png"}});
        QTRY_COMPARE(state.banners().size(), 2);
        QSignalSpy moved(&state, &CustomerPortalHomeState::bannerMoved);
        state.advanceCarousel();
        state.advanceCarousel();
        QCOMPARE(moved.size(), 2);
        QCOMPARE(moved.at(0).first().toInt(), 1);
        QCOMPARE(state.bannerIndex(), 0);
        // Not on screen: it stays.
        state.setCarouselShown(false);
        state.advanceCarousel();
        QCOMPARE(moved.size(), 2);
    }

    // The pending requests come one after another, the nameless merchant under a name of its own;
    // an approval refreshes the home, reopens the channels for the new set of rows and says so.
    void linkRequestsAndLiveUpdates()
    {
        World w;
        // C asks too, before the home opens.
        FakePreferenceStore otherPrefs;
        FakeClock otherClock;
        auto merchant = w.f.openClient(otherPrefs, otherClock);
        QVERIFY(run(merchant->auth().signInWithPassword(emailFor(kMerchantC), kPassword)));
        const QString rowC =
            insertReturningId(*merchant, "customers",
                              RowMap{{"user_id", w.c}, {"cust_name", "علي"}, {"cust_phone", "07501112222"}});
        insertReturningId(*merchant, "customer_links",
                          RowMap{{"user_id", w.c}, {"customer_table_id", rowC}, {"phone", "07501112222"}});

        QVERIFY(w.f.signIn(kCustomerP, kPassword));
        FakeContext fx{w.f.client(), w.f.prefs, w.f.clock};
        CustomerPortalHomeState state(fx.context);
        const auto notices = noticesOf(&state);
        QStringList events;
        BackendClient& backend = w.f.client();
        state.setLinkRequestAsker([&events, &backend](QString id, QString name) -> QCoro::Task<bool> {
            events.append(QStringLiteral("open ") + name);
            const bool approve = name == QStringLiteral("معرض الأمل");
            const bool linked = approve ? co_await approveThrough(backend, id, name) : false;
            if (!approve)
                co_await QCoro::sleepFor(std::chrono::milliseconds(20));
            events.append(QStringLiteral("close ") + name);
            co_return linked;
        });
        state.start();
        QTRY_VERIFY(!state.merchantsLoading());
        QTRY_COMPARE(state.installmentChannels().size(), 2);
        QVERIFY(sameIdSet(state.subscribedCustomerRowIds(), {w.rowA1, w.rowA2}));
        state.startLive();
        QVERIFY(state.linkChannel() && state.newsChannel());

        QTRY_COMPARE_WITH_TIMEOUT(events.size(), 4, 8000);
        QVERIFY(events == (QStringList{"open معرض الأمل", "close معرض الأمل", "open تاجر غير معروف",
                                       "close تاجر غير معروف"}) ||
                events == (QStringList{"open تاجر غير معروف", "close تاجر غير معروف", "open معرض الأمل",
                                       "close معرض الأمل"}));
        QTRY_VERIFY(notices->contains(QStringLiteral("تم ربط الحساب مع معرض الأمل بنجاح")));
        // The store's own change of the link reaches the link channel too.
        QTRY_VERIFY(notices->contains(QStringLiteral("✅ تم تفعيل الربط، تم تحديث البيانات")));
        QTRY_COMPARE(state.installmentChannels().size(), 3);
        QTRY_VERIFY(!state.merchantsLoading());
        QCOMPARE(state.merchants().size(), 2);
        QVERIFY(!w.pending(w.linkB));

        // The same rows in any order reopen nothing.
        const QList<RealtimeChannel*> before = state.installmentChannels() + state.paymentChannels();
        QVERIFY(run(state.subscribeInstallmentChannels()));
        QCOMPARE(state.installmentChannels() + state.paymentChannels(), before);

        // A payment the merchant records from its own client reaches the home.
        QVERIFY(run(merchant->auth().signOut()));
        QVERIFY(run(merchant->auth().signInWithPassword(emailFor(kMerchantA), kPassword)));
        const QVariantMap params = paymentParams(w.a, w.contractA1, w.rowA1, QVariant(), 200, 89800);
        QVERIFY(run(merchant->rpc("save_payment_tx_v2", params)));
        const auto paidOfFridge = [&state] {
            for (const RowMap& m : state.merchants())
                for (const RowMap& row : m.embeddedList(portalkey::installments))
                    if (row.text("item_type") == QStringLiteral("ثلاجة"))
                        return row.text(portalkey::paidAmount);
            return QString();
        };
        QTRY_COMPARE(paidOfFridge(), QStringLiteral("1700.50"));

        // A request made while the home is open is asked at once.
        QVERIFY(run(merchant->auth().signOut()));
        QVERIFY(run(merchant->auth().signInWithPassword(emailFor(kMerchantC), kPassword)));
        events.clear();
        QVERIFY(run(merchant->from("customer_links").remove().eq("customer_table_id", rowC).execute()));
        insertReturningId(*merchant, "customer_links",
                          RowMap{{"user_id", w.c}, {"customer_table_id", rowC}, {"phone", "07501112222"}});
        QTRY_VERIFY(events.contains(QStringLiteral("open تاجر غير معروف")));
    }

    void paymentHistoryIsNewestFirstWithItsTotal()
    {
        World w;
        QVERIFY(w.f.signIn(kCustomerP, kPassword));
        w.payment(w.a, w.rowA1, w.contractA1, 250);
        w.f.rows(w.f.from("payments")
                     .update(RowMap{{"payment_date", "2025-07-10T08:00:00"}})
                     .eq("amount_paid", 250));
        const RowMap fridge{{"id", w.contractA1}, {"customer_id", w.rowA1}};
        PortalPaymentHistoryState history(w.f.client(), fridge);
        run(history.load());
        QVERIFY(!history.loading());
        QVERIFY(!history.failed());
        QCOMPARE(history.payments().size(), 3);
        QCOMPARE(PortalPaymentHistoryState::paymentDay(history.payments().first()),
                 QStringLiteral("2025-07-10"));
        QCOMPARE(history.total(), 1750.5);
        // B's contract is not open to P yet: no payments, no total.
        PortalPaymentHistoryState closed(w.f.client(), RowMap{{"id", w.contractB}, {"customer_id", w.rowB}});
        run(closed.load());
        QVERIFY(closed.payments().isEmpty());
        QVERIFY(!closed.failed());
        QCOMPARE(closed.total(), 0.0);
        // A read that fails is told apart from a contract without payments.
        FakeBackend failing;
        failing.failNext.insert(QStringLiteral("payments:select"),
                                Error{QStringLiteral("network"), QStringLiteral("connection reset"), {}});
        PortalPaymentHistoryState unread(failing, fridge);
        run(unread.load());
        QVERIFY(unread.failed());
        QVERIFY(unread.payments().isEmpty());
    }
};

QTEST_GUILESS_MAIN(CustomerPortalHomeStateTest)
#include "CustomerPortalHomeStateTest.moc"
