#include "backend/local/store/Migrations.h"
#include "backend/remote/RemoteBackendClient.h"
#include "support/PostgresDatabase.h"
#include "support/ServerProcess.h"
#include "support/StoreFixture.h"
#include "support/ToolRun.h"

#include <QFile>
#include <QJsonDocument>
#include <QTest>

using namespace velto;
using namespace velto::test;

namespace {

ToolRun runImport(const QStringList& arguments)
{
    return runTool(QStringLiteral(VELTO_IMPORT_TOOL), arguments);
}

// The tables a merchant reads back after the move, as its own screens read them.
const QStringList MerchantTables = {
    QStringLiteral("users_full_profile"), QStringLiteral("user_settings"),
    QStringLiteral("customers"),          QStringLiteral("groups"),
    QStringLiteral("installments"),       QStringLiteral("payments"),
    QStringLiteral("delegates"),          QStringLiteral("debt_books"),
    QStringLiteral("debt_pages"),         QStringLiteral("debt_entries"),
    QStringLiteral("debt_payments"),      QStringLiteral("print_settings"),
    QStringLiteral("customer_links"),
};

RowList everyRow(BackendClient& client, const QString& table)
{
    return must(test::run(client.from(table).select().order(QStringLiteral("id")).execute()),
                "read the rows");
}

QString rowText(const RowMap& row)
{
    return QString::fromUtf8(QJsonDocument(row.toJson()).toJson(QJsonDocument::Compact));
}

int storeCount(local::Database& db, const QString& table)
{
    return scalar(db, QStringLiteral("SELECT COUNT(*) FROM ") + local::sqlIdentifier(table)).toInt();
}

// A shop on an embedded store of its own: the merchant and a customer of the shop.
struct SmallShop
{
    StoreFixture store;
    Account merchant;
    QString customer;

    explicit SmallShop(const QString& national)
    {
        merchant = signUpMerchant(store.client(), national);
        customer = addCustomer(store.client(), merchant.id, QStringLiteral("زينب"));
        addContract(store.client(), merchant.id, customer, 90000);
    }
};

} // namespace

class ImportToolTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<PostgresDatabase> m_pg;
    StoreFixture m_store;
    Account m_merchant;
    Account m_portal;
    QString m_sara;

    // Every row of the server's application tables and accounts, as one text: what an import
    // that is refused must leave as it was.
    QString serverPicture() const
    {
        return m_pg->value(QStringLiteral(
            "SELECT string_agg(t, ',' ORDER BY t) FROM (SELECT md5(r::text) AS t FROM velto_private.users r "
            "UNION ALL SELECT md5(r::text) FROM public.customers r UNION ALL SELECT md5(r::text) FROM "
            "public.installments r UNION ALL SELECT md5(r::text) FROM public.payments r UNION ALL SELECT "
            "md5(r::text) FROM public.debt_pages r UNION ALL SELECT md5(r::text) FROM public.customer_links r) x"));
    }

private slots:
    void initTestCase()
    {
        QString why;
        m_pg = PostgresDatabase::create(&why);
        if (!m_pg) {
            if (PostgresDatabase::required())
                QFAIL(qPrintable(why));
            QSKIP(qPrintable(why));
        }
        BackendClient& client = m_store.client();
        m_merchant = signUpMerchant(client, QStringLiteral("7701234567"), QStringLiteral("Dukkan-2025"));
        const QString uid = m_merchant.id;
        const Shop shop = seedShop(client, uid);
        m_sara = shop.sara;
        const MerchantRows rows = addMerchantRows(client, uid);
        insertReturningId(client, QStringLiteral("debt_entries"),
                          RowMap{{"user_id", uid},
                                 {"page_id", rows.page},
                                 {"client_id", rows.customer},
                                 {"item_name", QStringLiteral("سكر")},
                                 {"amount", 12500},
                                 // the local moment as the debt page writes it
                                 {"entry_date", QStringLiteral("2025-07-10T09:30:00.000")}});
        insertReturningId(client, QStringLiteral("debt_payments"),
                          RowMap{{"user_id", uid},
                                 {"page_id", rows.page},
                                 {"client_id", rows.customer},
                                 {"amount_paid", 2500.5},
                                 {"payment_date", QStringLiteral("2025-07-12")}});
        insertReturningId(
            client, QStringLiteral("print_settings"),
            RowMap{{"user_id", uid}, {"store_name", QStringLiteral("محل النور")}, {"phone1", "0770"}});
        m_store.seed(QStringLiteral("news"), RowMap{{"title", QStringLiteral("تحديث")}, {"is_public", true}});
        // A portal customer on another device of the store, who approves the merchant's link.
        FakePreferenceStore portalPrefs;
        auto portalDevice = m_store.openClient(portalPrefs, m_store.clock);
        m_portal =
            signUpPortalCustomer(*portalDevice, QStringLiteral("7709876543"), QStringLiteral("Zabun-2025"));
        insertReturningId(client, QStringLiteral("customer_links"),
                          RowMap{{"customer_table_id", m_sara}, {"user_id", uid}, {"phone", "07709876543"}});
        QCOMPARE(must(test::run(portalDevice->from(QStringLiteral("customer_links"))
                                    .update(RowMap{{"is_active", true}})
                                    .eq(QStringLiteral("customer_table_id"), m_sara)
                                    .select(QStringLiteral("id"))
                                    .execute()),
                      "approve the link")
                     .size(),
                 1);
    }

    void carriesTheShop()
    {
        const ToolRun run = runImport({m_store.path(), m_pg->adminConninfo()});
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        local::Database& db = m_store.database();
        QCOMPARE(run.number(QStringLiteral("accounts")), 2);
        for (const QString& table : MerchantTables + QStringList{QStringLiteral("Customer_full_profile")})
            QVERIFY2(run.number(table) == storeCount(db, table) && run.number(table) > 0, qPrintable(table));
        // What the store keeps for itself stays behind.
        QCOMPARE(m_pg->value(QStringLiteral("SELECT COUNT(*) FROM velto_private.sessions")),
                 QStringLiteral("0"));
        QCOMPARE(m_pg->value(QStringLiteral("SELECT COUNT(*) FROM velto_private.otp_codes")),
                 QStringLiteral("0"));
        QCOMPARE(m_pg->value(QStringLiteral("SELECT COUNT(*) FROM public.app_config")), QStringLiteral("1"));
        // The store's news are what its own install published: on the shared server only the
        // operator publishes for every shop.
        QVERIFY(storeCount(db, QStringLiteral("news")) > 0);
        QCOMPARE(m_pg->value(QStringLiteral("SELECT COUNT(*) FROM public.news")), QStringLiteral("0"));
        // Each account keeps its password gate, which its profiles' digest is.
        QCOMPARE(m_pg->value(QStringLiteral(
                     "SELECT COUNT(*) FROM velto_private.users u JOIN (SELECT id, password_hash "
                     "FROM public.users_full_profile UNION ALL SELECT id, password_hash FROM "
                     "public.\"Customer_full_profile\") p ON p.id = u.id WHERE u.password_gate "
                     "= p.password_hash")),
                 QStringLiteral("2"));

        ServerProcess server(m_pg->serverConninfo(), ServerProcess::roomySettings());
        QString failure;
        QVERIFY2(server.start(&failure), qPrintable(failure));
        const auto open = [&](FakePreferenceStore& prefs) {
            auto client =
                remote::RemoteBackendClient::open(remote::RemoteBackendClient::Options{server.url()}, prefs);
            if (!client)
                qFatal("no client of the server: %s", qPrintable(client.error().toString()));
            return std::move(client).value();
        };
        // The merchant signs in on the server with the store's phone and password and reads what
        // it read on the store, row for row.
        FakePreferenceStore prefs;
        auto device = open(prefs);
        const auto session =
            test::run(device->auth().signInWithPassword(m_merchant.email, m_merchant.password));
        QVERIFY2(session.ok(), why(session));
        QCOMPARE(session->user.id, m_merchant.id);
        QVERIFY(m_store.signIn(QStringLiteral("7701234567"), m_merchant.password));
        for (const QString& table : MerchantTables) {
            const RowList there = everyRow(*device, table);
            const RowList here = everyRow(m_store.client(), table);
            QVERIFY2(!there.isEmpty(), qPrintable(table));
            QCOMPARE(there.size(), here.size());
            for (qsizetype i = 0; i < here.size(); ++i)
                QVERIFY2(there.at(i) == here.at(i),
                         qPrintable(table + QStringLiteral(": ") + rowText(there.at(i)) +
                                    QStringLiteral(" on the "
                                                   "server, ") +
                                    rowText(here.at(i)) + QStringLiteral(" in the store")));
        }
        // The delegate signs in with its password; the portal customer finds its approved link's
        // contracts.
        const auto delegate = test::run(
            device->auth().signInDelegate(QStringLiteral("collector"), QStringLiteral("delegate-pw")));
        QVERIFY2(delegate.ok(), why(delegate));
        FakePreferenceStore portalPrefs;
        auto portal = open(portalPrefs);
        const auto portalSession =
            test::run(portal->auth().signInWithPassword(m_portal.email, m_portal.password));
        QVERIFY2(portalSession.ok(), why(portalSession));
        const RowList contracts = must(test::run(portal->from(QStringLiteral("installments"))
                                                     .select(QStringLiteral("id"))
                                                     .eq(QStringLiteral("customer_id"), m_sara)
                                                     .execute()),
                                       "the portal's contracts");
        QCOMPARE(
            contracts.size(),
            scalar(db, QStringLiteral("SELECT COUNT(*) FROM installments WHERE customer_id = ?"), {m_sara})
                .toLongLong());
        QVERIFY(!contracts.isEmpty());
    }

    void secondImportIsRefused()
    {
        const QString before = serverPicture();
        const QString added = addCustomer(m_store.client(), m_merchant.id, QStringLiteral("جديد"));
        const ToolRun run = runImport({m_store.path(), m_pg->adminConninfo()});
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains(QStringLiteral("the server holds already")), qPrintable(run.err));
        QVERIFY(run.out.isEmpty());
        QCOMPARE(serverPicture(), before);
        QCOMPARE(m_pg->value(QStringLiteral("SELECT COUNT(*) FROM public.customers WHERE id = $1"), {added}),
                 QStringLiteral("0"));
    }

    void overwriteTakesTheStoreValues()
    {
        QVERIFY(m_store.signIn(QStringLiteral("7701234567"), m_merchant.password));
        must(test::run(m_store.client()
                           .from(QStringLiteral("customers"))
                           .update(RowMap{{"cust_name", QStringLiteral("سارة محمد")}})
                           .eq(QStringLiteral("id"), m_sara)
                           .execute()),
             "rename the customer");
        const ToolRun run = runImport({QStringLiteral("--overwrite"), m_store.path(), m_pg->adminConninfo()});
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        QCOMPARE(run.number(QStringLiteral("customers")),
                 storeCount(m_store.database(), QStringLiteral("customers")));
        QCOMPARE(
            m_pg->value(QStringLiteral("SELECT cust_name FROM public.customers WHERE id = $1"), {m_sara}),
            QStringLiteral("سارة محمد"));
        QCOMPARE(m_pg->value(QStringLiteral("SELECT COUNT(*) FROM public.customers WHERE user_id = $1"),
                             {m_merchant.id}),
                 QString::number(storeCount(m_store.database(), QStringLiteral("customers"))));
        // The approved link stays approved.
        QCOMPARE(m_pg->value(QStringLiteral("SELECT is_active::text FROM public.customer_links "
                                            "WHERE customer_table_id = $1"),
                             {m_sara}),
                 QStringLiteral("true"));
    }

    // --overwrite gives a shop's own rows the store's values and nothing else: a row of the same id
    // that is another merchant's, or an account of the same id under another login, refuses the
    // whole import and stays as it is.
    void overwriteNeverTakesAnotherShopsRows()
    {
        SmallShop first(QStringLiteral("7705550011"));
        QVERIFY2(runImport({first.store.path(), m_pg->adminConninfo()}).exitCode == 0, "the first shop");
        SmallShop second(QStringLiteral("7705550012"));
        insertReturningId(second.store.client(), QStringLiteral("customers"),
                          RowMap{{"id", first.customer},
                                 {"user_id", second.merchant.id},
                                 {"cust_name", QStringLiteral("منتحل")}});
        const QString before = serverPicture();
        ToolRun run = runImport({QStringLiteral("--overwrite"), second.store.path(), m_pg->adminConninfo()});
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains(QStringLiteral("customers")), qPrintable(run.err));
        QCOMPARE(serverPicture(), before);
        QCOMPARE(m_pg->value(QStringLiteral("SELECT user_id::text || ' ' || cust_name FROM public.customers "
                                            "WHERE id = $1"),
                             {first.customer}),
                 first.merchant.id + QStringLiteral(" زينب"));

        QVERIFY(m_pg->admin(QStringLiteral("UPDATE velto_private.users SET email = 'someone@else.iq' "
                                           "WHERE id = '%1'")
                                .arg(first.merchant.id)));
        const QString renamed = serverPicture();
        run = runImport({QStringLiteral("--overwrite"), first.store.path(), m_pg->adminConninfo()});
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains(QStringLiteral("under another login")), qPrintable(run.err));
        QCOMPARE(serverPicture(), renamed);
    }

    // A store file written before the latest schema is read as the latest one; the file is left
    // as it was.
    void olderStoreIsBroughtUpToDate()
    {
        SmallShop shop(QStringLiteral("7705550001"));
        local::Database& db = shop.store.database();
        // Back to the store of before request keys: their indexes, the triggers that name them and
        // the columns go.
        QStringList back;
        for (const char* table : {"installments", "debt_entries", "debt_payments"})
            back << QStringLiteral("DROP INDEX IF EXISTS \"%1_user_id_request_key_key\"")
                        .arg(QLatin1String(table));
        auto triggers = must(
            db.prepare(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'trigger' AND sql LIKE "
                                      "'%request_key%'")),
            "the triggers");
        for (auto t = std::move(triggers); t.next();)
            back << QStringLiteral("DROP TRIGGER ") + local::sqlIdentifier(t.text(0));
        for (const char* table : {"installments", "debt_entries", "debt_payments"})
            back
                << QStringLiteral("ALTER TABLE \"%1\" DROP COLUMN \"request_key\"").arg(QLatin1String(table));
        back << QStringLiteral("DROP TABLE request_replies") << QStringLiteral("PRAGMA user_version = 18");
        for (const QString& sql : std::as_const(back))
            must(db.exec(sql), qPrintable(sql));

        const ToolRun run = runImport({shop.store.path(), m_pg->adminConninfo()});
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        QVERIFY2(run.out.contains(QStringLiteral("store version 18")), qPrintable(run.out));
        QCOMPARE(run.number(QStringLiteral("installments")), 1);
        QCOMPARE(m_pg->value(QStringLiteral("SELECT COUNT(*) FROM public.installments WHERE user_id = $1"),
                             {shop.merchant.id}),
                 QStringLiteral("1"));
        QCOMPARE(scalar(db, QStringLiteral("PRAGMA user_version")).toInt(), 18);
    }

    void refusals_data()
    {
        QTest::addColumn<QString>("store");
        QTest::addColumn<QString>("conninfo");
        QTest::addColumn<QString>("message");
        QTest::newRow("a store of a newer version") << "newer"
                                                    << "admin"
                                                    << "newer version of the application";
        QTest::newRow("a file that is no store") << "text"
                                                 << "admin"
                                                 << "not a store file";
        QTest::newRow("no file") << "missing"
                                 << "admin"
                                 << "no such file";
        // Found late, after the accounts and most tables went in: they go back out with it.
        QTest::newRow("an id the server holds already") << "clash"
                                                        << "admin"
                                                        << "the server holds already";
        QTest::newRow("a password on the command line") << "shop"
                                                        << "password"
                                                        << "names a password";
        QTest::newRow("a database not migrated") << "shop"
                                                 << "maintenance"
                                                 << "run velto-migrate";
    }

    void refusals()
    {
        QFETCH(QString, store);
        QFETCH(QString, conninfo);
        QFETCH(QString, message);
        SmallShop shop(QStringLiteral("7705550002"));
        QString path = shop.store.path();
        if (store == QLatin1String("newer"))
            must(shop.store.database().exec(
                     QStringLiteral("PRAGMA user_version = %1").arg(local::migrations().last().version + 1)),
                 "a newer store");
        if (store == QLatin1String("text") || store == QLatin1String("missing")) {
            path = shop.store.folder() + QStringLiteral("/notes.txt");
            if (store == QLatin1String("text")) {
                QFile notes(path);
                QVERIFY(notes.open(QIODevice::WriteOnly));
                notes.write(QByteArray("the shop's notes, not its store\n").repeated(200));
            }
        }
        if (store == QLatin1String("clash")) {
            const QString settings = insertReturningId(
                shop.store.client(), QStringLiteral("print_settings"),
                RowMap{{"user_id", shop.merchant.id}, {"store_name", QStringLiteral("محل")}});
            QVERIFY(m_pg->admin(
                QStringLiteral("INSERT INTO public.print_settings (id, store_name) VALUES ('%1', 'x')")
                    .arg(settings)));
        }
        const QString target = conninfo == QLatin1String("maintenance")
                                   ? qEnvironmentVariable("VELTO_PG_TEST_DSN")
                               : conninfo == QLatin1String("password")
                                   ? m_pg->adminConninfo() + QStringLiteral(" password=hunter2")
                                   : m_pg->adminConninfo();
        const QString before = serverPicture();
        const ToolRun run = runImport({path, target});
        QVERIFY2(run.exitCode == 1 || run.exitCode == 2, qPrintable(run.err));
        QVERIFY2(run.err.contains(message), qPrintable(run.err));
        QVERIFY(!run.err.contains(QStringLiteral("hunter2")));
        QCOMPARE(serverPicture(), before);
        QCOMPARE(m_pg->value(QStringLiteral("SELECT COUNT(*) FROM velto_private.users WHERE id = $1"),
                             {shop.merchant.id}),
                 QStringLiteral("0"));
    }
};

QTEST_GUILESS_MAIN(ImportToolTest)
#include "ImportToolTest.moc"
