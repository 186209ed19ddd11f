#include "support/StoreFixture.h"

using namespace velto;
using namespace velto::test;

namespace {

QString codeOf(const Result<RowList>& r)
{
    return r.ok() ? QString() : r.error().code;
}

} // namespace

// A phone is one account's: its profile shows the phone the account was made with (a portal
// customer's cannot be another person's), and no two profiles, merchant or portal, share one,
// so a sign-in by phone finds the one account it names.
class PhoneIdentityTest : public QObject
{
    Q_OBJECT

    QString storedPhone(const QString& table, const QString& id)
    {
        return scalar(m_merchant->database(),
                      QStringLiteral("SELECT phone FROM \"%1\" WHERE id = ?").arg(table), {id})
            .toString();
    }

private slots:
    void initTestCase()
    {
        m_merchant = m_store.openClient(m_prefsMerchant, m_clock);
        m_attacker = m_store.openClient(m_prefsAttacker, m_clock);
        m_portal = m_store.openClient(m_prefsPortal, m_clock);
        m_victimMerchant = signUpMerchant(*m_merchant, QStringLiteral("7701234567"));
        m_attackingMerchant = signUpMerchant(*m_attacker, QStringLiteral("7809876543"));
        m_victimCustomer = signUpPortalCustomer(*m_portal, QStringLiteral("7501110001"));
    }

    // An account with no portal profile yet writes one with the phone of a customer whose
    // merchant has linked it: the link must not hand the customer's contracts over.
    void portalProfileTakesItsAccountsPhone()
    {
        FakePreferenceStore prefs;
        auto client = m_store.openClient(prefs, m_clock, QStringLiteral("intruder"));
        const QString proof = provePhone(*client, QStringLiteral("7501119999"));
        const Account intruder{must(run(client->auth().signUp(emailFor(QStringLiteral("7501119999")),
                                                              QStringLiteral("Secret-123"), proof)),
                                    "sign up")
                                   .id,
                               {},
                               {},
                               {}};
        const QString customer = addCustomer(*m_merchant, m_victimMerchant.id);
        const QString unclaimed = QStringLiteral("+9647501112222"); // no account yet
        // A held phone is refused as taken or as not the account's; a free one as not its own.
        for (const QString& phone : {m_victimCustomer.phone, unclaimed}) {
            const auto forged = run(client->from(QStringLiteral("Customer_full_profile"))
                                        .insert(RowMap{{"id", intruder.id}, {"phone", phone}})
                                        .execute());
            const QStringList refusals = phone == unclaimed
                                             ? QStringList{QStringLiteral("42501")}
                                             : QStringList{QStringLiteral("42501"), QStringLiteral("23505")};
            QVERIFY2(refusals.contains(codeOf(forged)), qPrintable(codeOf(forged)));
        }
        QVERIFY(scalar(m_merchant->database(),
                       QStringLiteral("SELECT id FROM \"Customer_full_profile\" WHERE id = ?"), {intruder.id})
                    .isNull());
        // The merchant's link to the unclaimed phone finds nobody, so the intruder sees nothing.
        insertReturningId(*m_merchant, QStringLiteral("customer_links"),
                          RowMap{{"user_id", m_victimMerchant.id},
                                 {"customer_table_id", customer},
                                 {"phone", QStringLiteral("07501112222")},
                                 {"is_active", true}});
        QVERIFY(scalar(m_merchant->database(),
                       QStringLiteral(
                           "SELECT customer_profile_id FROM customer_links WHERE customer_table_id = ?"),
                       {customer})
                    .isNull());
        // Its own phone is fine.
        QCOMPARE(
            codeOf(run(client->from(QStringLiteral("Customer_full_profile"))
                           .insert(RowMap{{"id", intruder.id}, {"phone", QStringLiteral("+9647501119999")}})
                           .execute())),
            QString());
    }

    // A portal customer keeps the phone it signed up with.
    void portalProfilePhoneDoesNotChange()
    {
        const auto moved = run(m_portal->from(QStringLiteral("Customer_full_profile"))
                                   .update(RowMap{{"phone", QStringLiteral("+9647501118888")}})
                                   .eq(QStringLiteral("id"), m_victimCustomer.id)
                                   .execute());
        QCOMPARE(codeOf(moved), QStringLiteral("42501"));
        QCOMPARE(storedPhone(QStringLiteral("Customer_full_profile"), m_victimCustomer.id),
                 m_victimCustomer.phone);
        // Other columns of its profile are its own to change.
        QCOMPARE(codeOf(run(m_portal->from(QStringLiteral("Customer_full_profile"))
                                .update(RowMap{{"display_name", QStringLiteral("زبون")}})
                                .eq(QStringLiteral("id"), m_victimCustomer.id)
                                .execute())),
                 QString());
    }

    // A merchant cannot take a phone that another account holds, nor any phone but its account's:
    // the store refuses (as not the account's, or as taken) and a sign-in by that phone still finds
    // its owner.
    void aPhoneBelongsToOneAccount_data()
    {
        QTest::addColumn<QString>("holder"); // "merchant" or "portal"
        QTest::addColumn<bool>("insert");    // a new profile row, or an update of the attacker's
        QTest::newRow("another merchant's, by update") << "merchant" << false;
        QTest::newRow("a portal customer's, by update") << "portal" << false;
        QTest::newRow("another merchant's, by upsert") << "merchant" << true;
    }
    void aPhoneBelongsToOneAccount()
    {
        QFETCH(QString, holder);
        QFETCH(bool, insert);
        const QString phone =
            holder == QLatin1String("merchant") ? m_victimMerchant.phone : m_victimCustomer.phone;
        QueryBuilder q = m_attacker->from(QStringLiteral("users_full_profile"));
        if (insert)
            q.upsert(RowMap{{"id", m_attackingMerchant.id}, {"phone", phone}}, QStringLiteral("id"));
        else
            q.update(RowMap{{"phone", phone}}).eq(QStringLiteral("id"), m_attackingMerchant.id);
        const QString refused = codeOf(run(q.execute()));
        QVERIFY2(refused == QLatin1String("42501") || refused == QLatin1String("23505"), qPrintable(refused));
        QCOMPARE(storedPhone(QStringLiteral("users_full_profile"), m_attackingMerchant.id),
                 m_attackingMerchant.phone);

        const QString national = m_victimMerchant.phone.mid(4);
        for (const QString& typed : {national, QStringLiteral("0") + national, m_victimMerchant.phone}) {
            auto email = run(m_attacker->rpc(QStringLiteral("get_email_by_phone"), {{"p_raw", typed}}));
            QVERIFY2(email.ok(), why(email));
            QCOMPARE(email->toString(), m_victimMerchant.email);
        }
        // Nor a phone nobody holds; its own it keeps writing.
        QCOMPARE(codeOf(run(m_attacker->from(QStringLiteral("users_full_profile"))
                                .update(RowMap{{"phone", QStringLiteral("+9647809870000")}})
                                .eq(QStringLiteral("id"), m_attackingMerchant.id)
                                .execute())),
                 QStringLiteral("42501"));
        must(run(m_attacker->from(QStringLiteral("users_full_profile"))
                     .update(RowMap{{"phone", m_attackingMerchant.phone}})
                     .eq(QStringLiteral("id"), m_attackingMerchant.id)
                     .execute()),
             "its own phone");
    }

    // A file from before the rule may hold one phone twice: a sign-in by it then resolves to
    // neither account rather than to whichever comes first.
    void aSharedPhoneResolvesToNobody()
    {
        StoreFixture store;
        FakePreferenceStore prefsA, prefsB;
        auto a = store.openClient(prefsA, m_clock);
        auto b = store.openClient(prefsB, m_clock);
        const Account first = signUpMerchant(*a, QStringLiteral("7701230000"));
        const Account second = signUpMerchant(*b, QStringLiteral("7701239999"));
        local::Database& db = a->database();
        must(db.exec(QStringLiteral("DROP TRIGGER \"users_full_profile_phone_unique_upd\"")), "old file");
        must(db.exec(QStringLiteral("DROP TRIGGER \"users_full_profile_phone_of_account_upd\"")), "old file");
        must(db.run(QStringLiteral("UPDATE users_full_profile SET phone = ? WHERE id = ?"),
                    {first.phone, second.id}),
             "shared phone");
        auto email = run(a->rpc(QStringLiteral("get_email_by_phone"), {{"p_raw", first.phone}}));
        QVERIFY2(email.ok(), why(email));
        QVERIFY(email->isNull());
    }

private:
    StoreFixture m_store;
    FakeClock m_clock;
    FakePreferenceStore m_prefsMerchant, m_prefsAttacker, m_prefsPortal;
    std::unique_ptr<local::LocalBackendClient> m_merchant, m_attacker, m_portal;
    Account m_victimMerchant, m_attackingMerchant, m_victimCustomer;
};

QTEST_GUILESS_MAIN(PhoneIdentityTest)
#include "PhoneIdentityTest.moc"
