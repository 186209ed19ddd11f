#pragma once

#include "backend/Query.h"
#include "backend/local/query/Caller.h"
#include "backend/local/query/RowSecurity.h"
#include "backend/local/store/Schema.h"
#include "backend/query/QueryParser.h"
#include "core/Result.h"
#include "core/RowMap.h"

#include <memory>

namespace velto::local {

struct EmbedRelation;

// SQL text with its positional parameters, kept together so that values are only ever bound.
struct SqlText
{
    QString sql;
    QVariantList params;

    void append(const QString& text) { sql += text; }
    void append(const QString& text, const QVariantList& values)
    {
        sql += text;
        params += values;
    }
    void append(const SqlText& other) { append(other.sql, other.params); }
};

// One table occurrence of a statement: the statement's own table or a to-one embed joined to
// it. Its rows become RowMaps that share one column list.
struct PlanNode
{
    struct Field
    {
        enum class Kind
        {
            Column,
            ToOne,      // joined into this statement
            ToOneByKey, // read by its own statement for the keys of the rows read
            ToMany
        };
        Kind kind = Kind::Column;
        const ColumnDef* column = nullptr; // Column
        int resultIndex = -1;              // Column: statement column holding the value
        // ToOne: node index; ToOneByKey: index into Plan::toOneByKey; ToMany: into Plan::toMany
        int child = -1;
    };

    const TableDef* table = nullptr;
    QString alias;                          // SQL alias ("t0", "t1" …)
    std::shared_ptr<const RowColumns> keys; // result keys, in the order asked
    QList<Field> fields;
    int presenceIndex = -1; // ToOne: statement column that is NULL when no row joined
    QString joinColumn;     // ToOne: the parent's column the joined row's key equals
};

// One statement: a table with its to-one embeds joined, and the to-many embeds as statements of
// their own, run once for all parent rows.
struct Plan
{
    QList<PlanNode> nodes; // nodes[0] is the statement's table
    SqlText statement;

    struct ToMany
    {
        int node = -1;     // owner node in this plan
        int keyIndex = -1; // statement column of the owner's referenced key
        std::shared_ptr<Plan> plan;
    };
    QList<ToMany> toMany;

    // The to-one embeds of the statement's own table read by key: after the rows, one statement
    // per embed for the distinct keys they name (a page of a thousand contracts names each of
    // its customers once), instead of a join on every row. An embed is joined instead where
    // the order names it, or where its key is not a unique text on both sides.
    struct ToOneByKey
    {
        int field = -1;    // field of nodes[0]
        int keyIndex = -1; // statement column of the parent's key, as stored
        QString column;    // the parent's key column
        std::shared_ptr<Plan> plan;
    };
    QList<ToOneByKey> toOneByKey;
    // For the plan of a to-one embed read by key: the statement's select list, which the list
    // of keys follows (" FROM (VALUES (?), …"), and then `statement`, which joins each key to its
    // row; the statement column with the key is `parentKeyIndex`.
    SqlText keysHead;
    // The statement of a to-one embed read by key for `keys`.
    SqlText byKeys(const QVariantList& keys) const;

    // For a to-many plan: the statement column with the foreign key that groups its rows under
    // their parent, and the parameter that receives the parents' keys (a JSON array).
    int parentKeyIndex = -1;
    int parentKeysParam = -1;

    // A page: the parameter holding its limit (its offset follows). When a next page can
    // continue after its last row instead of skipping `offset` rows again: the statement column
    // that names a row (its primary key when selected as stored, else its rowid) and the lookup
    // of that row's order keys by it, asked for the last row of a full page only, so that the
    // other rows do not carry them. `continued`: this statement continues after a given row.
    int windowParam = -1;
    int lastRowIndex = -1;
    SqlText orderKeysOfRow; // one parameter: the value of the `lastRowIndex` column
    int orderKeyCount = 0;
    bool continued = false;
    // A continued page: the parameter holding the first of the order keys it continues after
    // (the others follow), so that the next page of the same request reuses the statement.
    int afterParam = -1;
    // A page's request apart from its window and the form of its statement: the same page
    // after page. `pageInOrder`: the page is windowed after the joins, which is quick only where
    // an index walks its order.
    SqlText pageRequest;
    bool pageInOrder = false;
};

// Compiles the select side of a request against the schema. Every name is checked; table,
// column and relation names come only from the schema, values only as parameters.
class QueryCompiler
{
public:
    QueryCompiler(const Schema& schema, const Caller& caller, RowSecurity::Context context);

    // `rowids`, when given, restricts the statement's table to those rows (the written rows of a
    // request that returns them); the request's filters then do not apply.
    // `after`, when given, holds the order keys of the row a page continues after.
    Result<Plan> compileSelect(const TableDef& table, const Query& query,
                               const QVariantList* rowids = nullptr, const QVariantList* after = nullptr);

    // The WHERE condition of a write's rows (row rule for `action`, then the filters), on the
    // table referred to as "t0".
    Result<SqlText> compileWriteCondition(const TableDef& table, const Query& query,
                                          RowSecurity::Action action, const RowSecurity::Context& context);

    // Whether a page that skips nothing may be windowed after its joins (the default) rather than
    // chosen on the main table first.
    void setPagesInOrder(bool inOrder) { m_pagesInOrder = inOrder; }

private:
    struct Scope;
    struct Ordering;
    // One statement of the plan (the request's, a to-many embed's grouped by `groupColumn`, or a
    // to-one embed's read by `keyColumn`), built in the steps below, in this order.
    Result<std::shared_ptr<Plan>> compilePlan(const TableDef& table, const QList<SelectItem>& items,
                                              const QStringList& path, const Query& query, bool root,
                                              const QVariantList* rowids, const QString& groupColumn,
                                              const QVariantList* after, const QString& keyColumn = {});

    // The select list of `node`: its columns, its to-one embeds joined into this statement and
    // its to-many embeds as statements of their own.
    Status addItems(Scope& scope, int node, const QList<SelectItem>& items, const QStringList& path);
    Result<PlanNode::Field> addColumn(Scope& scope, int node, const ColumnDef& column);
    Result<PlanNode::Field> addEmbed(Scope& scope, int node, const SelectItem& item, const QStringList& path);
    Result<PlanNode::Field> joinToOneEmbed(Scope& scope, int node, const SelectItem& item,
                                           const EmbedRelation& relation, const QStringList& childPath);
    Result<PlanNode::Field> addToManyEmbed(Scope& scope, int node, const SelectItem& item,
                                           const EmbedRelation& relation, const QStringList& childPath);
    // Whether a to-one embed of the statement's own table is read by key (see Plan::toOneByKey).
    static bool readsByKey(const Scope& scope, int node, const EmbedRelation& relation,
                           const QStringList& childPath);
    Result<PlanNode::Field> addToOneByKey(Scope& scope, const SelectItem& item, const EmbedRelation& relation,
                                          const QStringList& childPath);

    // The rows: those of the parents' keys (a to-many statement), the row rule, then the given
    // rows or the request's filters on the embed at `path`.
    static void keepRowsOfParents(Scope& scope, const QString& groupColumn, SqlText& where);
    RowSecurity::Predicate addRowRule(const TableDef& table, bool root, SqlText& where) const;
    static void keepRowids(const QVariantList& rowids, SqlText& where);
    // A filter that says exactly what the row rule `held` already says adds nothing to the
    // statement (a merchant's list filtered by its own user_id): it is checked, not repeated.
    Status addFilters(Scope& scope, int node, const QStringList& path, SqlText& into,
                      const RowSecurity::Predicate* held = nullptr);

    // The order, and for a page the keys that let the next page continue after its last row.
    Result<Ordering> addOrder(Scope& scope);
    static void continueAfterRow(Scope& scope, const Ordering& ordering, const QVariantList* after,
                                 SqlText& where);

    // The statement's text: the select list, then the page chosen on the main table before the
    // joins, or the joins filtered and windowed together.
    static SqlText pageRequest(const Scope& scope, const TableDef& table, const SqlText& where,
                               const SqlText& order);
    static void writeSelectList(Scope& scope);
    static void writeWhere(Scope& scope, const SqlText& where);
    static void choosePageOnMainTable(Scope& scope, const TableDef& table, const SqlText& where,
                                      const SqlText& order);
    static void joinThenFilter(Scope& scope, const TableDef& table, const SqlText& where,
                               const SqlText& order, bool paged);
    Status checkEmbeddedPaths(const Query& query) const;

    Result<QString> columnExpression(Scope& scope, int node, const ColumnDef& column, bool forFilter,
                                     QVariantList& params);
    Result<SqlText> filterSql(Scope& scope, int node, const Filter& filter);
    Result<SqlText> conditionSql(Scope& scope, int node, const Condition& condition);
    Result<SqlText> comparison(Scope& scope, int node, const QString& columnName, FilterOp op,
                               const QVariant& value);

    // The rules' context for an embedded table: the request's filters are not its own.
    RowSecurity::Context embedContext() const
    {
        RowSecurity::Context context;
        context.appKeyValid = m_context.appKeyValid;
        context.portalCustomer = m_context.portalCustomer;
        return context;
    }

    const Schema& m_schema;
    bool m_pagesInOrder = true;
    Caller m_caller;
    RowSecurity::Context m_context;
    QSet<QString> m_knownPaths; // embed paths of the request being compiled
};

} // namespace velto::local
