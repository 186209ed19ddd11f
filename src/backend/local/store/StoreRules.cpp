#include "backend/local/store/Database.h"
#include "backend/local/store/Migrations.h"
#include "backend/local/store/Schema.h"
#include "core/Money.h"

// The rules that hold whoever writes: a client through the query engine, a procedure or a
// second process on the file. Each is a trigger on one table whose error names its code the way
// the hosted database reports it ("23503: …" becomes the error code 23503), so the same rule
// reads as a constraint, a trigger or a policy of a SQL migration.

namespace velto::local {

namespace {

// A trigger that refuses an insert, and an update of `updatedColumns`, of `table` when `when`
// holds for the new row.
QStringList refusal(const QString& name, const QString& table, const QStringList& updatedColumns,
                    const QString& when, const QString& error)
{
    QStringList columns;
    for (const QString& c : updatedColumns)
        columns.append(sqlIdentifier(c));
    const QString body =
        QStringLiteral(" WHEN %1 BEGIN SELECT RAISE(ABORT, %2); END;").arg(when, sqlLiteral(error));
    return {QStringLiteral("CREATE TRIGGER %1 BEFORE INSERT ON %2")
                    .arg(sqlIdentifier(name + QStringLiteral("_ins")), sqlIdentifier(table)) +
                body,
            QStringLiteral("CREATE TRIGGER %1 BEFORE UPDATE OF %2 ON %3")
                    .arg(sqlIdentifier(name + QStringLiteral("_upd")), columns.join(QStringLiteral(", ")),
                         sqlIdentifier(table)) +
                body};
}

// A merchant's row refers only to rows of the same merchant: in SQL, a foreign key over
// (column, user_id) to the referenced table's (id, user_id). A reference to a row that does not
// exist is the plain foreign key's to refuse (or, for a key kept for embedding only, no one's).
QStringList sameOwnerReferences(const Schema& schema)
{
    QStringList sql;
    const QString owner = QStringLiteral("user_id");
    for (const TableDef& t : schema.tables()) {
        if (t.internal || !t.column(owner))
            continue;
        for (const ForeignKeyDef& fk : t.foreignKeys) {
            const TableDef* target = schema.table(fk.refTable);
            if (fk.column == owner || !target || !target->column(owner))
                continue;
            const QString when =
                QStringLiteral("NEW.%1 IS NOT NULL AND EXISTS (SELECT 1 FROM %2 r WHERE r.%3 = NEW.%1 AND "
                               "r.\"user_id\" IS NOT NEW.\"user_id\")")
                    .arg(sqlIdentifier(fk.column), sqlIdentifier(target->name), sqlIdentifier(fk.refColumn));
            sql += refusal(fk.name + QStringLiteral("_same_owner"), t.name, {fk.column, owner}, when,
                           QStringLiteral("23503: insert or update on table \"%1\" violates foreign key "
                                          "constraint \"%2\"")
                               .arg(t.name, fk.name));
        }
    }
    return sql;
}

// A portal account names the customer row of the merchant that creates it; the column is
// written on insert only (a merchant that later sets the code does not move it).
constexpr auto PortalAccountCustomer = R"sql(
CREATE TRIGGER "customer_accounts_customer_same_owner_ins" BEFORE INSERT ON "customer_accounts"
WHEN NEW."customer_id" IS NOT NULL
 AND EXISTS (SELECT 1 FROM "customers" c WHERE c."id" = NEW."customer_id" AND c."user_id" IS NOT NEW."user_id")
BEGIN
  SELECT RAISE(ABORT, '23503: insert or update on table "customer_accounts" violates foreign key constraint "customer_accounts_customer_id_fkey"');
END;
)sql";

// The account's phone is the one its login e-mail was made from ("964" + the national number),
// so the authentication service holds one account per phone. Sign-up records it; earlier
// accounts get it from their e-mail here.
constexpr auto AccountPhones = R"sql(
ALTER TABLE auth_users ADD COLUMN phone TEXT;
UPDATE auth_users SET phone = '+' || substr(email, 1, 13)
 WHERE email GLOB '9647[0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9]@*';
)sql";

// A portal profile's phone is its account's, never a text the client chose: links find their
// portal customer by it (customer_profile_id), and so hand over the contracts they open. In SQL,
// a trigger that compares NEW.phone with auth.users.phone.
constexpr auto PortalProfilePhone = "NEW.\"phone\" IS NOT NULL AND EXISTS (SELECT 1 FROM auth_users u WHERE "
                                    "u.id = NEW.\"id\" AND u.phone IS NOT NEW.\"phone\")";

// One phone, one account, merchant or portal customer: a sign-in by phone resolves to one
// e-mail. In SQL, a unique index over a table of the profiles' phones kept by triggers.
QString phoneTaken()
{
    return QStringLiteral(
        "NEW.\"phone\" IS NOT NULL AND (EXISTS (SELECT 1 FROM \"users_full_profile\" p WHERE "
        "p.\"phone\" = NEW.\"phone\" AND p.\"id\" IS NOT NEW.\"id\") OR EXISTS (SELECT 1 FROM "
        "\"Customer_full_profile\" p WHERE p.\"phone\" = NEW.\"phone\" AND p.\"id\" IS NOT "
        "NEW.\"id\"))");
}

// What a debt page still owes: its items less its payments, beyond the money tolerance (sums of
// decimal amounts carry binary noise: items of 0.3 paid by 0.1 and 0.2 owe nothing).
constexpr auto PageOwes =
    "(SELECT COALESCE(SUM(e.\"amount\"), 0) FROM \"debt_entries\" e WHERE e.\"page_id\" = %1) - "
    "(SELECT COALESCE(SUM(p.\"amount_paid\"), 0) FROM \"debt_payments\" p WHERE "
    "p.\"page_id\" = %1) > %2";

// A book or a page goes only once nothing is owed on it: a page that owes is never wiped with
// its book, however the book's other pages stand (one overpaid does not settle another). The
// page's rule also holds on the pages a book's deletion takes with it. In SQL, BEFORE DELETE
// triggers of the same test.
QStringList debtDeletionGuards()
{
    const QString tolerance = QString::number(kMoneyTolerance, 'f', 6);
    const QString pageOwes = QString::fromLatin1(PageOwes).arg(QStringLiteral("OLD.\"id\""), tolerance);
    const QString anyPageOwes =
        QStringLiteral("EXISTS (SELECT 1 FROM \"debt_pages\" dp WHERE dp.\"book_id\" = OLD.\"id\" AND ") +
        QString::fromLatin1(PageOwes).arg(QStringLiteral("dp.\"id\""), tolerance) + QLatin1Char(')');
    return {QStringLiteral(
                "CREATE TRIGGER \"debt_books_keep_owed_del\" BEFORE DELETE ON \"debt_books\" WHEN %1 BEGIN "
                "SELECT RAISE(ABORT, '23514: a page of the book still owes money "
                "(debt_books_nothing_owed)'); END;")
                .arg(anyPageOwes),
            QStringLiteral(
                "CREATE TRIGGER \"debt_pages_keep_owed_del\" BEFORE DELETE ON \"debt_pages\" WHEN %1 BEGIN "
                "SELECT RAISE(ABORT, '23514: the page still owes money (debt_pages_nothing_owed)'); END;")
                .arg(pageOwes)};
}

// A page number names one page of its book: in SQL, UNIQUE (book_id, page_number). A trigger
// here, so that a file written before the rule opens whatever it holds.
QStringList onePageNumberPerBook()
{
    return refusal(
        QStringLiteral("debt_pages_book_id_page_number_key"), QStringLiteral("debt_pages"),
        {QStringLiteral("book_id"), QStringLiteral("page_number")},
        QStringLiteral("NEW.\"page_number\" IS NOT NULL AND EXISTS (SELECT 1 FROM \"debt_pages\" o WHERE "
                       "o.\"book_id\" = NEW.\"book_id\" AND o.\"page_number\" = NEW.\"page_number\" AND "
                       "o.\"id\" IS NOT NEW.\"id\")"),
        QStringLiteral("23505: duplicate key value violates unique constraint "
                       "\"debt_pages_book_id_page_number_key\""));
}

// A delegate's password is kept as its digest only (the lowercase hexadecimal SHA-256 the sign-in
// compares inside the store), never as typed. In SQL, a check constraint on the column.
constexpr auto DelegatePasswordNotDigest =
    "NEW.\"password\" IS NOT NULL AND (length(NEW.\"password\") <> 64 OR "
    "NEW.\"password\" GLOB '*[^0-9a-f]*')";

// Whether the store's `table` has `column` already (a file taken back to an earlier version and
// brought forward again has it).
Result<bool> hasColumn(Database& db, const char* table, const char* column)
{
    auto known = db.scalar(QStringLiteral("SELECT 1 FROM pragma_table_info(?) WHERE name = ?"),
                           {QString::fromLatin1(table), QString::fromLatin1(column)});
    if (!known)
        return known.error();
    return known->isValid();
}

// A merchant profile's phone and e-mail are its account's, as a portal profile's phone is: a
// sign-in by phone finds its e-mail through the profile's phone, and links hand a phone's
// contracts to the profile that holds it. In SQL, triggers that compare them with auth.users.
constexpr auto MerchantProfilePhone =
    "NEW.\"phone\" IS NOT NULL AND EXISTS (SELECT 1 FROM auth_users u WHERE "
    "u.id = NEW.\"id\" AND u.phone IS NOT NEW.\"phone\")";
constexpr auto MerchantProfileEmail =
    "NEW.\"email\" IS NOT NULL AND EXISTS (SELECT 1 FROM auth_users u WHERE "
    "u.id = NEW.\"id\" AND lower(u.email) IS NOT lower(NEW.\"email\"))";

// A profile's password digest is its account's, whatever the writer sent: the one the sign-up
// recorded (accounts of before it keep what their profile was given). In SQL, a BEFORE INSERT
// trigger that sets NEW.password_hash.
QString profilePasswordOfAccount(const QString& table)
{
    return QStringLiteral(
               "CREATE TRIGGER %1 AFTER INSERT ON %2 WHEN EXISTS (SELECT 1 FROM auth_users u WHERE u.id = "
               "NEW.\"id\" AND u.password_gate IS NOT NULL AND u.password_gate IS NOT NEW.\"password_hash\") "
               "BEGIN UPDATE %2 SET \"password_hash\" = (SELECT u.password_gate FROM auth_users u WHERE u.id = "
               "NEW.\"id\") WHERE rowid = NEW.rowid; END;")
        .arg(sqlIdentifier(table + QStringLiteral("_password_of_account")), sqlIdentifier(table));
}

} // namespace

Status createPhoneProofRules(Database& db)
{
    // The account's password gate digest, and the digest of the proof a verified code answered.
    for (const auto& [table, column] :
         {std::pair{"auth_users", "password_gate"}, std::pair{"otp_codes", "proof_digest"}}) {
        auto known = hasColumn(db, table, column);
        if (!known)
            return known.error();
        if (!*known)
            if (auto st = db.exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 TEXT")
                                      .arg(QLatin1String(table), QLatin1String(column)));
                !st)
                return st;
    }
    // Accounts made before keep the digest their profile holds.
    QStringList sql{QStringLiteral(
        "UPDATE auth_users SET password_gate = COALESCE((SELECT p.\"password_hash\" FROM \"users_full_profile\" p "
        "WHERE p.\"id\" = auth_users.id), (SELECT p.\"password_hash\" FROM \"Customer_full_profile\" p WHERE "
        "p.\"id\" = auth_users.id)) WHERE password_gate IS NULL")};
    // Written again over a file that has them already.
    const QString merchant = QStringLiteral("users_full_profile");
    for (const QString& name : {QStringLiteral("users_full_profile_phone_of_account_ins"),
                                QStringLiteral("users_full_profile_phone_of_account_upd"),
                                QStringLiteral("users_full_profile_email_of_account_ins"),
                                QStringLiteral("users_full_profile_email_of_account_upd"),
                                QStringLiteral("users_full_profile_password_of_account"),
                                QStringLiteral("Customer_full_profile_password_of_account")})
        sql.append(QStringLiteral("DROP TRIGGER IF EXISTS ") + sqlIdentifier(name));
    sql +=
        refusal(QStringLiteral("users_full_profile_phone_of_account"), merchant,
                {QStringLiteral("id"), QStringLiteral("phone")}, QString::fromLatin1(MerchantProfilePhone),
                QStringLiteral("42501: the phone of a merchant profile is the phone its account was created "
                               "with"));
    sql += refusal(QStringLiteral("users_full_profile_email_of_account"), merchant,
                   {QStringLiteral("id"), QStringLiteral("email")}, QString::fromLatin1(MerchantProfileEmail),
                   QStringLiteral("42501: the e-mail of a merchant profile is its account's e-mail"));
    sql.append(profilePasswordOfAccount(merchant));
    sql.append(profilePasswordOfAccount(QStringLiteral("Customer_full_profile")));
    for (const QString& statement : std::as_const(sql))
        if (auto st = db.exec(statement); !st)
            return st;
    return {};
}

Status createDebtBookRules(Database& db)
{
    // Written again over a file that has them already (a file taken back to an earlier version).
    QStringList sql{QStringLiteral("DROP TRIGGER IF EXISTS \"debt_pages_book_id_page_number_key_ins\""),
                    QStringLiteral("DROP TRIGGER IF EXISTS \"debt_pages_book_id_page_number_key_upd\""),
                    QStringLiteral("DROP TRIGGER IF EXISTS \"debt_books_keep_owed_del\""),
                    QStringLiteral("DROP TRIGGER IF EXISTS \"debt_pages_keep_owed_del\"")};
    sql += onePageNumberPerBook();
    sql += debtDeletionGuards();
    for (const QString& statement : std::as_const(sql))
        if (auto st = db.exec(statement); !st)
            return st;
    return {};
}

Status createDelegateRules(Database& db)
{
    // Written again over a file that has it already (a file taken back to an earlier version).
    QStringList sql{QStringLiteral("DROP TRIGGER IF EXISTS \"delegates_password_digest_ins\""),
                    QStringLiteral("DROP TRIGGER IF EXISTS \"delegates_password_digest_upd\"")};
    sql += refusal(QStringLiteral("delegates_password_digest"), QStringLiteral("delegates"),
                   {QStringLiteral("password")}, QString::fromLatin1(DelegatePasswordNotDigest),
                   QStringLiteral("23514: new row for relation \"delegates\" violates check constraint "
                                  "\"delegates_password_digest\""));
    for (const QString& statement : sql)
        if (auto st = db.exec(statement); !st)
            return st;
    return {};
}

Status createStoreRules(Database& db)
{
    QStringList sql = sameOwnerReferences(Schema::instance());
    sql.append(QString::fromLatin1(PortalAccountCustomer));
    sql.append(QString::fromLatin1(AccountPhones));
    sql += refusal(QStringLiteral("Customer_full_profile_phone_of_account"),
                   QStringLiteral("Customer_full_profile"), {QStringLiteral("id"), QStringLiteral("phone")},
                   QString::fromLatin1(PortalProfilePhone),
                   QStringLiteral("42501: the phone of a portal profile is the phone its account was created "
                                  "with"));
    for (const char* table : {"users_full_profile", "Customer_full_profile"})
        sql +=
            refusal(QString::fromLatin1(table) + QStringLiteral("_phone_unique"), QString::fromLatin1(table),
                    {QStringLiteral("id"), QStringLiteral("phone")}, phoneTaken(),
                    QStringLiteral("23505: duplicate key value violates unique constraint "
                                   "\"profiles_phone_key\""));
    for (const QString& statement : std::as_const(sql))
        if (auto st = db.exec(statement); !st)
            return st;
    return {};
}

Status bindLaterLinksPending(Database& db)
{
    // The trigger of the public schema, written again: the links it binds wait for the customer.
    // In SQL, customer_profile_claims_links.
    for (const QString& statement :
         {QStringLiteral("DROP TRIGGER IF EXISTS \"customer_profile_claims_links\""),
          QStringLiteral(
              "CREATE TRIGGER \"customer_profile_claims_links\" AFTER INSERT ON \"Customer_full_profile\" "
              "WHEN NEW.\"phone\" IS NOT NULL BEGIN UPDATE \"customer_links\" SET \"customer_profile_id\" = "
              "NEW.\"id\", \"is_active\" = 0 WHERE \"customer_profile_id\" IS NULL AND "
              "velto_stored_phone(\"phone\") = NEW.\"phone\"; END;")})
        if (auto st = db.exec(statement); !st)
            return st;
    return {};
}

Status keepRequestKeys(Database& db)
{
    // A write that adds money names its press by a key, unique per merchant; the key is the
    // insert's to write, never an update's (a key set free would let a retry write again). In
    // SQL, a partial unique index and a trigger.
    QStringList sql;
    for (const char* name : {"installments", "debt_entries", "debt_payments"}) {
        const QString table = QString::fromLatin1(name);
        // A file taken back to an earlier version and brought forward again has the column.
        auto known = hasColumn(db, name, "request_key");
        if (!known)
            return known.error();
        if (!*known)
            sql.append(
                QStringLiteral("ALTER TABLE %1 ADD COLUMN \"request_key\" TEXT").arg(sqlIdentifier(table)));
        sql.append(QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS %1 ON %2 (\"user_id\", \"request_key\") "
                                  "WHERE \"request_key\" IS NOT NULL")
                       .arg(sqlIdentifier(table + QStringLiteral("_user_id_request_key_key")),
                            sqlIdentifier(table)));
        const QString kept = table + QStringLiteral("_request_key_kept");
        sql.append(
            QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(sqlIdentifier(kept + QStringLiteral("_upd"))));
        sql.append(
            QStringLiteral(
                "CREATE TRIGGER %1 BEFORE UPDATE OF \"request_key\" ON %2 WHEN NEW.\"request_key\" "
                "IS NOT OLD.\"request_key\" BEGIN SELECT RAISE(ABORT, %3); END;")
                .arg(sqlIdentifier(kept + QStringLiteral("_upd")), sqlIdentifier(table),
                     sqlLiteral(QStringLiteral("42501: the request key of a \"%1\" row is written once "
                                               "(%2)")
                                    .arg(table, kept))));
    }
    // A debt's item and payment add money: an amount of 0 or less is refused whoever writes it.
    // In SQL, check constraints (not validated over older rows).
    for (const auto& [table, column] :
         {std::pair{"debt_entries", "amount"}, std::pair{"debt_payments", "amount_paid"}}) {
        const QString name =
            QStringLiteral("%1_%2_positive").arg(QLatin1String(table), QLatin1String(column));
        sql.append(
            QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(sqlIdentifier(name + QStringLiteral("_ins"))));
        sql.append(
            QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(sqlIdentifier(name + QStringLiteral("_upd"))));
        sql += refusal(name, QString::fromLatin1(table), {QString::fromLatin1(column)},
                       QStringLiteral("NEW.%1 <= 0").arg(sqlIdentifier(QString::fromLatin1(column))),
                       QStringLiteral("23514: new row for relation \"%1\" violates check constraint \"%2\"")
                           .arg(QLatin1String(table), name));
    }
    // The replies of the procedures a device names by a key: the first call's success, which a
    // repeat answers again. The store's own table, out of every client's reach.
    sql.append(
        QStringLiteral("CREATE TABLE IF NOT EXISTS request_replies (user_id TEXT NOT NULL, request_key TEXT "
                       "NOT NULL, reply TEXT NOT NULL, created_at TEXT NOT NULL, PRIMARY KEY (user_id, "
                       "request_key))"));
    for (const QString& statement : std::as_const(sql))
        if (auto st = db.exec(statement); !st)
            return st;
    // The debt books' deletion checks, written again with the money tolerance.
    return createDebtBookRules(db);
}

} // namespace velto::local
