#include "backend/local/query/QueryCompiler.h"

#include "backend/ErrorCodes.h"
#include "backend/local/query/RelationResolver.h"
#include "backend/local/query/ValueCodec.h"
#include "backend/local/store/Database.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace velto::local {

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

// Whether a filter's condition is the row rule's own, text and values alike.
bool sameCondition(const SqlText& filter, const RowSecurity::Predicate& rule)
{
    if (filter.sql != rule.sql || filter.params.size() != rule.params.size())
        return false;
    for (qsizetype i = 0; i < filter.params.size(); ++i) {
        const QVariant& a = filter.params.at(i);
        const QVariant& b = rule.params.at(i);
        if (a.metaType() != b.metaType() || a != b)
            return false;
    }
    return true;
}

// The statement's LIMIT and OFFSET values. A page that continues after a row skips nothing.
QVariantList pageWindow(const Query& query, bool continued)
{
    return {query.limit ? qMax<qint64>(0, *query.limit) : qint64(-1),
            query.offset && !continued ? qMax<qint64>(0, *query.offset) : qint64(0)};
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

    // A statement over `table`, which becomes the plan's first node "t0".
    static Scope over(Plan& plan, const TableDef& table, const Query& query, bool root)
    {
        PlanNode base;
        base.table = &table;
        base.alias = QStringLiteral("t0");
        plan.nodes.append(base);
        Scope scope;
        scope.plan = &plan;
        scope.query = &query;
        scope.rootPlan = root;
        return scope;
    }

    int addSelect(const QString& expr, const QVariantList& params = {})
    {
        selectExprs.append(expr);
        selectParams += params;
        return int(selectExprs.size() - 1);
    }
};

// The ORDER BY of a statement and what a page needs to continue after its last row.
struct QueryCompiler::Ordering
{
    SqlText sql;
    QString lastDirection = QStringLiteral("ASC");
    bool rootOrderOnly = true; // every order key is a column of the statement's own table
    // A page can continue from the previous page's last row when the order is one direction
    // over columns that are never NULL (then it is a plain row-value comparison).
    bool continuable = true;
    QStringList keyExprs;
};

SqlText Plan::byKeys(const QVariantList& keys) const
{
    SqlText out = keysHead;
    out.append(QStringLiteral(" FROM (VALUES ") +
                   QStringList(keys.size(), QStringLiteral("(?)")).join(QLatin1Char(',')),
               keys);
    out.append(statement);
    return out;
}

QueryCompiler::QueryCompiler(const Schema& schema, const Caller& caller, RowSecurity::Context context)
    : m_schema(schema), m_caller(caller), m_context(std::move(context))
{}

Result<QString> QueryCompiler::columnExpression(Scope& scope, int node, const ColumnDef& column,
                                                bool forFilter, QVariantList& params)
{
    const PlanNode& n = scope.plan->nodes.at(node);
    QString expr = n.alias + QLatin1Char('.') + sqlIdentifier(column.name);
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

// --- the select list ---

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
                auto field = addColumn(scope, nodeIndex, c);
                if (!field)
                    return field.error();
                place(c.name, *field);
            }
            continue;
        }
        if (item.kind == SelectItem::Kind::Column) {
            const ColumnDef* c = table.column(item.name);
            if (!c)
                return unknownColumn(table, item.name);
            auto field = addColumn(scope, nodeIndex, *c);
            if (!field)
                return field.error();
            place(item.key(), *field);
            continue;
        }
        auto field = addEmbed(scope, nodeIndex, item, path);
        if (!field)
            return field.error();
        place(item.key(), *field);
    }
    scope.plan->nodes[nodeIndex].keys = std::make_shared<const RowColumns>(keys);
    scope.plan->nodes[nodeIndex].fields = fields;
    return {};
}

Result<PlanNode::Field> QueryCompiler::addColumn(Scope& scope, int node, const ColumnDef& column)
{
    QVariantList params;
    auto expr = columnExpression(scope, node, column, false, params);
    if (!expr)
        return expr.error();
    return PlanNode::Field{PlanNode::Field::Kind::Column, &column, scope.addSelect(*expr, params), -1};
}

Result<PlanNode::Field> QueryCompiler::addEmbed(Scope& scope, int node, const SelectItem& item,
                                                const QStringList& path)
{
    auto relation = RelationResolver(m_schema).resolve(*scope.plan->nodes.at(node).table, item);
    if (!relation)
        return relation.error();
    const QStringList childPath = path + QStringList{item.key()};
    m_knownPaths.insert(pathKey(childPath));
    if (relation->toOne && readsByKey(scope, node, *relation, childPath))
        return addToOneByKey(scope, item, *relation, childPath);
    if (relation->toOne)
        return joinToOneEmbed(scope, node, item, *relation, childPath);
    return addToManyEmbed(scope, node, item, *relation, childPath);
}

Result<PlanNode::Field> QueryCompiler::joinToOneEmbed(Scope& scope, int node, const SelectItem& item,
                                                      const EmbedRelation& relation,
                                                      const QStringList& childPath)
{
    const QString parentAlias = scope.plan->nodes.at(node).alias;
    PlanNode child;
    child.table = relation.target;
    child.alias = QStringLiteral("t%1").arg(scope.plan->nodes.size());
    child.joinColumn = relation.parentColumn();
    scope.plan->nodes.append(child);
    const int childIndex = int(scope.plan->nodes.size() - 1);
    scope.nodeByPath.insert(pathKey(childPath), childIndex);

    SqlText on;
    on.append(QStringLiteral(" LEFT JOIN %1 %2 ON %2.%3 = %4.%5")
                  .arg(sqlIdentifier(child.table->name), child.alias, sqlIdentifier(relation.childColumn()),
                       parentAlias, sqlIdentifier(relation.parentColumn())));
    const RowSecurity::Predicate rule = RowSecurity::predicate(m_caller, *child.table, child.alias,
                                                               RowSecurity::Action::Select, embedContext());
    on.append(QStringLiteral(" AND ") + rule.sql, rule.params);
    // A filter on an embedded column restricts the embed only: the parent row stays.
    if (auto st = addFilters(scope, childIndex, childPath, on, &rule); !st)
        return st.error();
    scope.joins.append(on);
    scope.plan->nodes[childIndex].presenceIndex = scope.addSelect(child.alias + QStringLiteral(".rowid"));
    if (auto st = addItems(scope, childIndex, item.children, childPath); !st)
        return st.error();
    return PlanNode::Field{PlanNode::Field::Kind::ToOne, nullptr, -1, childIndex};
}

bool QueryCompiler::readsByKey(const Scope& scope, int node, const EmbedRelation& relation,
                               const QStringList& childPath)
{
    // The rows of the statement's own table only: an embed inside a joined one is shared by
    // the rows that join the same row, and stays joined with it.
    if (node != 0)
        return false;
    // A list's first page joins: it is what the window waits for, and each of its keys is new.
    // The pages after it read each key once, and most of their keys an earlier page has read.
    if (scope.query->offset.value_or(0) <= 0)
        return false;
    const TableDef& parent = *scope.plan->nodes.at(0).table;
    const ColumnDef* parentKey = parent.column(relation.parentColumn());
    const ColumnDef* childKey = relation.target->column(relation.childColumn());
    // Text on both sides compares as the join compares it, byte for byte; and a unique key
    // finds one row at most, as the join joins one.
    if (!parentKey || !childKey || parentKey->secret || !isTextual(parentKey->type) ||
        !isTextual(childKey->type))
        return false;
    if (!relation.target->isUniqueKey({relation.childColumn()}))
        return false;
    // An order on the embed or inside it orders by the joined row.
    for (const OrderBy& o : scope.query->order) {
        const QStringList prefix = splitPath(o.column).first;
        if (prefix.size() >= childPath.size() && prefix.mid(0, childPath.size()) == childPath)
            return false;
    }
    return true;
}

Result<PlanNode::Field> QueryCompiler::addToOneByKey(Scope& scope, const SelectItem& item,
                                                     const EmbedRelation& relation,
                                                     const QStringList& childPath)
{
    auto childPlan = compilePlan(*relation.target, item.children, childPath, *scope.query, false, nullptr, {},
                                 nullptr, relation.childColumn());
    if (!childPlan)
        return childPlan.error();
    Plan::ToOneByKey one;
    one.keyIndex = scope.addSelect(QStringLiteral("t0.") + sqlIdentifier(relation.parentColumn()));
    one.column = relation.parentColumn();
    one.plan = *childPlan;
    scope.plan->toOneByKey.append(one);
    return PlanNode::Field{PlanNode::Field::Kind::ToOneByKey, nullptr, -1,
                           int(scope.plan->toOneByKey.size() - 1)};
}

Result<PlanNode::Field> QueryCompiler::addToManyEmbed(Scope& scope, int node, const SelectItem& item,
                                                      const EmbedRelation& relation,
                                                      const QStringList& childPath)
{
    auto childPlan = compilePlan(*relation.target, item.children, childPath, *scope.query, false, nullptr,
                                 relation.childColumn(), nullptr);
    if (!childPlan)
        return childPlan.error();
    // The child statement groups its rows by the foreign key; the parent hands its keys.
    Plan::ToMany many;
    many.node = node;
    many.keyIndex = scope.addSelect(scope.plan->nodes.at(node).alias + QLatin1Char('.') +
                                    sqlIdentifier(relation.parentColumn()));
    many.plan = *childPlan;
    scope.plan->toMany.append(many);
    return PlanNode::Field{PlanNode::Field::Kind::ToMany, nullptr, -1, int(scope.plan->toMany.size() - 1)};
}

// --- the rows ---

void QueryCompiler::keepRowsOfParents(Scope& scope, const QString& groupColumn, SqlText& where)
{
    // A to-many statement: its rows are handed to their parents by this column.
    const QString expr = QStringLiteral("t0.") + sqlIdentifier(groupColumn);
    scope.plan->parentKeyIndex = scope.addSelect(expr);
    scope.plan->parentKeysParam = int(scope.selectParams.size() + scope.joins.params.size());
    where.append(expr + QStringLiteral(" IN (SELECT value FROM json_each(?)) AND "), {QVariant()});
}

RowSecurity::Predicate QueryCompiler::addRowRule(const TableDef& table, bool root, SqlText& where) const
{
    const RowSecurity::Context context = root ? m_context : embedContext();
    RowSecurity::Predicate rule =
        RowSecurity::predicate(m_caller, table, QStringLiteral("t0"), RowSecurity::Action::Select, context);
    where.append(rule.sql, rule.params);
    return rule;
}

void QueryCompiler::keepRowids(const QVariantList& rowids, SqlText& where)
{
    where.append(QStringLiteral(" AND t0.rowid IN (SELECT value FROM json_each(?))"),
                 {jsonArrayText(rowids)});
}

Status QueryCompiler::addFilters(Scope& scope, int node, const QStringList& path, SqlText& into,
                                 const RowSecurity::Predicate* held)
{
    for (const Filter& f : scope.query->filters) {
        if (filterPath(f) != path)
            continue;
        auto sql = filterSql(scope, node, f);
        if (!sql)
            return sql.error();
        if (held && sameCondition(*sql, *held))
            continue;
        into.append(QStringLiteral(" AND "));
        into.append(*sql);
    }
    return {};
}

// --- the order and the page ---

Result<QueryCompiler::Ordering> QueryCompiler::addOrder(Scope& scope)
{
    Ordering ordering;
    QStringList orderTerms;
    QSet<bool> directions;
    for (const OrderBy& o : scope.query->order) {
        const auto [prefix, columnName] = splitPath(o.column);
        const auto it = scope.nodeByPath.constFind(pathKey(prefix));
        if (it == scope.nodeByPath.cend())
            continue;
        // Each statement orders by the columns of its own table and of its to-one embeds; an
        // order inside a to-many embed belongs to that embed's statement.
        ordering.rootOrderOnly = ordering.rootOrderOnly && *it == 0;
        const TableDef& owner = *scope.plan->nodes.at(*it).table;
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
        ordering.lastDirection = desc ? QStringLiteral("DESC") : QStringLiteral("ASC");
        orderTerms.append(QStringLiteral("%1 %2 NULLS %3")
                              .arg(*expr, ordering.lastDirection,
                                   nullsFirst ? QStringLiteral("FIRST") : QStringLiteral("LAST")));
        ordering.sql.params += params;
        directions.insert(desc);
        ordering.continuable = ordering.continuable && *it == 0 && params.isEmpty() && !c->nullable;
        ordering.keyExprs.append(*expr);
    }
    ordering.continuable = ordering.continuable && directions.size() <= 1;
    // Ties keep the order of insertion, so pages never overlap or skip rows; its direction
    // follows the last key so that an index on the keys serves the whole order.
    orderTerms.append(QStringLiteral("t0.rowid ") + ordering.lastDirection);
    ordering.sql.sql = QStringLiteral(" ORDER BY ") + orderTerms.join(QStringLiteral(", "));
    return ordering;
}

void QueryCompiler::continueAfterRow(Scope& scope, const Ordering& ordering, const QVariantList* after,
                                     SqlText& where)
{
    if (!ordering.continuable)
        return;
    QStringList keyExprs = ordering.keyExprs;
    keyExprs.append(QStringLiteral("t0.rowid"));
    // The row is named by its primary key where the request reads it as stored, else by a
    // column of its own.
    const PlanNode& base = scope.plan->nodes.at(0);
    const QString primaryKey = QStringLiteral("t0.") + sqlIdentifier(base.table->primaryKey);
    QString rowName = QStringLiteral("t0.rowid");
    for (const PlanNode::Field& f : base.fields)
        if (f.kind == PlanNode::Field::Kind::Column && f.column->name == base.table->primaryKey &&
            scope.selectExprs.at(f.resultIndex) == primaryKey) {
            scope.plan->lastRowIndex = f.resultIndex;
            rowName = primaryKey;
        }
    if (scope.plan->lastRowIndex < 0)
        scope.plan->lastRowIndex = scope.addSelect(rowName);
    scope.plan->orderKeysOfRow.append(
        QStringLiteral("SELECT %1 FROM %2 t0 WHERE %3 = ?")
            .arg(keyExprs.join(QStringLiteral(", ")), sqlIdentifier(base.table->name), rowName),
        {QVariant()});
    scope.plan->orderKeyCount = int(keyExprs.size());
    if (!after || after->size() != keyExprs.size())
        return;
    QStringList marks(keyExprs.size(), QStringLiteral("?"));
    scope.plan->afterParam = int(where.params.size()); // within `where` until it is written
    where.append(
        QStringLiteral(" AND (%1) %2 (%3)")
            .arg(keyExprs.join(QStringLiteral(", ")),
                 ordering.lastDirection == QLatin1String("DESC") ? QStringLiteral("<") : QStringLiteral(">"),
                 marks.join(QStringLiteral(", "))),
        *after);
    scope.plan->continued = true;
}

// --- the statement ---

void QueryCompiler::writeSelectList(Scope& scope)
{
    scope.plan->statement.append(QStringLiteral("SELECT ") +
                                     (scope.selectExprs.isEmpty()
                                          ? QStringLiteral("NULL")
                                          : scope.selectExprs.join(QStringLiteral(", "))),
                                 scope.selectParams);
}

void QueryCompiler::writeWhere(Scope& scope, const SqlText& where)
{
    if (scope.plan->continued)
        scope.plan->afterParam += int(scope.plan->statement.params.size());
    scope.plan->statement.append(where);
}

SqlText QueryCompiler::pageRequest(const Scope& scope, const TableDef& table, const SqlText& where,
                                   const SqlText& order)
{
    SqlText request;
    request.append(QStringLiteral("SELECT ") + scope.selectExprs.join(QStringLiteral(", ")),
                   scope.selectParams);
    request.append(QStringLiteral(" FROM %1 t0").arg(sqlIdentifier(table.name)));
    request.append(scope.joins);
    request.append(QStringLiteral(" WHERE "));
    request.append(where);
    request.append(order);
    return request;
}

void QueryCompiler::choosePageOnMainTable(Scope& scope, const TableDef& table, const SqlText& where,
                                          const SqlText& order)
{
    // The page is chosen on the table alone, then joined: the rows an offset skips cost an
    // index step each, not the lookups of every embed.
    SqlText& statement = scope.plan->statement;
    statement.append(QStringLiteral(" FROM (SELECT t0.rowid AS page_rowid FROM %1 t0 WHERE ")
                         .arg(sqlIdentifier(table.name)));
    writeWhere(scope, where);
    statement.append(order);
    scope.plan->windowParam = int(statement.params.size());
    statement.append(QStringLiteral(" LIMIT ? OFFSET ?) page JOIN %1 t0 ON t0.rowid = page.page_rowid")
                         .arg(sqlIdentifier(table.name)),
                     pageWindow(*scope.query, scope.plan->continued));
    statement.append(scope.joins);
    statement.append(order);
}

void QueryCompiler::joinThenFilter(Scope& scope, const TableDef& table, const SqlText& where,
                                   const SqlText& order, bool paged)
{
    SqlText& statement = scope.plan->statement;
    statement.append(QStringLiteral(" FROM %1 t0").arg(sqlIdentifier(table.name)));
    statement.append(scope.joins);
    statement.append(QStringLiteral(" WHERE "));
    writeWhere(scope, where);
    statement.append(order);
    if (paged) {
        scope.plan->windowParam = int(statement.params.size());
        statement.append(QStringLiteral(" LIMIT ? OFFSET ?"),
                         pageWindow(*scope.query, scope.plan->continued));
    }
}

Status QueryCompiler::checkEmbeddedPaths(const Query& query) const
{
    // Every embedded path a filter or an order names must be one of the request's embeds.
    QList<QStringList> named;
    for (const Filter& f : query.filters)
        named.append(filterPath(f));
    for (const OrderBy& o : query.order)
        named.append(splitPath(o.column).first);
    for (const QStringList& prefix : std::as_const(named))
        if (!prefix.isEmpty() && !m_knownPaths.contains(pathKey(prefix)))
            return Error::of(
                errc::ParseError,
                QStringLiteral("'%1' is not an embedded resource in this request").arg(pathKey(prefix)));
    return {};
}

Result<std::shared_ptr<Plan>>
QueryCompiler::compilePlan(const TableDef& table, const QList<SelectItem>& items, const QStringList& path,
                           const Query& query, bool root, const QVariantList* rowids,
                           const QString& groupColumn, const QVariantList* after, const QString& keyColumn)
{
    auto plan = std::make_shared<Plan>();
    Scope scope = Scope::over(*plan, table, query, root);
    scope.nodeByPath.insert(pathKey(path), 0);

    if (auto st = addItems(scope, 0, items, path); !st)
        return st.error();
    for (int f = 0; f < plan->nodes.at(0).fields.size(); ++f)
        if (plan->nodes.at(0).fields.at(f).kind == PlanNode::Field::Kind::ToOneByKey)
            plan->toOneByKey[plan->nodes.at(0).fields.at(f).child].field = f;

    if (!keyColumn.isEmpty()) {
        // A to-one embed read by key: its rows are those of the keys given, unordered (each
        // goes to the rows that name its key), under its row rule and the request's filters on it.
        const QString key = QStringLiteral("t0.") + sqlIdentifier(keyColumn);
        plan->parentKeyIndex = scope.addSelect(key);
        SqlText where;
        const RowSecurity::Predicate rule = addRowRule(table, false, where);
        if (auto st = addFilters(scope, 0, path, where, &rule); !st)
            return st.error();
        writeSelectList(scope);
        plan->keysHead = std::exchange(plan->statement, {});
        // The keys are the outer loop, each finding its row by the unique key: a condition of
        // the rule on an index of its own (the merchant's rows) would otherwise look cheaper to
        // the planner than hundreds of lookups, and walk all of those rows instead.
        plan->statement.append(
            QStringLiteral(") k CROSS JOIN %1 t0 ON %2 = k.column1").arg(sqlIdentifier(table.name), key));
        plan->statement.append(scope.joins);
        plan->statement.append(QStringLiteral(" WHERE "));
        writeWhere(scope, where);
        return plan;
    }

    SqlText where;
    if (!groupColumn.isEmpty())
        keepRowsOfParents(scope, groupColumn, where);
    const RowSecurity::Predicate rule = addRowRule(table, root, where);
    if (rowids)
        keepRowids(*rowids, where);
    else if (auto st = addFilters(scope, 0, path, where, &rule); !st)
        return st.error();

    auto ordering = addOrder(scope);
    if (!ordering)
        return ordering.error();
    const bool paged = root && !rowids && (query.limit || query.offset);
    if (paged)
        continueAfterRow(scope, *ordering, after, where);

    if (paged)
        plan->pageRequest = pageRequest(scope, table, where, ordering->sql);
    writeSelectList(scope);
    // A page from the first row, or continuing after a row, skips nothing: when an index walks
    // its order, the joined rows can be read in that order up to the limit.
    const bool skipsNothing = plan->continued || query.offset.value_or(0) <= 0;
    plan->pageInOrder = paged && ordering->rootOrderOnly && skipsNothing && m_pagesInOrder;
    if (paged && ordering->rootOrderOnly && !plan->pageInOrder)
        choosePageOnMainTable(scope, table, where, ordering->sql);
    else
        joinThenFilter(scope, table, where, ordering->sql, paged);

    if (root)
        if (auto st = checkEmbeddedPaths(query); !st)
            return st.error();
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
    Scope scope = Scope::over(plan, table, query, true);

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
