/*
 * Fills an embedded store file with a made-up shop and, on request, a portal customer linked to
 * it. Accounts, profiles and links go through the backend client, as an app's own calls would,
 * with each phone proved by a code first; the bulk of the shop goes through prepared inserts on
 * the client's own database connection, in one transaction. The merchant has to be seeded before a
 * portal customer is added, because the link needs a customer with a payment. Each step returns
 * the first error it meets, and what earlier steps outside the transaction wrote stays in the
 * file.
 */
#include "tools/seed/StoreSeeder.h"

#include "backend/local/LocalBackendClient.h"
#include "backend/local/services/Passwords.h"
#include "backend/local/store/Database.h"
#include "core/Phone.h"
#include "platform/PreferenceStore.h"
#include "platform/SystemClock.h"
#include "tools/seed/TableWriter.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QTemporaryDir>

#include <optional>

namespace velto::seed {

namespace {

// Marks the errors raised here, as against those handed on from the client or the store.
constexpr QLatin1StringView SeedError("seed");

// Runs a task of the client to its end (the embedded store answers on this thread).
template <typename T> T wait(QCoro::Task<T> task)
{
    // Starts empty so that T needs no default constructor; waitFor returns once the task has
    // ended, and by then the value is in place.
    std::optional<T> out;
    // The task and the target are parameters and not captures: a coroutine keeps its parameters in
    // its own frame, while captures live only as long as the lambda object.
    QCoro::waitFor([](QCoro::Task<T> t, std::optional<T>& into) -> QCoro::Task<void> {
        into.emplace(co_await std::move(t));
    }(std::move(task), out));
    return std::move(*out);
}

// The profile row the sign-up writes, with the password gate's digest of the trimmed password.
RowMap profileRow(const StoreSeeder::Merchant& merchant, const QString& userId, const QString& email,
                  const QString& phone, const QString& password, const QDateTime& localNow)
{
    // The password is hashed as it is passed in, so the caller has to trim it first, the same way
    // as for the sign-up. The creation time is written as local time without a zone.
    return RowMap{
        {QStringLiteral("id"), userId},
        {QStringLiteral("email"), email},
        {QStringLiteral("phone"), phone},
        {QStringLiteral("display_name"), merchant.displayName},
        {QStringLiteral("password_hash"), local::Passwords::sha256Hex(password)},
        {QStringLiteral("city"), merchant.city},
        {QStringLiteral("district"), merchant.district},
        {QStringLiteral("created_at"), localNow.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"))},
        {QStringLiteral("onesignal_player_id"), userId},
    };
}

// Every rule and home-page switch off, as a new merchant starts.
RowMap settingsRow(const QString& userId)
{
    RowMap row{{QStringLiteral("user_id"), userId}};
    for (const char* name :
         {"no_duplicate_installments", "no_past_due_date", "no_zero_amount", "send_due_notifications",
          "hide_today_received", "hide_installments_count", "hide_total_debts", "limit_one_payment_per_day"})
        row.insert(QString::fromLatin1(name), false);
    return row;
}

// A contract without a group stores NULL in group_id, not an empty string that would stand there
// as the id of a group.
QVariant orNull(const QString& text)
{
    return text.isEmpty() ? QVariant() : QVariant(text);
}

// The store opens an account only for a phone proved with a one-time code: the tool proves it as
// the sign-up's code page does, taking the code from the store's delivery, and answers the proof
// the check gave.
Result<QString> provePhone(local::LocalBackendClient& client, const QString& phone)
{
    QString code;
    // The callback writes into a local variable by reference, so it has to be taken off the client
    // before this function returns. That is why it is cleared both when sending fails and right
    // after the check.
    client.setOtpDelivery([&code](const QString&, const QString& sent) { code = sent; });
    const QString otp = QStringLiteral("otp");
    const QJsonObject sendBody{{QStringLiteral("phone"), phone}};
    auto sent = wait(client.functions().invoke(otp, sendBody, QStringLiteral("/otp/send")));
    // There are two ways to fail: the call itself returns an error, or it goes through with
    // another status, in which case the answer's body becomes the message.
    if (!sent || sent->status != 200) {
        client.setOtpDelivery({});
        return sent ? Error::of(SeedError, QString::fromUtf8(sent->body)) : sent.error();
    }
    const QJsonObject verifyBody{{QStringLiteral("phone"), phone}, {QStringLiteral("code"), code}};
    auto verified = wait(client.functions().invoke(otp, verifyBody, QStringLiteral("/otp/verify")));
    client.setOtpDelivery({});
    if (!verified || verified->status != 200)
        return verified ? Error::of(SeedError, QString::fromUtf8(verified->body)) : verified.error();
    const QString proof = verified->json().value(QStringLiteral("proof")).toString();
    // A successful status without a proof still counts as a failure, since the sign-up has nothing
    // to present.
    if (proof.isEmpty())
        return Error::of(SeedError, QString::fromUtf8(verified->body));
    return proof;
}

} // namespace

Result<StoreSeeder::Made> StoreSeeder::seed(const QString& path, const Merchant& merchant, const Sizes& sizes,
                                            SeedData& data) const
{
    // Checked before the store is opened, so a bad number leaves the file untouched.
    const std::optional<QString> phone = toStoredIraqiPhone(merchant.phone);
    if (!phone)
        return Error::of(SeedError, QStringLiteral("not an Iraqi mobile number: %1").arg(merchant.phone));
    // The account and the profile's digest both use this trimmed form; if they differed, the
    // password gate and the login would disagree.
    const QString password = merchant.password.trimmed();

    // The tool's session lives and dies in a folder of its own, never in the user's preferences.
    QTemporaryDir device;
    if (!device.isValid())
        return Error::of(SeedError, QStringLiteral("no temporary folder"));
    // The folder, preferences and clock are declared before the client, so they are destroyed
    // after it.
    FilePreferenceStore prefs(device.filePath(QStringLiteral("preferences.json")));
    const SystemClock clock;
    local::LocalBackendClient client({path, m_settings.appKey, m_settings.configBackendKey}, prefs, clock);
    if (Status opened = client.open(); !opened)
        return opened.error();

    Made made;
    // The result carries the phone in its display form, while the login email and the profile are
    // built from the stored form.
    made.phone = phoneForDisplay(*phone);
    made.email = phoneToLoginEmail(*phone, m_settings.loginEmailDomain);
    const Result<QString> proof = provePhone(client, *phone);
    if (!proof)
        return proof.error();
    auto user = wait(client.auth().signUp(made.email, password, *proof));
    if (!user)
        return user.error();
    // The new account's id becomes the owner of every row written from here on.
    made.userId = user->id;
    // The profile and settings are inserted through the client while the merchant's session is
    // open, after the sign-up because they need its id. They are not part of the shop's
    // transaction below, so a failure there does not take them back.
    const RowMap profile = profileRow(merchant, made.userId, made.email, *phone, password, clock.now());
    if (auto inserted = wait(client.from(QStringLiteral("users_full_profile")).insert(profile).execute());
        !inserted)
        return inserted.error();
    const RowMap settings = settingsRow(made.userId);
    if (auto inserted = wait(client.from(QStringLiteral("user_settings")).insert(settings).execute());
        !inserted)
        return inserted.error();

    // The client's own connection, already open on the file. SQLite reads a negative cache_size as
    // kibibytes, so the value below allows up to 1 GiB of pages.
    local::Database& db = client.database();
    // The whole shop is one transaction: with the default page cache its pages would spill to
    // the log and be read back many times over. This connection's cache only, not the file's.
    if (Status cache = db.exec(QStringLiteral("PRAGMA cache_size = -1048576")); !cache)
        return cache.error();
    // An error from writeShop comes back through the transaction as its status. The triggers
    // dropped in there depend on this: only a rollback brings them back when the work stops
    // halfway.
    if (Status written = db.transaction([&] { return writeShop(db, sizes, data, made); }); !written)
        return written.error();
    (void)wait(client.auth().signOut());
    // The shop is already committed here, so the outcome of signing out does not alter the result.
    return made;
}

// Works with two sessions on one store: its own client signs in as the merchant and makes the
// request, and the caller's client, signed in as the customer, approves it. The password is the
// merchant's; addPortalCustomer passes the one it was given for the customer, so both accounts
// must share it.
Status StoreSeeder::linkToMerchant(const QString& path, const QString& storedPhone, const QString& password,
                                   const QString& merchantEmail, BackendClient& portal) const
{
    QTemporaryDir device;
    if (!device.isValid())
        return Error::of(SeedError, QStringLiteral("no temporary folder"));
    FilePreferenceStore prefs(device.filePath(QStringLiteral("preferences.json")));
    const SystemClock clock;
    // A second client on the same file, with preferences of its own, so that the merchant's
    // session does not replace the customer's.
    local::LocalBackendClient shop({path, m_settings.appKey, m_settings.configBackendKey}, prefs, clock);
    if (Status opened = shop.open(); !opened)
        return opened.error();
    auto session = wait(shop.auth().signInWithPassword(merchantEmail, password));
    if (!session)
        return session.error();
    const QString uid = session->user.id;
    // A customer the merchant has taken payments from: the portal then shows contracts and payments.
    auto paid = wait(shop.from(QStringLiteral("payments"))
                         .select(QStringLiteral("customer_id"))
                         .eq(QStringLiteral("user_id"), uid)
                         .order(QStringLiteral("created_at"))
                         .limit(1)
                         .execute());
    if (!paid)
        return paid.error();
    // Happens when the shop was seeded without contracts, or when none of its contracts drew a
    // payment.
    if (paid->isEmpty())
        return Error::of(SeedError, QStringLiteral("the shop has no payments to show on the portal"));
    // The chosen customer takes over the portal customer's phone, which ties the shop's record to
    // the portal account. The filter on user_id below keeps the update within this merchant's
    // rows.
    const QString customer = paid->first().text(QStringLiteral("customer_id"));
    const QString shownPhone = phoneForDisplay(storedPhone);
    if (auto moved = wait(shop.from(QStringLiteral("customers"))
                              .update(RowMap{{QStringLiteral("cust_phone"), storedPhone}})
                              .eq(QStringLiteral("id"), customer)
                              .eq(QStringLiteral("user_id"), uid)
                              .execute());
        !moved)
        return moved.error();
    // The request starts inactive and names no customer_profile_id. The approval below looks the
    // row up by that column, so the store has to fill it in between.
    const RowMap link{{QStringLiteral("customer_table_id"), customer},
                      {QStringLiteral("user_id"), uid},
                      {QStringLiteral("phone"), shownPhone},
                      {QStringLiteral("is_active"), false}};
    if (auto asked = wait(shop.from(QStringLiteral("customer_links")).insert(link).execute()); !asked)
        return asked.error();
    (void)wait(shop.auth().signOut());
    // The customer approves the merchant's request on the portal.
    const std::optional<AuthUser> me = portal.auth().currentUser();
    if (!me)
        return Error::of(SeedError, QStringLiteral("the portal customer is not signed in"));
    // Made through the customer's session, since the approval is the customer's to give. Selecting
    // the id returns the rows that were changed.
    auto approved = wait(portal.from(QStringLiteral("customer_links"))
                             .update(RowMap{{QStringLiteral("is_active"), true}})
                             .eq(QStringLiteral("customer_profile_id"), me->id)
                             .eq(QStringLiteral("user_id"), uid)
                             .select(QStringLiteral("id"))
                             .execute());
    if (!approved)
        return approved.error();
    // An update that matches no row is not an error in itself, so the empty result is what shows
    // that the link was not matched to this account.
    if (approved->isEmpty())
        return Error::of(SeedError, QStringLiteral("the link did not reach the portal customer"));
    return {};
}

// Returns the new account's id. With devicePrefs given, that file keeps the login for later use;
// with it empty, the session goes into a temporary folder and is closed at the end.
Result<QString> StoreSeeder::addPortalCustomer(const QString& path, const QString& phone,
                                               const QString& password, const QString& devicePrefs,
                                               const QString& merchantEmail) const
{
    const std::optional<QString> stored = toStoredIraqiPhone(phone);
    if (!stored)
        return Error::of(SeedError, QStringLiteral("not an Iraqi mobile number: %1").arg(phone));
    QTemporaryDir device;
    if (!device.isValid())
        return Error::of(SeedError, QStringLiteral("no temporary folder"));
    // Only the fallback lies in the temporary folder, so a file named by the caller outlives this
    // function.
    FilePreferenceStore prefs(devicePrefs.isEmpty() ? device.filePath(QStringLiteral("preferences.json"))
                                                    : devicePrefs);
    const SystemClock clock;
    local::LocalBackendClient client({path, m_settings.appKey, m_settings.configBackendKey}, prefs, clock);
    if (Status opened = client.open(); !opened)
        return opened.error();
    const QString email = phoneToLoginEmail(*stored, m_settings.loginEmailDomain);
    const Result<QString> proof = provePhone(client, *stored);
    if (!proof)
        return proof.error();
    auto user = wait(client.auth().signUp(email, password.trimmed(), *proof));
    if (!user)
        return user.error();
    // Portal customers have a profile table of their own, apart from the merchants' one.
    const RowMap profile{{QStringLiteral("id"), user->id},
                         {QStringLiteral("email"), email},
                         {QStringLiteral("phone"), *stored},
                         {QStringLiteral("display_name"), QStringLiteral("زبون البوابة")},
                         {QStringLiteral("password_hash"), local::Passwords::sha256Hex(password.trimmed())}};
    if (auto inserted = wait(client.from(QStringLiteral("Customer_full_profile")).insert(profile).execute());
        !inserted)
        return inserted.error();
    // Has to run while this client is still signed in, because the approval uses its session.
    if (Status linked = linkToMerchant(path, *stored, password.trimmed(), merchantEmail, client); !linked)
        return linked.error();
    if (devicePrefs.isEmpty()) {
        (void)wait(client.auth().signOut());
        // No preferences file was asked for, so there is no login to hand over and the keys below
        // are skipped.
        return user->id;
    }
    // The keys the portal's login leaves, beside the session the sign-up left.
    for (const auto& [key, value] :
         {std::pair{"onboarding_complete", true}, std::pair{"isCustomerLoggedIn", true}})
        if (Status st = prefs.setBool(QString::fromLatin1(key), value); !st)
            return st.error();
    // Holds the same id as the session, which ties the stored login to this account.
    if (Status st = prefs.setText(QStringLiteral("CustomerUserID"), user->id); !st)
        return st.error();
    return user->id;
}

// Runs inside writeShop's transaction, after the customers are in. The debt tables are not among
// those whose triggers writeShop sets aside, so any insert triggers they have still run.
Status StoreSeeder::writeDebtBooks(local::Database& db, const Sizes& sizes, SeedData& data,
                                   const QList<SeedData::Customer>& people, Made& made)
{
    // Suppliers are included, unlike for contracts. The order is that of the customers' indexes,
    // which decides who gets which page.
    QList<QString> customerIds;
    for (const SeedData::Customer& c : people)
        customerIds.append(c.id);
    // Here and in the writers below, values are matched to columns by position, so a column added
    // or moved in a list needs the same change in its insert call.
    auto books =
        TableWriter::prepare(db, QStringLiteral("debt_books"),
                             {QStringLiteral("id"), QStringLiteral("user_id"), QStringLiteral("name"),
                              QStringLiteral("color"), QStringLiteral("note"), QStringLiteral("created_at")});
    auto pages = TableWriter::prepare(
        db, QStringLiteral("debt_pages"),
        {QStringLiteral("id"), QStringLiteral("user_id"), QStringLiteral("book_id"),
         QStringLiteral("client_id"), QStringLiteral("page_number"), QStringLiteral("page_name"),
         QStringLiteral("credit_limit"), QStringLiteral("due_date"), QStringLiteral("created_at")});
    auto entries =
        TableWriter::prepare(db, QStringLiteral("debt_entries"),
                             {QStringLiteral("id"), QStringLiteral("user_id"), QStringLiteral("page_id"),
                              QStringLiteral("client_id"), QStringLiteral("item_name"),
                              QStringLiteral("amount"), QStringLiteral("entry_date")});
    auto payments =
        TableWriter::prepare(db, QStringLiteral("debt_payments"),
                             {QStringLiteral("id"), QStringLiteral("user_id"), QStringLiteral("page_id"),
                              QStringLiteral("client_id"), QStringLiteral("amount_paid"),
                              QStringLiteral("payment_method"), QStringLiteral("payment_date")});
    // All four are checked before the first row goes in, so the loops can use them without asking
    // again.
    for (const auto* writer : {&books, &pages, &entries, &payments})
        if (!*writer)
            return writer->error();
    const QString& owner = made.userId;
    // Without customers there are no books at all, because a page has to belong to someone.
    for (int b = 0; b < sizes.debtBooks && !customerIds.isEmpty(); ++b) {
        const SeedData::DebtBook book = data.debtBook(b, customerIds, sizes.pagesPerBook);
        if (Status st = books->insert({book.id, owner, book.name, book.colour, book.note, book.createdAt});
            !st)
            return st;
        // A book goes in before its pages and a page before its entries and payments, so each row
        // refers to one that is already there.
        for (const SeedData::DebtPage& p : book.pages) {
            if (Status st = pages->insert({p.id, owner, book.id, p.customerId, p.number, p.name,
                                           p.creditLimit, p.due.toString(Qt::ISODate), p.createdAt});
                !st)
                return st;
            for (const SeedData::DebtEntry& e : p.entries)
                if (Status st = entries->insert({e.id, owner, p.id, p.customerId, e.item, e.amount,
                                                 e.at.toString(Qt::ISODateWithMs)});
                    !st)
                    return st;
            for (const SeedData::DebtPayment& pay : p.payments)
                if (Status st = payments->insert({pay.id, owner, p.id, p.customerId, pay.amount,
                                                  QStringLiteral("نقدي"), pay.day.toString(Qt::ISODate)});
                    !st)
                    return st;
        }
    }
    made.debtBooks = books->written();
    made.debtPages = pages->written();
    return {};
}

Status StoreSeeder::writeShop(local::Database& db, const Sizes& sizes, SeedData& data, Made& made)
{
    // Realtime readers tail the change log; a new file has none, and logging every seeded row
    // would double the writes only for the store to prune them. The log's insert triggers of
    // the shop's tables step aside until the rows are in and come back as they were, in the same
    // transaction; the store's rules (references within one merchant) stay on throughout.
    auto capture = db.prepare(QStringLiteral(
        "SELECT name, sql FROM sqlite_master WHERE type = 'trigger' AND tbl_name IN ('customers', 'groups', "
        "'installments', 'payments') AND sql LIKE '%AFTER INSERT%INSERT INTO realtime_changes%'"));
    if (!capture)
        return capture.error();
    // Holds the full CREATE TRIGGER statements, as SQLite keeps them in sqlite_master, to be run
    // again at the end.
    QStringList restore;
    QStringList names;
    // Everything is read into the lists first, so that no trigger is dropped while the query is
    // still stepping through the table that describes it.
    while (capture->next()) {
        names << capture->text(0);
        restore << capture->text(1);
    }
    // next() also stops on a failure, and an incomplete list would leave some triggers in place,
    // so the end of the rows is told apart from an error.
    if (capture->error())
        return *capture->error();
    // Replacing the statement with an empty one ends the read of sqlite_master before the schema
    // changes.
    capture = local::Statement();
    // A name can't be bound as a parameter in a DROP statement, so it is put into the text as an
    // identifier. From here on an early return leaves the triggers missing until the transaction
    // is rolled back.
    for (const QString& name : std::as_const(names))
        if (Status st = db.exec(QStringLiteral("DROP TRIGGER ") + local::sqlIdentifier(name)); !st)
            return st;

    auto customers = TableWriter::prepare(
        db, QStringLiteral("customers"),
        {QStringLiteral("id"), QStringLiteral("user_id"), QStringLiteral("cust_name"),
         QStringLiteral("cust_phone"), QStringLiteral("cust_age"), QStringLiteral("cust_address"),
         QStringLiteral("cust_note"), QStringLiteral("spon_name"), QStringLiteral("spon_phone"),
         QStringLiteral("spon_address"), QStringLiteral("spon_kinship"), QStringLiteral("type"),
         QStringLiteral("created_at")});
    auto groups = TableWriter::prepare(db, QStringLiteral("groups"),
                                       {QStringLiteral("id"), QStringLiteral("user_id"),
                                        QStringLiteral("group_name"), QStringLiteral("created_at")});
    // The monthly_payment column takes the amount per period for daily and weekly contracts too;
    // installment_type tells which period is meant.
    auto contracts = TableWriter::prepare(
        db, QStringLiteral("installments"),
        {QStringLiteral("id"), QStringLiteral("customer_id"), QStringLiteral("sponsor_name"),
         QStringLiteral("group_id"), QStringLiteral("item_type"), QStringLiteral("notes"),
         QStringLiteral("sale_price"), QStringLiteral("interest_rate"), QStringLiteral("total_with_interest"),
         QStringLiteral("monthly_payment"), QStringLiteral("remaining_amount"), QStringLiteral("start_date"),
         QStringLiteral("due_date"), QStringLiteral("installment_type"), QStringLiteral("user_id"),
         QStringLiteral("created_at")});
    auto payments = TableWriter::prepare(db, QStringLiteral("payments"),
                                         {QStringLiteral("id"), QStringLiteral("installment_id"),
                                          QStringLiteral("customer_id"), QStringLiteral("group_id"),
                                          QStringLiteral("amount_paid"), QStringLiteral("payment_date"),
                                          QStringLiteral("user_id"), QStringLiteral("created_at")});
    for (const auto* writer : {&customers, &groups, &contracts, &payments})
        if (!*writer)
            return writer->error();

    const QString& owner = made.userId;
    QList<SeedData::Customer> people;
    // Indexes into people, not ids. A contract's customer field is one of these, so people must
    // keep every customer in index order, suppliers included: with ten customers, index 9 is left
    // out here but still takes its place there.
    QList<int> buyers;
    people.reserve(sizes.customers);
    for (int i = 0; i < sizes.customers; ++i) {
        SeedData::Customer c = data.customer(i);
        const QVariantList row{
            c.id,          owner,          c.name,           c.phone,          c.age,  c.address,  c.note,
            c.sponsorName, c.sponsorPhone, c.sponsorAddress, c.sponsorKinship, c.type, c.createdAt};
        if (Status st = customers->insert(row); !st)
            return st;
        made.suppliers += c.supplier ? 1 : 0;
        // Counts the null types and the empty ones alike, since both read as an empty string.
        made.untyped += c.type.toString().isEmpty() ? 1 : 0;
        made.guaranteed += c.hasGuarantor() ? 1 : 0;
        if (!c.supplier)
            buyers.append(i);
        // Moved last, because the row, the counts and the buyers' list above still read it.
        people.append(std::move(c));
    }
    made.customers = customers->written();

    // Groups are made and stored before the contracts, which pick one of them and refer to its id.
    QList<SeedData::Group> shopGroups;
    for (int i = 0; i < sizes.groups; ++i) {
        SeedData::Group g = data.group(i);
        if (Status st = groups->insert({g.id, owner, g.name, g.createdAt}); !st)
            return st;
        shopGroups.append(std::move(g));
    }
    made.groups = groups->written();

    // contract() picks a buyer without checking for an empty list, so this has to be ruled out
    // first. With the pattern of every tenth being a supplier, it takes a shop with no customers
    // to get here.
    if (sizes.contracts > 0 && buyers.isEmpty())
        return Error::of(SeedError,
                         QStringLiteral("contracts need at least one customer who is not a supplier"));
    for (int i = 0; i < sizes.contracts; ++i) {
        const SeedData::Contract c = data.contract(i, buyers, shopGroups, sizes.paymentsPerContract);
        const SeedData::Customer& buyer = people.at(c.customer);
        // Shared by the contract and its payments, so a payment always carries the same group as
        // its contract, or NULL along with it.
        const QVariant group = orNull(c.groupId);
        const QVariantList row{
            c.id,    buyer.id,   buyer.sponsorName, group,   c.item, c.notes, c.salePrice, c.interestRate,
            c.total, c.periodic, c.remaining,       c.start, c.due,  c.kind,  owner,       c.createdAt};
        if (Status st = contracts->insert(row); !st)
            return st;
        // Payments follow their contract's row, which they refer to by id.
        for (const SeedData::Payment& p : c.payments)
            if (Status st =
                    payments->insert({p.id, c.id, buyer.id, group, p.amount, p.date, owner, p.createdAt});
                !st)
                return st;
        // The enum's value is the slot, so the array needs one for each standing.
        ++made.standings[size_t(c.standing)];
        ++made.kinds[c.kind];
    }
    made.contracts = contracts->written();
    made.payments = payments->written();
    // The debt books draw from the generator last, so asking for more or fewer of them leaves the
    // customers, groups and contracts of a seed unchanged.
    if (Status st = writeDebtBooks(db, sizes, data, people, made); !st)
        return st;

    // The triggers come back after the last insert and before the commit, so the seeded rows of
    // those tables are not logged, while later changes are.
    for (const QString& sql : std::as_const(restore))
        if (Status st = db.exec(sql); !st)
            return st;
    return {};
}

} // namespace velto::seed
