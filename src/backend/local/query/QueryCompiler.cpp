#include "backend/local/query/QueryCompiler.h"

#include "backend/ErrorCodes.h"
#include "backend/local/query/ValueCodec.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace velto::local {

QString quoteIdentifier(const QString& name)
{
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QLatin1String("\"\"")) +
           QLatin1Char('"');
}

namespace {

Error unknownColumn(const TableDef& t, const QString& column)
{
    return Error::of(errc::UndefinedColumn,
                     QStringLiteral("column %1.%2 does not exist").arg(t.name, column));
}

Error secretColumn(const TableDef& t, const QString& column)
{
    return Error::of(errc::PermissionDenied,
                     QStringLiteral("permission denied for column %1 of table %2").arg(column, t.name));
}

// "a.b.col" → ({"a", "b"}, "col")
std::pair<QStringList, QString> splitPath(const QString& dotted)
{
    QStringList parts = dotted.split(QLatin1Char('.'));
    const QString last = parts.takeLast();
    return {parts, last};
}

// The embed a filter applies to; an or-filter names it whole, a comparison before its column.
QStringList filterPath(const Filter& f)
{
    if (f.op == FilterOp::Or)
        return f.column.isEmpty() ? QStringList{} : f.column.split(QLatin1Char('.'));
    return splitPath(f.column).first;
}

QString pathKey(const QStringList& path)
{
    return path.join(QLatin1Char('.'));
}

QString jsonArrayText(const QVariantList& values)
{
    QJsonArray array;
    for (const QVariant& v : values)
        array.append(
            variantToJson(v.metaType().id() == QMetaType::Bool ? QVariant(qint64(v.toBool() ? 1 : 0)) : v));
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

bool isTextual(ColumnType type)
{
    switch (type) {
    case ColumnType::Text:
    case ColumnType::Uuid:
    case ColumnType::Date:
    case ColumnType::Timestamp:
    case ColumnType::TimestampTz:
    case ColumnType::Json:
        return true;
    default:
        return false;
    }
}

// How an embed reaches its table: the parent holds the foreign key (to-one), or the embedded
// table does (to-many, or to-one when its foreign-key column is unique).
struct Relation
{
    const TableDef* target = nullptr;
    const ForeignKeyDef* fk = nullptr;
    bool parentHoldsKey = true;
    bool toOne = true;
};

Result<Relation> resolveRelation(const Schema& schema, const TableDef& parent, const SelectItem& item)
{
    QList<Relation> found;
    const auto add = [&](const TableDef* owner, const ForeignKeyDef& fk) {
        Relation r;
        r.fk = &fk;
        r.parentHoldsKey = owner == &parent;
        r.target = r.parentHoldsKey ? schema.table(fk.refTable) : owner;
        r.toOne = r.parentHoldsKey || owner->isUniqueKey({fk.column});
        if (r.target)
            found.append(r);
    };
    const auto hintMatches = [&](const ForeignKeyDef& fk) {
        return item.hint.isEmpty() || fk.isNamed(item.hint) || fk.column == item.hint;
    };

    if (const TableDef* target = schema.table(item.name)) {
        for (const ForeignKeyDef& fk : parent.foreignKeys)
            if (fk.refTable == target->name && hintMatches(fk))
                add(&parent, fk);
        if (target != &parent)
            for (const ForeignKeyDef& fk : target->foreignKeys)
                if (fk.refTable == parent.name && hintMatches(fk))
                    add(target, fk);
    } else {
        // A foreign-key column of the parent, or a constraint name in either direction.
        for (const ForeignKeyDef& fk : parent.foreignKeys)
            if (fk.column == item.name || fk.isNamed(item.name))
                add(&parent, fk);
        if (found.isEmpty())
            for (const TableDef& t : schema.tables())
                if (!t.internal && &t != &parent)
                    for (const ForeignKeyDef& fk : t.foreignKeys)
                        if (fk.refTable == parent.name && fk.isNamed(item.name))
                            add(&t, fk);
    }
    if (found.isEmpty())
        return Error::of(
            errc::NoRelationship,
            QStringLiteral("Could not find a relationship between '%1' and '%2' in the schema cache")
                .arg(parent.name, item.name));
    if (found.size() > 1)
        return Error::of(
            errc::AmbiguousRelationship,
            QStringLiteral("Could not embed because more than one relationship was found for '%1' and '%2'")
                .arg(parent.name, item.name),
            QStringLiteral("name the constraint: %1!<constraint>").arg(item.name));
    return found.first();
}

} // namespace

struct QueryCompiler::Scope
{
    Plan* plan = nullptr;
    const Query* query = nullptr;
    bool rootPlan = false;
    QStringList selectExprs;
    QVariantList selectParams;
    SqlText joins;
    QHash<QString, int> nodeByPath; // absolute embed path → node of this statement

    int addSelect(const QString& expr, const QVariantList& params = {})
    {
        selectExprs.append(expr);
        selectParams += params;
        return int(selectExprs.size() - 1);
    }
};

QueryCompiler::QueryCompiler(const Schema& schema, const Caller& caller, RowSecurity::Context context)
    : m_schema(schema), m_caller(caller), m_context(std::move(context))
{}

Result<QString> QueryCompiler::columnExpression(Scope& scope, int node, const ColumnDef& column,
                                                bool forFilter, QVariantList& params)
{
    const PlanNode& n = scope.plan->nodes.at(node);
    QString expr = n.alias + QLatin1Char('.') + quoteIdentifier(column.name);
    if (column.secret && !forFilter) {
        // Filters compare digests inside the backend; the digest itself never leaves it.
        if (!column.revealPresence)
            return secretColumn(*n.table, column.name);
        expr = QStringLiteral("CASE WHEN %1 IS NULL OR trim(%1) = '' THEN '' ELSE '%2' END")
                   .arg(expr, QLatin1String(SecretPresenceMarker));
    }
    const RowSecurity::Context context = scope.rootPlan && node == 0 ? m_context : embedContext();
    if (const auto condition =
            RowSecurity::columnCondition(m_caller, *n.table, n.alias, column.name, context)) {
        params += condition->params;
        expr = QStringLiteral("CASE WHEN %1 THEN %2 END").arg(condition->sql, expr);
    }
    return expr;
}

Result<SqlText> QueryCompiler::comparison(Scope& scope, int node, const QString& columnName, FilterOp op,
                                          const QVariant& value)
{
    const TableDef& table = *scope.plan->nodes.at(node).table;
    const ColumnDef* column = table.column(columnName);
    if (!column)
        return unknownColumn(table, columnName);
    // A digest is only compared whole with a typed one's, and only on rows whose other columns
    // the caller may see (the mask below): a pattern or an order would spell it out.
    if (column->secret &&
        (column->neverCompared || (op != FilterOp::Eq && op != FilterOp::Neq && op != FilterOp::Is)))
        return secretColumn(table, columnName);
    SqlText out;
    auto expr = columnExpression(scope, node, *column, true, out.params);
    if (!expr)
        return expr.error();
    const QString& e = *expr;

    switch (op) {
    case FilterOp::Is: {
        QString v = value.isValid() && !value.isNull() ? value.toString().toLower() : QStringLiteral("null");
        if (value.metaType().id() == QMetaType::Bool)
            v = value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
        if (v == QLatin1String("null") || v == QLatin1String("unknown"))
            out.append(e + QStringLiteral(" IS NULL"));
        else if (v == QLatin1String("true"))
            out.append(e + QStringLiteral(" IS TRUE"));
        else if (v == QLatin1String("false"))
            out.append(e + QStringLiteral(" IS FALSE"));
        else
            return Error::of(errc::ParseError, QStringLiteral("is takes null, true or false"));
        return out;
    }
    case FilterOp::In: {
        QVariantList coerced;
        for (const QVariant& item : value.toList()) {
            auto c = coerceForColumn(*column, item);
            if (!c)
                return c.error();
            coerced.append(*c);
        }
        // One parameter per value (a JSON array would cut a text at a NUL); long lists in
        // groups, below SQLite's limit on parameters.
        constexpr int GroupSize = 10000;
        if (coerced.isEmpty()) {
            out.append(QStringLiteral("0"));
            return out;
        }
        QStringList groups;
        for (qsizetype start = 0; start < coerced.size(); start += GroupSize) {
            const qsizetype n = qMin<qsizetype>(GroupSize, coerced.size() - start);
            QStringList marks(n, QStringLiteral("?"));
            groups.append(e + QStringLiteral(" IN (") + marks.join(QLatin1Char(',')) + QLatin1Char(')'));
        }
        // The column expression's own parameters (a mask) repeat with each group.
        const QVariantList exprParams = out.params;
        out.params.clear();
        for (qsizetype start = 0; start < coerced.size(); start += GroupSize) {
            out.params += exprParams;
            out.params += coerced.mid(start, GroupSize);
        }
        out.append(groups.size() == 1
                       ? groups.first()
                       : QLatin1Char('(') + groups.join(QStringLiteral(" OR ")) + QLatin1Char(')'));
        return out;
    }
    case FilterOp::Like:
    case FilterOp::ILike: {
        if (!isTextual(column->type))
            return Error::of(errc::UndefinedFunction,
                             QStringLiteral("operator does not exist: %1 ~~ unknown").arg(column->name));
        out.append(QStringLiteral("velto_like(%1, ?, %2)")
                       .arg(e, op == FilterOp::ILike ? QStringLiteral("1") : QStringLiteral("0")),
                   {value.toString()});
        return out;
    }
    default:
        break;
    }

    auto coerced = coerceForColumn(*column, value);
    if (!coerced)
        return coerced.error();
    static const QHash<int, QString> symbols = {
        {int(FilterOp::Eq), QStringLiteral(" = ?")}, {int(FilterOp::Neq), QStringLiteral(" <> ?")},
        {int(FilterOp::Gt), QStringLiteral(" > ?")}, {int(FilterOp::Gte), QStringLiteral(" >= ?")},
        {int(FilterOp::Lt), QStringLiteral(" < ?")}, {int(FilterOp::Lte), QStringLiteral(" <= ?")},
    };
    out.append(e + symbols.value(int(op)), {*coerced});
    return out;
}

Result<SqlText> QueryCompiler::conditionSql(Scope& scope, int node, const Condition& condition)
{
    SqlText out;
    if (condition.kind == Condition::Kind::Leaf) {
        auto leaf = comparison(scope, node, condition.column, condition.op, condition.value);
        if (!leaf)
            return leaf.error();
        out = std::move(*leaf);
    } else {
        const QString glue =
            condition.kind == Condition::Kind::And ? QStringLiteral(" AND ") : QStringLiteral(" OR ");
        out.append(QStringLiteral("("));
        for (int i = 0; i < condition.children.size(); ++i) {
            auto child = conditionSql(scope, node, condition.children.at(i));
            if (!child)
                return child.error();
            if (i > 0)
                out.append(glue);
            out.append(*child);
        }
        out.append(QStringLiteral(")"));
    }
    if (condition.negated) {
        // NOT of an unknown comparison stays unknown, as in SQL: a NULL column matches neither.
        out.sql = QStringLiteral("NOT (") + out.sql + QLatin1Char(')');
    }
    return out;
}

Result<SqlText> QueryCompiler::filterSql(Scope& scope, int node, const Filter& filter)
{
    if (filter.op == FilterOp::Or) {
        auto tree = parseOrFilter(filter.value.toString());
        if (!tree)
            return tree.error();
        return conditionSql(scope, node, *tree);
    }
    return comparison(scope, node, splitPath(filter.column).second, filter.op, filter.value);
}

Status QueryCompiler::addItems(Scope& scope, int nodeIndex, const QList<SelectItem>& items,
                               const QStringList& path)
{
    QStringList keys;
    QList<PlanNode::Field> fields;
    const auto place = [&](const QString& key, PlanNode::Field field) {
        // A key asked for twice keeps its first place.
        const qsizetype at = keys.indexOf(key);
        if (at >= 0) {
            fields[at] = field;
            return;
        }
        keys.append(key);
        fields.append(field);
    };
    const TableDef& table = *scope.plan->nodes.at(nodeIndex).table;

    for (const SelectItem& item : items) {
        if (item.kind == SelectItem::Kind::Star) {
            for (const ColumnDef& c : table.columns) {
                if (c.secret)
                    continue;
                QVariantList params;
                auto expr = columnExpression(scope, nodeIndex, c, false, params);
                if (!expr)
                    return expr.error();
                place(c.name, {PlanNode::Field::Kind::Column, &c, scope.addSelect(*expr, params), -1});
            }
            continue;
        }
        if (item.kind == SelectItem::Kind::Column) {
            const ColumnDef* c = table.column(item.name);
            if (!c)
                return unknownColumn(table, item.name);
            QVariantList params;
            auto expr = columnExpression(scope, nodeIndex, *c, false, params);
            if (!expr)
                return expr.error();
            place(item.key(), {PlanNode::Field::Kind::Column, c, scope.addSelect(*expr, params), -1});
            continue;
        }

        auto relation = resolveRelation(m_schema, table, item);
        if (!relation)
            return relation.error();
        const QStringList childPath = path + QStringList{item.key()};
        m_knownPaths.insert(pathKey(childPath));
        const QString parentAlias = scope.plan->nodes.at(nodeIndex).alias;
        const ForeignKeyDef& fk = *relation->fk;
        // parent column = child column
        const QString parentColumn = relation->parentHoldsKey ? fk.column : fk.refColumn;
        const QString childColumn = relation->parentHoldsKey ? fk.refColumn : fk.column;

        if (relation->toOne) {
            PlanNode child;
            child.table = relation->target;
            child.alias = QStringLiteral("t%1").arg(scope.plan->nodes.size());
            scope.plan->nodes.append(child);
            const int childIndex = int(scope.plan->nodes.size() - 1);
            scope.nodeByPath.insert(pathKey(childPath), childIndex);

            SqlText on;
            on.append(QStringLiteral(" LEFT JOIN %1 %2 ON %2.%3 = %4.%5")
                          .arg(quoteIdentifier(child.table->name), child.alias, quoteIdentifier(childColumn),
                               parentAlias, quoteIdentifier(parentColumn)));
            const RowSecurity::Predicate rule = RowSecurity::predicate(
                m_caller, *child.table, child.alias, RowSecurity::Action::Select, embedContext());
            on.append(QStringLiteral(" AND ") + rule.sql, rule.params);
            // A filter on an embedded column restricts the embed only: the parent row stays.
            for (const Filter& f : scope.query->filters) {
                const QStringList prefix = filterPath(f);
                if (prefix != childPath)
                    continue;
                auto sql = filterSql(scope, childIndex, f);
                if (!sql)
                    return sql.error();
                on.append(QStringLiteral(" AND "));
                on.append(*sql);
            }
            scope.joins.append(on);
            scope.plan->nodes[childIndex].presenceIndex =
                scope.addSelect(child.alias + QStringLiteral(".rowid"));
            if (auto st = addItems(scope, childIndex, item.children, childPath); !st)
                return st;
            place(item.key(), {PlanNode::Field::Kind::ToOne, nullptr, -1, childIndex});
            continue;
        }

        auto childPlan = compilePlan(*relation->target, item.children, childPath, *scope.query, false,
                                     nullptr, childColumn, nullptr);
        if (!childPlan)
            return childPlan.error();
        // The child statement groups its rows by the foreign key; the parent hands its keys.
        Plan::ToMany many;
        many.node = nodeIndex;
        many.keyIndex = scope.addSelect(parentAlias + QLatin1Char('.') + quoteIdentifier(parentColumn));
        many.plan = *childPlan;
        scope.plan->toMany.append(many);
        place(item.key(), {PlanNode::Field::Kind::ToMany, nullptr, -1, int(scope.plan->toMany.size() - 1)});
    }
    scope.plan->nodes[nodeIndex].keys = std::make_shared<const RowColumns>(keys);
    scope.plan->nodes[nodeIndex].fields = fields;
    return {};
}

Result<std::shared_ptr<Plan>>
QueryCompiler::compilePlan(const TableDef& table, const QList<SelectItem>& items, const QStringList& path,
                           const Query& query, bool root, const QVariantList* rowids,
                           const QString& groupColumn, const QVariantList* after)
{
    auto plan = std::make_shared<Plan>();
    PlanNode base;
    base.table = &table;
    base.alias = QStringLiteral("t0");
    plan->nodes.append(base);

    Scope scope;
    scope.plan = plan.get();
    scope.query = &query;
    scope.rootPlan = root;
    scope.nodeByPath.insert(pathKey(path), 0);

    if (auto st = addItems(scope, 0, items, path); !st)
        return st.error();

    SqlText where;
    if (!groupColumn.isEmpty()) {
        // A to-many statement: its rows are handed to their parents by this column.
        const QString expr = QStringLiteral("t0.") + quoteIdentifier(groupColumn);
        plan->parentKeyIndex = scope.addSelect(expr);
        plan->parentKeysParam = int(scope.selectParams.size() + scope.joins.params.size());
        where.append(expr + QStringLiteral(" IN (SELECT value FROM json_each(?)) AND "), {QVariant()});
    }
    const RowSecurity::Context context = root ? m_context : embedContext();
    const RowSecurity::Predicate rule =
        RowSecurity::predicate(m_caller, table, QStringLiteral("t0"), RowSecurity::Action::Select, context);
    where.append(rule.sql, rule.params);

    if (rowids) {
        where.append(QStringLiteral(" AND t0.rowid IN (SELECT value FROM json_each(?))"),
                     {jsonArrayText(*rowids)});
    } else {
        for (const Filter& f : query.filters) {
            const QStringList prefix = filterPath(f);
            if (prefix != path)
                continue;
            auto sql = filterSql(scope, 0, f);
            if (!sql)
                return sql.error();
            where.append(QStringLiteral(" AND "));
            where.append(*sql);
        }
    }

    SqlText order;
    QStringList orderTerms;
    QString lastDirection = QStringLiteral("ASC");
    bool rootOrderOnly = true; // every order key is a column of the statement's own table
    // A page can continue from the previous page's last row when the order is one direction
    // over columns that are never NULL (then it is a plain row-value comparison).
    bool continuable = true;
    QStringList keyExprs;
    QSet<bool> directions;
    for (const OrderBy& o : query.order) {
        const auto [prefix, columnName] = splitPath(o.column);
        const auto it = scope.nodeByPath.constFind(pathKey(prefix));
        if (it == scope.nodeByPath.cend())
            continue;
        // Each statement orders by the columns of its own table and of its to-one embeds; an
        // order inside a to-many embed belongs to that embed's statement.
        rootOrderOnly = rootOrderOnly && *it == 0;
        const TableDef& owner = *plan->nodes.at(*it).table;
        const ColumnDef* c = owner.column(columnName);
        if (!c)
            return unknownColumn(owner, columnName);
        if (c->secret)
            return secretColumn(owner, columnName);
        QVariantList params;
        auto expr = columnExpression(scope, *it, *c, false, params);
        if (!expr)
            return expr.error();
        const bool desc = o.direction == SortOrder::Desc;
        const bool nullsFirst = o.nulls == Nulls::Default ? desc : o.nulls == Nulls::First;
        lastDirection = desc ? QStringLiteral("DESC") : QStringLiteral("ASC");
        orderTerms.append(
            QStringLiteral("%1 %2 NULLS %3")
                .arg(*expr, lastDirection, nullsFirst ? QStringLiteral("FIRST") : QStringLiteral("LAST")));
        order.params += params;
        directions.insert(desc);
        continuable = continuable && *it == 0 && params.isEmpty() && !c->nullable;
        keyExprs.append(*expr);
    }
    // Ties keep the order of insertion, so pages never overlap or skip rows; its direction
    // follows the last key so that an index on the keys serves the whole order.
    orderTerms.append(QStringLiteral("t0.rowid ") + lastDirection);
    order.sql = QStringLiteral(" ORDER BY ") + orderTerms.join(QStringLiteral(", "));

    const bool paged = root && !rowids && (query.limit || query.offset);
    if (paged && continuable && directions.size() <= 1) {
        keyExprs.append(QStringLiteral("t0.rowid"));
        for (const QString& k : keyExprs)
            plan->orderKeyIndexes.append(scope.addSelect(k));
        if (after && after->size() == keyExprs.size()) {
            QStringList marks(keyExprs.size(), QStringLiteral("?"));
            where.append(
                QStringLiteral(" AND (%1) %2 (%3)")
                    .arg(keyExprs.join(QStringLiteral(", ")),
                         lastDirection == QLatin1String("DESC") ? QStringLiteral("<") : QStringLiteral(">"),
                         marks.join(QStringLiteral(", "))),
                *after);
            plan->continued = true;
        }
    }

    SqlText& statement = plan->statement;
    statement.append(QStringLiteral("SELECT ") + (scope.selectExprs.isEmpty()
                                                      ? QStringLiteral("NULL")
                                                      : scope.selectExprs.join(QStringLiteral(", "))),
                     scope.selectParams);
    const QVariantList window{query.limit ? qMax<qint64>(0, *query.limit) : qint64(-1),
                              query.offset && !plan->continued ? qMax<qint64>(0, *query.offset) : qint64(0)};
    if (paged && rootOrderOnly) {
        // The page is chosen on the table alone, then joined: the rows an offset skips cost an
        // index step each, not the lookups of every embed.
        statement.append(QStringLiteral(" FROM (SELECT t0.rowid AS page_rowid FROM %1 t0 WHERE ")
                             .arg(quoteIdentifier(table.name)));
        statement.append(where);
        statement.append(order);
        plan->windowParam = int(statement.params.size());
        statement.append(QStringLiteral(" LIMIT ? OFFSET ?) page JOIN %1 t0 ON t0.rowid = page.page_rowid")
                             .arg(quoteIdentifier(table.name)),
                         window);
        statement.append(scope.joins);
        statement.append(order);
    } else {
        statement.append(QStringLiteral(" FROM %1 t0").arg(quoteIdentifier(table.name)));
        statement.append(scope.joins);
        statement.append(QStringLiteral(" WHERE "));
        statement.append(where);
        statement.append(order);
        if (paged) {
            plan->windowParam = int(statement.params.size());
            statement.append(QStringLiteral(" LIMIT ? OFFSET ?"), window);
        }
    }
    if (root) {
        // Every embedded path a filter or an order names must be one of the request's embeds.
        for (const Filter& f : query.filters) {
            const QStringList prefix = filterPath(f);
            if (!prefix.isEmpty() && !m_knownPaths.contains(pathKey(prefix)))
                return Error::of(
                    errc::ParseError,
                    QStringLiteral("'%1' is not an embedded resource in this request").arg(pathKey(prefix)));
        }
        for (const OrderBy& o : query.order) {
            const QStringList prefix = splitPath(o.column).first;
            if (!prefix.isEmpty() && !m_knownPaths.contains(pathKey(prefix)))
                return Error::of(
                    errc::ParseError,
                    QStringLiteral("'%1' is not an embedded resource in this request").arg(pathKey(prefix)));
        }
    }
    return plan;
}

Result<Plan> QueryCompiler::compileSelect(const TableDef& table, const Query& query,
                                          const QVariantList* rowids, const QVariantList* after)
{
    auto items = parseSelect(query.columns);
    if (!items)
        return items.error();
    m_knownPaths.clear();
    auto plan = compilePlan(table, *items, {}, query, true, rowids, {}, after);
    if (!plan)
        return plan.error();
    return std::move(**plan);
}

Result<SqlText> QueryCompiler::compileWriteCondition(const TableDef& table, const Query& query,
                                                     RowSecurity::Action action,
                                                     const RowSecurity::Context& context)
{
    Plan plan;
    PlanNode base;
    base.table = &table;
    base.alias = QStringLiteral("t0");
    plan.nodes.append(base);
    Scope scope;
    scope.plan = &plan;
    scope.query = &query;
    scope.rootPlan = true;

    const RowSecurity::Predicate rule =
        RowSecurity::predicate(m_caller, table, QStringLiteral("t0"), action, context);
    SqlText where;
    where.append(rule.sql, rule.params);
    for (const Filter& f : query.filters) {
        if (f.op == FilterOp::Or ? !f.column.isEmpty() : f.column.contains(QLatin1Char('.')))
            return Error::of(errc::ParseError, QStringLiteral("a write filters its own columns only"));
        auto sql = filterSql(scope, 0, f);
        if (!sql)
            return sql.error();
        where.append(QStringLiteral(" AND "));
        where.append(*sql);
    }
    return where;
}

} // namespace velto::local
