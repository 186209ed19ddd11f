#include "support/SharedBackend.h"

using namespace velto;
using namespace velto::test;

namespace {

QString codeOf(const Result<RowList>& r)
{
    return r.ok() ? QString() : r.error().code;
}

// The writes of linking a customer to the portal, in the order the customers screen makes them:
// a phone whose portal account (the merchant's own) has a code gets a pending link; otherwise the
// merchant sets the code and asks for an active link. A phone whose account is another merchant's
// is learnt of from the refused insert, and gets a pending link.
Status linkToPortal(BackendClient& client, const QString& uid, const QString& customerId,
                    const QString& phone, const QString& code)
{
    auto account = run(client.from(QStringLiteral("customer_accounts"))
                           .select(QStringLiteral("id, password"))
                           .eq(QStringLiteral("username"), phone)
                           .maybeSingle());
    if (!account)
        return account.error();
    bool pending = account->has_value() && !(*account)->text(QStringLiteral("password")).trimmed().isEmpty();
    if (!pending) {
        const QString digest = local::Passwords::sha256Hex(phone + QLatin1Char('|') + code);
        auto written = account->has_value() ? run(client.from(QStringLiteral("customer_accounts"))
                                                      .update(RowMap{{"password", digest}, {"user_id", uid}})
                                                      .eq(QStringLiteral("username"), phone)
                                                      .execute())
                                            : run(client.from(QStringLiteral("customer_accounts"))
                                                      .insert(RowMap{{"username", phone},
                                                                     {"password", digest},
                                                                     {"user_id", uid},
                                                                     {"customer_id", customerId}})
                                                      .execute());
        if (!written && written.error().code != QLatin1String("23505"))
            return written.error();
        pending = !written;
    }
    auto link = run(client.from(QStringLiteral("customer_links"))
                        .insert(RowMap{{"customer_table_id", customerId},
                                       {"user_id", uid},
                                       {"phone", phone},
                                       {"is_active", !pending}})
                        .execute());
    if (!link)
        return link.error();
    return {};
}

} // namespace

// Two merchants on one store, each signed in on its own client: B, the attacking one, tries
// through the client what A's data must withstand.
class StoreIsolationTest : public QObject
{
    Q_OBJECT

public:
    explicit StoreIsolationTest(BackendKind kind) : m_backend(kind) {}

private:
    qint64 count(const QString& table) { return m_backend.count(table); }

    // The stored portal account of a phone, as the store holds it.
    QString accountRow(const QString& phone)
    {
        return m_backend.scalar(
            QStringLiteral(
                "SELECT username || '|' || COALESCE(password, '') || '|' || "
                "COALESCE(CAST(user_id AS text), '') || '|' || COALESCE(CAST(customer_id AS text), "
                "'') FROM customer_accounts WHERE username = $1"),
            {phone});
    }

    bool linkIsActive(const QString& customerId)
    {
        const QString value = m_backend.valueOf(QStringLiteral("customer_links"), QStringLiteral("is_active"),
                                                customerId, QStringLiteral("customer_table_id"));
        if (value != QLatin1String("true") && value != QLatin1String("false"))
            qFatal("no link of the customer %s: %s", qPrintable(customerId), qPrintable(value));
        return value == QLatin1String("true");
    }

private slots:
    void initTestCase()
    {
        VELTO_START_SHARED_BACKEND(m_backend);
        m_a = m_backend.openClient(m_prefsA);
        m_b = m_backend.openClient(m_prefsB);
        m_portal = m_backend.openClient(m_prefsPortal);
        m_merchantA = signUpMerchant(*m_a, QStringLiteral("7701234567"));
        m_merchantB = signUpMerchant(*m_b, QStringLiteral("7809876543"));
        m_customer = signUpPortalCustomer(*m_portal, QStringLiteral("7501110001"));
        m_targetsA = addMerchantRows(*m_a, m_merchantA.id);
        m_targetsB = addMerchantRows(*m_b, m_merchantB.id);
    }

    // A merchant's row refers to its own rows only: a contract, payment, link, portal account
    // or debt page pointing at another merchant's row would block that merchant's deletions and
    // take the link's unique key.
    void referencesStayWithinOneMerchant_data()
    {
        QTest::addColumn<int>("index");
        for (int i = 0; i < crossMerchantReferences().size(); ++i) {
            const CrossReference& r = crossMerchantReferences().at(i);
            QTest::newRow(
                qPrintable(QStringLiteral("%1.%2").arg(QLatin1String(r.table), QLatin1String(r.column))))
                << i;
        }
    }
    void referencesStayWithinOneMerchant()
    {
        QFETCH(int, index);
        const CrossReference& r = crossMerchantReferences().at(index);
        const QString table = QString::fromLatin1(r.table);
        const QString column = QString::fromLatin1(r.column);
        const QString theirs = m_targetsA.of(QString::fromLatin1(r.target));
        const QString own = m_targetsB.of(QString::fromLatin1(r.target));
        RowMap row = r.extra;
        row.insert(QStringLiteral("user_id"), m_merchantB.id);
        row.insert(column, theirs);
        const qint64 before = count(table);

        const auto inserted = run(m_b->from(table).insert(row).execute());
        QCOMPARE(codeOf(inserted), QStringLiteral("23503"));
        QCOMPARE(count(table), before);

        // Its own row is fine; moving it to the other merchant's row is not.
        row.insert(column, own);
        const QString id = insertReturningId(*m_b, table, row);
        const auto moved =
            run(m_b->from(table).update(RowMap{{column, theirs}}).eq(QStringLiteral("id"), id).execute());
        QCOMPARE(codeOf(moved), QString::fromLatin1(r.updateRefusal));
        QCOMPARE(m_backend.valueOf(table, column, id), own);
    }

    // Nothing of B's refers to A's rows, so A's rows go as A decides (here: the last test).
    void nothingOfBPointsAtA()
    {
        for (const CrossReference& r : crossMerchantReferences()) {
            const QString sql =
                QStringLiteral(
                    "SELECT COUNT(*) FROM \"%1\" WHERE CAST(user_id AS text) = $1 AND CAST(\"%2\" AS text) = $2")
                    .arg(QLatin1String(r.table), QLatin1String(r.column));
            QCOMPARE(m_backend.scalar(sql, {m_merchantB.id, m_targetsA.of(QString::fromLatin1(r.target))}),
                     QStringLiteral("0"));
        }
    }

    // The code digest of a portal account answers no question: no filter on it, by anyone.
    void portalCodesAreNoOracle_data()
    {
        QTest::addColumn<QString>("caller"); // "A" set the code, "B" another merchant, "" nobody
        QTest::addColumn<int>("op");
        QTest::newRow("another merchant, eq") << "B" << int(FilterOp::Eq);
        QTest::newRow("another merchant, neq") << "B" << int(FilterOp::Neq);
        QTest::newRow("another merchant, in") << "B" << int(FilterOp::In);
        QTest::newRow("another merchant, is") << "B" << int(FilterOp::Is);
        QTest::newRow("another merchant, or-filter") << "B" << int(FilterOp::Or);
        QTest::newRow("the merchant that set it, eq") << "A" << int(FilterOp::Eq);
        QTest::newRow("anonymous, eq") << "" << int(FilterOp::Eq);
    }
    void portalCodesAreNoOracle()
    {
        QFETCH(QString, caller);
        QFETCH(int, op);
        const QString phone = QStringLiteral("07501112222");
        if (accountRow(phone).isEmpty())
            must(linkToPortal(*m_a, m_merchantA.id, m_targetsA.customer, phone, QStringLiteral("1234")),
                 "link with a code");
        FakePreferenceStore prefs;
        auto anonymous = m_backend.openClient(prefs);
        BackendClient& who = caller == QLatin1String("A")   ? static_cast<BackendClient&>(*m_a)
                             : caller == QLatin1String("B") ? *m_b
                                                            : *anonymous;
        const QString guess = local::Passwords::sha256Hex(phone + QStringLiteral("|1234"));
        QueryBuilder q = who.from(QStringLiteral("customer_accounts"))
                             .select(QStringLiteral("id"))
                             .eq(QStringLiteral("username"), phone);
        switch (FilterOp(op)) {
        case FilterOp::Or:
            q.orFilter(QStringLiteral("password.eq.") + guess + QStringLiteral(",id.is.null"));
            break;
        case FilterOp::In:
            q.in(QStringLiteral("password"), {guess, QStringLiteral("x")});
            break;
        case FilterOp::Is:
            q.is(QStringLiteral("password"), QVariant());
            break;
        default:
            q.filter(QStringLiteral("password"), FilterOp(op), guess);
        }
        QCOMPARE(codeOf(run(q.execute())), QStringLiteral("42501"));
        const auto ordered = run(who.from(QStringLiteral("customer_accounts"))
                                     .select(QStringLiteral("id"))
                                     .order(QStringLiteral("password"))
                                     .execute());
        QCOMPARE(codeOf(ordered), QStringLiteral("42501"));
        // Whether a code is set still reads for the merchant that set it, as the linking needs; to
        // another merchant the account is not there at all.
        if (!caller.isEmpty()) {
            const RowList rows = must(run(who.from(QStringLiteral("customer_accounts"))
                                              .select(QStringLiteral("id, password"))
                                              .eq(QStringLiteral("username"), phone)
                                              .execute()),
                                      "presence");
            QCOMPARE(rows.size(), caller == QLatin1String("A") ? 1 : 0);
            if (!rows.isEmpty())
                QCOMPARE(rows.first().text(QStringLiteral("password")),
                         QString::fromLatin1(local::SecretPresenceMarker));
        }
    }

    // A merchant writes a portal account only as linking does: it makes one, or sets the code
    // of its own that has none. Renaming, moving, clearing, re-coding, deleting and coding
    // another's are refused, the account's own merchant included where it could.
    void portalAccountsChangeOnlyAsLinkingNeeds_data()
    {
        QTest::addColumn<QString>("caller");
        QTest::addColumn<QString>("phone"); // "coded" has a code, "open" has none
        QTest::addColumn<RowMap>("values"); // empty: a delete
        QTest::addColumn<bool>("changes");
        const QString b = QStringLiteral("B");
        QTest::newRow("rename another's")
            << b << "coded" << RowMap{{"username", QStringLiteral("0750")}} << false;
        QTest::newRow("move another's customer")
            << b << "coded" << RowMap{{"customer_id", QStringLiteral("x")}} << false;
        QTest::newRow("re-code another's")
            << b << "coded" << RowMap{{"password", QStringLiteral("mine")}, {"user_id", b}} << false;
        QTest::newRow("delete another's") << b << "coded" << RowMap{} << false;
        QTest::newRow("rename its own") << "A"
                                        << "coded" << RowMap{{"username", QStringLiteral("0750")}} << false;
        QTest::newRow("clear its own code")
            << "A"
            << "coded" << RowMap{{"password", QString()}, {"user_id", "A"}} << false;
        QTest::newRow("code and rename an open one")
            << b << "open"
            << RowMap{{"password", QStringLiteral("mine")}, {"user_id", b}, {"username", "0750"}} << false;
        QTest::newRow("a blank code on an open one")
            << b << "open" << RowMap{{"password", QStringLiteral("  ")}, {"user_id", b}} << false;
        QTest::newRow("code another's open one")
            << b << "open" << RowMap{{"password", QStringLiteral("mine")}, {"user_id", b}} << false;
        QTest::newRow("code its own open one, as linking does")
            << "A"
            << "open" << RowMap{{"password", QStringLiteral("mine")}, {"user_id", "A"}} << true;
    }
    void portalAccountsChangeOnlyAsLinkingNeeds()
    {
        QFETCH(QString, caller);
        QFETCH(QString, phone);
        QFETCH(RowMap, values);
        QFETCH(bool, changes);
        // Fresh accounts for each row: one coded by A, one A made without a code.
        static int serial = 0;
        ++serial;
        const QString coded = QStringLiteral("0750200%1").arg(serial, 4, 10, QLatin1Char('0'));
        const QString open = QStringLiteral("0750300%1").arg(serial, 4, 10, QLatin1Char('0'));
        must(run(m_a->from(QStringLiteral("customer_accounts"))
                     .insert(RowList{RowMap{{"username", coded},
                                            {"password", QStringLiteral("digest")},
                                            {"user_id", m_merchantA.id},
                                            {"customer_id", m_targetsA.customer}},
                                     RowMap{{"username", open}, {"user_id", m_merchantA.id}}})
                     .execute()),
             "portal accounts");
        const QString username = phone == QLatin1String("coded") ? coded : open;
        const QString uid = caller == QLatin1String("A") ? m_merchantA.id : m_merchantB.id;
        BackendClient& who = caller == QLatin1String("A") ? *m_a : *m_b;
        if (values.contains(QStringLiteral("user_id")))
            values.insert(QStringLiteral("user_id"), uid);
        const QString before = accountRow(username);

        QueryBuilder q = who.from(QStringLiteral("customer_accounts"));
        if (values.isEmpty())
            q.remove();
        else
            q.update(values);
        const auto result =
            run(q.eq(QStringLiteral("username"), username).select(QStringLiteral("id")).execute());
        QCOMPARE(result.ok() && !result->isEmpty(), changes);
        if (changes)
            QCOMPARE(accountRow(username), QStringLiteral("%1|mine|%2|").arg(username, uid));
        else
            QCOMPARE(accountRow(username), before);
        // Nor does an upsert on the phone carry other columns in.
        const auto upserted = run(who.from(QStringLiteral("customer_accounts"))
                                      .upsert(RowMap{{"username", coded},
                                                     {"password", QStringLiteral("mine")},
                                                     {"user_id", uid},
                                                     {"customer_id", QVariant()}},
                                              QStringLiteral("username"))
                                      .execute());
        QCOMPARE(codeOf(upserted), QStringLiteral("42501"));
    }

    // A link waits for its customer, whatever the client sends: it starts approved only where the
    // merchant set the code of the phone's portal account itself (its own account, with a code)
    // and nobody has signed up to the portal with the phone. No merchant reaches a customer who
    // signed up alone without the customer's approval, code or none.
    void aLinkStartsPendingUnlessTheMerchantSetTheCode_data()
    {
        QTest::addColumn<bool>("signedUp");
        QTest::addColumn<bool>("storedForm"); // the link's phone as "+964…" rather than "07…"
        QTest::addColumn<QString>("account"); // the phone's portal account: "none", "sets" (the
                                              // merchant sets the code, as linking does), "own
                                              // open" (its own, without a code), "theirs" (another
                                              // merchant's, with a code)
        QTest::addColumn<bool>("active");
        QTest::newRow("nobody signed up, the merchant sets the code") << false << false << "sets" << true;
        QTest::newRow("nobody signed up, no portal account") << false << false << "none" << false;
        QTest::newRow("nobody signed up, its own account without a code")
            << false << false << "own open" << false;
        QTest::newRow("nobody signed up, another merchant's account") << false << false << "theirs" << false;
        QTest::newRow("signed up, no portal account") << true << false << "none" << false;
        QTest::newRow("signed up, the merchant sets the code itself") << true << false << "sets" << false;
        QTest::newRow("signed up, the phone in its stored form") << true << true << "none" << false;
    }
    void aLinkStartsPendingUnlessTheMerchantSetTheCode()
    {
        QFETCH(bool, signedUp);
        QFETCH(bool, storedForm);
        QFETCH(QString, account);
        QFETCH(bool, active);
        static int serial = 0;
        const QString national = QStringLiteral("750444%1").arg(++serial, 4, 10, QLatin1Char('0'));
        FakePreferenceStore prefs;
        auto device = m_backend.openClient(prefs);
        if (signedUp)
            signUpPortalCustomer(*device, national);
        const QString phone = (storedForm ? QStringLiteral("+964") : QStringLiteral("0")) + national;
        const QString customer = addCustomer(*m_b, m_merchantB.id, QStringLiteral("زبون"));
        if (account == QLatin1String("own open"))
            must(run(m_b->from(QStringLiteral("customer_accounts"))
                         .insert(RowMap{{"username", phone}, {"user_id", m_merchantB.id}})
                         .execute()),
                 "its own account");
        if (account == QLatin1String("theirs"))
            must(run(m_a->from(QStringLiteral("customer_accounts"))
                         .insert(RowMap{{"username", phone},
                                        {"password", QStringLiteral("digest")},
                                        {"user_id", m_merchantA.id}})
                         .execute()),
                 "another merchant's account");
        const qint64 before = count(QStringLiteral("customer_links"));
        if (account == QLatin1String("sets") || account == QLatin1String("theirs")) {
            must(linkToPortal(*m_b, m_merchantB.id, customer, phone, QStringLiteral("5678")), "link");
        } else {
            must(run(m_b->from(QStringLiteral("customer_links"))
                         .insert(RowMap{{"customer_table_id", customer},
                                        {"user_id", m_merchantB.id},
                                        {"phone", phone},
                                        {"is_active", true}})
                         .execute()),
                 "link");
        }
        QCOMPARE(count(QStringLiteral("customer_links")), before + 1);
        QCOMPARE(linkIsActive(customer), active);
    }

    // A customer who signs up to the portal after a merchant linked its phone (with the code the
    // merchant set, so the link started approved) is bound to the link as a pending one: the
    // merchant's contracts open to the customer once it approves.
    void aCustomerWhoSignsUpLaterApprovesTheLink()
    {
        const QString national = QStringLiteral("7505550001");
        const QString customer = addCustomer(*m_b, m_merchantB.id, QStringLiteral("زبون لاحق"));
        addContract(*m_b, m_merchantB.id, customer, 5000);
        must(linkToPortal(*m_b, m_merchantB.id, customer, QStringLiteral("0") + national,
                          QStringLiteral("2468")),
             "link");
        QCOMPARE(linkIsActive(customer), true);

        FakePreferenceStore prefs;
        auto device = m_backend.openClient(prefs);
        const Account later = signUpPortalCustomer(*device, national);
        QCOMPARE(m_backend.valueOf(QStringLiteral("customer_links"), QStringLiteral("customer_profile_id"),
                                   customer, QStringLiteral("customer_table_id")),
                 later.id);
        QCOMPARE(linkIsActive(customer), false);
        QCOMPARE(fetch(device->from(QStringLiteral("installments")).select(QStringLiteral("id"))).size(), 0);
        QCOMPARE(fetch(device->from(QStringLiteral("customer_links"))
                           .update(RowMap{{"is_active", true}})
                           .eq(QStringLiteral("customer_table_id"), customer)
                           .select(QStringLiteral("id")))
                     .size(),
                 1);
        QCOMPARE(fetch(device->from(QStringLiteral("installments")).select(QStringLiteral("id"))).size(), 1);
    }

    // Another merchant's portal account answers nothing, with a code or without: not its row, not
    // its customer, not whether a code is set. Linking its phone learns of it from the refused
    // insert, and the account stays as it was.
    void anotherMerchantsPortalAccountIsNotThere_data()
    {
        QTest::addColumn<bool>("coded");
        QTest::newRow("with a code") << true;
        QTest::newRow("without a code") << false;
    }
    void anotherMerchantsPortalAccountIsNotThere()
    {
        QFETCH(bool, coded);
        const QString phone = coded ? QStringLiteral("07505550010") : QStringLiteral("07505550011");
        RowMap row{{"username", phone}, {"user_id", m_merchantA.id}, {"customer_id", m_targetsA.customer}};
        if (coded)
            row.insert(QStringLiteral("password"), QStringLiteral("digest"));
        must(run(m_a->from(QStringLiteral("customer_accounts")).insert(row).execute()), "A's account");
        const QString before = accountRow(phone);

        QCOMPARE(fetch(m_b->from(QStringLiteral("customer_accounts"))
                           .select(QStringLiteral("id, username, customer_id, password"))
                           .eq(QStringLiteral("username"), phone))
                     .size(),
                 0);
        const RowList all =
            fetch(m_b->from(QStringLiteral("customer_accounts")).select(QStringLiteral("username")));
        QVERIFY(!StoreFixture::texts(all, QStringLiteral("username")).contains(phone));
        QCOMPARE(codeOf(run(m_b->from(QStringLiteral("customer_accounts"))
                                .insert(RowMap{{"username", phone},
                                               {"password", QStringLiteral("mine")},
                                               {"user_id", m_merchantB.id}})
                                .execute())),
                 QStringLiteral("23505"));
        const auto coding =
            run(m_b->from(QStringLiteral("customer_accounts"))
                    .update(RowMap{{"password", QStringLiteral("mine")}, {"user_id", m_merchantB.id}})
                    .eq(QStringLiteral("username"), phone)
                    .select(QStringLiteral("id"))
                    .execute());
        QVERIFY(!coding.ok() || coding->isEmpty());
        QCOMPARE(accountRow(phone), before);
        // Its own merchant reads it.
        QCOMPARE(fetch(m_a->from(QStringLiteral("customer_accounts"))
                           .select(QStringLiteral("id"))
                           .eq(QStringLiteral("username"), phone))
                     .size(),
                 1);
    }

    // A phone's portal sessions are read by the merchants whose approved link names the phone:
    // not through a pending link, and not by another merchant.
    void sessionsReadThroughAnApprovedLinkOnly()
    {
        const QString phone = QStringLiteral("07505550020");
        QString why;
        QVERIFY2(
            m_backend.plant(
                QStringLiteral("INSERT INTO customer_sessions(id, phone, created_at) VALUES ($1, $2, $3)"),
                {QStringLiteral("5e55105e-0000-4000-8000-000000000001"), phone,
                 QStringLiteral("2025-03-14T10:22:05.000+00:00")},
                &why),
            qPrintable(why));
        const QString customer = addCustomer(*m_a, m_merchantA.id, QStringLiteral("زبون بجلسة"));
        must(run(m_a->from(QStringLiteral("customer_links"))
                     .insert(RowMap{
                         {"customer_table_id", customer}, {"user_id", m_merchantA.id}, {"phone", phone}})
                     .execute()),
             "a pending link");
        const auto sessionsOf = [&](BackendClient& who) {
            return fetch(who.from(QStringLiteral("customer_sessions"))
                             .select(QStringLiteral("created_at"))
                             .eq(QStringLiteral("phone"), phone))
                .size();
        };
        QCOMPARE(sessionsOf(*m_a), 0);
        QCOMPARE(sessionsOf(*m_b), 0);
        QVERIFY2(
            m_backend.plant(
                QStringLiteral("UPDATE customer_links SET is_active = true WHERE CAST(customer_table_id AS "
                               "text) = $1"),
                {customer}, &why),
            qPrintable(why));
        QCOMPARE(sessionsOf(*m_a), 1);
        QCOMPARE(sessionsOf(*m_b), 0);
    }

    // Consent is the portal customer's: a merchant's link to a phone whose account has a code
    // set by someone else starts pending whatever the client sends, and only the customer
    // switches it on.
    void consentDecidesWhetherALinkIsActive()
    {
        const QString phone = QStringLiteral("0") + m_customer.phone.mid(4);
        const QString customerA = addCustomer(*m_a, m_merchantA.id, QStringLiteral("زبون أ"));
        const QString customerB = addCustomer(*m_b, m_merchantB.id, QStringLiteral("زبون ب"));
        // A prepares the portal account; the customer signed up alone, so even A's link waits.
        must(linkToPortal(*m_a, m_merchantA.id, customerA, phone, QStringLiteral("4321")), "A links");
        QCOMPARE(linkIsActive(customerA), false);

        // B links the same phone and claims an active link: it is pending.
        const RowMap claimed = must(run(m_b->from(QStringLiteral("customer_links"))
                                            .insert(RowMap{{"customer_table_id", customerB},
                                                           {"user_id", m_merchantB.id},
                                                           {"phone", phone},
                                                           {"is_active", true}})
                                            .select(QStringLiteral("id, is_active, customer_profile_id"))
                                            .single()),
                                    "B links");
        QCOMPARE(claimed.value(QStringLiteral("is_active")), QVariant(false));
        QCOMPARE(claimed.text(QStringLiteral("customer_profile_id")), m_customer.id);
        // B may not switch it on, alone or with other columns.
        QCOMPARE(codeOf(run(m_b->from(QStringLiteral("customer_links"))
                                .update(RowMap{{"is_active", true}})
                                .eq(QStringLiteral("customer_table_id"), customerB)
                                .select(QStringLiteral("id"))
                                .execute())),
                 QString());
        QCOMPARE(linkIsActive(customerB), false);
        QCOMPARE(codeOf(run(m_b->from(QStringLiteral("customer_links"))
                                .update(RowMap{{"is_active", true}, {"phone", phone}})
                                .eq(QStringLiteral("customer_table_id"), customerB)
                                .select(QStringLiteral("id"))
                                .execute())),
                 QString());
        QCOMPARE(linkIsActive(customerB), false);
        // Nor does unlinking and linking again under another spelling of the phone help.
        const QString otherB = addCustomer(*m_b, m_merchantB.id, QStringLiteral("زبون ب٢"));
        must(run(m_b->from(QStringLiteral("customer_links"))
                     .remove()
                     .eq(QStringLiteral("customer_table_id"), customerB)
                     .execute()),
             "unlink");
        must(run(m_b->from(QStringLiteral("customer_links"))
                     .insert(RowMap{{"customer_table_id", otherB},
                                    {"user_id", m_merchantB.id},
                                    {"phone", m_customer.phone},
                                    {"is_active", true}})
                     .execute()),
             "B links the stored form");
        QCOMPARE(linkIsActive(otherB), false);

        // The customer approves; then the link is on.
        const RowList approved = must(run(m_portal->from(QStringLiteral("customer_links"))
                                              .update(RowMap{{"is_active", true}})
                                              .eq(QStringLiteral("customer_table_id"), otherB)
                                              .select(QStringLiteral("is_active"))
                                              .execute()),
                                      "approve");
        QCOMPARE(approved.size(), 1);
        QCOMPARE(linkIsActive(otherB), true);
    }

    // The payment procedure's sums and its double-submission check count the caller's own
    // payments: a file from before references stayed within one merchant may hold another
    // merchant's payment on the contract.
    void paymentsCountOnlyTheCallersOwn_data()
    {
        QTest::addColumn<bool>("remainingStored"); // false: worked out from the payments
        QTest::newRow("stored remaining: the same payment is no duplicate") << true;
        QTest::newRow("no stored remaining: another's payment pays nothing") << false;
    }
    void paymentsCountOnlyTheCallersOwn()
    {
        QFETCH(bool, remainingStored);
        // The embedded store loses its check for good, so it is one of the test's own; the server
        // sets it aside for the one session that writes the old row.
        static int serial = 0;
        ++serial;
        const bool embedded = m_backend.kind() == BackendKind::Embedded;
        std::unique_ptr<StoreFixture> oldFile;
        FakePreferenceStore prefsA, prefsB;
        std::unique_ptr<BackendClient> a, b;
        if (embedded) {
            oldFile = std::make_unique<StoreFixture>();
            a = oldFile->openClient(prefsA, oldFile->clock);
            b = oldFile->openClient(prefsB, oldFile->clock);
        } else {
            a = m_backend.openClient(prefsA);
            b = m_backend.openClient(prefsB);
        }
        const Account merchantA =
            signUpMerchant(*a, QStringLiteral("770200%1").arg(serial, 4, 10, QLatin1Char('0')));
        const Account merchantB =
            signUpMerchant(*b, QStringLiteral("780200%1").arg(serial, 4, 10, QLatin1Char('0')));
        const QString customer = addCustomer(*a, merchantA.id);
        const QString contract = addContract(*a, merchantA.id, customer, 10000);
        if (!remainingStored)
            must(run(a->from(QStringLiteral("installments"))
                         .update(RowMap{{"remaining_amount", QVariant()}})
                         .eq(QStringLiteral("id"), contract)
                         .execute()),
                 "no remaining");
        const QString theirCustomer = addCustomer(*b, merchantB.id);
        if (embedded) {
            local::Database& db = oldFile->database();
            must(db.exec(QStringLiteral("DROP TRIGGER \"payments_installment_id_fkey_same_owner_ins\"")),
                 "old file");
            must(db.run(QStringLiteral(
                            "INSERT INTO payments(id, installment_id, customer_id, user_id, amount_paid, "
                            "payment_date, created_at) VALUES ('foreign', ?, ?, ?, 9000, '2025-07-15', ?)"),
                        {contract, theirCustomer, merchantB.id,
                         oldFile->clock.now().toUTC().toString(Qt::ISODateWithMs)}),
                 "another merchant's payment");
        } else {
            QString why;
            QVERIFY2(
                m_backend.postgres()->admin(
                    QStringLiteral("SET session_replication_role = replica; "
                                   "INSERT INTO payments(installment_id, customer_id, user_id, amount_paid, "
                                   "payment_date) VALUES ('%1', '%2', '%3', 9000, '2025-07-15')")
                        .arg(contract, theirCustomer, merchantB.id),
                    &why),
                qPrintable(why));
        }

        const double amount = remainingStored ? 9000 : 5000;
        auto reply = run(a->rpc(QStringLiteral("save_payment_tx_v2"),
                                paymentParams(merchantA.id, contract, customer, {}, amount, 10000 - amount)));
        QVERIFY2(reply.ok(), why(reply));
        QCOMPARE(reply->toMap().value(QStringLiteral("error")).toString(), QString());
        QCOMPARE(reply->toMap().value(QStringLiteral("remaining_amount")).toDouble(), 10000 - amount);
    }

    // Last: A leaves, and nothing B wrote holds any of A's rows back.
    void aMerchantLeavesWithNothingHeldByAnother()
    {
        auto reply = run(m_a->rpc(QStringLiteral("delete_user_account"), {{"p_user_id", m_merchantA.id}}));
        QVERIFY2(reply.ok(), why(reply));
        QVERIFY(reply->toMap().value(QStringLiteral("success")).toBool());
        QCOMPARE(m_backend.count(QStringLiteral("customers"), QStringLiteral("id"), m_targetsA.customer), 0);
    }

private:
    SharedBackend m_backend;
    FakePreferenceStore m_prefsA, m_prefsB, m_prefsPortal;
    std::unique_ptr<BackendClient> m_a, m_b, m_portal;
    Account m_merchantA, m_merchantB, m_customer;
    MerchantRows m_targetsA, m_targetsB;
};

VELTO_SHARED_BACKEND_MAIN(StoreIsolationTest)
#include "StoreIsolationTest.moc"
