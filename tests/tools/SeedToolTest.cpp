/*
 * Runs the seeding executable as a separate process and then judges the store file it leaves
 * behind. The helpers fix the day, the shop's size and the environment, so a run depends on just
 * the output path, the seed and the extra flags a test adds. A test first checks the exit code,
 * then reads the file back, either through a signed-in client, which applies the application's own
 * view of the rows, or straight through SQL when two files are to be compared. The order matters:
 * the tool has to finish before its store or preferences are read.
 */
#include "app/signin/LoginState.h"
#include "backend/local/store/Database.h"
#include "common/PasswordGate.h"
#include "platform/PreferenceStore.h"
#include "support/FakeContext.h"
#include "support/StoreFixture.h"
#include "support/ToolRun.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

using namespace velto;
using velto::test::ToolRun;

namespace {

ToolRun runTool(const QStringList& arguments)
{
    // No settings file of the machine's user: the store keys and the login domain are the defaults.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Overrides the variable in a copy of the inherited environment; the path does not exist, so a
    // value set on the developer's machine cannot reach the tool.
    env.insert(QStringLiteral("VELTO_SETTINGS"), QStringLiteral("/nonexistent/velto.ini"));
    // The qualified name picks the shared helper with three parameters, not this wrapper of the
    // same name.
    return test::runTool(QStringLiteral(VELTO_SEED_TOOL), arguments, env);
}

// Passed to the tool as --today and used again by the date checks below, so both sides agree on
// the day whatever the machine's clock says.
const QDate Today(2025, 7, 15);

// Only the path and the seed vary, so two calls with the same seed ask for the same shop in
// different files. Callers append further flags to the returned list.
QStringList smallShop(const QString& out, int seed)
{
    return {QStringLiteral("--out"),
            out,
            QStringLiteral("--customers"),
            QStringLiteral("40"),
            QStringLiteral("--contracts"),
            QStringLiteral("90"),
            QStringLiteral("--payments-per-contract"),
            QStringLiteral("3"),
            QStringLiteral("--groups"),
            QStringLiteral("4"),
            QStringLiteral("--today"),
            Today.toString(Qt::ISODate),
            QStringLiteral("--seed"),
            QString::number(seed)};
}

// Where a contract stands on the day of the shop, as the lists tell it.
QString standing(const RowMap& contract)
{
    // Tested before the dates: a contract paid in full counts as finished even when its due date
    // has passed, and would otherwise be taken for overdue.
    if (contract.value(QStringLiteral("remaining_amount")).toLongLong() == 0)
        return QStringLiteral("finished");
    // Cuts a possible time part off before parsing: "2025-07-16T00:00:00" becomes "2025-07-16",
    // which is tomorrow for this shop.
    const QDate due = QDate::fromString(contract.text(QStringLiteral("due_date")).left(10), Qt::ISODate);
    // The tests run from the past forward, so what falls through lies ahead: 14 July is overdue,
    // 15 July today, 16 July tomorrow and 17 July later.
    if (due < Today)
        return QStringLiteral("overdue");
    if (due == Today)
        return QStringLiteral("today");
    if (due == Today.addDays(1))
        return QStringLiteral("tomorrow");
    return QStringLiteral("later");
}

// The shop's rows in the order they were written, with everything but the merchant's id.
QStringList shopRows(const QString& path)
{
    local::Database db;
    // A store that cannot be opened gives a single marker row, not an empty list, and so fails the
    // callers' checks on size.
    if (!db.open(path))
        return {QStringLiteral("no store")};
    QStringList rows;
    // Ordering by rowid makes the comparison cover the order of writing too. Ids and created_at
    // are among the columns, so equal lists mean that the tool repeats these as well and does not
    // take them from chance or the current time.
    const char* const queries[] = {
        "SELECT id, cust_name, cust_phone, type, spon_name, created_at FROM customers ORDER BY rowid",
        "SELECT id, group_name FROM groups ORDER BY rowid",
        "SELECT id, customer_id, group_id, item_type, total_with_interest, remaining_amount, start_date, due_date, "
        "installment_type FROM installments ORDER BY rowid",
        "SELECT id, installment_id, amount_paid, payment_date FROM payments ORDER BY rowid",
    };
    for (const char* sql : queries) {
        auto statement = db.prepare(QString::fromLatin1(sql));
        // Drops the rows gathered so far and returns the error text alone, which then shows up in
        // the failed comparison.
        if (!statement)
            return {statement.error().toString()};
        while (statement->next()) {
            QStringList values;
            for (int i = 0; i < statement->columnCount(); ++i)
                values << statement->raw(i).toString();
            rows << values.join(QLatin1Char('|'));
        }
    }
    return rows;
}

// Every trigger of a store file, its name and text.
QStringList triggers(const QString& path)
{
    local::Database db;
    if (!db.open(path))
        return {QStringLiteral("no store")};
    // Sorting by name lets two stores compare equal even if their triggers were created in a
    // different order.
    auto statement = db.prepare(
        QStringLiteral("SELECT name || ': ' || sql FROM sqlite_master WHERE type = 'trigger' ORDER BY name"));
    QStringList out;
    // A query that could not be prepared leaves the list empty, which the caller's minimum count
    // rejects.
    while (statement && statement->next())
        out << statement->text(0);
    return out;
}

} // namespace

// The seeding tool, run as a developer runs it, and its store read back as the application reads
// it: signed in as the merchant whose login it printed.
class SeedToolTest : public QObject
{
    Q_OBJECT
private slots:
    // Goes from the printed summary to the printed login, then to the rows that login can read,
    // and last to the sums and links between those rows.
    void theMerchantSignsInToAConsistentShop()
    {
        test::StoreFixture store;
        const ToolRun run = runTool(smallShop(store.path(), 7));
        QVERIFY2(run.exitCode == 0, qPrintable(run.out + run.err));
        QCOMPARE(run.number(QStringLiteral("customers")), 40);
        QCOMPARE(run.number(QStringLiteral("groups")), 4);
        QCOMPARE(run.number(QStringLiteral("contracts")), 90);
        // The number of payments is taken from the tool's summary, since it is not fixed by the
        // arguments; it is compared with the rows of the store further down.
        const int paymentCount = run.number(QStringLiteral("payments"));
        QVERIFY(paymentCount > 0);

        // With the multiline option, ^ and $ match at the ends of each output line, so the login
        // is found wherever it is printed. The first capture is the phone, the second the
        // password.
        const auto login = QRegularExpression(QStringLiteral("^login: phone (\\S+) password (\\S+)$"),
                                              QRegularExpression::MultilineOption)
                               .match(run.out);
        QVERIFY2(login.hasMatch(), qPrintable(run.out));
        test::FakeContext fx(store.client(), store.prefs, store.clock);
        app::LoginState signIn(fx.context);
        signIn.setPhone(login.captured(1));
        signIn.setPassword(login.captured(2));
        QCOMPARE(test::run(signIn.loginWithPhone()), app::LoginState::Outcome::SignedIn);
        // The sign-in leaves the merchant's id in the same preferences the context was built on,
        // so this can be read only after it has succeeded.
        const QString uid = store.prefs.text(QStringLiteral("UserID"));
        QVERIFY(!uid.isEmpty());
        // Checks the printed password a second time by another route, the gate that confirms the
        // password of a merchant.
        const auto gate =
            test::run(verifyUserPassword(fx.context, login.captured(2), IdentityKind::Merchant));
        QVERIFY2(gate.ok() && *gate == PasswordCheck::Confirmed, test::why(gate));
        // Two things can go wrong here and both are checked: the query may fail, or it may succeed
        // and find no settings row for the merchant.
        const auto settings =
            test::run(store.client().from("user_settings").select("id").eq("user_id", uid).maybeSingle());
        QVERIFY2(settings.ok() && settings->has_value(), test::why(settings));

        // Reads through the signed-in client, so each list below holds what this merchant is
        // shown.
        const auto read = [&](const char* table, const char* columns) {
            return test::must(test::run(store.client().from(table).select(columns).execute()), table);
        };
        const RowList customers = read("customers", "id, user_id, cust_phone, spon_name, type");
        const RowList groups = read("groups", "id, user_id");
        const RowList contracts = read("installments", "id, user_id, customer_id, group_id, sale_price, "
                                                       "total_with_interest, remaining_amount, due_date, "
                                                       "installment_type");
        const RowList payments =
            read("payments", "id, user_id, installment_id, customer_id, group_id, amount_paid, payment_date");
        QCOMPARE(customers.size(), 40);
        QCOMPARE(groups.size(), 4);
        QCOMPARE(contracts.size(), 90);
        QCOMPARE(payments.size(), paymentCount);

        // Nothing of the file escapes the merchant: the store holds no rows the merchant does not see.
        for (const char* table : {"customers", "groups", "installments", "payments"}) {
            // The fixture's own rows are set against the client's: equal counts show that nothing
            // is hidden from the merchant, and the loop shows that each row carries the merchant's
            // id.
            const RowList all = store.rows(test::StoreFixture::from(table).select("user_id"));
            QCOMPARE(all.size(), read(table, "id").size());
            for (const RowMap& row : all)
                QCOMPARE(row.text("user_id"), uid);
        }

        // Eleven digits in the local form: 07501112222 matches, the same number written with +964
        // does not.
        const QRegularExpression mobile(QStringLiteral("^07\\d{9}$"));
        QSet<QString> types;
        int guaranteed = 0;
        for (const RowMap& c : customers) {
            QVERIFY2(mobile.match(c.text("cust_phone")).hasMatch(), qPrintable(c.text("cust_phone")));
            // Gives null a name of its own, so that it stays distinct from an empty text in the
            // set.
            types.insert(c.value("type").isNull() ? QStringLiteral("null") : c.text("type"));
            guaranteed += c.text("spon_name").isEmpty() ? 0 : 1;
        }
        QVERIFY(types.contains(QStringLiteral("حساب مورد")));
        QVERIFY(types.contains(QStringLiteral("حساب عميل")));
        QVERIFY(types.contains(QStringLiteral("null")) || types.contains(QString()));
        // The shop needs both kinds of customer, with and without a spon_name, so the count must
        // lie between 1 and 39.
        QVERIFY(guaranteed > 0 && guaranteed < customers.size());

        // Holds pointers into contracts, which stays unchanged until the end of the test. The loop
        // must bind by reference, as the address of a copy would dangle after each pass.
        QHash<QString, const RowMap*> byId;
        for (const RowMap& c : contracts)
            byId.insert(c.text("id"), &c);
        QHash<QString, qint64> paid;
        for (const RowMap& p : payments) {
            // An unknown contract id gives a null pointer, which the next check catches before it
            // is dereferenced.
            const RowMap* contract = byId.value(p.text("installment_id"));
            QVERIFY2(contract, qPrintable(p.text("id")));
            QCOMPARE(p.text("customer_id"), contract->text("customer_id"));
            QCOMPARE(p.text("group_id"), contract->text("group_id"));
            // Payments must lie strictly before the shop's day: 14 July 2025 passes, 15 July does
            // not.
            QVERIFY2(QDate::fromString(p.text("payment_date"), Qt::ISODate) < Today,
                     qPrintable(p.text("payment_date")));
            const qint64 amount = p.value("amount_paid").toLongLong();
            QVERIFY(amount > 0);
            paid[p.text("installment_id")] += amount;
        }
        QSet<QString> standings, kinds;
        for (const RowMap& c : contracts) {
            const qint64 total = c.value("total_with_interest").toLongLong();
            // A contract of 100000 with payments of 30000 and 20000 must have 50000 remaining. One
            // without payments is missing from the hash, counts as 0 paid and must still owe its
            // total.
            QCOMPARE(c.value("remaining_amount").toLongLong(), total - paid.value(c.text("id")));
            QVERIFY(c.value("remaining_amount").toLongLong() >= 0);
            // Amounts come in steps of 250: 12250 passes, while 12300 leaves 50.
            QCOMPARE(total % 250, 0);
            QCOMPARE(c.value("sale_price").toLongLong() % 250, 0);
            standings.insert(standing(c));
            kinds.insert(c.text("installment_type"));
        }
        // Set equality works both ways: each standing must occur at least once among the 90
        // contracts, and no other may.
        QCOMPARE(standings, (QSet<QString>{"finished", "overdue", "today", "tomorrow", "later"}));
        QCOMPARE(kinds, (QSet<QString>{"daily", "weekly", "monthly"}));

        // The store's rules and its change log stand as in any store the application opens.
        const QStringList seededTriggers = triggers(store.path());
        QVERIFY(seededTriggers.size() > 20);
        // No run wrote fresh.db, so its triggers are those that opening a new store sets up. The
        // count above keeps two empty or failed lists from passing as equal.
        QCOMPARE(seededTriggers, triggers(store.folder() + QStringLiteral("/fresh.db")));
    }

    void aSeedGivesTheSameShop()
    {
        test::StoreFixture store;
        // Each run gets a path of its own, because the tool refuses to write over an existing file
        // without --force.
        const QString first = store.folder() + QStringLiteral("/first.db");
        const QString again = store.folder() + QStringLiteral("/again.db");
        const QString other = store.folder() + QStringLiteral("/other.db");
        QCOMPARE(runTool(smallShop(first, 3)).exitCode, 0);
        QCOMPARE(runTool(smallShop(again, 3)).exitCode, 0);
        QCOMPARE(runTool(smallShop(other, 4)).exitCode, 0);
        const QStringList rows = shopRows(first);
        // Customers, groups and contracts make 134 rows, so there must be at least one payment as
        // well. A failed read returns one row and stops here, before two equal failures could
        // match.
        QVERIFY(rows.size() > 40 + 4 + 90);
        QCOMPARE(shopRows(again), rows);
        QVERIFY(shopRows(other) != rows);
    }

    // The portal customer it adds opens the application on the portal home of that store.
    void aPortalCustomerIsSignedInOnItsOwnDevice()
    {
        test::StoreFixture store;
        const QString device = store.folder() + QStringLiteral("/portal-preferences.json");
        const ToolRun run =
            runTool(smallShop(store.path(), 3) + QStringList{QStringLiteral("--portal-phone"),
                                                             QStringLiteral("07501112222"),
                                                             QStringLiteral("--portal-prefs"), device});
        QVERIFY2(run.exitCode == 0, qPrintable(run.out + run.err));
        // Opened after the run, since it reads the preferences file the tool has just written.
        FilePreferenceStore prefs(device);
        // The expected value is a filled optional, so a missing key fails just as false does.
        QCOMPARE(prefs.getBool(QStringLiteral("isCustomerLoggedIn")).value(), std::optional<bool>(true));
        // The client is built on the device's preferences, not on the fixture's, and nobody signs
        // in: the session must come from what the tool stored there.
        auto client = store.openClient(prefs, store.clock);
        const std::optional<AuthSession> session = client->auth().currentSession();
        QVERIFY(session.has_value());
        const RowList profile = test::must(test::run(client->from("Customer_full_profile")
                                                         .select("id, phone")
                                                         .eq("id", session->user.id)
                                                         .execute()),
                                           "profile");
        QCOMPARE(profile.size(), 1);
        // The phone was given as 07501112222; the profile holds it in international form, with
        // +964 in place of the leading zero.
        QCOMPARE(profile.first().text("phone"), QStringLiteral("+9647501112222"));
        QCOMPARE(prefs.text(QStringLiteral("CustomerUserID")), session->user.id);
        // Linked to one of the shop's customers, approved: the portal shows its contracts and
        // payments, as the customer's own read them.
        const RowList links = test::must(test::run(client->from("customer_links")
                                                       .select("customer_table_id, user_id, is_active")
                                                       .eq("customer_profile_id", session->user.id)
                                                       .execute()),
                                         "links");
        QCOMPARE(links.size(), 1);
        QVERIFY(links.first().value("is_active").toBool());
        // Follows the link from the portal profile to the shop's customer id. The list must not be
        // empty, so the tool has to link a customer who has contracts and, as checked next,
        // payments.
        const RowList contracts =
            test::must(test::run(client->from("installments")
                                     .select("id")
                                     .eq("customer_id", links.first().text("customer_table_id"))
                                     .execute()),
                       "contracts");
        QVERIFY(!contracts.isEmpty());
        const RowList payments =
            test::must(test::run(client->from("payments")
                                     .select("id")
                                     .eq("customer_id", links.first().text("customer_table_id"))
                                     .execute()),
                       "payments");
        QVERIFY(!payments.isEmpty());
    }

    void anExistingFileIsReplacedOnlyWhenForced()
    {
        test::StoreFixture store;
        const QString path = store.folder() + QStringLiteral("/kept.db");
        {
            // The inner block ends before the tool starts, so the file's destructor has flushed
            // and closed it and the bytes are on disk.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("the merchant's real data");
        }
        const ToolRun refused = runTool(smallShop(path, 1));
        QCOMPARE(refused.exitCode, 1);
        QVERIFY2(refused.err.contains(QStringLiteral("--force")), qPrintable(refused.err));
        // The exit code alone would not show that the refusal came before any write; comparing the
        // content does.
        QFile kept(path);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("the merchant's real data"));
        // Closed before the forced run, because some platforms do not let a file be replaced while
        // it is open.
        kept.close();

        const ToolRun forced = runTool(smallShop(path, 1) << QStringLiteral("--force"));
        QVERIFY2(forced.exitCode == 0, qPrintable(forced.err));
        QCOMPARE(forced.number(QStringLiteral("contracts")), 90);
    }
};

// Starts a core application without a GUI, so the test needs no display.
QTEST_GUILESS_MAIN(SeedToolTest)
#include "SeedToolTest.moc"
