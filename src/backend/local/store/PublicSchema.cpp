/*
 * Describes the public tables in memory and turns those descriptions into SQLite tables, indexes
 * and triggers. definePublicTables fills a Schema from small builders; createPublicSchema runs the
 * DDL of Schema::instance() and adds the triggers that tie portal links to profiles.
 * makeReferenceIndexesSparse and keyArchivesByOwner read the same current definitions, so changing
 * a definition also changes what these steps build in a file that has not run them yet. A step
 * stops at its first failed statement and returns that error, leaving the undoing to the
 * transaction it runs in.
 */
#include "backend/ErrorCodes.h"
#include "backend/local/store/Database.h"
#include "backend/local/store/Migrations.h"
#include "backend/local/store/Schema.h"

namespace velto::local {

namespace {

using T = ColumnType;
using D = ColumnDefault;

// Sets only name, type and default; nullability and the secrecy flags keep ColumnDef's own values
// until a wrapper such as required() or secret() changes them. Names go through Latin-1, so they
// must stay within that character set.
ColumnDef col(const char* name, ColumnType type = T::Text, ColumnDefault def = D::None)
{
    ColumnDef c;
    c.name = QString::fromLatin1(name);
    c.type = type;
    c.defaultValue = def;
    return c;
}

// Takes the column by value and returns the changed copy, which lets the wrappers nest, as in
// neverCompared(secret(col("password"), true)).
ColumnDef required(ColumnDef c)
{
    c.nullable = false;
    return c;
}

// Marks a column whose value is not for reading. revealPresence is the exception that still lets a
// reader learn whether a value is set: the portal accounts' password asks for it, while the
// profiles' password_hash and the delegates' password leave it off.
ColumnDef secret(ColumnDef c, bool revealPresence = false)
{
    c.secret = true;
    c.revealPresence = revealPresence;
    return c;
}

// A portal code's digest: read only to learn whether a code is set, never compared by a client.
ColumnDef neverCompared(ColumnDef c)
{
    c.neverCompared = true;
    return c;
}

// The generated default lets an insert leave the id out. Tables whose id comes from elsewhere, the
// profiles and the archives, declare a plain required id instead, so that a forgotten id fails
// rather than becoming a fresh one that matches nothing.
ColumnDef idColumn()
{
    return required(col("id", T::Uuid, D::GenUuid));
}

// For rows born in their own table. The archives declare created_at by hand, without the default,
// because there it is the copied row's time and must not turn into the time of the copy.
ColumnDef createdAt()
{
    return required(col("created_at", T::TimestampTz, D::Now));
}

// The merchant a row belongs to. The column is nullable and carries no reference of its own; of
// the tables defined here, only customer_links adds a foreign key on it.
ColumnDef owner()
{
    return col("user_id", T::Uuid);
}

// Fills in the common case only. A caller that needs aliases, an unenforced reference or a sparse
// index keeps the result in a local variable and sets those fields before passing it to table().
// With NoAction, deleting a row that is still referred to is refused rather than passed on to the
// rows that refer to it.
ForeignKeyDef fk(const char* name, const char* column, const char* refTable,
                 OnDelete onDelete = OnDelete::NoAction)
{
    ForeignKeyDef f;
    f.name = QString::fromLatin1(name);
    f.column = QString::fromLatin1(column);
    f.refTable = QString::fromLatin1(refTable);
    f.onDelete = onDelete;
    return f;
}

// The lists are taken by value and moved in, so temporaries built in the call are not copied. The
// primary key stays as TableDef sets it; archiveTable is the builder that clears it.
TableDef table(const char* name, QList<ColumnDef> columns, QList<ForeignKeyDef> foreignKeys = {},
               QList<QStringList> uniqueKeys = {})
{
    TableDef t;
    t.name = QString::fromLatin1(name);
    t.columns = std::move(columns);
    t.foreignKeys = std::move(foreignKeys);
    t.uniqueKeys = std::move(uniqueKeys);
    return t;
}

// A table whose inserts a device names by a request key (its last column).
TableDef keyedByRequest(TableDef t)
{
    t.columns.append(col("request_key", T::Uuid));
    t.requestKey = QStringLiteral("request_key");
    return t;
}

// One call makes one key, however many columns it names. key({"user_id", "platform"}) allows a
// merchant one row per platform, whereas two keys in the list, as customer_links has, are two
// separate limits that must both hold. SQLite counts NULLs as distinct in a unique key, so rows
// that leave a key column empty do not collide on it.
QStringList key(std::initializer_list<const char*> columns)
{
    QStringList k;
    for (const char* c : columns)
        k.append(QString::fromLatin1(c));
    return k;
}

// An archive of copies of a merchant's rows, keyed by the merchant and the copied row's id.
TableDef archiveTable(const char* name, QList<ColumnDef> columns)
{
    // The pair (user_id, id) takes the place of the primary key. If the inherited key stayed
    // beside it, that narrower rule would still apply and the pair could not widen what is
    // accepted: two merchants may each archive a row with the same id, but one merchant may not
    // archive it twice.
    TableDef t = table(name, std::move(columns), {}, {key({"user_id", "id"})});
    t.primaryKey.clear();
    return t;
}

// A profile row is keyed by the account's authentication id, which the client writes.
TableDef profileTable(const char* name)
{
    // The id has no default, so an insert without one is refused. The phone must already be in its
    // stored form: the link lookups apply velto_stored_phone to the other side only and compare
    // this column as it stands, so a phone written in another form would find no links.
    return table(name, {
                           required(col("id", T::Uuid)),
                           col("email"),
                           col("phone"),
                           col("display_name"),
                           secret(col("password_hash")),
                           col("gender"),
                           col("city"),
                           col("district"),
                           col("profile_image_base64"),
                           createdAt(),
                           col("onesignal_player_id"),
                       });
}

// Both news tables share this shape. is_public defaults to false, so an item has to be made public
// explicitly, and target_user_id is a plain id without a foreign key.
TableDef newsTable(const char* name)
{
    return table(name, {
                           idColumn(),
                           col("title"),
                           col("content"),
                           col("is_public", T::Boolean, D::False),
                           col("target_user_id", T::Uuid),
                           createdAt(),
                           col("image_url"),
                           col("link_url"),
                       });
}

// The unique user_id gives a merchant a single row in each table built from this shape, so a
// second text has to replace the first rather than join it.
TableDef whatsappTemplates(const char* name)
{
    return table(name,
                 {
                     idColumn(),
                     owner(),
                     col("messege"),
                     // written by the client as its local time, and read back as written
                     col("created_at", T::Timestamp, D::Now),
                 },
                 {}, {key({"user_id"})});
}

// The author's column is the one difference between the two feedback tables: user_id in
// User_feedback, customer_id in customer_feedback. Neither has a foreign key, so a row does not
// depend on its author's row. isgood has no default and stays NULL when the insert gives no
// verdict.
TableDef feedbackTable(const char* name, const char* authorColumn)
{
    return table(name, {
                           idColumn(),
                           col(authorColumn, T::Uuid),
                           col("type"),
                           col("content"),
                           createdAt(),
                           col("isgood", T::Boolean),
                       });
}

} // namespace

// Works in memory only and touches no database. Each foreign key names a table added earlier in
// this function (payments, for example, comes after installments, customers, groups and
// delegates), and a new table should keep to that order, so that tables created in sequence find
// their targets in place.
void definePublicTables(Schema& schema)
{
    // --- configuration and accounts ---
    schema.addTable(table("app_config", {
                                            idColumn(),
                                            col("app_name"),
                                            col("env"),
                                            col("supabase_url"),
                                            col("supabase_anon_key"),
                                            col("min_app_version"),
                                            col("force_update", T::Boolean),
                                            createdAt(),
                                        }));
    schema.addTable(table("app_updates", {
                                             idColumn(),
                                             col("platform"),
                                             col("latest_version"),
                                             col("changelog"),
                                             col("play_store_url"),
                                             col("download_url"),
                                             col("app_store_url"),
                                             createdAt(),
                                         }));
    // The two profiles have the same columns but different parts in a portal link:
    // customer_links.user_id refers to the first, and deleting that row takes the link with it,
    // while customer_profile_id refers to the second, and deleting that row only empties the
    // column.
    schema.addTable(profileTable("users_full_profile"));
    schema.addTable(profileTable("Customer_full_profile"));
    // One row per merchant. Each switch defaults to off and the day value to 0, so a row inserted
    // with nothing but its user_id is a complete set of settings.
    schema.addTable(table("user_settings",
                          {
                              idColumn(),
                              owner(),
                              createdAt(),
                              col("no_duplicate_installments", T::Boolean, D::False),
                              col("no_past_due_date", T::Boolean, D::False),
                              col("no_zero_amount", T::Boolean, D::False),
                              col("send_due_notifications", T::Boolean, D::False),
                              col("hide_today_received", T::Boolean, D::False),
                              col("hide_installments_count", T::Boolean, D::False),
                              col("hide_total_debts", T::Boolean, D::False),
                              col("limit_one_payment_per_day", T::Boolean, D::False),
                              col("keep_due_days_enabled", T::Boolean, D::False),
                              col("keep_due_days_value", T::Integer, D::Zero),
                          },
                          {}, {key({"user_id"})}));
    schema.addTable(feedbackTable("User_feedback", "user_id"));
    // Also one row per merchant. updated_at has no default and no zone, so the writer has to
    // supply it, unlike created_at.
    schema.addTable(table("installment_view_preferences",
                          {
                              idColumn(),
                              owner(),
                              col("view_type"),
                              createdAt(),
                              col("updated_at", T::Timestamp),
                          },
                          {}, {key({"user_id"})}));
    // A username is unique within its merchant only: two merchants may each have a delegate of the
    // same name, so a name alone does not identify a delegate. A new delegate is active unless the
    // insert says otherwise.
    schema.addTable(table("delegates",
                          {
                              idColumn(),
                              owner(),
                              col("username"),
                              secret(col("password")),
                              col("isactive", T::Boolean, D::True),
                              createdAt(),
                          },
                          {}, {key({"user_id", "username"})}));

    // --- customers and groups ---
    schema.addTable(table("customers", {
                                           idColumn(),
                                           owner(),
                                           col("cust_name"),
                                           col("cust_phone"),
                                           col("cust_age"),
                                           col("cust_address"),
                                           col("cust_card_number"),
                                           col("cust_note"),
                                           col("spon_name"),
                                           col("spon_phone"),
                                           col("spon_address"),
                                           col("spon_kinship"),
                                           col("spon_card_number"),
                                           col("bigner_balance", T::Numeric),
                                           col("type"),
                                           createdAt(),
                                           col("image1"),
                                           col("image2"),
                                           col("image3"),
                                           col("image4"),
                                           col("image5"),
                                           col("image6"),
                                           col("image7"),
                                           col("image8"),
                                           col("image9"),
                                       }));
    // group_name has no unique key, so a merchant can have two groups of the same name, and rows
    // refer to a group by its id.
    schema.addTable(table("groups", {idColumn(), owner(), col("group_name"), createdAt()}));

    // --- installments and payments ---
    {
        // Deleting a customer who still has contracts is refused; a group in use by contracts
        // too. The group relation is embedded under two constraint names.
        ForeignKeyDef group = fk("fk_installments_group", "group_id", "groups", OnDelete::Restrict);
        group.aliases = {QStringLiteral("installments_group_id_fkey")};
        // keyedByRequest adds request_key after created_at, so the table has one column more than
        // the list shows. Both references use Restrict: a customer or group can be deleted only
        // after the contracts that name it are gone or changed.
        schema.addTable(keyedByRequest(table(
            "installments",
            {
                idColumn(),
                col("customer_id", T::Uuid),
                col("sponsor_name"),
                col("group_id", T::Uuid),
                col("item_type"),
                col("notes"),
                col("image_base64"),
                col("sale_price", T::Numeric),
                col("interest_rate", T::Numeric),
                col("total_with_interest", T::Numeric),
                col("monthly_payment", T::Numeric),
                col("remaining_amount", T::Numeric),
                col("start_date", T::Date),
                col("due_date", T::Date),
                col("installment_type"),
                owner(),
                createdAt(),
            },
            {fk("installments_customer_id_fkey", "customer_id", "customers", OnDelete::Restrict), group})));
    }
    {
        // A payment names its contract's group for embedding only: it must not keep a group
        // from being deleted.
        ForeignKeyDef group = fk("payments_group_id_fkey", "group_id", "groups");
        // The reference stays in the definition, so a payment's group can still be embedded, but
        // SQLite is not asked to check it. A payment can therefore go on naming a group that no
        // longer exists, and a reader has to cope with finding none.
        group.enforced = false;
        // A sparse reference gets an index of only the rows that set the column. The flag is also
        // what makeReferenceIndexesSparse looks for, so setting it on another reference changes
        // what that step rebuilds.
        group.sparse = true;
        // Only a delegate's collections name one.
        ForeignKeyDef delegate = fk("payments_delegate_id_fkey", "delegate_id", "delegates");
        // Unlike the group's, this reference is left enforced: being sparse changes its index, not
        // the check.
        delegate.sparse = true;
        // The contract and customer references use NoAction, not Cascade, so deleting a contract
        // does not silently take its payments along; they have to be removed first. There is no
        // request_key here, unlike in installments and the debt tables.
        schema.addTable(
            table("payments",
                  {
                      idColumn(),
                      col("installment_id", T::Uuid),
                      col("customer_id", T::Uuid),
                      col("group_id", T::Uuid),
                      col("delegate_id", T::Uuid),
                      col("amount_paid", T::Numeric),
                      col("payment_date", T::Date),
                      col("notes"),
                      owner(),
                      createdAt(),
                  },
                  {fk("payments_installment_id_fkey", "installment_id", "installments"),
                   fk("payments_customer_id_fkey", "customer_id", "customers"), group, delegate}));
    }
    // The archives keep copies, so they refer to nothing. Each row is the copy of one of its
    // merchant's rows, so an id is archived once per merchant: another account's rows can never
    // take a merchant's ids (in SQL, PRIMARY KEY (user_id, id)).
    schema.addTable(archiveTable("payments_delete", {
                                                        required(col("id", T::Uuid)),
                                                        col("customer_name"),
                                                        col("item_type"),
                                                        col("payment_date", T::Date),
                                                        col("amount_paid", T::Numeric),
                                                        col("notes"),
                                                        col("created_at", T::TimestampTz),
                                                        col("delegate_id", T::Uuid),
                                                        owner(),
                                                        col("group_name"),
                                                        col("date_delete", T::Timestamp),
                                                        col("type"),
                                                    }));
    // Names of the customer and the group are stored as text instead of ids, so an archived
    // contract stays readable after those rows are gone. Only id is required; a copy may leave the
    // rest empty.
    schema.addTable(archiveTable("installments_delete", {
                                                            required(col("id", T::Uuid)),
                                                            col("customer_name"),
                                                            col("sponsor_name"),
                                                            col("group_name"),
                                                            col("item_type"),
                                                            col("notes"),
                                                            col("sale_price", T::Numeric),
                                                            col("interest_rate", T::Numeric),
                                                            col("total_with_interest", T::Numeric),
                                                            col("monthly_payment", T::Numeric),
                                                            col("remaining_amount", T::Numeric),
                                                            col("start_date", T::Date),
                                                            col("due_date", T::Date),
                                                            owner(),
                                                            col("created_at", T::TimestampTz),
                                                            col("image_base64"),
                                                            col("date_delete", T::Timestamp),
                                                        }));
    // The log outlives the contract it describes.
    schema.addTable(table("installments_edit_log", {
                                                       idColumn(),
                                                       col("installment_id", T::Uuid),
                                                       owner(),
                                                       col("before_data", T::Json),
                                                       col("after_data", T::Json),
                                                       col("edited_at", T::Timestamp),
                                                   }));

    // --- portal links ---
    {
        // The three references end differently. Deleting the merchant's customer or the merchant's
        // profile deletes the link; deleting the portal profile only sets customer_profile_id to
        // NULL, and such a link can be claimed again by a later profile with the same phone. The
        // two unique keys let a merchant link a phone once and give a customer row at most one
        // link.
        TableDef links = table(
            "customer_links",
            {
                idColumn(),
                col("customer_table_id", T::Uuid),
                owner(),
                col("phone"),
                col("is_active", T::Boolean, D::False),
                col("customer_profile_id", T::Uuid),
                createdAt(),
            },
            {fk("customer_links_customer_table_id_fkey", "customer_table_id", "customers", OnDelete::Cascade),
             fk("customer_links_user_id_fkey", "user_id", "users_full_profile", OnDelete::Cascade),
             fk("customer_links_customer_profile_id_fkey", "customer_profile_id", "Customer_full_profile",
                OnDelete::SetNull)},
            {key({"user_id", "phone"}), key({"customer_table_id"})});
        // The link's phone is kept as the merchant typed it; the portal account is found by
        // the phone's stored form.
        links.derivedOnInsert.append(
            DerivedColumn{QStringLiteral("customer_profile_id"), QStringLiteral("phone"),
                          QStringLiteral("(SELECT \"id\" FROM \"Customer_full_profile\" WHERE \"phone\" = "
                                         "velto_stored_phone(?) ORDER BY rowid LIMIT 1)")});
        // Consent is the portal customer's: a link starts pending, whatever the client sends,
        // unless the merchant set the code of the phone's portal account itself (its own account,
        // with a code) and nobody has signed up to the portal with the phone: that merchant hands
        // the code to the customer, so its link may start active.
        links.insertRules.append(InsertRule{
            QStringLiteral("is_active"),
            {QStringLiteral("is_active"), QStringLiteral("phone"), QStringLiteral("phone"),
             QStringLiteral("phone"), QStringLiteral("user_id"), QStringLiteral("is_active"),
             QStringLiteral("is_active")},
            QStringLiteral(
                "CASE WHEN ? AND NOT EXISTS (SELECT 1 FROM \"Customer_full_profile\" p WHERE p.\"phone\" = "
                "velto_stored_phone(?)) AND EXISTS (SELECT 1 FROM \"customer_accounts\" a WHERE (a.\"username\" = ? "
                "OR velto_stored_phone(a.\"username\") = velto_stored_phone(?)) AND trim(COALESCE(a.\"password\", "
                "'')) <> '' AND a.\"user_id\" = ?) THEN 1 WHEN ? THEN 0 ELSE ? END")});
        // The insert rule binds its seven column names to its seven question marks by position, so
        // the list and the SQL must change together; is_active and phone appear three times each
        // because each mark needs its own value. If the client sends true and a portal profile
        // already has the phone, the first branch fails and the second stores 0. If it sends true,
        // no profile exists and this merchant's account for the phone has a code that is not
        // blank, 1 is stored. A false or NULL value reaches ELSE and is kept as sent.
        schema.addTable(std::move(links));
    }
    // The username is unique across all merchants, not per merchant as for delegates, so a
    // username has one portal account at most. The password's limits concern clients: the insert
    // rule of customer_links reads the column inside SQL to see whether a code is set. customer_id
    // has no foreign key, so deleting a customer neither removes this row nor is refused because
    // of it.
    schema.addTable(table("customer_accounts",
                          {
                              idColumn(),
                              col("username"),
                              neverCompared(secret(col("password"), true)),
                              owner(),
                              col("customer_id", T::Uuid),
                              createdAt(),
                          },
                          {}, {key({"username"})}));
    schema.addTable(table("customer_sessions", {idColumn(), col("phone"), createdAt()}));
    schema.addTable(feedbackTable("customer_feedback", "customer_id"));
    // Two audiences, two tables: the merchants' home page reads `news`, the portal
    // `newsCustomer`.
    schema.addTable(newsTable("news"));
    schema.addTable(newsTable("newsCustomer"));

    // --- settings ---
    schema.addTable(table("print_settings",
                          {
                              idColumn(),
                              owner(),
                              col("store_name"),
                              col("phone1"),
                              col("phone2"),
                              col("notes"),
                              col("report_image_url"),
                              col("report_image_url_desktop"),
                              createdAt(),
                          },
                          {}, {key({"user_id"})}));
    // One row per merchant and platform, so settings saved on one platform do not overwrite those
    // of another.
    schema.addTable(table("user_print_prefs",
                          {
                              idColumn(),
                              owner(),
                              col("platform"),
                              col("method"),
                              col("paper"),
                              col("device_name"),
                              col("device_addr"),
                              col("ip"),
                              col("port", T::Integer),
                              col("extra", T::Json),
                              col("updated_at", T::Timestamp),
                          },
                          {}, {key({"user_id", "platform"})}));
    // Each table has its own unique user_id, so a merchant can keep one text in each of the two.
    schema.addTable(whatsappTemplates("WhatsappMesseges"));
    schema.addTable(whatsappTemplates("WhatsappMesseges_tasded"));

    // --- debt books: a book takes its pages with it, a page its entries and payments ---
    schema.addTable(table("debt_books", {
                                            idColumn(),
                                            owner(),
                                            col("name"),
                                            col("color"),
                                            col("note"),
                                            createdAt(),
                                        }));
    // Deleting a book cascades to its pages, but a page's client_id uses NoAction, so a customer
    // who still has a page cannot be deleted. No unique key on page_number is declared here:
    // createDebtBookRules adds the rule of one number per book, and the one that refuses to delete
    // a book or page that still owes, which limits when the cascade can happen.
    schema.addTable(table("debt_pages",
                          {
                              idColumn(),
                              owner(),
                              col("book_id", T::Uuid),
                              col("client_id", T::Uuid),
                              col("page_number", T::Integer),
                              col("page_name"),
                              col("credit_limit", T::Numeric),
                              col("due_date", T::Date),
                              createdAt(),
                          },
                          {fk("debt_pages_book_id_fkey", "book_id", "debt_books", OnDelete::Cascade),
                           fk("debt_pages_client_id_fkey", "client_id", "customers")}));
    // An entry goes with its page, and so with its book when the cascade runs on. client_id is
    // stored beside page_id and has its own reference; nothing in this definition makes it equal
    // the page's client_id.
    schema.addTable(
        keyedByRequest(table("debt_entries",
                             {
                                 idColumn(),
                                 owner(),
                                 col("page_id", T::Uuid),
                                 col("client_id", T::Uuid),
                                 col("item_name"),
                                 col("amount", T::Numeric),
                                 // local time as written, no zone
                                 col("entry_date", T::Timestamp),
                                 createdAt(),
                             },
                             {fk("debt_entries_page_id_fkey", "page_id", "debt_pages", OnDelete::Cascade),
                              fk("debt_entries_client_id_fkey", "client_id", "customers")})));
    // Keeps the same references as debt_entries, but payment_date is a day without a time, whereas
    // entry_date holds both. Code that puts the two in one sequence cannot order a payment within
    // its day by this column and needs created_at for that.
    schema.addTable(
        keyedByRequest(table("debt_payments",
                             {
                                 idColumn(),
                                 owner(),
                                 col("page_id", T::Uuid),
                                 col("client_id", T::Uuid),
                                 col("amount_paid", T::Numeric),
                                 col("payment_method"),
                                 col("payment_note"),
                                 col("payment_date", T::Date),
                                 createdAt(),
                             },
                             {fk("debt_payments_page_id_fkey", "page_id", "debt_pages", OnDelete::Cascade),
                              fk("debt_payments_client_id_fkey", "client_id", "customers")})));
}

// Creates one half of the schema, the tables whose internal flag equals the argument, so the
// public and the internal tables can be made in separate steps from one Schema. An empty Status
// means success. After a failure the tables already created stay until the caller's transaction is
// rolled back.
Status createTables(Database& db, const Schema& schema, bool internal)
{
    for (const TableDef& t : schema.tables()) {
        if (t.internal != internal)
            continue;
        // The DDL of a table is a list with CREATE TABLE first, an order rebuildTable relies on
        // too; the statements after it need the table to exist.
        for (const QString& statement : Schema::ddl(t))
            if (auto st = db.exec(statement); !st)
                return st;
    }
    return {};
}

// The two triggers cover both orders of events. A link written when a profile with its phone
// exists takes that profile at once, the earliest row if several match. A link written first keeps
// NULL until such a profile is inserted, which then claims every unbound link with its phone,
// whichever merchant made it; links already bound are left alone. Both triggers fire on INSERT and
// only update, so they do not set each other off. Neither touches is_active: making a later
// binding pending is the work of bindLaterLinksPending.
Status createPublicSchema(Database& db)
{
    // The tables must come first, because the triggers below are attached to customer_links and
    // Customer_full_profile.
    if (auto st = createTables(db, Schema::instance(), false); !st)
        return st;
    // Links written by other means than a client insert (which derives the column itself), and
    // links whose customer signs up to the portal later, find their portal account here.
    return db.exec(QStringLiteral(R"sql(
CREATE TRIGGER "customer_links_find_profile" AFTER INSERT ON "customer_links"
WHEN NEW."customer_profile_id" IS NULL
 AND EXISTS (SELECT 1 FROM "Customer_full_profile" WHERE "phone" = velto_stored_phone(NEW."phone"))
BEGIN
  UPDATE "customer_links"
     SET "customer_profile_id" = (SELECT "id" FROM "Customer_full_profile"
                                   WHERE "phone" = velto_stored_phone(NEW."phone") ORDER BY rowid LIMIT 1)
   WHERE rowid = NEW.rowid;
END;
CREATE TRIGGER "customer_profile_claims_links" AFTER INSERT ON "Customer_full_profile"
WHEN NEW."phone" IS NOT NULL
BEGIN
  UPDATE "customer_links" SET "customer_profile_id" = NEW."id"
   WHERE "customer_profile_id" IS NULL AND velto_stored_phone("phone") = NEW."phone";
END;
)sql"));
}

// Replaces the index of each reference marked sparse, in public and internal tables alike. Among
// the tables defined here these are the group_id and delegate_id of payments.
Status makeReferenceIndexesSparse(Database& db)
{
    for (const TableDef& t : Schema::instance().tables())
        for (const ForeignKeyDef& fk : t.foreignKeys) {
            if (!fk.sparse)
                continue;
            // The name is derived from the table and the column, so it matches the index an
            // earlier definition made for the same reference. That index has to go first, as
            // SQLite allows a name only once; IF EXISTS lets the step pass on a file that has
            // none.
            const QString name = sqlIdentifier(Schema::indexName(t, {fk.column}));
            if (auto st = db.exec(QStringLiteral("DROP INDEX IF EXISTS ") + name); !st)
                return st;
            if (auto st = db.exec(Schema::sparseIndexSql(t, fk)); !st)
                return st;
        }
    return {};
}

namespace {

// Rebuilds `t` in its current definition with its rows and its triggers: SQLite changes no key of
// a table in place.
Status rebuildTable(Database& db, const TableDef& t)
{
    const QString name = sqlIdentifier(t.name);
    // The new table is filled under a temporary name while the old one still holds the rows;
    // payments_delete, for instance, is built as payments_delete_rebuilt.
    const QString rebuilt = sqlIdentifier(t.name + QStringLiteral("_rebuilt"));
    // Dropping a table drops its triggers, so their text must be read before the steps run. It is
    // taken from the file rather than from the definitions, which keeps triggers that other steps
    // added.
    QStringList triggers;
    QStringList kept;
    {
        auto stmt = db.prepare(QStringLiteral(
            "SELECT sql FROM sqlite_master WHERE type = 'trigger' AND tbl_name = ? AND sql IS NOT NULL"));
        if (!stmt)
            return stmt.error();
        // The name is bound as a value here, so it goes in unquoted; the quoted form in name is
        // for places where SQL expects an identifier.
        stmt->bind(1, t.name);
        while (stmt->next())
            triggers.append(stmt->text(0));
        // next() ends the loop both at the last row and on a failure. Without this check a broken
        // read would look like a short list, and the triggers it missed would be lost with the old
        // table.
        if (stmt->error())
            return *stmt->error();
        // The columns the file's table has of the current ones.
        auto columns = db.prepare(QStringLiteral("SELECT name FROM pragma_table_info(?)"));
        if (!columns)
            return columns.error();
        columns->bind(1, t.name);
        // Only columns known to both the file and the definition are copied. If the file has a, b
        // and c and the definition a, c and d, then a and c are kept, d gets its default or NULL,
        // and b is dropped with its values. A new required column without a default would make the
        // copy fail.
        while (columns->next())
            if (t.column(columns->text(0)))
                kept.append(sqlIdentifier(columns->text(0)));
        if (columns->error())
            return *columns->error();
    }
    QStringList ddl = Schema::ddl(t);
    QString create = ddl.takeFirst();
    const QString head = QStringLiteral("CREATE TABLE ") + name;
    // The rename below replaces a fixed number of characters at the start of the text, so the text
    // must begin exactly as expected. Otherwise the statement would be cut in the wrong place, and
    // the step stops before anything has changed.
    if (!create.startsWith(head))
        return Error::of(errc::Internal, QStringLiteral("unexpected table text of %1").arg(t.name));
    create.replace(0, head.size(), QStringLiteral("CREATE TABLE ") + rebuilt);
    // The order matters. Rows are copied while the new table has no triggers, so the copy sets
    // none off; the old table is dropped next, which frees its name for the rename. %3 stands for
    // the same column list on both sides of the INSERT, so values land in the right columns
    // whatever order the two tables have. A row that breaks a key of the new definition fails the
    // copy, and the old table is then still there.
    QStringList steps{create,
                      QStringLiteral("INSERT INTO %1 (%3) SELECT %3 FROM %2")
                          .arg(rebuilt, name, kept.join(QStringLiteral(", "))),
                      QStringLiteral("DROP TABLE ") + name,
                      QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(rebuilt, name)};
    // Indexes and triggers follow the rename because their text names the table by its final name,
    // and because the names of the old ones are free only after the drop.
    steps += ddl;
    steps += triggers;
    for (const QString& sql : std::as_const(steps))
        if (auto st = db.exec(sql); !st)
            return st;
    return {};
}

} // namespace

// Nothing defined in this document refers to the two archives, so dropping them inside
// rebuildTable leaves no reference hanging. Check that before adding a table to the list: with
// foreign keys on, SQLite deletes a table's rows before dropping it, which can cascade into the
// tables that refer to it or be refused.
Status keyArchivesByOwner(Database& db)
{
    // A name the Schema does not know gives null and is passed over without an error, so a
    // misspelt archive would simply not be rebuilt. Rows that were unique by id alone are also
    // unique by (user_id, id), so moving to the wider key does not make them collide.
    for (const char* archive : {"payments_delete", "installments_delete"})
        if (const TableDef* t = Schema::instance().table(QString::fromLatin1(archive)))
            if (auto st = rebuildTable(db, *t); !st)
                return st;
    return {};
}

} // namespace velto::local
