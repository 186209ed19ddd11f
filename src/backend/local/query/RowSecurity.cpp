#include "backend/local/query/RowSecurity.h"

#include "backend/ErrorCodes.h"
#include "backend/local/store/Database.h"

namespace velto::local::RowSecurity {

namespace {

// The tables whose rules differ from "a merchant's rows by user_id".
enum class Kind
{
    MerchantOwned,
    MerchantProfile,
    CustomerProfile,
    ContractRows, // installments, payments: also the portal customer's active links
    Links,
    PortalAccounts,
    PortalSessions,
    News,
    CustomerFeedback,
    Archive, // payments_delete, installments_delete: written by the store's procedures only
    AppConfig,
    AppUpdates,
    Closed,
};

Kind kindOf(const TableDef& t)
{
    static const QHash<QString, Kind> kinds = {
        {QStringLiteral("users_full_profile"), Kind::MerchantProfile},
        {QStringLiteral("Customer_full_profile"), Kind::CustomerProfile},
        {QStringLiteral("installments"), Kind::ContractRows},
        {QStringLiteral("payments"), Kind::ContractRows},
        {QStringLiteral("customer_links"), Kind::Links},
        {QStringLiteral("customer_accounts"), Kind::PortalAccounts},
        {QStringLiteral("customer_sessions"), Kind::PortalSessions},
        {QStringLiteral("news"), Kind::News},
        {QStringLiteral("newsCustomer"), Kind::News},
        {QStringLiteral("customer_feedback"), Kind::CustomerFeedback},
        {QStringLiteral("payments_delete"), Kind::Archive},
        {QStringLiteral("installments_delete"), Kind::Archive},
        {QStringLiteral("app_config"), Kind::AppConfig},
        {QStringLiteral("app_updates"), Kind::AppUpdates},
    };
    const auto it = kinds.constFind(t.name);
    if (it != kinds.cend())
        return *it;
    return t.column(QStringLiteral("user_id")) ? Kind::MerchantOwned : Kind::Closed;
}

// The columns of a contract and of a payment that the portal's screens read: the home's lists
// (and their order) and the payments sheet. In SQL, velto_private.portal_columns.
bool portalShows(const TableDef& t, const QString& column)
{
    static const QSet<QString> contract = {QStringLiteral("id"),
                                           QStringLiteral("customer_id"),
                                           QStringLiteral("item_type"),
                                           QStringLiteral("monthly_payment"),
                                           QStringLiteral("remaining_amount"),
                                           QStringLiteral("due_date"),
                                           QStringLiteral("created_at")};
    static const QSet<QString> payment = {QStringLiteral("id"),           QStringLiteral("installment_id"),
                                          QStringLiteral("customer_id"),  QStringLiteral("amount_paid"),
                                          QStringLiteral("payment_date"), QStringLiteral("created_at")};
    return (t.name == QLatin1String("installments") ? contract : payment).contains(column);
}

Predicate all()
{
    return {QStringLiteral("1"), {}};
}
Predicate none()
{
    return {QStringLiteral("0"), {}};
}

QString col(const QString& alias, const char* column)
{
    return alias + QStringLiteral(".\"") + QLatin1String(column) + QLatin1Char('"');
}

Predicate ownedBy(const QString& alias, const char* column, const QString& uid)
{
    return {col(alias, column) + QStringLiteral(" = ?"), {uid}};
}

Predicate either(const Predicate& a, const Predicate& b)
{
    return {QLatin1Char('(') + a.sql + QStringLiteral(" OR ") + b.sql + QLatin1Char(')'),
            a.params + b.params};
}

Predicate both(const Predicate& a, const Predicate& b)
{
    return {QLatin1Char('(') + a.sql + QStringLiteral(" AND ") + b.sql + QLatin1Char(')'),
            a.params + b.params};
}

// The caller has a merchant profile: merchant tables take writes from merchant accounts only, so
// a portal customer creates no row there, not even in its own name.
Predicate merchantAccount(const QString& uid)
{
    return {QStringLiteral("EXISTS (SELECT 1 FROM \"users_full_profile\" m WHERE m.\"id\" = ?)"), {uid}};
}

// The caller has no portal profile: a portal customer makes no merchant profile of itself.
Predicate noPortalProfile(const QString& uid)
{
    return {QStringLiteral("NOT EXISTS (SELECT 1 FROM \"Customer_full_profile\" c WHERE c.\"id\" = ?)"),
            {uid}};
}

// Merchants that have a link, pending or active, to the portal customer.
Predicate linkedMerchant(const QString& alias, const QString& uid)
{
    return {
        col(alias, "id") +
            QStringLiteral(
                " IN (SELECT l.\"user_id\" FROM \"customer_links\" l WHERE l.\"customer_profile_id\" = ?)"),
        {uid}};
}

// Merchants whose approved link names the portal customer: their phone is shown, where a pending
// link shows only the name its request names the merchant by.
Predicate approvedMerchant(const QString& alias, const QString& uid)
{
    return {col(alias, "id") + QStringLiteral(" IN (SELECT l.\"user_id\" FROM \"customer_links\" l WHERE "
                                              "l.\"customer_profile_id\" = ? AND l.\"is_active\" = 1)"),
            {uid}};
}

// Contract rows of the customer rows that the portal customer's active links name.
Predicate activeLinkRows(const QString& alias, const QString& uid)
{
    return {col(alias, "customer_id") +
                QStringLiteral(" IN (SELECT l.\"customer_table_id\" FROM \"customer_links\" l WHERE "
                               "l.\"customer_profile_id\" = ? AND l.\"is_active\" = 1 AND l.\"user_id\" = ") +
                col(alias, "user_id") + QLatin1Char(')'),
            {uid}};
}

bool phoneLookup(const Context& context)
{
    return context.eqColumns.contains(QStringLiteral("phone"));
}

Predicate selectRows(const Caller& caller, const TableDef& t, const QString& alias, const Context& context)
{
    const Kind kind = kindOf(t);
    if (caller.isAnonymous()) {
        // Before sign-in: whether a phone is taken, the update notice, and the configuration.
        switch (kind) {
        case Kind::MerchantProfile:
        case Kind::CustomerProfile:
            return phoneLookup(context) ? all() : none();
        case Kind::AppConfig:
            return context.appKeyValid ? all() : none();
        case Kind::AppUpdates:
            return all();
        default:
            return none();
        }
    }
    const QString& uid = caller.uid;
    switch (kind) {
    case Kind::MerchantOwned:
        return ownedBy(alias, "user_id", uid);
    case Kind::MerchantProfile: {
        Predicate p = either(ownedBy(alias, "id", uid), linkedMerchant(alias, uid));
        return phoneLookup(context) ? all() : p;
    }
    case Kind::CustomerProfile:
        return phoneLookup(context) ? all() : ownedBy(alias, "id", uid);
    case Kind::ContractRows:
        if (context.portalCustomer == false)
            return ownedBy(alias, "user_id", uid);
        return either(ownedBy(alias, "user_id", uid), activeLinkRows(alias, uid));
    case Kind::Links:
        return either(ownedBy(alias, "user_id", uid), ownedBy(alias, "customer_profile_id", uid));
    case Kind::PortalAccounts:
        // One portal account per phone, read by the merchant that prepared it only: another
        // merchant's account, with a code or without, answers nothing (linking its phone learns
        // of it from the refused insert).
        return ownedBy(alias, "user_id", uid);
    case Kind::PortalSessions:
        // To the merchants whose approved link names the phone.
        return {col(alias, "phone") +
                    QStringLiteral(" IN (SELECT l.\"phone\" FROM \"customer_links\" l WHERE "
                                   "l.\"user_id\" = ? AND l.\"is_active\" = 1)"),
                {uid}};
    case Kind::News:
        return {
            QStringLiteral("(%1 = 1 OR %2 = ?)").arg(col(alias, "is_public"), col(alias, "target_user_id")),
            {uid}};
    case Kind::CustomerFeedback:
        return ownedBy(alias, "customer_id", uid);
    case Kind::Archive:
        return ownedBy(alias, "user_id", uid);
    case Kind::AppConfig:
        return context.appKeyValid ? all() : none();
    case Kind::AppUpdates:
        return all();
    case Kind::Closed:
        break;
    }
    return none();
}

// A delegate's session reads what the delegate's window, its payment and its receipt read: its
// merchant's contracts with their customers, groups and payments (a contract's details list them
// all, and the one-payment-a-day rule counts them), the payment rules, the portal links its payment
// notifies through, the payment message, the store header and print settings, its own row; and what
// everyone reads. It writes no table (its payment goes through its procedure). In SQL, the policies
// of velto_delegate.
Predicate delegateRows(const Caller& caller, const TableDef& t, const QString& alias, Action action,
                       const Context& context)
{
    if (action != Action::Select)
        return none();
    static const QSet<QString> merchantRows = {QStringLiteral("installments"),
                                               QStringLiteral("customers"),
                                               QStringLiteral("groups"),
                                               QStringLiteral("payments"),
                                               QStringLiteral("user_settings"),
                                               QStringLiteral("customer_links"),
                                               QStringLiteral("WhatsappMesseges_tasded"),
                                               QStringLiteral("print_settings"),
                                               QStringLiteral("user_print_prefs")};
    if (merchantRows.contains(t.name))
        return ownedBy(alias, "user_id", caller.uid);
    if (t.name == QLatin1String("delegates"))
        return both(ownedBy(alias, "id", caller.delegateId), ownedBy(alias, "user_id", caller.uid));
    switch (kindOf(t)) {
    case Kind::AppConfig:
        return context.appKeyValid ? all() : none();
    case Kind::AppUpdates:
        return all();
    default:
        return none();
    }
}

// What setting a portal account's code writes: the code and the merchant that set it.
bool portalCodeColumns(const QStringList& written)
{
    for (const QString& c : written)
        if (c != QLatin1String("password") && c != QLatin1String("user_id"))
            return false;
    return true;
}

Predicate changeRows(const Caller& caller, const TableDef& t, const QString& alias, Action action,
                     const Context& context)
{
    if (caller.isAnonymous())
        return none();
    const QString& uid = caller.uid;
    switch (kindOf(t)) {
    case Kind::MerchantOwned:
    case Kind::ContractRows:
        return both(ownedBy(alias, "user_id", uid), merchantAccount(uid));
    case Kind::MerchantProfile:
    case Kind::CustomerProfile:
        return ownedBy(alias, "id", uid);
    case Kind::Links:
        // Consent is the portal customer's: it switches its own links and writes nothing else
        // of them; the merchant writes the rest of its own links, never the switch.
        if (action == Action::Update && context.writtenColumns.contains(QStringLiteral("is_active")))
            return context.writtenColumns.size() == 1 ? ownedBy(alias, "customer_profile_id", uid) : none();
        return both(ownedBy(alias, "user_id", uid), merchantAccount(uid));
    case Kind::PortalAccounts:
        // A merchant only sets the code of its own account that has none, and changes nothing
        // else; an account is not deleted by a client.
        if (action == Action::Update && context.writtenColumns.contains(QStringLiteral("password")) &&
            portalCodeColumns(context.writtenColumns))
            return both(
                both(ownedBy(alias, "user_id", uid),
                     {QStringLiteral("(%1 IS NULL OR trim(%1) = '')").arg(col(alias, "password")), {}}),
                merchantAccount(uid));
        return none();
    default:
        return none();
    }
}

Error denied(const TableDef& t)
{
    return Error::of(
        errc::PermissionDenied,
        QStringLiteral("new row violates row-level security policy for table \"%1\"").arg(t.name));
}

bool sameId(const RowMap& values, const char* column, const QString& uid)
{
    const QVariant v = values.value(QString::fromLatin1(column));
    return v.isValid() && !v.isNull() && v.toString() == uid;
}

// Columns only the store changes once the row is written: a profile's password digest goes with
// the password itself (the store's password change). In SQL, a column left out of the UPDATE grant.
bool updateRevoked(const TableDef& t, const QString& column)
{
    const Kind kind = kindOf(t);
    return (kind == Kind::MerchantProfile || kind == Kind::CustomerProfile) &&
           column == QLatin1String("password_hash");
}

// Who may insert at all; the new row's own columns are checkWrite's.
Predicate insertRows(const Caller& caller, const TableDef& t)
{
    if (caller.isAnonymous())
        return none();
    switch (kindOf(t)) {
    case Kind::MerchantOwned:
    case Kind::ContractRows:
    case Kind::Links:
    case Kind::PortalAccounts:
        return merchantAccount(caller.uid);
    case Kind::MerchantProfile:
        return noPortalProfile(caller.uid);
    case Kind::Archive:
        return none();
    default:
        return all();
    }
}

} // namespace

Predicate predicate(const Caller& caller, const TableDef& table, const QString& alias, Action action,
                    const Context& context)
{
    if (caller.service)
        return all();
    if (caller.isDelegate())
        return delegateRows(caller, table, alias, action, context);
    if (action == Action::Select)
        return selectRows(caller, table, alias, context);
    if (action == Action::Insert)
        return insertRows(caller, table);
    return changeRows(caller, table, alias, action, context);
}

std::optional<Predicate> columnCondition(const Caller& caller, const TableDef& table, const QString& alias,
                                         const QString& column, const Context& context)
{
    if (caller.service || caller.isDelegate())
        return std::nullopt;
    const Kind kind = kindOf(table);
    const QString& uid = caller.uid;
    if (kind == Kind::MerchantProfile || kind == Kind::CustomerProfile) {
        // A lookup by phone shows the phones it finds (and, to a signed-in caller, their ids). A
        // merchant's profile shows a portal customer it links the name the link's request names it
        // by, and the phone once the customer approved. Everything else only to its owner.
        if (column == QLatin1String("phone")) {
            if (kind == Kind::CustomerProfile || caller.isAnonymous() || phoneLookup(context))
                return std::nullopt;
            return either(ownedBy(alias, "id", uid), approvedMerchant(alias, uid));
        }
        if (caller.isAnonymous())
            return none();
        if (column == QLatin1String("id"))
            return std::nullopt;
        if (kind == Kind::MerchantProfile && column == QLatin1String("display_name"))
            return either(ownedBy(alias, "id", uid), linkedMerchant(alias, uid));
        return ownedBy(alias, "id", uid);
    }
    if (kind == Kind::ContractRows) {
        // Of a merchant's contracts and payments, a portal customer sees what the portal shows;
        // its own rows, and every row of a caller known to be no portal customer, read whole.
        if (context.portalCustomer == false || portalShows(table, column))
            return std::nullopt;
        return ownedBy(alias, "user_id", uid);
    }
    return std::nullopt;
}

Status checkWrite(const Caller& caller, const TableDef& table, Action action, const RowMap& values)
{
    if (caller.service)
        return {};
    if (caller.isAnonymous() || caller.isDelegate())
        return denied(table);
    // What the backend derives itself is not the client's to write.
    for (const DerivedColumn& d : table.derivedOnInsert)
        if (values.contains(d.column))
            return Error::of(
                errc::PermissionDenied,
                QStringLiteral("permission denied for column %1 of table %2").arg(d.column, table.name));
    if (action == Action::Update)
        if (auto st = checkUpdatedColumns(caller, table, values.keys()); !st)
            return st;
    const QString& uid = caller.uid;
    const bool insert = action == Action::Insert;
    const auto ownerColumnOk = [&](const char* column) {
        if (insert)
            return sameId(values, column, uid);
        return !values.contains(QString::fromLatin1(column)) || sameId(values, column, uid);
    };
    switch (kindOf(table)) {
    case Kind::MerchantOwned:
    case Kind::ContractRows:
        return ownerColumnOk("user_id") ? Status{} : Status{denied(table)};
    case Kind::PortalAccounts: {
        if (!ownerColumnOk("user_id"))
            return denied(table);
        if (insert)
            return {};
        // The code, and who set it, is all an update writes; the code is set, never cleared.
        const QVariant code = values.value(QStringLiteral("password"));
        if (!portalCodeColumns(values.keys()) || !sameId(values, "user_id", uid) || !code.isValid() ||
            code.isNull() || code.toString().trimmed().isEmpty())
            return denied(table);
        return {};
    }
    case Kind::Links:
        // A portal customer's own switch has no user_id in it; the row rule decides.
        if (!insert && values.keys() == QStringList{QStringLiteral("is_active")})
            return {};
        return ownerColumnOk("user_id") ? Status{} : Status{denied(table)};
    case Kind::MerchantProfile:
    case Kind::CustomerProfile:
        return ownerColumnOk("id") ? Status{} : Status{denied(table)};
    case Kind::CustomerFeedback:
        return insert && sameId(values, "customer_id", uid) ? Status{} : Status{denied(table)};
    default:
        return denied(table);
    }
}

Status checkUpdatedColumns(const Caller& caller, const TableDef& table, const QStringList& columns)
{
    if (caller.service)
        return {};
    for (const QString& c : columns)
        if (updateRevoked(table, c))
            return Error::of(
                errc::PermissionDenied,
                QStringLiteral("permission denied for column %1 of table %2").arg(c, table.name));
    return {};
}

Status checkInsert(Database& db, const Caller& caller, const TableDef& table)
{
    const Predicate p = predicate(caller, table, sqlIdentifier(table.name), Action::Insert);
    if (p.sql == QLatin1String("1"))
        return {};
    if (p.sql == QLatin1String("0"))
        return denied(table);
    auto allowed = db.scalar(QStringLiteral("SELECT ") + p.sql, p.params);
    if (!allowed)
        return allowed.error();
    return allowed->toLongLong() != 0 ? Status{} : Status{denied(table)};
}

namespace {

// The row stands in for the table as a one-row derived table "r", so the same rules apply.
QString rowAsTable(const TableDef& table, const RowMap& row, QVariantList& params)
{
    QStringList columns;
    for (const ColumnDef& c : table.columns) {
        columns.append(QStringLiteral("? AS \"%1\"").arg(c.name));
        const QVariant v = row.value(c.name);
        params.append(v.metaType().id() == QMetaType::Bool ? QVariant(qint64(v.toBool() ? 1 : 0)) : v);
    }
    return QStringLiteral("(SELECT %1) AS r").arg(columns.join(QStringLiteral(", ")));
}

} // namespace

bool canSeeRow(Database& db, const Caller& caller, const TableDef& table, const RowMap& row)
{
    if (caller.service)
        return true;
    QVariantList params;
    const QString from = rowAsTable(table, row, params);
    const Predicate p = predicate(caller, table, QStringLiteral("r"), Action::Select);
    const QString sql = QStringLiteral("SELECT 1 FROM %1 WHERE %2").arg(from, p.sql);
    auto found = db.scalar(sql, params + p.params);
    return found.ok() && found->isValid() && !found->isNull();
}

RowMap maskColumns(Database& db, const Caller& caller, const TableDef& table, const RowMap& row)
{
    if (caller.service)
        return row;
    RowMap masked = row;
    for (const ColumnDef& c : table.columns) {
        if (!row.contains(c.name))
            continue;
        const auto condition = columnCondition(caller, table, QStringLiteral("r"), c.name);
        if (!condition)
            continue;
        QVariantList params;
        const QString from = rowAsTable(table, row, params);
        auto shown = db.scalar(QStringLiteral("SELECT 1 FROM %1 WHERE %2").arg(from, condition->sql),
                               params + condition->params);
        if (!shown.ok() || !shown->isValid() || shown->isNull())
            masked.insert(c.name, QVariant());
    }
    return masked;
}

} // namespace velto::local::RowSecurity
