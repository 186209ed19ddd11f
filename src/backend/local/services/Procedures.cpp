#include "backend/local/services/Procedures.h"

#include "backend/BackendClient.h"
#include "backend/local/query/QueryEngine.h"
#include "backend/local/query/ValueCodec.h"
#include "backend/local/store/Database.h"
#include "backend/local/store/Schema.h"
#include "core/Clock.h"
#include "core/Diagnostics.h"

#include <QSet>

#include <cmath>

namespace velto::local {

namespace {

const QString SavePaymentTx = QStringLiteral("save_payment_tx_v2");
const QString SavePaymentDelegate = QStringLiteral("save_payment_delegate");
const QString RestorePaymentTx = QStringLiteral("restore_payment_tx");
const QString EmailByPhone = QStringLiteral("get_email_by_phone");
const QString CustomerEmailByPhone = QStringLiteral("get_customer_email_by_phone");
const QString DeleteUserAccount = QStringLiteral("delete_user_account");

QVariantMap success(QVariantMap extra = {})
{
    extra.insert(QStringLiteral("success"), true);
    return extra;
}

QVariantMap refusal(const char* code)
{
    return QVariantMap{{QStringLiteral("success"), false},
                       {QStringLiteral("error"), QString::fromLatin1(code)}};
}

const ColumnDef* columnOf(const QString& table, const QString& column)
{
    const TableDef* t = Schema::instance().table(table);
    return t ? t->column(column) : nullptr;
}

// A parameter coerced to the type of the column it is compared with or stored in.
Result<QVariant> coerced(const char* table, const char* column, const QVariant& value)
{
    const ColumnDef* c = columnOf(QString::fromLatin1(table), QString::fromLatin1(column));
    if (!c)
        return Error::of(
            errc::Internal,
            QStringLiteral("missing column %1.%2").arg(QLatin1String(table), QLatin1String(column)));
    return coerceForColumn(*c, value);
}

QVariant decoded(const char* table, const char* column, const QVariant& raw)
{
    const ColumnDef* c = columnOf(QString::fromLatin1(table), QString::fromLatin1(column));
    return c ? decodeStored(*c, raw) : raw;
}

// Ids are compared as text: the client may hold a numeric id as a number or as text.
QString idText(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return {};
    return v.toString().trimmed();
}

bool isBlank(const QVariant& v)
{
    return idText(v).isEmpty() || idText(v) == QLatin1String("null");
}

std::optional<double> number(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    bool ok = false;
    const double d = v.toString().trimmed().toDouble(&ok);
    if (v.metaType().id() == QMetaType::Double || v.metaType().id() == QMetaType::Float)
        return v.toDouble();
    if (!ok || !std::isfinite(d))
        return std::nullopt;
    return d;
}

// Money is whole dinars with the odd decimal; keep sums free of binary noise.
double roundMoney(double v)
{
    return std::round(v * 1e6) / 1e6;
}

constexpr double MoneyEpsilon = 1e-6;

Error missingArguments(const QString& name, const QStringList& params)
{
    return Error::of(errc::UndefinedFunction,
                     QStringLiteral("Could not find the function public.%1(%2) in the schema cache")
                         .arg(name, params.join(QStringLiteral(", "))));
}

Status requireParams(const QString& name, const QVariantMap& p, const QStringList& required)
{
    for (const QString& key : required)
        if (!p.contains(key))
            return missingArguments(name, p.keys());
    return {};
}

// Tables in an order in which every row can be deleted before the rows it refers to.
QList<const TableDef*> childrenFirst(const QList<const TableDef*>& tables)
{
    QList<const TableDef*> remaining = tables;
    QList<const TableDef*> order;
    while (!remaining.isEmpty()) {
        bool progressed = false;
        for (int i = 0; i < remaining.size(); ++i) {
            const TableDef* t = remaining.at(i);
            bool referenced = false;
            for (const TableDef* other : std::as_const(remaining)) {
                if (other == t)
                    continue;
                for (const ForeignKeyDef& fk : other->foreignKeys)
                    if (fk.refTable == t->name)
                        referenced = true;
            }
            if (!referenced) {
                order.append(t);
                remaining.removeAt(i);
                progressed = true;
                break;
            }
        }
        if (!progressed) { // a cycle: deferred foreign keys cover the rest
            order.append(remaining.takeFirst());
        }
    }
    return order;
}

QString quoted(const QString& identifier)
{
    QString s = identifier;
    s.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + s + QLatin1Char('"');
}

} // namespace

QString nationalIraqiNumber(const QString& rawIn)
{
    QString raw = rawIn.trimmed();
    if (raw.startsWith(QLatin1Char('+')))
        raw.remove(0, 1);
    for (const QChar c : std::as_const(raw))
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return {};
    if (raw.size() == 13 && raw.startsWith(QLatin1String("9647")))
        return raw.mid(3);
    if (raw.size() == 11 && raw.startsWith(QLatin1String("07")))
        return raw.mid(1);
    if (raw.size() == 10 && raw.startsWith(QLatin1Char('7')))
        return raw;
    return {};
}

Procedures::Procedures(Database& db, QueryEngine& engine, const Clock& clock)
    : m_db(db), m_engine(engine), m_clock(clock)
{}

bool Procedures::exists(const QString& name)
{
    static const QSet<QString> names{SavePaymentTx, SavePaymentDelegate,  RestorePaymentTx,
                                     EmailByPhone,  CustomerEmailByPhone, DeleteUserAccount};
    return names.contains(name);
}

Result<QVariant> Procedures::call(const QString& name, const QVariantMap& params, const Caller& caller)
{
    if (name == SavePaymentTx)
        return savePayment(params, caller, false);
    if (name == SavePaymentDelegate)
        return savePayment(params, caller, true);
    if (name == RestorePaymentTx)
        return restorePayment(params, caller);
    if (name == EmailByPhone)
        return emailByPhone(params, "users_full_profile");
    if (name == CustomerEmailByPhone)
        return emailByPhone(params, "Customer_full_profile");
    if (name == DeleteUserAccount)
        return deleteUserAccount(params, caller);
    return missingArguments(name, params.keys());
}

// --- payments ---

Result<QVariant> Procedures::savePayment(const QVariantMap& p, const Caller& caller, bool delegate)
{
    QStringList required{QStringLiteral("p_customer_id"),  QStringLiteral("p_installment_id"),
                         QStringLiteral("p_payment_date"), QStringLiteral("p_amount_paid"),
                         QStringLiteral("p_user_id"),      QStringLiteral("p_due_date")};
    if (delegate)
        required << QStringLiteral("p_delegate_id");
    if (auto st = requireParams(delegate ? SavePaymentDelegate : SavePaymentTx, p, required); !st)
        return st.error();

    if (caller.isAnonymous() || caller.service || idText(p.value(QStringLiteral("p_user_id"))) != caller.uid)
        return QVariant(refusal("user_id_mismatch"));

    auto amountValue = coerced("payments", "amount_paid", p.value(QStringLiteral("p_amount_paid")));
    if (!amountValue)
        return amountValue.error();
    const std::optional<double> amount = number(*amountValue);
    if (!amount || *amount < 0)
        return QVariant(refusal("invalid_amount"));
    auto paymentDate = coerced("payments", "payment_date", p.value(QStringLiteral("p_payment_date")));
    if (!paymentDate)
        return paymentDate.error();
    auto dueDate = coerced("installments", "due_date", p.value(QStringLiteral("p_due_date")));
    if (!dueDate)
        return dueDate.error();
    auto installmentId = coerced("installments", "id", p.value(QStringLiteral("p_installment_id")));
    if (!installmentId)
        return installmentId.error();

    QVariant reply;
    Status st = m_db.transaction([&]() -> Status {
        auto row = m_db.prepare(QStringLiteral("SELECT user_id, customer_id, group_id, remaining_amount, "
                                               "total_with_interest FROM installments WHERE id = ?"));
        if (!row)
            return row.error();
        row->bind(1, *installmentId);
        if (!row->next()) {
            if (row->error())
                return *row->error();
            reply = refusal("installment_not_found");
            return {};
        }
        // Another merchant's contract looks exactly like a missing one.
        if (idText(row->raw(0)) != caller.uid) {
            reply = refusal("installment_not_found");
            return {};
        }
        const QVariant customerId = decoded("installments", "customer_id", row->raw(1));
        const QVariant groupId = decoded("installments", "group_id", row->raw(2));
        std::optional<double> stored = number(decoded("installments", "remaining_amount", row->raw(3)));
        const std::optional<double> total =
            number(decoded("installments", "total_with_interest", row->raw(4)));
        row = Statement();

        if (idText(customerId) != idText(p.value(QStringLiteral("p_customer_id")))) {
            reply = refusal("customer_mismatch");
            return {};
        }
        const QVariant pGroup = p.value(QStringLiteral("p_group_id"));
        if (isBlank(groupId) ? !isBlank(pGroup) : idText(groupId) != idText(pGroup)) {
            reply = refusal("group_mismatch");
            return {};
        }

        QVariant delegateId;
        if (delegate) {
            auto delegateKey = coerced("delegates", "id", p.value(QStringLiteral("p_delegate_id")));
            if (!delegateKey)
                return delegateKey.error();
            auto d = m_db.prepare(QStringLiteral("SELECT user_id, isactive FROM delegates WHERE id = ?"));
            if (!d)
                return d.error();
            d->bind(1, *delegateKey);
            const bool found = d->next();
            if (d->error())
                return *d->error();
            const bool active = found && idText(d->raw(0)) == caller.uid &&
                                decoded("delegates", "isactive", d->raw(1)).toBool();
            if (!active) {
                reply = refusal("delegate_inactive");
                return {};
            }
            delegateId = *delegateKey;
        }

        // Old rows may have no remaining amount; then it is what the payments leave of the price.
        if (!stored) {
            auto paid = m_db.scalar(
                QStringLiteral("SELECT COALESCE(SUM(amount_paid), 0) FROM payments WHERE installment_id = ? "
                               "AND user_id = ?"),
                {*installmentId, caller.uid});
            if (!paid)
                return paid.error();
            stored = total ? std::optional<double>(*total - paid->toDouble()) : std::optional<double>(0.0);
        }
        if (*amount > *stored + MoneyEpsilon) {
            reply = refusal("amount_exceeds_remaining");
            return {};
        }

        const QDateTime now = m_clock.now();
        // Only the merchant's own payments count, also in a file that holds rows from before
        // references were kept within one merchant.
        auto recent =
            m_db.prepare(QStringLiteral("SELECT created_at FROM payments WHERE installment_id = ? "
                                        "AND user_id = ? AND payment_date = ? AND amount_paid = ?"));
        if (!recent)
            return recent.error();
        recent->bindAll({*installmentId, caller.uid, *paymentDate, *amountValue});
        while (recent->next()) {
            QDateTime at = QDateTime::fromString(recent->text(0), Qt::ISODateWithMs);
            if (!at.isValid())
                continue;
            const qint64 age = at.msecsTo(now);
            if (age >= 0 && age < DuplicateWindowMs) {
                reply = refusal("duplicate");
                return {};
            }
        }
        if (recent->error())
            return *recent->error();
        recent = Statement();

        const double remaining = roundMoney(*stored - *amount);
        if (const auto claimed = number(p.value(QStringLiteral("p_remaining_amount")));
            claimed && std::abs(*claimed - remaining) > 0.005) {
            diag::log(
                QStringLiteral(
                    "⚠️ المبلغ المتبقي المرسل لا يطابق المخزن، اعتمد المخزن: %1 بدل "
                    "%2")
                    .arg(remaining, 0, 'f', 2)
                    .arg(*claimed, 0, 'f', 2));
        }

        Query insert;
        insert.table = QStringLiteral("payments");
        insert.kind = QueryKind::Insert;
        insert.returning = true;
        insert.columns = QStringLiteral("id");
        QString notes = p.value(QStringLiteral("p_notes")).toString();
        insert.rows = {RowMap{{QStringLiteral("installment_id"), *installmentId},
                              {QStringLiteral("customer_id"), customerId},
                              {QStringLiteral("group_id"), isBlank(groupId) ? QVariant() : groupId},
                              {QStringLiteral("delegate_id"), delegateId},
                              {QStringLiteral("amount_paid"), *amountValue},
                              {QStringLiteral("payment_date"), *paymentDate},
                              {QStringLiteral("notes"), notes},
                              {QStringLiteral("user_id"), caller.uid},
                              {QStringLiteral("created_at"), now.toUTC().toString(Qt::ISODateWithMs)}}};
        auto inserted = m_engine.execute(insert, Caller::system());
        if (!inserted)
            return inserted.error();

        auto remainingValue = coerced("installments", "remaining_amount", remaining);
        if (!remainingValue)
            return remainingValue.error();
        if (auto s = m_db.run(
                QStringLiteral("UPDATE installments SET remaining_amount = ?, due_date = ? WHERE id = ?"),
                {*remainingValue, *dueDate, *installmentId});
            !s)
            return s;
        const QVariant paymentId =
            inserted->isEmpty() ? QVariant() : inserted->first().value(QStringLiteral("id"));
        reply = success(
            {{QStringLiteral("payment_id"), paymentId}, {QStringLiteral("remaining_amount"), remaining}});
        return {};
    });
    if (!st)
        return st.error();
    return reply;
}

Result<QVariant> Procedures::restorePayment(const QVariantMap& p, const Caller& caller)
{
    if (auto st =
            requireParams(RestorePaymentTx, p, {QStringLiteral("p_payment_id"), QStringLiteral("p_user_id")});
        !st)
        return st.error();
    if (caller.isAnonymous() || caller.service || idText(p.value(QStringLiteral("p_user_id"))) != caller.uid)
        return QVariant(refusal("user_id_mismatch"));
    auto paymentId = coerced("payments", "id", p.value(QStringLiteral("p_payment_id")));
    if (!paymentId)
        return paymentId.error();

    QVariant reply;
    Status st = m_db.transaction([&]() -> Status {
        auto row = m_db.prepare(
            QStringLiteral("SELECT user_id, installment_id, amount_paid FROM payments WHERE id = ?"));
        if (!row)
            return row.error();
        row->bind(1, *paymentId);
        if (!row->next() || idText(row->raw(0)) != caller.uid) {
            if (row->error())
                return *row->error();
            reply = refusal("payment_not_found");
            return {};
        }
        const QVariant installmentId = row->raw(1);
        const double amount = number(decoded("payments", "amount_paid", row->raw(2))).value_or(0);
        row = Statement();
        if (auto s = m_db.run(QStringLiteral("DELETE FROM payments WHERE id = ?"), {*paymentId}); !s)
            return s;
        auto contract = m_db.prepare(
            QStringLiteral("SELECT remaining_amount FROM installments WHERE id = ? AND user_id = ?"));
        if (!contract)
            return contract.error();
        contract->bindAll({installmentId, caller.uid});
        if (contract->next()) {
            const double current =
                number(decoded("installments", "remaining_amount", contract->raw(0))).value_or(0);
            contract = Statement();
            auto value = coerced("installments", "remaining_amount", roundMoney(current + amount));
            if (!value)
                return value.error();
            if (auto s =
                    m_db.run(QStringLiteral(
                                 "UPDATE installments SET remaining_amount = ? WHERE id = ? AND user_id = ?"),
                             {*value, installmentId, caller.uid});
                !s)
                return s;
        } else if (contract->error()) {
            return *contract->error();
        }
        reply = success();
        return {};
    });
    if (!st)
        return st.error();
    return reply;
}

// --- accounts ---

Result<QVariant> Procedures::emailByPhone(const QVariantMap& p, const char* profileTable)
{
    const QString table = QString::fromLatin1(profileTable);
    if (!p.contains(QStringLiteral("p_raw")))
        return missingArguments(
            table == QLatin1String("users_full_profile") ? EmailByPhone : CustomerEmailByPhone, p.keys());
    const QString national = nationalIraqiNumber(p.value(QStringLiteral("p_raw")).toString());
    const TableDef* def = Schema::instance().table(table);
    if (national.isEmpty() || !def)
        return QVariant();
    const QString profileEmail =
        def->column(QStringLiteral("email")) ? QStringLiteral("p.email") : QStringLiteral("NULL");
    auto stmt =
        m_db.prepare(QStringLiteral("SELECT %1, u.email FROM %2 p LEFT JOIN auth_users u ON u.id = p.id "
                                    "WHERE p.phone = ? LIMIT 2")
                         .arg(profileEmail, quoted(table)));
    if (!stmt)
        return stmt.error();
    stmt->bind(1, QStringLiteral("+964") + national);
    if (!stmt->next()) {
        if (stmt->error())
            return *stmt->error();
        return QVariant();
    }
    const QString email = stmt->text(0).trimmed().isEmpty() ? stmt->text(1) : stmt->text(0).trimmed();
    // A phone is one account's; should a file from before that rule hold it twice, no sign-in
    // resolves to either.
    if (stmt->next())
        return QVariant();
    if (stmt->error())
        return *stmt->error();
    return email.isEmpty() ? QVariant() : QVariant(email);
}

Result<QVariant> Procedures::deleteUserAccount(const QVariantMap& p, const Caller& caller)
{
    if (auto st = requireParams(DeleteUserAccount, p, {QStringLiteral("p_user_id")}); !st)
        return st.error();
    // Only the signed-in account itself, whatever id the client sends.
    if (caller.isAnonymous() || caller.service || idText(p.value(QStringLiteral("p_user_id"))) != caller.uid)
        return QVariant(refusal("user_id_mismatch"));
    const QVariant reason = p.value(QStringLiteral("p_reason"));

    QList<const TableDef*> owned;
    for (const TableDef& t : Schema::instance().tables())
        if (!t.internal &&
            (t.column(QStringLiteral("user_id")) || t.name == QLatin1String("users_full_profile")))
            owned.append(&t);
    const QList<const TableDef*> order = childrenFirst(owned);

    Status st = m_db.transaction([&]() -> Status {
        // Deferred checks let rows that refer to each other go in one pass; the commit still
        // refuses anything left dangling.
        if (auto s = m_db.exec(QStringLiteral("PRAGMA defer_foreign_keys = ON")); !s)
            return s;
        for (const TableDef* t : order) {
            const bool profile = t->name == QLatin1String("users_full_profile");
            const QString key = profile && !t->column(QStringLiteral("user_id")) ? QStringLiteral("id")
                                                                                 : QStringLiteral("user_id");
            QString sql = QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(quoted(t->name), quoted(key));
            if (profile && key != QLatin1String("id"))
                sql += QStringLiteral(" OR id = ?");
            QVariantList args{caller.uid};
            if (profile && key != QLatin1String("id"))
                args << caller.uid;
            if (auto s = m_db.run(sql, args); !s)
                return s;
        }
        const QString r = reason.isNull() ? QString() : reason.toString().trimmed();
        if (auto s = m_db.run(
                QStringLiteral("INSERT INTO account_deletions(user_id, reason, deleted_at) VALUES (?, ?, ?)"),
                {caller.uid, r.isEmpty() ? QVariant() : QVariant(r),
                 m_clock.now().toUTC().toString(Qt::ISODateWithMs)});
            !s)
            return s;
        return m_db.run(QStringLiteral("DELETE FROM auth_users WHERE id = ?"), {caller.uid});
    });
    if (!st)
        return st.error();
    diag::log(QStringLiteral("✅ تم حذف الحساب وكل بياناته"));
    return QVariant(success());
}

} // namespace velto::local
