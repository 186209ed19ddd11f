/*
 * Turns one Query into a PgStatement: SQL text with numbered placeholders, the values for them,
 * and shapes that say how to read the returned columns back into rows and embeds. compile() makes
 * a fresh Context and hands it to one function per request kind, and the helpers append
 * parameters, shapes, embeds and joins to it as they write SQL. The select list has to be built
 * before the joins are read and before an order is compiled, since it is what registers the embeds
 * and their aliases. Writes pass through wrapReturning, which uses the same select list on the
 * rows written. The first error met is returned in place of a statement.
 */
#include "server/pg/PgQueryCompiler.h"

#include "backend/ErrorCodes.h"
#include "backend/local/query/RelationResolver.h"
#include "backend/local/query/ValueCodec.h"
#include "backend/local/store/Database.h"

namespace velto::pg {

using local::ColumnDef;
using local::ColumnType;
using local::TableDef;

namespace {

Error unknownColumn(const TableDef& t, const QString& column)
{
    // Both names go in through one arg call, which does not scan inserted text again, so a
    // requested column named "%1" is printed as it stands.
    return Error::of(errc::UndefinedColumn,
                     QStringLiteral("column %1.%2 does not exist").arg(t.name, column));
}

// A value written or compared is read as the embedded store reads it, so that both refuse the same
// texts with the same codes: the server alone would take "tomorrow" or "yesterday" for a moment
// and call 30 February 22008.
std::optional<Error> unreadable(const ColumnDef& c, const QVariant& value)
{
    auto read = local::coerceForColumn(c, value);
    // Only the error matters here: the converted value is dropped, and the callers bind the value
    // as the client sent it.
    return read ? std::nullopt : std::optional<Error>(read.error());
}

Error secretColumn(const TableDef& t, const QString& column)
{
    return Error::of(errc::PermissionDenied,
                     QStringLiteral("permission denied for column %1 of table %2").arg(column, t.name));
}

// A name of the schema as a SQL text literal (for the server's functions that take one).
QString nameLiteral(const QString& name)
{
    // Doubling the quote keeps the name inside its literal: o'x becomes 'o''x'. This is for names
    // from the table definitions; request values are bound through Context::param.
    QString out = name;
    out.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + out + QLatin1Char('\'');
}

Error parseError(const QString& what)
{
    return Error::of(errc::ParseError, what);
}

QString pathKey(const QStringList& path)
{
    // The key under which Context::embeds holds an embed: the path {"a", "b"} gives "a.b", and the
    // table's own level, an empty path, gives an empty key.
    return path.join(QLatin1Char('.'));
}

QString columnRef(const QString& alias, const QString& column)
{
    // The alias is written unquoted because this code makes the aliases itself (t0, t1, w and the
    // like); only the column name needs the identifier treatment.
    return alias + QLatin1Char('.') + local::sqlIdentifier(column);
}

// A column as the client receives it. Moments are written in UTC: as columns of the statement's
// rows in the server's quick text form (the decoder brings it to the client's), inside a JSON
// value already in the client's form (milliseconds and "+00:00"), whatever the session's zone.
QString outputExpression(const QString& alias, const ColumnDef& c, bool flat)
{
    const QString ref = columnRef(alias, c.name);
    switch (c.type) {
    case ColumnType::TimestampTz:
        if (flat)
            return QStringLiteral("(%1 AT TIME ZONE 'UTC')").arg(ref);
        // The double-quoted parts of the pattern are literal text. A stored 2024-05-01
        // 12:00:00.123+02 becomes 2024-05-01T10:00:00.123+00:00; the fixed "+00:00" is true only
        // because AT TIME ZONE 'UTC' has already moved the time.
        return QStringLiteral("to_char(%1 AT TIME ZONE 'UTC', 'YYYY-MM-DD\"T\"HH24:MI:SS.MS\"+00:00\"')")
            .arg(ref);
    case ColumnType::Timestamp:
        if (flat)
            return ref;
        return QStringLiteral("to_char(%1, 'YYYY-MM-DD\"T\"HH24:MI:SS.MS')").arg(ref);
    default:
        return ref;
    }
}

// json_build_array takes at most 100 arguments; a wider row is built from pieces.
QString jsonArrayOf(const QStringList& exprs)
{
    constexpr int MaxArguments = 90;
    if (exprs.size() <= MaxArguments)
        return QStringLiteral("json_build_array(") + exprs.join(QStringLiteral(", ")) + QLatin1Char(')');
    // 200 expressions make pieces of 90, 90 and 20. The pieces are jsonb because || joins jsonb
    // arrays and does not exist for json; the cast at the end gives the long form the same type as
    // the short one.
    QStringList pieces;
    for (qsizetype i = 0; i < exprs.size(); i += MaxArguments)
        pieces.append(QStringLiteral("jsonb_build_array(") +
                      exprs.mid(i, MaxArguments).join(QStringLiteral(", ")) + QLatin1Char(')'));
    return QStringLiteral("(") + pieces.join(QStringLiteral(" || ")) + QStringLiteral(")::json");
}

} // namespace

// An embed of the request: the foreign key it goes through and the aliases of its two sides.
struct PgQueryCompiler::Embed
{
    // childColumn() is read on the embedded table and parentColumn() on the row it hangs from, so
    // joinCondition() has the same form in both directions of the foreign key.
    local::EmbedRelation relation;
    QString alias;
    QString parentAlias;
    bool joined = false; // to the statement's rows, rather than a subquery of its own

    const TableDef* target() const { return relation.target; }
    // The embedded rows of one parent row.
    QString joinCondition() const
    {
        return columnRef(alias, relation.childColumn()) + QStringLiteral(" = ") +
               columnRef(parentAlias, relation.parentColumn());
    }
};

// The state of one statement while it is compiled. It borrows the Query, and lookup points at an
// element of that query's filters, so the Query must stay unchanged until compile() returns.
struct PgQueryCompiler::Context
{
    const Query* query = nullptr;
    QVariantList params;
    // Slot 0 is the statement's own row; each embed takes the next slot when it is met, and its
    // field in the parent's shape holds that index.
    QList<PgShape> shapes;
    int aliases = 0;
    QHash<QString, Embed> embeds; // by path
    // A lookup the server answers through a function: the filter it takes.
    const Filter* lookup = nullptr;

    QString param(const QVariant& value)
    {
        // The number is the list's size after the append, so the first value is $1. Because the
        // number is fixed here, the returned text may be placed anywhere in the SQL, but nothing
        // may later be inserted into or removed from the middle of the list.
        params.append(value);
        return QLatin1Char('$') + QString::number(params.size());
    }
    // Counts from t1, as t0 is kept for the statement's own rows. One counter serves all depths,
    // so nested embeds of the same table never share an alias.
    QString nextAlias() { return QLatin1Char('t') + QString::number(++aliases); }
    // The statement's joins: its table's to-one embeds (and theirs), read as columns of its rows.
    QString joins;
};

// Compiles one embed in one of three forms: a LEFT JOIN whose columns sit in the statement's rows,
// a subquery giving one JSON array, or a subquery giving a JSON array of such arrays. The join is
// used for a to-one embed while still flat; inside a JSON value everything below is JSON too.
Result<QString> PgQueryCompiler::embedExpression(Context& ctx, const TableDef& parent,
                                                 const QString& parentAlias, const SelectItem& item,
                                                 const QStringList& path, bool flat, PgShape::Field& field)
{
    auto relation = local::RelationResolver(m_schema).resolve(parent, item);
    if (!relation)
        return relation.error();
    Embed embed;
    embed.relation = *relation;
    embed.alias = ctx.nextAlias();
    embed.parentAlias = parentAlias;
    const QStringList childPath = path + QStringList{item.key()};
    // Registered by path so that orderAt can find the alias and compileSelect can check the paths
    // that filters and orders name. A path is registered once, since selectList skips a key it
    // already has.
    ctx.embeds.insert(pathKey(childPath), embed);

    // The slot is taken before the children are compiled, so an embed's index is always lower than
    // those of the embeds inside it.
    const int shape = int(ctx.shapes.size());
    ctx.shapes.append(PgShape{});
    field.kind = embed.relation.toOne ? PgShape::Field::Kind::ToOne : PgShape::Field::Kind::ToMany;
    field.shape = shape;
    field.joined = flat && embed.relation.toOne;
    if (field.joined) {
        // Joined to the statement's rows: its values are columns of theirs, after the column
        // that tells whether a row joined at all. A filter on it restricts the embed only.
        ctx.embeds[pathKey(childPath)].joined = true;
        auto filters = filtersAt(ctx, *embed.target(), embed.alias, childPath);
        if (!filters)
            return filters.error();
        // This join must be added before the children are compiled: a nested to-one embed adds its
        // own join after it, and its ON condition refers to this alias.
        ctx.joins += QStringLiteral(" LEFT JOIN %1 %2 ON %3%4")
                         .arg(local::sqlIdentifier(embed.target()->name), embed.alias, embed.joinCondition(),
                              *filters);
        auto list = selectList(ctx, *embed.target(), embed.alias, item.children, childPath, shape, true);
        if (!list)
            return list.error();
        // The joined row's key: null when none joined, and the same for every parent of one row.
        const QString joinedKey = columnRef(embed.alias, embed.relation.childColumn());
        // Several columns go back as one entry of the parent's list. An embed t1 asked for its
        // name gives the key column followed by t1's name column, so a reader has to follow the
        // shapes, not count the parent's fields.
        return (QStringList{joinedKey} + *list).join(QStringLiteral(", "));
    }
    auto list = selectList(ctx, *embed.target(), embed.alias, item.children, childPath, shape, false);
    if (!list)
        return list.error();
    auto filters = filtersAt(ctx, *embed.target(), embed.alias, childPath);
    if (!filters)
        return filters.error();
    const QString from =
        QStringLiteral(" FROM %1 %2 WHERE %3%4")
            .arg(local::sqlIdentifier(embed.target()->name), embed.alias, embed.joinCondition(), *filters);
    // A subquery used as a value may give one row at most, or PostgreSQL raises an error; LIMIT 1
    // keeps to that. With no matching row the value is NULL.
    if (embed.relation.toOne)
        return QStringLiteral("(SELECT ") + jsonArrayOf(*list) + from + QStringLiteral(" LIMIT 1)");
    // Has to follow selectList, because a term may name a to-one embed inside this one, which is
    // only registered there.
    auto order = orderAt(ctx, *embed.target(), embed.alias, childPath);
    if (!order)
        return order.error();
    // The order stands inside json_agg, where it sets the order of the elements. json_agg over no
    // rows gives NULL, so coalesce turns a parent without children into an empty list.
    return QStringLiteral("(SELECT coalesce(json_agg(") + jsonArrayOf(*list) + *order +
           QStringLiteral("), '[]'::json)") + from + QLatin1Char(')');
}

// Writes the expressions for one level of the request and fills the shape at the given index with
// matching keys and fields. It calls embedExpression for embeds, which calls back here for their
// own columns.
Result<QStringList> PgQueryCompiler::selectList(Context& ctx, const TableDef& table, const QString& alias,
                                                const QList<SelectItem>& items, const QStringList& path,
                                                int shape, bool flat)
{
    QStringList keys;
    QStringList exprs;
    QList<PgShape::Field> fields;
    // A name asked for twice is one key of the row, where it was first asked for.
    for (const SelectItem& item : items) {
        // A star passes this test because it may still add columns: for "id,*" the id keeps its
        // first place and the star adds the others.
        if (item.kind != SelectItem::Kind::Star && keys.contains(item.key()))
            continue;
        switch (item.kind) {
        case SelectItem::Kind::Star:
            for (const ColumnDef& c : table.columns) {
                // A star leaves secret columns out silently, while asking for one by name is
                // answered or refused below.
                if (c.secret || keys.contains(c.name))
                    continue;
                keys.append(c.name);
                exprs.append(outputExpression(alias, c, flat));
                // The field keeps a pointer to the column definition, so the schema's tables must
                // outlive the compiled statement. The -1 means that no nested shape belongs to it.
                fields.append(PgShape::Field{PgShape::Field::Kind::Column, &c, -1});
            }
            break;
        case SelectItem::Kind::Column: {
            const ColumnDef* c = table.column(item.name);
            if (!c)
                return unknownColumn(table, item.name);
            QString expr = outputExpression(alias, *c, flat);
            if (c->secret) {
                // A digest never leaves the server; where the client asks only whether it is
                // set, the server answers that.
                if (!c->revealPresence)
                    return secretColumn(table, c->name);
                expr = QStringLiteral("velto.secret_presence(%1, %2, %3)")
                           .arg(nameLiteral(table.name), nameLiteral(c->name),
                                columnRef(alias, table.primaryKey));
            }
            // The row's key is the one the request gives the item, while the SQL above uses the
            // column's own name.
            keys.append(item.key());
            exprs.append(expr);
            fields.append(PgShape::Field{PgShape::Field::Kind::Column, c, -1});
            break;
        }
        case SelectItem::Kind::Embed: {
            PgShape::Field field;
            auto expr = embedExpression(ctx, table, alias, item, path, flat, field);
            if (!expr)
                return expr.error();
            keys.append(item.key());
            exprs.append(*expr);
            fields.append(field);
            break;
        }
        }
    }
    // Reached by index and only after the loop: embeds append to ctx.shapes meanwhile, which can
    // move its elements, so a reference taken earlier could dangle.
    ctx.shapes[shape].keys = std::make_shared<const RowColumns>(keys);
    ctx.shapes[shape].fields = fields;
    return exprs;
}

// Makes one condition as a SQL fragment and binds its value. No parentheses are put around it, so
// callers join it with AND or wrap it themselves.
Result<QString> PgQueryCompiler::comparison(Context& ctx, const TableDef& table, const QString& alias,
                                            const QString& columnName, FilterOp op, const QVariant& value)
{
    const ColumnDef* c = table.column(columnName);
    if (!c)
        return unknownColumn(table, columnName);
    const QString ref = columnRef(alias, c->name);
    if (c->secret) {
        // A digest is compared whole with a typed one's by the server, on the caller's own rows
        // only; a pattern or an order would spell it out.
        if (c->neverCompared || (op != FilterOp::Eq && op != FilterOp::Neq))
            return secretColumn(table, c->name);
        // The typed value is bound and passed to the server's function together with the row's
        // primary key; the secret column itself does not appear as an operand in the SQL.
        const QString match = QStringLiteral("velto.secret_matches(%1, %2, %3, %4)")
                                  .arg(nameLiteral(table.name), nameLiteral(c->name),
                                       columnRef(alias, table.primaryKey), ctx.param(value));
        return op == FilterOp::Eq ? match : QStringLiteral("NOT ") + match;
    }
    // Only operators that take a value of the column's own type are checked. A LIKE pattern such
    // as "12%" need not be readable as one, and IS takes fixed words.
    switch (op) {
    case FilterOp::Eq:
    case FilterOp::Neq:
    case FilterOp::Gt:
    case FilterOp::Gte:
    case FilterOp::Lt:
    case FilterOp::Lte:
        if (auto e = unreadable(*c, value))
            return *e;
        break;
    case FilterOp::In:
        for (const QVariant& v : value.toList())
            if (auto e = unreadable(*c, v))
                return *e;
        break;
    default:
        break;
    }
    // The sign comes from the fixed strings below and the value is bound: Gte on a column named
    // age of t0 gives t0's age column, then >= $1 if it is the first value.
    const auto binary = [&](const char* sign) {
        return ref + QLatin1Char(' ') + QLatin1String(sign) + QLatin1Char(' ') + ctx.param(value);
    };
    switch (op) {
    case FilterOp::Eq:
        return binary("=");
    case FilterOp::Neq:
        return binary("<>");
    case FilterOp::Gt:
        return binary(">");
    case FilterOp::Gte:
        return binary(">=");
    case FilterOp::Lt:
        return binary("<");
    case FilterOp::Lte:
        return binary("<=");
    case FilterOp::Like:
        // The cast to text lets a pattern be matched against columns that are not text, such as
        // numbers.
        return ref + QStringLiteral("::text LIKE ") + ctx.param(value);
    case FilterOp::ILike:
        return ref + QStringLiteral("::text ILIKE ") + ctx.param(value);
    // IS takes keywords and not a parameter, so the value is mapped to one of three fixed endings;
    // another word is refused and never reaches the SQL.
    case FilterOp::Is: {
        // As a value or as its text ("null", "true", "false"), as the or-text spells it.
        QString v = value.isValid() && !value.isNull() ? value.toString().toLower() : QStringLiteral("null");
        if (value.metaType().id() == QMetaType::Bool)
            v = value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
        if (v == QLatin1String("null") || v == QLatin1String("unknown"))
            return ref + QStringLiteral(" IS NULL");
        if (v == QLatin1String("true"))
            return ref + QStringLiteral(" IS TRUE");
        if (v == QLatin1String("false"))
            return ref + QStringLiteral(" IS FALSE");
        return parseError(QStringLiteral("is takes null, true or false"));
    }
    case FilterOp::In: {
        QStringList marks;
        for (const QVariant& v : value.toList())
            marks.append(ctx.param(v));
        // An empty list matches no row, and IN () is not valid SQL. Under a negated condition this
        // becomes NOT (FALSE), which matches every row.
        if (marks.isEmpty())
            return QStringLiteral("FALSE");
        return ref + QStringLiteral(" IN (") + marks.join(QStringLiteral(", ")) + QLatin1Char(')');
    }
    // An or is taken apart by filtersAt before it gets here; one that still arrives, as a leaf of
    // a condition, ends in the error below.
    case FilterOp::Or:
        break;
    }
    return parseError(QStringLiteral("unsupported operator"));
}

// Walks the condition tree depth first, so parameters are numbered from left to right. All leaves
// are columns of the one table given.
Result<QString> PgQueryCompiler::conditionSql(Context& ctx, const TableDef& table, const QString& alias,
                                              const Condition& condition)
{
    QString sql;
    if (condition.kind == Condition::Kind::Leaf) {
        auto leaf = comparison(ctx, table, alias, condition.column, condition.op, condition.value);
        if (!leaf)
            return leaf.error();
        sql = *leaf;
    } else {
        QStringList parts;
        for (const Condition& child : condition.children) {
            auto part = conditionSql(ctx, table, alias, child);
            if (!part)
                return part.error();
            parts.append(*part);
        }
        sql = parts.join(condition.kind == Condition::Kind::And ? QStringLiteral(" AND ")
                                                                : QStringLiteral(" OR "));
    }
    // Each node gets its own parentheses, so a negation covers its whole group and an OR nested
    // under an AND keeps its meaning: a or (b and c) becomes ((a) OR ((b) AND (c))).
    return (condition.negated ? QStringLiteral("NOT (") : QStringLiteral("(")) + sql + QLatin1Char(')');
}

// Collects the filters that belong to exactly this level. Each starts with " AND ", so the result
// can only follow a condition already there: the embed's join condition or WHERE TRUE. No filters
// give an empty text.
Result<QString> PgQueryCompiler::filtersAt(Context& ctx, const TableDef& table, const QString& alias,
                                           const QStringList& path)
{
    QString out;
    for (const Filter& f : ctx.query->filters) {
        // The lookup filter is recognised by its address, not its content: rowSource has already
        // applied it, and a second filter on the same column still counts.
        if (filterPath(f) != path || &f == ctx.lookup)
            continue;
        Result<QString> sql = QString();
        if (f.op == FilterOp::Or) {
            auto tree = parseOrFilter(f.value.toString());
            if (!tree)
                return tree.error();
            sql = conditionSql(ctx, table, alias, *tree);
        } else {
            sql = comparison(ctx, table, alias, splitPath(f.column).second, f.op, f.value);
        }
        if (!sql)
            return sql.error();
        out += QStringLiteral(" AND ") + *sql;
    }
    return out;
}

// Builds the ORDER BY for one level, either for the statement or inside json_agg. Terms that
// belong to other levels add nothing here.
Result<QString> PgQueryCompiler::orderAt(Context& ctx, const TableDef& table, const QString& alias,
                                         const QStringList& path)
{
    QStringList terms;
    QString lastDirection = QStringLiteral("ASC");
    for (const OrderBy& o : ctx.query->order) {
        const auto [prefix, columnName] = splitPath(o.column);
        QString ref;
        if (prefix == path) {
            const ColumnDef* c = table.column(columnName);
            if (!c)
                return unknownColumn(table, columnName);
            if (c->secret)
                return secretColumn(table, columnName);
            ref = columnRef(alias, c->name);
        } else if (prefix.size() == path.size() + 1 && prefix.mid(0, path.size()) == path) {
            // A column of a to-one embed orders its parents; a to-many embed orders its own list.
            const auto it = ctx.embeds.constFind(pathKey(prefix));
            if (it == ctx.embeds.cend() || !it->relation.toOne)
                continue;
            const ColumnDef* c = it->target()->column(columnName);
            if (!c)
                return unknownColumn(*it->target(), columnName);
            if (c->secret)
                return secretColumn(*it->target(), columnName);
            if (it->joined) {
                ref = columnRef(it->alias, c->name);
            } else {
                Embed e = *it;
                e.parentAlias = alias;
                // An embed held as JSON has no columns to sort by, so the value is read again in a
                // subquery of its own. Reusing the embed's alias is fine there, as the name is
                // local to that subquery.
                ref = QStringLiteral("(SELECT %1 FROM %2 %3 WHERE %4 LIMIT 1)")
                          .arg(columnRef(e.alias, c->name), local::sqlIdentifier(e.target()->name), e.alias,
                               e.joinCondition());
            }
        } else {
            continue;
        }
        const bool desc = o.direction == SortOrder::Desc;
        // The default follows PostgreSQL: nulls come first when descending and last when
        // ascending. It is written out in full either way.
        const bool nullsFirst = o.nulls == Nulls::Default ? desc : o.nulls == Nulls::First;
        lastDirection = desc ? QStringLiteral("DESC") : QStringLiteral("ASC");
        terms.append(
            QStringLiteral("%1 %2 NULLS %3")
                .arg(ref, lastDirection, nullsFirst ? QStringLiteral("FIRST") : QStringLiteral("LAST")));
    }
    // Ties keep one order (the key's), so pages never overlap or skip rows.
    if (table.column(table.primaryKey))
        terms.append(columnRef(alias, table.primaryKey) + QLatin1Char(' ') + lastDirection);
    if (terms.isEmpty())
        return QString();
    return QStringLiteral(" ORDER BY ") + terms.join(QStringLiteral(", "));
}

// The names carry no alias because the same text serves in a RETURNING list and in the SELECT that
// UNION ALL puts beside it; both need the same columns in the same order.
QString PgQueryCompiler::readableColumns(const TableDef& table)
{
    QStringList out;
    for (const ColumnDef& c : table.columns)
        if (!c.secret)
            out.append(local::sqlIdentifier(c.name));
    return out.join(QStringLiteral(", "));
}

Result<PgStatement> PgQueryCompiler::compile(const Query& query)
{
    const TableDef* table = m_schema.table(query.table);
    if (!table)
        return Error::of(errc::UndefinedTable,
                         QStringLiteral("relation \"public.%1\" does not exist").arg(query.table));
    // A negative offset is refused, whereas a negative limit is later raised to 0 and gives no
    // rows.
    if (query.offset && *query.offset < 0)
        return Error::of(errc::RangeNotSatisfiable,
                         QStringLiteral("Requested range not satisfiable: the first row is row 0"));
    if (query.kind != QueryKind::Select && (query.limit || query.offset))
        return parseError(QStringLiteral("a limit or an offset is not supported on writes"));
    Context ctx;
    ctx.query = &query;
    switch (query.kind) {
    case QueryKind::Select:
        return compileSelect(ctx, *table);
    case QueryKind::Insert:
        return compileInsert(ctx, *table, false);
    case QueryKind::Upsert:
        return compileInsert(ctx, *table, true);
    case QueryKind::Update:
        return compileUpdate(ctx, *table);
    case QueryKind::Delete:
        return compileDelete(ctx, *table);
    }
    // Reached only when kind holds a value outside the cases above.
    return Error::of(errc::Internal, QStringLiteral("unknown request kind"));
}

namespace {

// The lookup row rules cannot say, since a policy sees rows and not the request's filters: a
// profile by its phone (anyone may ask whether a number has an account). The column it is asked by.
// A portal account is read as its own merchant's row only: another's answers nothing.
QString lookupColumn(const QString& table)
{
    if (table == QLatin1String("users_full_profile") || table == QLatin1String("Customer_full_profile"))
        return QStringLiteral("phone");
    return {};
}

} // namespace

// Gives the text that stands after FROM, and must run before filtersAt, which skips the filter
// chosen here. Only a plain equality on the lookup column itself is used; one inside an or stays
// an ordinary filter.
QString PgQueryCompiler::rowSource(Context& ctx, const TableDef& table)
{
    const QString column = lookupColumn(table.name);
    if (ctx.query->kind != QueryKind::Select || column.isEmpty())
        return local::sqlIdentifier(table.name);
    for (const Filter& f : ctx.query->filters)
        if (f.op == FilterOp::Eq && f.column == column) {
            ctx.lookup = &f;
            // The first match is taken; any further filter on that column then narrows the rows
            // the function gives.
            break;
        }
    if (!ctx.lookup)
        return local::sqlIdentifier(table.name);
    const QString function = QStringLiteral("velto.profiles_by_phone(%1, %2)")
                                 .arg(nameLiteral(table.name), ctx.param(ctx.lookup->value));
    // The server's rows as rows of the table: the columns it does not reveal stay empty.
    return QStringLiteral(
               "(SELECT r.* FROM %1 AS p(j) CROSS JOIN LATERAL jsonb_populate_record(NULL::public.%2, "
               "p.j) AS r)")
        .arg(function, local::sqlIdentifier(table.name));
}

Result<PgStatement> PgQueryCompiler::compileSelect(Context& ctx, const TableDef& table)
{
    auto items = parseSelect(ctx.query->columns);
    if (!items)
        return items.error();
    const QString source = rowSource(ctx, table);
    // Slot 0 must exist before selectList runs, as it is told to fill that slot and embeds take
    // theirs from 1 on.
    ctx.shapes.append(PgShape{});
    auto list = selectList(ctx, table, QStringLiteral("t0"), *items, {}, 0, true);
    if (!list)
        return list.error();
    auto where = filtersAt(ctx, table, QStringLiteral("t0"), {});
    if (!where)
        return where.error();
    auto order = orderAt(ctx, table, QStringLiteral("t0"), {});
    if (!order)
        return order.error();
    // Every embedded path a filter or an order names must be one of the request's embeds.
    QList<QStringList> named;
    for (const Filter& f : ctx.query->filters)
        named.append(filterPath(f));
    for (const OrderBy& o : ctx.query->order)
        named.append(splitPath(o.column).first);
    // filtersAt and orderAt pass over a path they were not called for, so without this test a
    // mistyped embed name would be ignored and the client would get unfiltered rows.
    for (const QStringList& prefix : std::as_const(named))
        if (!prefix.isEmpty() && !ctx.embeds.contains(pathKey(prefix)))
            return parseError(
                QStringLiteral("'%1' is not an embedded resource in this request").arg(pathKey(prefix)));
    QString window;
    // A limit of -5 is bound as 0.
    if (ctx.query->limit)
        window += QStringLiteral(" LIMIT ") + ctx.param(qMax<qint64>(0, *ctx.query->limit));
    if (ctx.query->offset)
        window += QStringLiteral(" OFFSET ") + ctx.param(*ctx.query->offset);
    PgStatement out;
    // WHERE TRUE gives the filters something to follow with their leading AND. An empty list
    // selects NULL, so the statement still gives one row for each match. One arg call fills all
    // the places, so a percent sign in an inserted part is not taken for a marker.
    out.sql = QStringLiteral("SELECT %1 FROM %2 t0%3 WHERE TRUE%4%5%6")
                  .arg(list->isEmpty() ? QStringLiteral("NULL") : list->join(QStringLiteral(", ")), source,
                       ctx.joins, *where, *order, window);
    out.params = std::move(ctx.params);
    out.shapes = std::move(ctx.shapes);
    return out;
}

// Puts the write in a WITH clause named t0, so the select list and the embed joins work on written
// rows as on a table's. The write's parameters must be in ctx already. Both parts see one
// snapshot, so embeds read their tables as they were before the write.
Result<PgStatement> PgQueryCompiler::wrapReturning(Context& ctx, const TableDef& table, const QString& write,
                                                   const QString& alsoRead)
{
    PgStatement out;
    if (!ctx.query->returning) {
        out.sql = write;
        out.params = std::move(ctx.params);
        out.returnsRows = false;
        return out;
    }
    auto items = parseSelect(ctx.query->columns);
    if (!items)
        return items.error();
    ctx.shapes.append(PgShape{});
    auto list = selectList(ctx, table, QStringLiteral("t0"), *items, {}, 0, true);
    if (!list)
        return list.error();
    const QString listed = list->isEmpty() ? QStringLiteral("NULL") : list->join(QStringLiteral(", "));
    if (alsoRead.isEmpty())
        out.sql = QStringLiteral("WITH t0 AS (%1 RETURNING %2) SELECT %3 FROM t0%4")
                      .arg(write, readableColumns(table), listed, ctx.joins);
    else
        out.sql =
            QStringLiteral("WITH w0 AS (%1 RETURNING %2), t0 AS (SELECT * FROM w0 UNION ALL SELECT %2 FROM "
                           "%3 e WHERE %4) SELECT %5 FROM t0%6")
                .arg(write, readableColumns(table), local::sqlIdentifier(table.name), alsoRead, listed,
                     ctx.joins);
    out.params = std::move(ctx.params);
    out.shapes = std::move(ctx.shapes);
    return out;
}

Result<QString> PgQueryCompiler::writeFilters(Context& ctx, const TableDef& table, const QString& alias)
{
    // An or carries its embed path in the column field, while other filters carry it before a dot.
    // filtersAt would skip such a filter at the table's own level, and the write would then reach
    // more rows than the client meant.
    for (const Filter& f : ctx.query->filters)
        if (f.op == FilterOp::Or ? !f.column.isEmpty() : f.column.contains(QLatin1Char('.')))
            return parseError(QStringLiteral("a write filters its own columns only"));
    return filtersAt(ctx, table, alias, {});
}

Result<PgStatement> PgQueryCompiler::compileInsert(Context& ctx, const TableDef& table, bool upsert)
{
    const RowList& rows = ctx.query->rows;
    // With no rows there is nothing to insert: the statement is left without SQL and marked as
    // returning no rows, even if the request asked for them.
    if (rows.isEmpty()) {
        PgStatement none;
        none.returnsRows = false;
        return none;
    }
    // The column list is the union of all rows' keys in the order first seen. Rows {a: 1} and {b:
    // 2} give (a, b) VALUES ($1, DEFAULT), (DEFAULT, $2).
    QStringList columns;
    for (const RowMap& row : rows)
        for (const QString& key : row.keys())
            if (!columns.contains(key)) {
                if (!table.column(key))
                    return Error::of(errc::UndefinedColumn,
                                     QStringLiteral("column \"%1\" of relation \"%2\" does not exist")
                                         .arg(key, table.name));
                columns.append(key);
            }
    const bool noColumns = columns.isEmpty();
    if (noColumns)
        columns.append(table.primaryKey);
    QStringList quotedColumns;
    for (const QString& c : std::as_const(columns))
        quotedColumns.append(local::sqlIdentifier(c));
    QStringList tuples;
    for (const RowMap& row : rows) {
        QStringList values;
        for (const QString& c : std::as_const(columns)) {
            if (!noColumns && row.contains(c))
                if (auto e = unreadable(*table.column(c), row.value(c)))
                    return *e;
            // A missing key takes the column's default, while a key sent with a null value is
            // bound like any other value and does not.
            values.append(!noColumns && row.contains(c) ? ctx.param(row.value(c))
                                                        : QStringLiteral("DEFAULT"));
        }
        tuples.append(QLatin1Char('(') + values.join(QStringLiteral(", ")) + QLatin1Char(')'));
    }
    QString sql = QStringLiteral("INSERT INTO %1 AS w (%2) VALUES %3")
                      .arg(local::sqlIdentifier(table.name), quotedColumns.join(QStringLiteral(", ")),
                           tuples.join(QStringLiteral(", ")));
    if (upsert) {
        QStringList conflict;
        for (const QString& c : ctx.query->onConflict.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            const QString name = c.trimmed();
            if (!table.column(name))
                return unknownColumn(table, name);
            conflict.append(name);
        }
        // Without named columns a conflict is judged by the primary key. PostgreSQL needs a unique
        // index or constraint on exactly the columns listed.
        if (conflict.isEmpty())
            conflict.append(table.primaryKey);
        QStringList quotedConflict;
        for (const QString& c : std::as_const(conflict))
            quotedConflict.append(local::sqlIdentifier(c));
        sql += QStringLiteral(" ON CONFLICT (%1)").arg(quotedConflict.join(QStringLiteral(", ")));
        if (ctx.query->ignoreDuplicates) {
            // RETURNING gives nothing for a row that was skipped, so ignored duplicates are absent
            // from the answer.
            sql += QStringLiteral(" DO NOTHING");
        } else {
            // Only the columns sent change; the others keep their stored values.
            QStringList assignments;
            for (const QString& c : std::as_const(columns))
                if (!noColumns && !conflict.contains(c))
                    assignments.append(QStringLiteral("%1 = EXCLUDED.%1").arg(local::sqlIdentifier(c)));
            // DO UPDATE needs at least one assignment. If only the conflict columns were sent, one
            // is set to the value it already has; unlike DO NOTHING, this makes RETURNING give the
            // existing row.
            if (assignments.isEmpty())
                assignments.append(QStringLiteral("%1 = EXCLUDED.%1").arg(quotedConflict.first()));
            sql += QStringLiteral(" DO UPDATE SET ") + assignments.join(QStringLiteral(", "));
        }
    }
    // A repeat of a request the merchant's rows hold already writes nothing: its row answers.
    QStringList repeated;
    if (!upsert && !table.requestKey.isEmpty() && columns.contains(table.requestKey) &&
        columns.contains(QStringLiteral("user_id"))) {
        const QString key = local::sqlIdentifier(table.requestKey);
        // The WHERE belongs to the choice of index: it lets PostgreSQL use a partial unique index
        // that covers only rows with a request key.
        sql += QStringLiteral(" ON CONFLICT (\"user_id\", %1) WHERE %1 IS NOT NULL DO NOTHING").arg(key);
        if (ctx.query->returning)
            for (const RowMap& row : rows)
                if (!row.value(table.requestKey).isNull())
                    repeated.append(QStringLiteral("(e.\"user_id\" = %1 AND e.%2 = %3)")
                                        .arg(ctx.param(row.value(QStringLiteral("user_id"))), key,
                                             ctx.param(row.value(table.requestKey))));
        // The statement's snapshot holds the rows from before it: never one it writes itself.
        if (!repeated.isEmpty())
            return wrapReturning(ctx, table, sql, repeated.join(QStringLiteral(" OR ")));
    }
    return wrapReturning(ctx, table, sql);
}

Result<PgStatement> PgQueryCompiler::compileUpdate(Context& ctx, const TableDef& table)
{
    const RowMap& values = ctx.query->values;
    if (values.isEmpty()) {
        // Nothing changes: the matching rows answer as they are.
        if (!ctx.query->returning) {
            PgStatement none;
            none.returnsRows = false;
            return none;
        }
        // Run only for its refusals; the SQL it gives is dropped. compileSelect alone would accept
        // filters on embeds, which a write must not have.
        if (auto refused = writeFilters(ctx, table, QStringLiteral("t0")); !refused)
            return refused.error();
        // The check above has bound the filters' values. They are cleared because compileSelect
        // binds them again, and its numbering must start at $1 with no unused values in front.
        ctx.params.clear();
        return compileSelect(ctx, table);
    }
    QStringList assignments;
    for (int i = 0; i < values.size(); ++i) {
        const ColumnDef* c = table.column(values.keyAt(i));
        if (!c)
            return Error::of(errc::UndefinedColumn,
                             QStringLiteral("column \"%1\" of relation \"%2\" does not exist")
                                 .arg(values.keyAt(i), table.name));
        if (auto e = unreadable(*c, values.valueAt(i)))
            return *e;
        // The new values are bound before the filters': changing a name by id gives SET with $1
        // and a WHERE with $2.
        assignments.append(local::sqlIdentifier(c->name) + QStringLiteral(" = ") +
                           ctx.param(values.valueAt(i)));
    }
    // The alias must be the w given to the table in the UPDATE below, or the conditions would name
    // an unknown table.
    auto where = writeFilters(ctx, table, QStringLiteral("w"));
    if (!where)
        return where.error();
    return wrapReturning(
        ctx, table,
        QStringLiteral("UPDATE %1 AS w SET %2 WHERE TRUE%3")
            .arg(local::sqlIdentifier(table.name), assignments.join(QStringLiteral(", ")), *where));
}

// Without filters the condition stays TRUE alone, so nothing in the statement narrows the rows.
// When rows are asked for, RETURNING gives them as they were before the delete.
Result<PgStatement> PgQueryCompiler::compileDelete(Context& ctx, const TableDef& table)
{
    auto where = writeFilters(ctx, table, QStringLiteral("w"));
    if (!where)
        return where.error();
    return wrapReturning(
        ctx, table,
        QStringLiteral("DELETE FROM %1 AS w WHERE TRUE%2").arg(local::sqlIdentifier(table.name), *where));
}

} // namespace velto::pg
