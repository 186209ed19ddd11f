/*
 * Sets up embedded stores and fills them for tests along two paths. client() and openClient() act
 * as a device does, with accounts and sessions, while run(), rows() and seed() drive a query
 * engine on the fixture's own connection, as the system caller unless told otherwise. The free
 * functions write the same kinds of rows through any BackendClient, so they serve other backends
 * too. Signing up has a fixed order: provePhone gives a proof, signUp presents it, and the profile
 * row is written under the new user's id. Most failing steps end the process through must(); the
 * engine helpers mark the test as failed and return something empty.
 */
#include "support/StoreFixture.h"

#include "core/BuildSettings.h"
#include "core/Clock.h"

namespace velto::test {

StoreFixture::StoreFixture(Place place) : m_place(place)
{
    if (!m_dir.isValid())
        qFatal("no temporary folder for the store");
    if (m_place == Memory)
        openEngine();
}

// Members are destroyed in reverse order of declaration: m_client first, whose delivery callback
// writes to codes, then the engine before the database it was built on, and the folder last. Keep
// that order when adding members.
StoreFixture::~StoreFixture() = default;

// SQLite gives every connection to ":memory:" its own database. On a Memory fixture, an account
// added through client() is therefore not visible to rows() or seed().
QString StoreFixture::path() const
{
    return m_place == Memory ? QStringLiteral(":memory:") : m_dir.filePath(QStringLiteral("velto.db"));
}

// A client opened here has no code delivery set, so codes is filled only by client().
std::unique_ptr<local::LocalBackendClient> StoreFixture::openClient(PreferenceStore& prefs,
                                                                    const Clock& clock, const QString& label,
                                                                    const QString& anonKey)
{
    local::LocalBackendClient::Options o;
    o.path = path();
    o.appKey = QLatin1String(AppKey);
    o.anonKey = anonKey;
    o.storageLabel = label;
    auto client = std::make_unique<local::LocalBackendClient>(o, prefs, clock);
    must(client->open(), "open the store");
    return client;
}

local::LocalBackendClient& StoreFixture::client()
{
    // Opened once and kept, so every later call shares the same session. Its keys come from
    // BuildSettings, not from AppKey as in openClient and the engine.
    if (!m_client) {
        const BuildSettings settings;
        local::LocalBackendClient::Options o;
        o.path = path();
        o.appKey = settings.appKey;
        o.anonKey = settings.configBackendKey;
        m_client = std::make_unique<local::LocalBackendClient>(o, prefs, clock);
        must(m_client->open(), "open the store");
        // The callback holds a pointer to this fixture, which cannot be copied, so the pointer
        // stays good as long as the client does. A second code for the same phone replaces the
        // first.
        m_client->setOtpDelivery(
            [this](const QString& phone, const QString& code) { codes.insert(phone, code); });
    }
    return *m_client;
}

QString StoreFixture::addAccount(const QString& national, const QString& password,
                                 const QString& profileTable, const QString& displayName)
{
    const QString phone = QStringLiteral("+964") + national;
    const QString email = emailFor(national);
    const QString proof = provePhone(client(), phone);
    // Written as test::run because the member run() hides the free function of that name inside
    // this class.
    auto user = test::run(client().auth().signUp(email, password, proof));
    if (!user) {
        qWarning("signUp: %s", qPrintable(user.error().toString()));
        return {};
    }
    // Written before the sign-out, while the client still has the new user's session. The hash is
    // taken of the trimmed password, whereas signUp gets it as passed.
    const RowMap profile{{QStringLiteral("id"), user->id},
                         {QStringLiteral("email"), email},
                         {QStringLiteral("phone"), phone},
                         {QStringLiteral("display_name"), displayName},
                         {QStringLiteral("password_hash"), local::Passwords::sha256Hex(password.trimmed())},
                         {QStringLiteral("onesignal_player_id"), user->id}};
    auto inserted = test::run(client().from(profileTable).insert(profile).execute());
    if (!inserted)
        qWarning("profile: %s", qPrintable(inserted.error().toString()));
    (void)test::run(client().auth().signOut());
    // The store keeps its session in the device's preferences; a test starts from a clean device.
    (void)prefs.clear();
    // A failed profile insert still signs out and clears the preferences, but answers an empty id.
    // The account signed up before it is not removed here.
    return inserted ? user->id : QString();
}

bool StoreFixture::signIn(const QString& national, const QString& password)
{
    // Unlike addAccount, this leaves the session open on client(), so later requests there run as
    // this user.
    return test::run(client().auth().signInWithPassword(emailFor(national), password)).ok();
}

void StoreFixture::openEngine()
{
    // The engine is set only after the database has opened, so a non-null engine also means an
    // open db. Every path to the engine or to database() comes through here, which makes repeated
    // calls harmless.
    if (engine)
        return;
    const Status opened = db.open(path());
    if (!opened)
        qFatal("store did not open: %s", qPrintable(opened.error().toString()));
    engine = std::make_unique<local::QueryEngine>(
        db, clock, local::QueryEngine::Options{QLatin1String(AppKey), nullptr});
}

Result<RowList> StoreFixture::run(const QueryBuilder& q, const local::Caller& caller)
{
    openEngine();
    // A builder made by from() has no backend behind it, so only the query it describes is used,
    // and the engine executes that directly for the given caller.
    return engine->execute(q.query(), caller);
}

RowList StoreFixture::rows(const QueryBuilder& q, const local::Caller& caller)
{
    auto result = run(q, caller);
    if (!result) {
        // qFail records the failure but does not leave the calling test function. The test goes on
        // with an empty list, so it should check the size before reading a row.
        QTest::qFail(qPrintable(result.error().toString()), __FILE__, __LINE__);
        return {};
    }
    return *result;
}

QString StoreFixture::seed(const QString& table, const RowMap& row)
{
    // Selecting the id makes the insert return the written row. An insert that succeeds without
    // giving exactly one row counts as a failure too, reported as "no row".
    auto result = run(from(table).insert(row).select(QStringLiteral("id")));
    if (!result || result->size() != 1) {
        QTest::qFail(
            qPrintable(QStringLiteral("seeding %1: %2")
                           .arg(table, result ? QStringLiteral("no row") : result.error().toString())),
            __FILE__, __LINE__);
        return {};
    }
    return result->first().text(QStringLiteral("id"));
}

QString StoreFixture::merchant(const QString& id, const QString& phone)
{
    // An omitted phone is stored as NULL, not as empty text. The e-mail and password_hash are
    // built from the id, so merchants with different ids differ in both; the hash is a plain
    // marker, not a digest.
    seed(QStringLiteral("users_full_profile"),
         RowMap{{"id", id},
                {"display_name", QStringLiteral("تاجر ") + id},
                {"phone", phone.isEmpty() ? QVariant() : QVariant(phone)},
                {"email", id + QStringLiteral("@mail")},
                {"password_hash", QStringLiteral("digest-of-") + id}});
    return id;
}

QStringList StoreFixture::texts(const RowList& rows, const QString& key)
{
    QStringList out;
    for (const RowMap& r : rows)
        out.append(r.text(key));
    return out;
}

namespace {

// The shop's rows, each written by `seed` (table, row without its owner) and answering its id.
Shop seedShopWith(const std::function<QString(const char*, RowMap)>& seed)
{
    Shop s;
    // Written in order of reference: contracts need the ids of customers and groups, and payments
    // need the id of a contract. The two customer phones are in different forms, one with +964 and
    // one with a leading 0.
    s.sara = seed("customers", {{"cust_name", "سارة"}, {"cust_phone", "+9647701112222"}});
    s.ali = seed("customers", {{"cust_name", "Ali"}, {"cust_phone", "07703334444"}});
    s.groupA = seed("groups", {{"group_name", "الأولى"}});
    s.groupB = seed("groups", {{"group_name", "second"}});
    const auto contract = [&](const char* item, const QString& customer, const QVariant& group,
                              const QVariant& remaining, const char* due, const char* created) {
        return seed("installments", {{"customer_id", customer},
                                     {"group_id", group},
                                     {"item_type", item},
                                     {"remaining_amount", remaining},
                                     {"interest_rate", 2.5},
                                     {"due_date", due},
                                     {"created_at", created}});
    };
    // The values make sorting and filtering tell. Written order is phone, fridge, tv, oven; by
    // created_at it is phone, tv, fridge, oven; by due_date it is phone, fridge, oven, tv.
    // Remaining amounts cover a whole number, zero, NULL and a fraction, and the first due date
    // carries a time while the others do not.
    s.phone = contract("phone", s.sara, s.groupA, 150000, "2025-07-14T00:00:00.000", "2025-07-01T10:00:00");
    s.fridge = contract("fridge", s.sara, QVariant(), 0, "2025-07-15", "2025-07-03T10:00:00");
    s.tv = contract("tv", s.ali, s.groupB, QVariant(), "2025-08-01", "2025-07-02T10:00:00");
    s.oven = contract("oven", s.ali, s.groupA, 99.5, "2025-07-16", "2025-07-04T10:00:00");
    // Both payments belong to the phone contract and add up to 75000.5. Their ids are not kept in
    // Shop.
    seed("payments", {{"installment_id", s.phone},
                      {"customer_id", s.sara},
                      {"group_id", s.groupA},
                      {"amount_paid", 50000},
                      {"payment_date", "2025-07-10"}});
    seed("payments", {{"installment_id", s.phone},
                      {"customer_id", s.sara},
                      {"group_id", s.groupA},
                      {"amount_paid", 25000.5},
                      {"payment_date", "2025-07-11"}});
    return s;
}

} // namespace

Shop seedShop(StoreFixture& f)
{
    // The merchant is seeded before the rows that name it as their owner.
    f.merchant(QStringLiteral("m1"));
    return seedShopWith([&](const char* table, RowMap row) {
        row.insert(QStringLiteral("user_id"), QStringLiteral("m1"));
        return f.seed(QString::fromLatin1(table), row);
    });
}

Shop seedShop(BackendClient& client, const QString& uid)
{
    // Here the rows are written with the rights of the client's session, so uid should be the user
    // signed in on it. A refused insert ends the run, whereas the fixture's seed only fails the
    // test.
    return seedShopWith([&](const char* table, RowMap row) {
        row.insert(QStringLiteral("user_id"), uid);
        return insertReturningId(client, QString::fromLatin1(table), row);
    });
}

namespace {
std::function<QString(const QString&)>& phoneProver()
{
    // A static inside the function is built at first use, so it is ready whenever another file's
    // code sets it. There is one prover for the whole process, and setting a new one replaces it.
    static std::function<QString(const QString&)> prover;
    return prover;
}
} // namespace

void setPhoneProver(std::function<QString(const QString& storedPhone)> prover)
{
    phoneProver() = std::move(prover);
}

QString provePhone(BackendClient& client, const QString& phone)
{
    // The type of the client decides the way: an embedded store gets the row written straight into
    // its database, any other client depends on the prover that was set.
    auto* store = dynamic_cast<local::LocalBackendClient*>(&client);
    if (!store) {
        if (!phoneProver())
            qFatal("provePhone: no way to prove a phone on this store");
        // The last ten digits make the stored form from any spelling: "07701234567" and
        // "+9647701234567" both give "+9647701234567".
        return phoneProver()(QStringLiteral("+964") + phone.right(10));
    }
    // Time is read from the store's own clock, so a test that moves a FakeClock gets a proof dated
    // by that clock. With now at 10000000 ms, sent is 6399999, one millisecond more than an hour
    // before.
    const qint64 now = store->clock().nowMs();
    // Dated as sent over an hour ago, so that the code's own limits leave a real send of the test
    // alone; verified now.
    const qint64 sent = now - 3600 * 1000 - 1;
    const QString stored = QStringLiteral("+964") + phone.right(10);
    const QString proof = local::Passwords::randomToken();
    // The row describes a code already used and expired: created and expires are both the sent
    // time, consumed is 1, and only verified_ms is now. The table keeps just the digest of the
    // proof, so the token returned here is the sole copy a sign-up can present.
    must(store->database().run(
             QStringLiteral("INSERT INTO otp_codes(phone, salt, code_digest, created_ms, expires_ms, "
                            "consumed, verified_ms, proof_digest) VALUES (?, '', '', ?, ?, 1, ?, ?)"),
             {stored, sent, sent, now, local::Passwords::tokenDigest(proof)}),
         "prove the phone");
    return proof;
}

Account signUpWithProfile(BackendClient& client, const QString& table, const QString& national,
                          const QString& password)
{
    // The fields are filled by position, in the order id, email, password, phone. The id stays
    // empty until signUp answers it.
    Account a{{}, emailFor(national), password, QStringLiteral("+964") + national};
    const QString proof = provePhone(client, a.phone);
    a.id = must(test::run(client.auth().signUp(a.email, password, proof)), "sign up").id;
    // Relies on the session that signUp opened on this client. Unlike addAccount it does not sign
    // out, so the caller can go on as the new user.
    must(test::run(client.from(table)
                       .insert(RowMap{{"id", a.id},
                                      {"email", a.email},
                                      {"phone", a.phone},
                                      {"display_name", QStringLiteral("الاسم ") + national},
                                      {"password_hash", local::Passwords::sha256Hex(password.trimmed())}})
                       .execute()),
         "profile");
    return a;
}

Account signUpMerchant(BackendClient& client, const QString& national, const QString& password)
{
    Account a = signUpWithProfile(client, QStringLiteral("users_full_profile"), national, password);
    // Only the owner is given; the other columns are left to the store. The account has to exist
    // first, as its id is the row's user_id.
    must(test::run(client.from(QStringLiteral("user_settings")).insert(RowMap{{"user_id", a.id}}).execute()),
         "merchant settings");
    return a;
}

QString insertReturningId(BackendClient& client, const QString& table, const RowMap& row)
{
    // single() asks for exactly one row, and must() ends the process on an error, so callers can
    // use the id without checking it.
    return must(test::run(client.from(table).insert(row).select(QStringLiteral("id")).single()), "insert")
        .text(QStringLiteral("id"));
}

QString addCustomer(BackendClient& client, const QString& uid, const QString& name)
{
    // Every customer made here has the same phone, so tests that look customers up by phone need
    // rows of their own.
    return insertReturningId(
        client, QStringLiteral("customers"),
        RowMap{{"user_id", uid}, {"cust_name", name}, {"cust_phone", QStringLiteral("+9647701112233")}});
}

QString addGroup(BackendClient& client, const QString& uid, const QString& name)
{
    return insertReturningId(client, QStringLiteral("groups"),
                             RowMap{{"user_id", uid}, {"group_name", name}});
}

QString addContract(BackendClient& client, const QString& uid, const QString& customerId, double total,
                    const QVariant& groupId)
{
    // A total of 10000 gives a sale price of 8000, a monthly payment of 1000 and a remaining
    // amount of 10000. Remaining equals the total while nothing is paid, which is what
    // unbalancedContracts expects. Without a groupId the contract belongs to no group.
    return insertReturningId(client, QStringLiteral("installments"),
                             RowMap{{"customer_id", customerId},
                                    {"group_id", groupId},
                                    {"item_type", QStringLiteral("ثلاجة")},
                                    {"sale_price", total * 0.8},
                                    {"total_with_interest", total},
                                    {"monthly_payment", total / 10},
                                    {"remaining_amount", total},
                                    {"start_date", QStringLiteral("2025-07-01T00:00:00.000")},
                                    {"due_date", QStringLiteral("2025-08-01T00:00:00.000")},
                                    {"installment_type", QStringLiteral("monthly")},
                                    {"user_id", uid}});
}

QString addDelegate(BackendClient& client, const QString& uid, const QString& username, bool active)
{
    return insertReturningId(client, QStringLiteral("delegates"),
                             RowMap{{"user_id", uid},
                                    {"username", username},
                                    {"password", local::Passwords::sha256Hex(QStringLiteral("delegate-pw"))},
                                    {"isactive", active}});
}

QString MerchantRows::of(const QString& kind) const
{
    // The names match the target field of CrossReference. Anything not listed falls through to
    // page, so a new kind needs a branch of its own.
    return kind == QLatin1String("customer")   ? customer
           : kind == QLatin1String("group")    ? group
           : kind == QLatin1String("contract") ? contract
           : kind == QLatin1String("delegate") ? delegate
           : kind == QLatin1String("book")     ? book
                                               : page;
}

MerchantRows addMerchantRows(BackendClient& client, const QString& uid)
{
    MerchantRows t;
    // The order follows the references: the contract needs the customer and group, and the page
    // needs the book and customer.
    t.customer = addCustomer(client, uid);
    t.group = addGroup(client, uid);
    t.contract = addContract(client, uid, t.customer, 10000, t.group);
    t.delegate = addDelegate(client, uid, QStringLiteral("collector"), true);
    t.book = insertReturningId(client, QStringLiteral("debt_books"),
                               RowMap{{"user_id", uid}, {"name", QStringLiteral("دفتر")}});
    t.page = insertReturningId(client, QStringLiteral("debt_pages"),
                               RowMap{{"user_id", uid}, {"book_id", t.book}, {"client_id", t.customer}});
    return t;
}

const QList<CrossReference>& crossMerchantReferences()
{
    // Each target is a kind for MerchantRows::of, and extra holds the further columns a row needs.
    // The refusals are SQLSTATE codes: 23503 is a foreign key violation, 42501 a lack of
    // privilege. A new reference column needs its own entry here to be covered.
    static const QList<CrossReference> list = {
        {"installments", "customer_id", "customer", {}, "23503"},
        {"installments", "group_id", "group", {}, "23503"},
        {"payments", "installment_id", "contract", {}, "23503"},
        {"payments", "customer_id", "customer", {}, "23503"},
        {"payments", "group_id", "group", {}, "23503"},
        {"payments", "delegate_id", "delegate", {}, "23503"},
        {"customer_links", "customer_table_id", "customer", RowMap{{"phone", QStringLiteral("07501239999")}},
         "23503"},
        // The portal account's customer is written when the account is made, and never again.
        {"customer_accounts", "customer_id", "customer", RowMap{{"username", QStringLiteral("07501238888")}},
         "42501"},
        {"debt_pages", "book_id", "book", {}, "23503"},
        {"debt_pages", "client_id", "customer", {}, "23503"},
        {"debt_entries", "page_id", "page", {}, "23503"},
        {"debt_entries", "client_id", "customer", {}, "23503"},
        {"debt_payments", "page_id", "page", {}, "23503"},
        {"debt_payments", "client_id", "customer", {}, "23503"},
    };
    return list;
}

QVariantMap paymentParams(const QString& uid, const QString& contractId, const QString& customerId,
                          const QVariant& groupId, double amount, double remainingAfter,
                          const QString& paymentDate, const QString& dueDate)
{
    // The caller works out the remaining amount: paying 1000 on a contract with 10000 left means
    // passing 9000. A QVariantMap sorts by key, so the entries are found by name and not by their
    // place in this list.
    return QVariantMap{{"p_customer_id", customerId},   {"p_installment_id", contractId},
                       {"p_payment_date", paymentDate}, {"p_amount_paid", amount},
                       {"p_notes", QString()},          {"p_user_id", uid},
                       {"p_group_id", groupId},         {"p_remaining_amount", remainingAfter},
                       {"p_due_date", dueDate}};
}

QString unbalancedContracts(local::Database& db)
{
    // COALESCE turns the missing sum of a contract without payments into 0, so it balances when
    // its remaining amount is the full total.
    auto stmt =
        must(db.prepare(QStringLiteral(
                 "SELECT i.id, i.total_with_interest, i.remaining_amount, "
                 "(SELECT COALESCE(SUM(amount_paid), 0) FROM payments p WHERE p.installment_id = i.id) "
                 "FROM installments i")),
             "balances");
    QStringList wrong;
    int contracts = 0;
    while (stmt.next()) {
        ++contracts;
        // With a total of 10000 and 1000 paid, 9000 remaining passes, while 9500 is reported
        // because 9500 + 1000 is 10500. The comparison is exact, so it suits amounts that a double
        // holds exactly, such as whole numbers.
        if (stmt.real(2) < 0 || stmt.real(2) + stmt.real(3) != stmt.real(1))
            wrong << QStringLiteral("%1: total %2, remaining %3, paid %4")
                         .arg(stmt.text(0))
                         .arg(stmt.real(1))
                         .arg(stmt.real(2))
                         .arg(stmt.real(3));
    }
    // An empty store would otherwise give an empty answer, and a test would pass without having
    // checked a contract.
    if (contracts == 0)
        wrong << QStringLiteral("no contract in the store");
    return wrong.join(QLatin1Char('\n'));
}

} // namespace velto::test
