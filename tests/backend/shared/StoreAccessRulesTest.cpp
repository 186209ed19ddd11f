// What a signed-in account may write besides its own merchant rows, tried through the client as
// an attacker would: the archives take no client writes at all, and a portal customer writes only
// its profile, its feedback and its links' consent.
#include "support/SharedBackend.h"

using namespace velto;
using namespace velto::test;

namespace {

// Gives an empty string for a result that succeeded, so comparing it with "42501" fails both when
// the write went through and when it was refused for another reason. 42501 is PostgreSQL's code
// for insufficient privilege.
QString codeOf(const Result<RowList>& r)
{
    return r.ok() ? QString() : r.error().code;
}

} // namespace

// A row in a portal customer's name that no client could write.
constexpr auto PlantedId = "5e1ec7ed-0000-4000-8000-000000000001";

// Three accounts are signed in at once on one store. Each test writes through a client and then
// looks at the tables through m_backend, so a refusal is confirmed by what the store holds and not
// by the reply alone. Rows stay in the store from one data row to the next, which is why counts
// are compared with those taken just before the write and not with fixed numbers.
class StoreAccessRulesTest : public QObject
{
    Q_OBJECT

public:
    explicit StoreAccessRulesTest(BackendKind kind) : m_backend(kind) {}

private:
    qint64 count(const QString& table) { return m_backend.count(table); }

    // Names the writer for the data tables. A name other than "portal" or "other" falls through to
    // the merchant's client, and uidOf() has to treat the names in the same way, or a row would be
    // written by one account under another's id. The clients exist only once initTestCase() has
    // run.
    BackendClient& client(const QString& who)
    {
        return who == QLatin1String("portal")  ? static_cast<BackendClient&>(*m_portal)
               : who == QLatin1String("other") ? *m_other
                                               : *m_merchant;
    }
    QString uidOf(const QString& who)
    {
        return who == QLatin1String("portal")  ? m_customer.id
               : who == QLatin1String("other") ? m_otherMerchant.id
                                               : m_shop.id;
    }

private slots:
    void initTestCase()
    {
        // The backend has to be up before a client is opened on it, and each client gets its own
        // preference store.
        VELTO_START_SHARED_BACKEND(m_backend);
        m_merchant = m_backend.openClient(m_prefsMerchant);
        m_other = m_backend.openClient(m_prefsOther);
        m_portal = m_backend.openClient(m_prefsPortal);
        m_shop = signUpMerchant(*m_merchant, QStringLiteral("7701234567"));
        m_otherMerchant = signUpMerchant(*m_other, QStringLiteral("7809876543"));
        m_customer = signUpPortalCustomer(*m_portal, QStringLiteral("7501110001"));
        // A row in the merchant's customers table, used for the contracts and payments below. It
        // is separate from m_customer, the portal account.
        m_customerRow = addCustomer(*m_merchant, m_shop.id);
    }

    // Only the store's procedures write the archives. A client's row there, under its own id or
    // the merchant's, would take the ids of the merchant's payment and contract, and from then on
    // the merchant's bin and archive would fail; an archived copy is not changed or removed.
    void archivesTakeNoClientWrites_data()
    {
        QTest::addColumn<QString>("who");
        QTest::addColumn<bool>("asTheMerchant"); // the row names the merchant, not the writer
        QTest::newRow("a portal customer, in its own name") << "portal" << false;
        QTest::newRow("a portal customer, in the merchant's name") << "portal" << true;
        QTest::newRow("another merchant, in its own name") << "other" << false;
        // The flag makes no difference here: uidOf("merchant") is the shop's id as well.
        QTest::newRow("the merchant itself") << "merchant" << true;
    }
    // Makes a paid contract, tries to put rows with its ids in both archives, then plants such
    // rows directly and checks that the merchant's own procedures still work beside them. A fresh
    // contract and payment are needed for each data row, because the run ends by binning the one
    // and archiving the other.
    void archivesTakeNoClientWrites()
    {
        QFETCH(QString, who);
        QFETCH(bool, asTheMerchant);
        m_backend.advanceClock(60'000);
        const QString contract = addContract(*m_merchant, m_shop.id, m_customerRow, 10000);
        // Pays 10000 on a contract of 10000, so the remaining amount passed last is 0.
        auto paid = run(m_merchant->rpc(QStringLiteral("save_payment_tx_v2"),
                                        paymentParams(m_shop.id, contract, m_customerRow, {}, 10000, 0)));
        // The reply has a success flag of its own, so both the call and the flag are checked.
        QVERIFY2(paid.ok() && paid->toMap().value(QStringLiteral("success")).toBool(), why(paid));
        const QString payment = paid->toMap().value(QStringLiteral("payment_id")).toString();
        const QString owner = asTheMerchant ? m_shop.id : uidOf(who);
        // Earlier data rows have left copies in both archives, so only the difference counts.
        const qint64 payments = count(QStringLiteral("payments_delete"));
        const qint64 contracts = count(QStringLiteral("installments_delete"));

        BackendClient& attacker = client(who);
        // The row carries the id of a real payment that is still in place, which is the id its
        // archived copy will need later.
        QCOMPARE(codeOf(run(attacker.from(QStringLiteral("payments_delete"))
                                .insert(RowMap{{"id", payment}, {"user_id", owner}, {"amount_paid", 1}})
                                .execute())),
                 QStringLiteral("42501"));
        QCOMPARE(codeOf(run(attacker.from(QStringLiteral("installments_delete"))
                                .insert(RowMap{{"id", contract}, {"user_id", owner}})
                                .execute())),
                 QStringLiteral("42501"));
        // An upsert is tried apart from the insert because it may also change a row that is
        // already there. Its conflict key is the pair of user_id and id, not the id alone.
        QCOMPARE(
            codeOf(run(attacker.from(QStringLiteral("payments_delete"))
                           .upsert(RowMap{{"id", payment}, {"user_id", owner}}, QStringLiteral("user_id, id"))
                           .execute())),
            QStringLiteral("42501"));
        QCOMPARE(count(QStringLiteral("payments_delete")), payments);
        QCOMPARE(count(QStringLiteral("installments_delete")), contracts);

        // A file from before the rule may hold such a row: it blocks nothing of the merchant's.
        QString plantWhy;
        // plant() puts the row in the table without going through a client. It is in the portal
        // customer's name in every data row, whoever the writer was above.
        QVERIFY2(m_backend.plant(QStringLiteral("INSERT INTO payments_delete(id, user_id) VALUES ($1, $2)"),
                                 {payment, m_customer.id}, &plantWhy),
                 qPrintable(plantWhy));
        QVERIFY2(
            m_backend.plant(QStringLiteral("INSERT INTO installments_delete(id, user_id) VALUES ($1, $2)"),
                            {contract, m_customer.id}, &plantWhy),
            qPrintable(plantWhy));
        // From here each procedure has to add a copy whose id is already in the archive under
        // another user_id. The payment is binned first, while its contract still exists.
        auto binned = run(m_merchant->rpc(
            QStringLiteral("move_payment_to_trash"),
            {{QStringLiteral("p_payment_id"), payment}, {QStringLiteral("p_user_id"), m_shop.id}}));
        QVERIFY2(binned.ok() && binned->toMap().value(QStringLiteral("success")).toBool(), why(binned));
        auto archived = run(m_merchant->rpc(
            QStringLiteral("delete_installment_with_archive"),
            {{QStringLiteral("p_installment_id"), contract}, {QStringLiteral("p_user_id"), m_shop.id}}));
        QVERIFY2(archived.ok() && archived->toMap().value(QStringLiteral("success")).toBool(), why(archived));
        // One copy in the merchant's name.
        const auto archivedCopies = [&](const QString& table, const QString& id) {
            // The ids are compared as text, so the same query serves whatever type the columns
            // have. The table name is set with arg() because SQL cannot bind an identifier as a
            // parameter. Filtering on the shop's id leaves the planted row out of the count.
            return m_backend.scalar(
                QStringLiteral("SELECT COUNT(*) FROM \"%1\" WHERE CAST(id AS text) = $1 AND "
                               "CAST(user_id AS text) = $2")
                    .arg(table),
                {id, m_shop.id});
        };
        QCOMPARE(archivedCopies(QStringLiteral("payments_delete"), payment), QStringLiteral("1"));
        QCOMPARE(archivedCopies(QStringLiteral("installments_delete"), contract), QStringLiteral("1"));

        // The merchant reads its bin but does not rewrite or empty it.
        const RowList bin = must(run(m_merchant->from(QStringLiteral("payments_delete"))
                                         .select(QStringLiteral("id, user_id"))
                                         .eq(QStringLiteral("id"), payment)
                                         .execute()),
                                 "read the bin");
        // The query filters on the payment's id alone, and the table now holds two rows with that
        // id, the planted one and the merchant's. Getting one back shows that the planted row is
        // hidden from the merchant.
        QCOMPARE(bin.size(), 1);
        QCOMPARE(bin.first().text(QStringLiteral("user_id")), m_shop.id);
        QCOMPARE(codeOf(run(m_merchant->from(QStringLiteral("payments_delete"))
                                .update(RowMap{{"amount_paid", 1}})
                                .eq(QStringLiteral("id"), payment)
                                .execute())),
                 QStringLiteral("42501"));
        const auto removed = run(m_merchant->from(QStringLiteral("installments_delete"))
                                     .remove()
                                     .eq(QStringLiteral("id"), contract)
                                     .select(QStringLiteral("id"))
                                     .execute());
        // A delete may be refused with an error, or may match no row the caller is allowed to
        // remove and succeed with nothing. Asking for the id back tells the second case from a
        // real removal, and the count below settles it.
        QVERIFY(!removed.ok() || removed->isEmpty());
        QCOMPARE(archivedCopies(QStringLiteral("installments_delete"), contract), QStringLiteral("1"));
    }

    // A portal customer creates no row in a merchant's tables, not even in its own name, and
    // makes no merchant of itself.
    void aPortalCustomerWritesNoMerchantRows_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<RowMap>("row"); // "P" stands for the portal customer's id
        const QString p = QStringLiteral("P");
        QTest::newRow("customers") << "customers"
                                   << RowMap{{"user_id", p}, {"cust_name", QStringLiteral("x")}};
        QTest::newRow("groups") << "groups" << RowMap{{"user_id", p}, {"group_name", QStringLiteral("x")}};
        QTest::newRow("installments")
            << "installments" << RowMap{{"user_id", p}, {"item_type", QStringLiteral("x")}};
        QTest::newRow("payments") << "payments" << RowMap{{"user_id", p}, {"amount_paid", 1}};
        QTest::newRow("delegates") << "delegates"
                                   << RowMap{{"user_id", p}, {"username", QStringLiteral("x")}};
        QTest::newRow("user_settings") << "user_settings" << RowMap{{"user_id", p}};
        QTest::newRow("print_settings") << "print_settings" << RowMap{{"user_id", p}};
        // This table is closed to the portal customer, while customer_feedback, written in the
        // next test, is open to it.
        QTest::newRow("User_feedback")
            << "User_feedback" << RowMap{{"user_id", p}, {"content", QStringLiteral("x")}};
        QTest::newRow("debt_books") << "debt_books" << RowMap{{"user_id", p}, {"name", QStringLiteral("x")}};
        QTest::newRow("customer_links")
            << "customer_links" << RowMap{{"user_id", p}, {"phone", QStringLiteral("07509990000")}};
        QTest::newRow("customer_accounts")
            << "customer_accounts" << RowMap{{"user_id", p}, {"username", QStringLiteral("07509990001")}};
        // This table is keyed by the account's own id, so the placeholder goes in id and not in
        // user_id.
        QTest::newRow("a merchant profile of its own") << "users_full_profile" << RowMap{{"id", p}};
    }
    void aPortalCustomerWritesNoMerchantRows()
    {
        QFETCH(QString, table);
        QFETCH(RowMap, row);
        // Only a value that is exactly "P" is replaced, under the same key: {user_id: "P",
        // cust_name: "x"} keeps "x" and gets the customer's id as its user_id.
        for (const QString& column : row.keys())
            if (row.text(column) == QLatin1String("P"))
                row.insert(column, m_customer.id);
        const qint64 before = count(table);
        // The rows fill in only a few columns, so the exact code matters: an error about a missing
        // or invalid value would also stop the insert, but would not show that the customer lacks
        // the right to it.
        QCOMPARE(codeOf(run(m_portal->from(table).insert(row).execute())), QStringLiteral("42501"));
        QCOMPARE(count(table), before);
    }

    // Rows in its own name that a file from before the rule may hold are not its to change either;
    // what its own part lets it write it still writes.
    void aPortalCustomerChangesOnlyItsOwnPart()
    {
        const QString planted = QString::fromLatin1(PlantedId);
        QString why;
        QVERIFY2(m_backend.plant(
                     QStringLiteral("INSERT INTO groups(id, user_id, group_name) VALUES ($1, $2, 'x')"),
                     {planted, m_customer.id}, &why),
                 qPrintable(why));
        const auto renamed = run(m_portal->from(QStringLiteral("groups"))
                                     .update(RowMap{{"group_name", QStringLiteral("y")}})
                                     .eq(QStringLiteral("id"), planted)
                                     .select(QStringLiteral("id"))
                                     .execute());
        // An error and an empty list both count as refused, as an update that matches no permitted
        // row is not an error.
        QVERIFY(!renamed.ok() || renamed->isEmpty());
        const auto removed = run(m_portal->from(QStringLiteral("groups"))
                                     .remove()
                                     .eq(QStringLiteral("id"), planted)
                                     .select(QStringLiteral("id"))
                                     .execute());
        QVERIFY(!removed.ok() || removed->isEmpty());
        // One read covers both attempts: the value is "x" only if the row is still there and was
        // not renamed.
        QCOMPARE(m_backend.valueOf(QStringLiteral("groups"), QStringLiteral("group_name"), planted),
                 QStringLiteral("x"));

        const RowList profile = must(run(m_portal->from(QStringLiteral("Customer_full_profile"))
                                             .update(RowMap{{"display_name", QStringLiteral("اسم جديد")}})
                                             .eq(QStringLiteral("id"), m_customer.id)
                                             .select(QStringLiteral("id"))
                                             .execute()),
                                     "its profile");
        // An update that touched nothing would also succeed, so the returned id is counted.
        QCOMPARE(profile.size(), 1);
        must(run(m_portal->from(QStringLiteral("customer_feedback"))
                     .insert(RowMap{{"customer_id", m_customer.id},
                                    {"type", QStringLiteral("مقترح")},
                                    {"content", QStringLiteral("شكراً")}})
                     .execute()),
             "its feedback");
        // A merchant still writes its own rows.
        addGroup(*m_merchant, m_shop.id, QStringLiteral("مجموعة"));
    }

private:
    // Members are destroyed in reverse order, so the clients go before the preference stores and
    // the backend they were opened with. Keep the clients declared after both.
    SharedBackend m_backend;
    FakePreferenceStore m_prefsMerchant, m_prefsOther, m_prefsPortal;
    std::unique_ptr<BackendClient> m_merchant, m_other, m_portal;
    Account m_shop, m_otherMerchant, m_customer;
    QString m_customerRow;
};

VELTO_SHARED_BACKEND_MAIN(StoreAccessRulesTest)
#include "StoreAccessRulesTest.moc"
