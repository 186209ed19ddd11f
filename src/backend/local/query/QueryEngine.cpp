#include "backend/local/query/QueryEngine.h"

#include "backend/ErrorCodes.h"
#include "backend/local/query/QueryCompiler.h"
#include "backend/local/query/RowDecoder.h"
#include "backend/local/query/ValueCodec.h"
#include "backend/local/store/Database.h"
#include "core/Clock.h"

#include <QDataStream>
#include <QIODevice>
#include <QJsonArray>
#include <QJsonDocument>

#include <optional>
#include <sqlite3.h>

namespace velto::local {

namespace {

QString keyText(const Statement& stmt, int i)
{
    return stmt.isNull(i) ? QString() : stmt.text(i);
}

QString jsonArray(const QStringList& values)
{
    QJsonArray array;
    for (const QString& v : values)
        array.append(v);
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

QString rowidArray(const QVariantList& rowids)
{
    QJsonArray array;
    for (const QVariant& v : rowids)
        array.append(v.toLongLong());
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

// The request's values for `table`, coerced to the stored forms; unknown columns are refused.
Result<QList<std::pair<const ColumnDef*, QVariant>>> storedValues(const TableDef& table, const RowMap& values)
{
    QList<std::pair<const ColumnDef*, QVariant>> out;
    for (int i = 0; i < values.size(); ++i) {
        const ColumnDef* c = table.column(values.keyAt(i));
        if (!c)
            return Error::of(errc::UndefinedColumn,
                             QStringLiteral("column \"%1\" of relation \"%2\" does not exist")
                                 .arg(values.keyAt(i), table.name));
        auto stored = coerceForColumn(*c, values.valueAt(i));
        if (!stored)
            return stored.error();
        out.append({c, *stored});
    }
    return out;
}

// What a page that continues a list shares with the pages before it (SharedValues::carriedOver):
// held for a whole list, a million payments' values named every one of their hundred thousand
// contracts, each growth of their tables cost more than the last, and letting go of them at the
// list's end held the thread for a tenth of a second.
constexpr qsizetype MaxSharedOverPages = 16384;

// A select whose embeds take statements of their own reads the file once for all of them, as a
// join would: outside a transaction, each statement would read the state of its own moment.
class OneRead
{
public:
    OneRead(Database& db, bool wanted) : m_db(db)
    {
        if (wanted && sqlite3_get_autocommit(db.handle()))
            m_open = bool(db.run(QStringLiteral("BEGIN")));
    }
    ~OneRead()
    {
        if (m_open && !m_db.run(QStringLiteral("COMMIT")))
            (void)m_db.run(QStringLiteral("ROLLBACK"));
    }
    OneRead(const OneRead&) = delete;
    OneRead& operator=(const OneRead&) = delete;

private:
    Database& m_db;
    bool m_open = false;
};

} // namespace

struct QueryEngine::Fetched
{
    RowList rows;
    QStringList parentKeys;
    QList<int> keyed; // a to-one embed's read by key: the key row of each row
    QVariantList lastOrderKeys;
};

QueryEngine::QueryEngine(Database& db, const Clock& clock, Options options)
    : m_db(db), m_clock(clock), m_options(std::move(options)),
      m_schema(m_options.schema ? *m_options.schema : Schema::instance())
{}

Result<QueryEngine::Fetched> QueryEngine::run(const Plan& plan, const QString& parentKeys,
                                              SharedValues* shared, const QVariantList* keys,
                                              SharedValues::KeyedRows* keyedBy)
{
    QString sql = plan.statement.sql;
    QVariantList params = plan.statement.params;
    if (plan.parentKeysParam >= 0)
        params[plan.parentKeysParam] = parentKeys;
    if (keys) {
        SqlText byKeys = plan.byKeys(*keys);
        sql = std::move(byKeys.sql);
        params = std::move(byKeys.params);
    }
    auto stmt = m_db.prepare(sql);
    if (!stmt)
        return stmt.error();
    stmt->bindAll(params);

    const RowDecoder decoder(plan, shared);
    Fetched out;
    // A page's limit: its rows are reserved at once, and a next page can only continue after
    // the last row of a full page, so only that row's order keys are read, while the page's
    // statement still holds its read of the file.
    const qint64 limit = plan.windowParam >= 0 ? params.at(plan.windowParam).toLongLong() : -1;
    constexpr qint64 MaxReserved = 10000;
    if (limit > 0)
        out.rows.reserve(qMin(limit, MaxReserved));
    QList<QStringList> manyKeys(plan.toMany.size());
    // The rows decoded before their to-one embed read by key had read their key.
    struct Unread
    {
        int row;
        int embed;
        int keyed;
    };
    QList<Unread> unread;
    KeyedRefs refs;
    while (stmt->next()) {
        out.rows.append(decoder.row(*stmt, &refs));
        for (int t = 0; t < refs.size(); ++t)
            if (refs.at(t) >= 0 && !shared->byKey.at(t).rows.at(refs.at(t)).read)
                unread.append({int(out.rows.size() - 1), t, refs.at(t)});
        for (int t = 0; t < plan.toMany.size(); ++t)
            manyKeys[t].append(keyText(*stmt, plan.toMany.at(t).keyIndex));
        if (keyedBy)
            out.keyed.append(keyedBy->find(*stmt, plan.parentKeyIndex));
        else if (plan.parentKeyIndex >= 0)
            out.parentKeys.append(keyText(*stmt, plan.parentKeyIndex));
        if (plan.lastRowIndex >= 0 && out.rows.size() == limit) {
            auto keys = orderKeysOf(plan, stmt->raw(plan.lastRowIndex));
            if (!keys)
                return keys.error();
            out.lastOrderKeys = std::move(*keys);
        }
    }
    if (stmt->error())
        return *stmt->error();
    *stmt = Statement(); // back to the store's cache before the embeds' statements

    // Each to-one embed read by key is one more statement for the keys not read yet.
    for (int t = 0; t < plan.toOneByKey.size(); ++t)
        if (auto st = readByKey(plan, t, *shared); !st)
            return st.error();
    for (const Unread& u : std::as_const(unread)) {
        const QVariant& embedded = shared->byKey.at(u.embed).rows.at(u.keyed).row;
        if (!embedded.isNull()) {
            RowMap& row = out.rows[u.row];
            row.insert(row.keyAt(plan.toOneByKey.at(u.embed).field), embedded);
        }
    }

    // Each to-many embed is one more statement for all the parents together.
    for (int t = 0; t < plan.toMany.size(); ++t) {
        const Plan::ToMany& many = plan.toMany.at(t);
        QStringList distinct;
        QSet<QString> seen;
        for (const QString& k : manyKeys.at(t))
            if (!k.isNull() && !seen.contains(k)) {
                seen.insert(k);
                distinct.append(k);
            }
        QHash<QString, RowList> groups;
        if (!distinct.isEmpty()) {
            SharedValues sharedByChildren;
            auto children = run(*many.plan, jsonArray(distinct), &sharedByChildren);
            if (!children)
                return children.error();
            for (int i = 0; i < children->rows.size(); ++i)
                groups[children->parentKeys.at(i)].append(children->rows.at(i));
        }
        for (int r = 0; r < out.rows.size(); ++r) {
            const QString& k = manyKeys.at(t).at(r);
            if (k.isNull() || !groups.contains(k))
                continue;
            decoder.placeToMany(out.rows[r], t, groups.value(k));
        }
    }
    return out;
}

Status QueryEngine::readByKey(const Plan& plan, int embed, SharedValues& shared)
{
    SharedValues::KeyedRows& keyed = shared.byKey[embed];
    if (keyed.unread.isEmpty())
        return {};
    const Plan& of = *plan.toOneByKey.at(embed).plan;
    if (!keyed.embedded)
        keyed.embedded = std::make_shared<SharedValues>();
    // One parameter per key (a key is bound as stored, so it compares as the join compares it),
    // in lists of a few lengths padded with nulls, which match nothing: a handful of statement
    // texts per embed, each below the store's limit on parameters.
    const int limit =
        sqlite3_limit(m_db.handle(), SQLITE_LIMIT_VARIABLE_NUMBER, -1) - int(of.statement.params.size());
    int longest = 8;
    for (const int length : {64, 512})
        if (length <= limit)
            longest = length;
    const QList<int> pending = std::exchange(keyed.unread, {});
    for (qsizetype start = 0; start < pending.size(); start += longest) {
        const qsizetype count = qMin<qsizetype>(longest, pending.size() - start);
        qsizetype length = 8;
        while (length < count)
            length *= 8;
        QVariantList keys;
        keys.reserve(length);
        for (qsizetype i = start; i < start + count; ++i)
            keys.append(keyed.rows.at(pending.at(i)).stored);
        keys.resize(length);
        auto rows = run(of, {}, keyed.embedded.get(), &keys, &keyed);
        if (!rows)
            return rows.error();
        for (int i = 0; i < rows->rows.size(); ++i)
            if (rows->keyed.at(i) >= 0)
                keyed.rows[rows->keyed.at(i)].row = QVariant::fromValue(rows->rows.at(i));
    }
    // Each key asked for is read, with its row or none; a row's key is one asked for, and one
    // that read as new all the same has its row too.
    for (const int k : pending + std::exchange(keyed.unread, {}))
        keyed.rows[k].read = true;
    return {};
}

Result<QVariantList> QueryEngine::orderKeysOf(const Plan& plan, const QVariant& row)
{
    auto stmt = m_db.prepare(plan.orderKeysOfRow.sql);
    if (!stmt)
        return stmt.error();
    QVariantList params = plan.orderKeysOfRow.params;
    params[0] = row;
    stmt->bindAll(params);
    QVariantList keys;
    if (stmt->next())
        for (int i = 0; i < plan.orderKeyCount; ++i)
            keys.append(stmt->raw(i));
    if (stmt->error())
        return *stmt->error();
    return keys; // empty when the row is not found: the next page then skips its offset
}

Result<RowList> QueryEngine::execute(const Query& query, const Caller& caller)
{
    const TableDef* table = m_schema.table(query.table);
    if (!table)
        return Error::of(errc::UndefinedTable,
                         QStringLiteral("relation \"public.%1\" does not exist").arg(query.table));
    switch (query.kind) {
    case QueryKind::Select:
        return select(*table, query, caller, nullptr);
    case QueryKind::Insert:
        return insert(*table, query, caller, false);
    case QueryKind::Upsert:
        return insert(*table, query, caller, true);
    case QueryKind::Update:
        return update(*table, query, caller);
    case QueryKind::Delete:
        return remove(*table, query, caller);
    }
    return Error::of(errc::Internal, QStringLiteral("unknown request kind"));
}

namespace {

RowSecurity::Context contextOf(const Query& query, const QString& appKey)
{
    RowSecurity::Context context;
    for (auto it = query.headers.cbegin(); it != query.headers.cend(); ++it)
        if (it.key().compare(QLatin1String("x-app-key"), Qt::CaseInsensitive) == 0)
            context.appKeyValid = !appKey.isEmpty() && it.value() == appKey;
    for (const Filter& f : query.filters)
        if (f.op == FilterOp::Eq && !f.column.contains(QLatin1Char('.')))
            context.eqColumns.insert(f.column);
    return context;
}

} // namespace

Result<RowList> QueryEngine::select(const TableDef& table, const Query& query, const Caller& caller,
                                    const QVariantList* rowids)
{
    if (query.offset && *query.offset < 0)
        return Error::of(errc::RangeNotSatisfiable,
                         QStringLiteral("Requested range not satisfiable: the first row is row 0"));
    RowSecurity::Context context = contextOf(query, m_options.appKey);
    if (rowids)
        context.eqColumns.clear();
    if (!caller.service && !caller.isAnonymous()) {
        auto portal = m_db.scalar(
            QStringLiteral("SELECT EXISTS (SELECT 1 FROM \"Customer_full_profile\" WHERE \"id\" = ?)"),
            {caller.uid});
        if (portal)
            context.portalCustomer = portal->toLongLong() != 0;
    }
    // The next page of a request whose statement is known: only the keys it continues after
    // and its window change.
    const QByteArray shape = rowids ? QByteArray() : requestShape(table, query, caller, context);
    std::optional<Plan> plan;
    QString request;
    auto shared = std::make_shared<SharedValues>();
    if (!shape.isEmpty() && query.limit) {
        for (auto cursor = m_cursors.cbegin(); cursor != m_cursors.cend(); ++cursor) {
            if (!cursor->continuedPlan || !continues(*cursor, shape, query))
                continue;
            const Plan& known = *cursor->continuedPlan;
            const qsizetype keys = cursor->lastKeys.size();
            if (keys != known.orderKeyCount || known.afterParam < 0 ||
                known.afterParam + keys > known.statement.params.size() || known.windowParam < 0 ||
                known.windowParam + 2 > known.statement.params.size())
                break;
            plan = known;
            for (qsizetype k = 0; k < keys; ++k)
                plan->statement.params[known.afterParam + k] = cursor->lastKeys.at(k);
            plan->statement.params[known.windowParam] = qMax<qint64>(0, *query.limit);
            plan->statement.params[known.windowParam + 1] = qint64(0);
            request = cursor.key();
            shared = SharedValues::carriedOver(cursor->shared, MaxSharedOverPages);
            break;
        }
    }
    if (!plan) {
        auto compiled = compilePage(table, query, caller, context, rowids, shape, request, shared);
        if (!compiled)
            return compiled.error();
        plan = std::move(*compiled);
    }
    // The state of the file the page is read from, taken before the read: a write by another
    // connection while the page is read makes the next page skip its offset again.
    const qint64 changesBefore = request.isEmpty() ? -1 : totalChanges();
    const qint64 versionBefore = request.isEmpty() ? -1 : m_db.dataVersion();
    const OneRead once(m_db, !plan->toOneByKey.isEmpty() || !plan->toMany.isEmpty());
    auto fetched = run(*plan, {}, shared.get());
    if (!fetched)
        return fetched.error();
    if (!request.isEmpty()) {
        m_cursors.remove(request);
        if (query.limit && *query.limit > 0 && fetched->rows.size() == *query.limit) {
            constexpr int MaxCursors = 8;
            if (m_cursors.size() >= MaxCursors)
                m_cursors.erase(m_cursors.begin());
            PageCursor next{query.offset.value_or(0) + *query.limit,
                            fetched->lastOrderKeys,
                            changesBefore,
                            versionBefore,
                            shared,
                            shape,
                            plan->continued ? std::make_shared<const Plan>(std::move(*plan)) : nullptr};
            m_cursors.insert(request, std::move(next));
        }
    }
    return std::move(fetched->rows);
}

Result<Plan> QueryEngine::compilePage(const TableDef& table, const Query& query, const Caller& caller,
                                      const RowSecurity::Context& context, const QVariantList* rowids,
                                      const QByteArray& shape, QString& request,
                                      std::shared_ptr<SharedValues>& shared)
{
    QueryCompiler compiler(m_schema, caller, context);
    // A page windowed after its joins where no index walks its order would join every row
    // before sorting; such a page is chosen on the main table first.
    const auto compile = [&](const QVariantList* after) {
        compiler.setPagesInOrder(true);
        auto compiled = compiler.compileSelect(table, query, rowids, after);
        if (compiled && compiled->pageInOrder && !indexWalksOrder(*compiled)) {
            compiler.setPagesInOrder(false);
            compiled = compiler.compileSelect(table, query, rowids, after);
        }
        return compiled;
    };
    auto plan = compile(nullptr);
    if (!plan)
        return plan.error();

    if (plan->windowParam >= 0 && plan->lastRowIndex >= 0) {
        // The request without its window: the same text and values page after page.
        request = plan->pageRequest.sql;
        for (const QVariant& param : std::as_const(plan->pageRequest.params))
            request += QLatin1Char('\x1f') + QString::fromLatin1(param.typeName()) + QLatin1Char(':') +
                       param.toString();
        // The same statement may come from requests whose rows differ in shape (the names of
        // an embed's columns): only the same request continues, with the rows it shares.
        const auto cursor = m_cursors.constFind(request);
        // Continuing after the last row pays where an index walks the order. Where the rows are
        // sorted anyway (a day's payments found by their day, then put in the order of their
        // entry), the condition on the order's keys only lures the planner onto the order's own
        // index and through every row before the page: such a page skips its offset instead.
        if (cursor != m_cursors.cend() && continues(*cursor, shape, query) && pageWalksOrder(*plan)) {
            auto continued = compile(&cursor->lastKeys);
            if (continued && continued->continued) {
                plan = std::move(continued);
                shared = SharedValues::carriedOver(cursor->shared, MaxSharedOverPages);
            }
        }
    }
    return plan;
}

bool QueryEngine::continues(const PageCursor& cursor, const QByteArray& shape, const Query& query)
{
    return cursor.shape == shape && query.offset.value_or(0) == cursor.nextOffset &&
           totalChanges() == cursor.changes && m_db.dataVersion() == cursor.dataVersion;
}

QByteArray QueryEngine::requestShape(const TableDef& table, const Query& query, const Caller& caller,
                                     const RowSecurity::Context& context)
{
    QByteArray shape;
    QDataStream out(&shape, QIODevice::WriteOnly);
    out << table.name << query.columns << caller.uid << caller.service << context.appKeyValid
        << context.portalCustomer.has_value() << context.portalCustomer.value_or(false)
        << query.limit.has_value() << query.offset.has_value() << qint64(query.filters.size());
    for (const Filter& f : query.filters)
        out << f.column << qint32(f.op) << f.value;
    out << qint64(query.order.size());
    for (const OrderBy& o : query.order)
        out << o.column << qint32(o.direction) << qint32(o.nulls);
    if (out.status() != QDataStream::Ok)
        return {};
    return shape;
}

bool QueryEngine::indexWalksOrder(const Plan& plan)
{
    const auto known = m_walksOrder.constFind(plan.statement.sql);
    if (known != m_walksOrder.cend())
        return *known;
    bool walks = false;
    if (auto stmt = m_db.prepare(QStringLiteral("EXPLAIN QUERY PLAN ") + plan.statement.sql)) {
        stmt->bindAll(plan.statement.params);
        walks = true;
        while (stmt->next())
            if (stmt->text(3).contains(QLatin1String("TEMP B-TREE FOR")) &&
                stmt->text(3).contains(QLatin1String("ORDER BY")))
                walks = false;
        walks = walks && !stmt->error();
    }
    m_walksOrder.insert(plan.statement.sql, walks);
    return walks;
}

bool QueryEngine::pageWalksOrder(const Plan& plan)
{
    const auto known = m_pageWalksOrder.constFind(plan.statement.sql);
    if (known != m_pageWalksOrder.cend())
        return *known;
    // The plan's lines name their parent: a sort under the page's own selection (materialized or
    // run as a co-routine) is the page's; the one at the top only orders the page's joined rows.
    struct Line
    {
        qint64 id;
        qint64 parent;
        QString detail;
    };
    QList<Line> lines;
    bool read = false;
    if (auto stmt = m_db.prepare(QStringLiteral("EXPLAIN QUERY PLAN ") + plan.statement.sql)) {
        stmt->bindAll(plan.statement.params);
        while (stmt->next())
            lines.append({stmt->int64(0), stmt->int64(1), stmt->text(3)});
        read = !stmt->error();
    }
    std::optional<qint64> page;
    for (const Line& line : std::as_const(lines))
        if ((line.detail.startsWith(QLatin1String("MATERIALIZE")) ||
             line.detail.startsWith(QLatin1String("CO-ROUTINE"))) &&
            line.detail.contains(QLatin1String("page")))
            page = line.id;
    bool walks = read;
    for (const Line& line : std::as_const(lines))
        if (line.detail.contains(QLatin1String("TEMP B-TREE FOR")) &&
            line.detail.contains(QLatin1String("ORDER BY")) && (!page || line.parent == *page))
            walks = false;
    m_pageWalksOrder.insert(plan.statement.sql, walks);
    return walks;
}

qint64 QueryEngine::totalChanges() const
{
    return sqlite3_total_changes64(m_db.handle());
}

Status QueryEngine::returning(const TableDef& table, const Query& query, const Caller& caller,
                              const QVariantList& rowids, RowList& out)
{
    if (!query.returning)
        return {};
    auto rows = select(table, query, caller, &rowids);
    if (!rows)
        return rows.error();
    out = std::move(*rows);
    return {};
}

Result<RowList> QueryEngine::insert(const TableDef& table, const Query& query, const Caller& caller,
                                    bool upsert)
{
    QStringList conflict;
    if (upsert) {
        for (const QString& c : query.onConflict.split(QLatin1Char(','), Qt::SkipEmptyParts))
            conflict.append(c.trimmed());
        if (conflict.isEmpty())
            conflict = {table.primaryKey};
        for (const QString& c : conflict)
            if (!table.column(c))
                return Error::of(errc::UndefinedColumn,
                                 QStringLiteral("column %1.%2 does not exist").arg(table.name, c));
        if (!table.isUniqueKey(conflict))
            return Error::of(errc::InvalidColumnReference,
                             QStringLiteral("there is no unique or exclusion constraint matching the ON "
                                            "CONFLICT columns"));
    }
    QStringList quotedConflict;
    for (const QString& c : conflict)
        quotedConflict.append(sqlIdentifier(c));

    QVariantList rowids;
    RowList returned;
    Status st = m_db.transaction([&]() -> Status {
        if (auto allowed = RowSecurity::checkInsert(m_db, caller, table); !allowed)
            return allowed;
        for (const RowMap& row : query.rows) {
            if (auto allowed = RowSecurity::checkWrite(caller, table, RowSecurity::Action::Insert, row);
                !allowed)
                return allowed;
            // An upsert may update what it sends: the columns no update writes are refused, as an
            // update of them is.
            if (upsert && !query.ignoreDuplicates) {
                QStringList written = row.keys();
                for (const QString& c : std::as_const(conflict))
                    written.removeAll(c);
                if (auto allowed = RowSecurity::checkUpdatedColumns(caller, table, written); !allowed)
                    return allowed;
            }
            auto values = storedValues(table, row);
            if (!values)
                return values.error();
            QStringList columns, exprs, updatable;
            QVariantList params;
            for (const auto& [column, value] : *values) {
                columns.append(sqlIdentifier(column->name));
                if (const InsertRule* rule = table.insertRule(column->name)) {
                    exprs.append(QLatin1Char('(') + rule->sql + QLatin1Char(')'));
                    for (const QString& source : rule->sources) {
                        const qsizetype at = row.keys().indexOf(source);
                        params.append(at < 0 ? QVariant() : values->at(at).second);
                    }
                } else {
                    exprs.append(QStringLiteral("?"));
                    params.append(value);
                }
                if (!conflict.contains(column->name))
                    updatable.append(column->name);
            }
            // "now" of the store's clock, so every default of one request agrees with the app.
            for (const ColumnDef& c : table.columns)
                if (c.defaultValue == ColumnDefault::Now && !row.contains(c.name)) {
                    columns.append(sqlIdentifier(c.name));
                    exprs.append(QStringLiteral("?"));
                    params.append(storedNow(c, m_clock.now()));
                }
            for (const DerivedColumn& d : table.derivedOnInsert) {
                const int source = row.keys().indexOf(d.source);
                if (source < 0)
                    continue;
                columns.append(sqlIdentifier(d.column));
                exprs.append(d.sql);
                params.append(values->at(source).second);
            }
            SqlText sql;
            sql.append(columns.isEmpty()
                           ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(sqlIdentifier(table.name))
                           : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                 .arg(sqlIdentifier(table.name), columns.join(QStringLiteral(", ")),
                                      exprs.join(QStringLiteral(", "))),
                       params);
            if (upsert) {
                sql.append(
                    QStringLiteral(" ON CONFLICT (%1)").arg(quotedConflict.join(QStringLiteral(", "))));
                if (query.ignoreDuplicates) {
                    sql.append(QStringLiteral(" DO NOTHING"));
                } else {
                    // Only the columns sent change; the others keep their stored values.
                    QStringList assignments;
                    for (const QString& c : updatable)
                        assignments.append(QStringLiteral("%1 = excluded.%1").arg(sqlIdentifier(c)));
                    if (assignments.isEmpty())
                        assignments.append(QStringLiteral("%1 = excluded.%1").arg(quotedConflict.first()));
                    RowSecurity::Context context;
                    context.writtenColumns = updatable;
                    const RowSecurity::Predicate rule = RowSecurity::predicate(
                        caller, table, sqlIdentifier(table.name), RowSecurity::Action::Update, context);
                    sql.append(QStringLiteral(" DO UPDATE SET %1 WHERE %2")
                                   .arg(assignments.join(QStringLiteral(", ")), rule.sql),
                               rule.params);
                }
            }
            // A repeat of a request the merchant's rows hold already writes nothing: its row answers.
            const int keyAt = table.requestKey.isEmpty() ? -1 : int(row.keys().indexOf(table.requestKey));
            const int ownerAt = int(row.keys().indexOf(QStringLiteral("user_id")));
            const bool keyed = !upsert && keyAt >= 0 && ownerAt >= 0 && !values->at(keyAt).second.isNull();
            if (keyed)
                sql.append(QStringLiteral(" ON CONFLICT (\"user_id\", %1) WHERE %1 IS NOT NULL DO NOTHING")
                               .arg(sqlIdentifier(table.requestKey)));
            sql.append(QStringLiteral(" RETURNING rowid"));
            auto stmt = m_db.prepare(sql.sql);
            if (!stmt)
                return stmt.error();
            stmt->bindAll(sql.params);
            bool written = false;
            while (stmt->next()) {
                rowids.append(stmt->int64(0));
                written = true;
            }
            if (stmt->error())
                return *stmt->error();
            if (!written && keyed) {
                auto first =
                    m_db.scalar(QStringLiteral("SELECT rowid FROM %1 WHERE \"user_id\" = ? AND %2 = ?")
                                    .arg(sqlIdentifier(table.name), sqlIdentifier(table.requestKey)),
                                {values->at(ownerAt).second, values->at(keyAt).second});
                if (!first)
                    return first.error();
                if (first->isValid())
                    rowids.append(first->toLongLong());
                continue;
            }
            if (!written && upsert && !query.ignoreDuplicates)
                return Error::of(
                    errc::PermissionDenied,
                    QStringLiteral("new row violates row-level security policy (USING expression) for "
                                   "table \"%1\"")
                        .arg(table.name));
        }
        if (auto st = returning(table, query, caller, rowids, returned); !st)
            return st;
        return {};
    });
    if (!st)
        return st.error();
    return returned;
}

Result<QVariantList> QueryEngine::matchingRows(const TableDef& table, const Query& query,
                                               const Caller& caller, int action, const QStringList& written)
{
    if (query.limit || query.offset)
        return Error::of(errc::ParseError, QStringLiteral("a limit or an offset is not supported on writes"));
    RowSecurity::Context context = contextOf(query, m_options.appKey);
    context.writtenColumns = written;
    QueryCompiler compiler(m_schema, caller, context);
    auto where = compiler.compileWriteCondition(table, query, RowSecurity::Action(action), context);
    if (!where)
        return where.error();
    auto stmt = m_db.prepare(QStringLiteral("SELECT t0.rowid FROM %1 t0 WHERE %2 ORDER BY t0.rowid")
                                 .arg(sqlIdentifier(table.name), where->sql));
    if (!stmt)
        return stmt.error();
    stmt->bindAll(where->params);
    QVariantList rowids;
    while (stmt->next())
        rowids.append(stmt->int64(0));
    if (stmt->error())
        return *stmt->error();
    return rowids;
}

Result<RowList> QueryEngine::update(const TableDef& table, const Query& query, const Caller& caller)
{
    if (auto allowed = RowSecurity::checkWrite(caller, table, RowSecurity::Action::Update, query.values);
        !allowed)
        return allowed.error();
    auto values = storedValues(table, query.values);
    if (!values)
        return values.error();
    RowList returned;
    Status st = m_db.transaction([&]() -> Status {
        auto rowids =
            matchingRows(table, query, caller, int(RowSecurity::Action::Update), query.values.keys());
        if (!rowids)
            return rowids.error();
        if (!values->isEmpty() && !rowids->isEmpty()) {
            SqlText sql;
            QStringList assignments;
            QVariantList params;
            for (const auto& [column, value] : *values) {
                assignments.append(sqlIdentifier(column->name) + QStringLiteral(" = ?"));
                params.append(value);
            }
            sql.append(QStringLiteral("UPDATE %1 SET %2 WHERE rowid IN (SELECT value FROM json_each(?))")
                           .arg(sqlIdentifier(table.name), assignments.join(QStringLiteral(", "))),
                       params << rowidArray(*rowids));
            if (auto done = m_db.run(sql.sql, sql.params); !done)
                return done;
        }
        if (auto st = returning(table, query, caller, *rowids, returned); !st)
            return st;
        return {};
    });
    if (!st)
        return st.error();
    return returned;
}

Result<RowList> QueryEngine::remove(const TableDef& table, const Query& query, const Caller& caller)
{
    RowList returned;
    Status st = m_db.transaction([&]() -> Status {
        auto rowids = matchingRows(table, query, caller, int(RowSecurity::Action::Delete), {});
        if (!rowids)
            return rowids.error();
        if (rowids->isEmpty())
            return {};
        // The rows answer as they were before they went.
        if (auto st = returning(table, query, caller, *rowids, returned); !st)
            return st;
        return m_db.run(QStringLiteral("DELETE FROM %1 WHERE rowid IN (SELECT value FROM json_each(?))")
                            .arg(sqlIdentifier(table.name)),
                        {rowidArray(*rowids)});
    });
    if (!st)
        return st.error();
    return returned;
}

} // namespace velto::local
