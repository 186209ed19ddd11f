#include "customers/CustomerPortalLinkState.h"

#include "core/PortalCode.h"
#include "support/FakeContext.h"
#include "support/StoreFixture.h"

#include <QCoro/QCoroTimer>
#include <QTest>

#include <memory>

using namespace velto;
using namespace velto::customers;
using namespace velto::test;

namespace {

const QString kMerchantPhone = QStringLiteral("7701234567");
const QString kPassword = QStringLiteral("Pass-123");

// What the merchant answers when the code is asked, and how often it was asked.
struct CodeAnswers
{
    QList<std::optional<QString>> answers;
    int asked = 0;
};

QCoro::Task<std::optional<QString>> answer(std::shared_ptr<CodeAnswers> codes)
{
    ++codes->asked;
    co_return codes->answers.isEmpty() ? std::nullopt : codes->answers.takeFirst();
}

// A merchant waiting on the dialog: the code comes when the test gives it.
struct HeldCode
{
    bool asked = false;
    bool released = false;
};

QCoro::Task<std::optional<QString>> holdCode(std::shared_ptr<HeldCode> held)
{
    held->asked = true;
    while (!held->released)
        co_await QCoro::sleepFor(std::chrono::milliseconds(5));
    co_return QStringLiteral("1234");
}

} // namespace

// The link sheet's reads and writes over the embedded store, signed in as the merchant: what the
// store holds afterwards is what counts.
class CustomerPortalLinkStateTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<StoreFixture> m_store;
    std::unique_ptr<FakeContext> m_fx;
    QString m_uid;

    QString customer(const QVariant& phone)
    {
        return m_store->seed(
            QStringLiteral("customers"),
            RowMap{{"user_id", m_uid}, {"cust_name", QStringLiteral("علي")}, {"cust_phone", phone}});
    }

    // The phone's portal account, the merchant's own unless `owner` names another.
    void account(const QString& phone, const QVariant& password, const QVariant& owner = {})
    {
        m_store->seed(QStringLiteral("customer_accounts"),
                      RowMap{{"username", phone},
                             {"password", password},
                             {"user_id", owner.isValid() ? owner : m_uid}});
    }

    QVariant stored(const QString& sql, const QVariantList& params = {})
    {
        return scalar(m_store->db, sql, params);
    }

    // "username|password|user_id|customer_id" of the phone's portal account, empty without one.
    QString accountRow(const QString& phone)
    {
        return stored(QStringLiteral(
                          "SELECT username || '|' || COALESCE(password, '') || '|' || COALESCE(user_id, '') "
                          "|| '|' || COALESCE(customer_id, '') FROM customer_accounts WHERE username = ?"),
                      {phone})
            .toString();
    }

    // "phone|is_active" of the customer's link, empty without one.
    QString linkRow(const QString& customerId)
    {
        return stored(QStringLiteral(
                          "SELECT phone || '|' || is_active FROM customer_links WHERE customer_table_id = ? "
                          "AND user_id = ?"),
                      {customerId, m_uid})
            .toString();
    }

    qint64 count(const QString& table)
    {
        return stored(QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(table)).toLongLong();
    }

    std::unique_ptr<CustomerPortalLinkState> opened(const QString& customerId)
    {
        auto state = std::make_unique<CustomerPortalLinkState>(m_fx->context);
        const auto opening = run(state->load(customerId));
        if (opening != CustomerPortalLinkState::Opening::Ready)
            QTest::qFail("the sheet did not open", __FILE__, __LINE__);
        return state;
    }

    std::shared_ptr<CodeAnswers> answering(CustomerPortalLinkState& state,
                                           QList<std::optional<QString>> answers)
    {
        auto codes = std::make_shared<CodeAnswers>();
        codes->answers = std::move(answers);
        state.setCodeRequest([codes]() { return answer(codes); });
        return codes;
    }

    QString hashOf(const QString& phone, const QString& code) const
    {
        return portalPasswordHash(m_fx->context.settings.portalCodeSalt, phone, code);
    }

private slots:
    void init()
    {
        m_store = std::make_unique<StoreFixture>();
        m_uid = m_store->addMerchant(kMerchantPhone, kPassword);
        QVERIFY(!m_uid.isEmpty());
        QVERIFY(m_store->signIn(kMerchantPhone, kPassword));
        QVERIFY(m_store->prefs.setText(QStringLiteral("UserID"), m_uid).ok());
        m_fx = std::make_unique<FakeContext>(m_store->client(), m_store->prefs, m_store->clock);
    }
    void cleanup()
    {
        m_fx.reset();
        m_store.reset();
    }

    // The sheet does not open for an account it cannot link, and says why.
    void refusesToOpen_data()
    {
        QTest::addColumn<QVariant>("phone"); // invalid: another merchant's customer
        QTest::addColumn<QString>("message");
        const QString noPhone = QStringLiteral("هذا العميل لا يمتلك رقم هاتف — لا يمكن ربط الحساب");
        QTest::newRow("no phone") << QVariant(QMetaType::fromType<QString>()) << noPhone;
        QTest::newRow("empty phone") << QVariant(QString()) << noPhone;
        QTest::newRow("spaces only") << QVariant(QStringLiteral("   ")) << noPhone;
        QTest::newRow("another merchant's customer")
            << QVariant() << QStringLiteral("لم يتم العثور على بيانات هذا العميل");
    }
    void refusesToOpen()
    {
        QFETCH(QVariant, phone);
        QFETCH(QString, message);
        QString id;
        if (phone.isValid()) {
            id = customer(phone.isNull() ? QVariant() : phone);
        } else {
            m_store->merchant(QStringLiteral("other"));
            id = m_store->seed(QStringLiteral("customers"), RowMap{{"user_id", QStringLiteral("other")},
                                                                   {"cust_phone", QStringLiteral("0770")}});
        }
        CustomerPortalLinkState state(m_fx->context);
        const auto notices = noticesOf(&state);
        QCOMPARE(run(state.load(id)), CustomerPortalLinkState::Opening::Refused);
        QCOMPARE(*notices, QStringList{message});
    }

    // Nobody signed in: nothing opens and nothing is said.
    void noMerchantDoesNothing()
    {
        const QString id = customer(QStringLiteral("07501110001"));
        QVERIFY(m_store->prefs.remove(QStringLiteral("UserID")).ok());
        CustomerPortalLinkState state(m_fx->context);
        const auto notices = noticesOf(&state);
        QCOMPARE(run(state.load(id)), CustomerPortalLinkState::Opening::NoMerchant);
        QVERIFY(notices->isEmpty());
    }

    // No portal account: the merchant's code makes one (with the customer) and the link is
    // active at once; the phone is used trimmed in every row.
    void aNewAccountTakesTheCodeAndLinksAtOnce()
    {
        const QString phone = QStringLiteral("07501110001");
        const QString id = customer(QStringLiteral("  ") + phone + QStringLiteral(" "));
        auto state = opened(id);
        QCOMPARE(state->phone(), phone);
        QVERIFY(!state->hasLink());
        const auto codes = answering(*state, {QStringLiteral("4321")});
        const auto notices = noticesOf(state.get());

        QCOMPARE(run(state->linkCustomerPortalAccount()), CustomerPortalLinkState::Outcome::Done);
        QCOMPARE(codes->asked, 1);
        QCOMPARE(*notices, QStringList{QStringLiteral("تم ربط الحساب بنجاح")});
        QCOMPARE(accountRow(phone),
                 QStringLiteral("%1|%2|%3|%4").arg(phone, hashOf(phone, "4321"), m_uid, id));
        QCOMPARE(linkRow(id), phone + QStringLiteral("|1"));
        QCOMPARE(count(QStringLiteral("customer_accounts")), 1);
    }

    // Its own account without a code gets the merchant's code: updated, not inserted, and its
    // customer left as it was.
    void anAccountWithoutACodeIsUpdated_data()
    {
        QTest::addColumn<QVariant>("password");
        QTest::newRow("null") << QVariant();
        QTest::newRow("empty") << QVariant(QString());
        QTest::newRow("spaces") << QVariant(QStringLiteral("   "));
    }
    void anAccountWithoutACodeIsUpdated()
    {
        QFETCH(QVariant, password);
        const QString phone = QStringLiteral("07501110002");
        account(phone, password);
        const QString id = customer(phone);
        auto state = opened(id);
        const auto codes = answering(*state, {QStringLiteral("1234")});

        QCOMPARE(run(state->linkCustomerPortalAccount()), CustomerPortalLinkState::Outcome::Done);
        QCOMPARE(codes->asked, 1);
        QCOMPARE(count(QStringLiteral("customer_accounts")), 1);
        QCOMPARE(accountRow(phone), QStringLiteral("%1|%2|%3|").arg(phone, hashOf(phone, "1234"), m_uid));
        QCOMPARE(linkRow(id), phone + QStringLiteral("|1"));
    }

    // Its own account with a code (the customer may have changed it): nothing is asked, the code
    // stays, the link waits for the customer.
    void anAccountWithACodeGetsAPendingLink()
    {
        const QString phone = QStringLiteral("07501110003");
        account(phone, QStringLiteral("customer-digest"));
        const QString id = customer(phone);
        auto state = opened(id);
        const auto codes = answering(*state, {QStringLiteral("1234")});
        const auto notices = noticesOf(state.get());

        QCOMPARE(run(state->linkCustomerPortalAccount()), CustomerPortalLinkState::Outcome::Done);
        QCOMPARE(codes->asked, 0);
        QCOMPARE(*notices, QStringList{QStringLiteral("تم ربط الحساب بنجاح")});
        QCOMPARE(accountRow(phone), QStringLiteral("%1|customer-digest|%2|").arg(phone, m_uid));
        QCOMPARE(linkRow(id), phone + QStringLiteral("|0"));
    }

    // Another merchant's account (or nobody's), with a code or without, is not shown to this
    // merchant: the code is asked, the store refuses a second account for the phone, and the link
    // waits for the customer. The account stays as it was.
    void anotherMerchantsAccountGetsAPendingLink_data()
    {
        QTest::addColumn<QVariant>("password");
        QTest::addColumn<QVariant>("owner");
        const QVariant another = QStringLiteral("0f0f0f0f-0000-4000-8000-000000000001");
        QTest::newRow("another merchant's, with a code")
            << QVariant(QStringLiteral("their-digest")) << another;
        QTest::newRow("another merchant's, without a code") << QVariant() << another;
        QTest::newRow("nobody's, with a code")
            << QVariant(QStringLiteral("their-digest")) << QVariant(QMetaType::fromType<QString>());
    }
    void anotherMerchantsAccountGetsAPendingLink()
    {
        QFETCH(QVariant, password);
        QFETCH(QVariant, owner);
        const QString phone = QStringLiteral("07501110010");
        account(phone, password, owner);
        const QString before = accountRow(phone);
        const QString id = customer(phone);
        auto state = opened(id);
        const auto codes = answering(*state, {QStringLiteral("1234")});
        const auto notices = noticesOf(state.get());

        QCOMPARE(run(state->linkCustomerPortalAccount()), CustomerPortalLinkState::Outcome::Done);
        QCOMPARE(codes->asked, 1);
        QCOMPARE(*notices,
                 QStringList{QStringLiteral("لهذا الرقم حساب في بوابة الزبائن، أُرسل طلب الربط وينتظر "
                                            "موافقة الزبون")});
        QCOMPARE(accountRow(phone), before);
        QCOMPARE(count(QStringLiteral("customer_accounts")), 1);
        QCOMPARE(linkRow(id), phone + QStringLiteral("|0"));
        QVERIFY(!state->busy());
    }

    // The merchant cancels the code: nothing is written and the sheet stays.
    void cancellingTheCodeWritesNothing()
    {
        const QString id = customer(QStringLiteral("07501110004"));
        auto state = opened(id);
        const auto codes = answering(*state, {std::nullopt});
        const auto notices = noticesOf(state.get());
        QCOMPARE(run(state->linkCustomerPortalAccount()), CustomerPortalLinkState::Outcome::Cancelled);
        QCOMPARE(codes->asked, 1);
        QVERIFY(notices->isEmpty());
        QCOMPARE(count(QStringLiteral("customer_accounts")), 0);
        QCOMPARE(count(QStringLiteral("customer_links")), 0);
        QVERIFY(!state->busy());
    }

    // The phone is linked already for this merchant: the orange message, and the account row
    // written before the refused link stays.
    void aPhoneLinkedTwiceIsRefused_data()
    {
        QTest::addColumn<bool>("sameCustomer");
        QTest::newRow("the same customer, from a sheet opened before") << true;
        QTest::newRow("another customer with the same phone") << false;
    }
    void aPhoneLinkedTwiceIsRefused()
    {
        QFETCH(bool, sameCustomer);
        const QString phone = QStringLiteral("07501110005");
        const QString first = customer(phone);
        const QString second = sameCustomer ? first : customer(QStringLiteral(" ") + phone);
        // The other link is written while this sheet is open, with the phone's account left
        // without a code, so that the refused sequence writes the account first.
        auto state = opened(second);
        must(run(m_fx->context.backend.from(QStringLiteral("customer_links"))
                     .insert(RowMap{{"customer_table_id", first}, {"user_id", m_uid}, {"phone", phone}})
                     .execute()),
             "the other link");
        const auto codes = answering(*state, {QStringLiteral("5555")});
        const auto notices = noticesOf(state.get());

        QCOMPARE(run(state->linkCustomerPortalAccount()), CustomerPortalLinkState::Outcome::Failed);
        QCOMPARE(*notices, QStringList{QStringLiteral("هذا الرقم مربوط مسبقاً لهذا التاجر")});
        QCOMPARE(accountRow(phone),
                 QStringLiteral("%1|%2|%3|%4").arg(phone, hashOf(phone, "5555"), m_uid, second));
        QCOMPARE(count(QStringLiteral("customer_links")), 1);
        QVERIFY(!state->busy());
    }

    // A linked customer: the sheet reads the newest session of the trimmed phone, as stored.
    void aLinkShowsTheNewestSession_data()
    {
        QTest::addColumn<bool>("approved");
        QTest::addColumn<QStringList>("sessions");
        QTest::addColumn<QString>("shown"); // empty: no session
        const QStringList several{QStringLiteral("2025-03-01T08:00:00.000+00:00"),
                                  QStringLiteral("2025-03-14T10:22:05.000+00:00"),
                                  QStringLiteral("2025-02-01T09:00:00.000+00:00")};
        QTest::newRow("no session") << true << QStringList{} << QString();
        QTest::newRow("the newest of several")
            << true << several << QStringLiteral("2025-03-14T10:22:05.000+00:00");
        // The customer's sessions are the merchant's to read once the customer approved the link.
        QTest::newRow("a link that waits") << false << several << QString();
    }
    void aLinkShowsTheNewestSession()
    {
        QFETCH(bool, approved);
        QFETCH(QStringList, sessions);
        QFETCH(QString, shown);
        const QString phone = QStringLiteral("07501110006");
        const QString id = customer(phone + QStringLiteral("  "));
        m_store->seed(QStringLiteral("customer_links"),
                      RowMap{{"customer_table_id", id}, {"user_id", m_uid}, {"phone", phone}});
        if (approved)
            m_store->rows(StoreFixture::from(QStringLiteral("customer_links"))
                              .update(RowMap{{"is_active", true}})
                              .eq(QStringLiteral("customer_table_id"), id));
        for (const QString& at : sessions)
            m_store->seed(QStringLiteral("customer_sessions"), RowMap{{"phone", phone}, {"created_at", at}});
        // Someone else's later session does not count.
        m_store->seed(QStringLiteral("customer_sessions"),
                      RowMap{{"phone", QStringLiteral("07501119999")},
                             {"created_at", QStringLiteral("2026-01-01T00:00:00")}});

        auto state = opened(id);
        QVERIFY(state->hasLink());
        QCOMPARE(state->linkActive(), approved);
        QCOMPARE(state->hasSession(), !shown.isEmpty());
        QCOMPARE(state->lastSessionAt(), shown);
    }

    // Unlinking deletes the link only; linking again finds the account's code and waits for the
    // customer.
    void unlinkingKeepsTheAccount()
    {
        const QString phone = QStringLiteral("07501110007");
        const QString id = customer(phone);
        {
            auto state = opened(id);
            answering(*state, {QStringLiteral("2468")});
            QCOMPARE(run(state->linkCustomerPortalAccount()), CustomerPortalLinkState::Outcome::Done);
        }
        const QString accountBefore = accountRow(phone);
        {
            auto state = opened(id);
            QVERIFY(state->hasLink());
            const auto notices = noticesOf(state.get());
            QCOMPARE(run(state->unlinkCustomerPortal()), CustomerPortalLinkState::Outcome::Done);
            QCOMPARE(*notices, QStringList{QStringLiteral("تم إلغاء الربط")});
        }
        QCOMPARE(linkRow(id), QString());
        QCOMPARE(accountRow(phone), accountBefore);

        auto again = opened(id);
        QVERIFY(!again->hasLink());
        const auto codes = answering(*again, {QStringLiteral("1111")});
        QCOMPARE(run(again->linkCustomerPortalAccount()), CustomerPortalLinkState::Outcome::Done);
        QCOMPARE(codes->asked, 0);
        QCOMPARE(linkRow(id), phone + QStringLiteral("|0"));
        QCOMPARE(accountRow(phone), accountBefore);
    }

    // A second press while the first is still on the dialog does nothing: one account, one link.
    void aSecondPressWhileBusyDoesNothing()
    {
        const QString phone = QStringLiteral("07501110008");
        const QString id = customer(phone);
        auto state = opened(id);
        auto held = std::make_shared<HeldCode>();
        state->setCodeRequest([held]() { return holdCode(held); });

        auto first = state->linkCustomerPortalAccount();
        QTRY_VERIFY(held->asked);
        QVERIFY(state->busy());
        QCOMPARE(run(state->linkCustomerPortalAccount()), CustomerPortalLinkState::Outcome::Busy);
        QCOMPARE(run(state->unlinkCustomerPortal()), CustomerPortalLinkState::Outcome::Busy);
        held->released = true;
        QCOMPARE(run(std::move(first)), CustomerPortalLinkState::Outcome::Done);
        QVERIFY(!state->busy());
        QCOMPARE(count(QStringLiteral("customer_accounts")), 1);
        QCOMPARE(count(QStringLiteral("customer_links")), 1);
    }

    // A refusal other than the unique key shows the Arabic reason, never the store's text; a
    // write the merchant may not make is refused by the store whatever the client sends.
    void otherRefusalsAreSaidInArabic()
    {
        const QString phone = QStringLiteral("07501110009");
        const QString id = customer(phone);
        auto state = opened(id);
        // The customer is deleted meanwhile: the account insert names a customer that is gone.
        must(run(m_fx->context.backend.from(QStringLiteral("customers"))
                     .remove()
                     .eq(QStringLiteral("id"), id)
                     .execute()),
             "delete the customer");
        answering(*state, {QStringLiteral("1234")});
        const auto notices = noticesOf(state.get());
        QCOMPARE(run(state->linkCustomerPortalAccount()), CustomerPortalLinkState::Outcome::Failed);
        QCOMPARE(notices->size(), 1);
        QVERIFY2(notices->first().startsWith(QStringLiteral("صار خطأ: ")), qPrintable(notices->first()));
        for (const QChar c : notices->first())
            QVERIFY2(!(c >= QLatin1Char('a') && c <= QLatin1Char('z')), qPrintable(notices->first()));
        QCOMPARE(count(QStringLiteral("customer_links")), 0);
        QVERIFY(!state->busy());
    }
};

QTEST_GUILESS_MAIN(CustomerPortalLinkStateTest)
#include "CustomerPortalLinkStateTest.moc"
