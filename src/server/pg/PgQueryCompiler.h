#pragma once

#include "backend/Query.h"
#include "backend/local/store/Schema.h"
#include "backend/query/QueryParser.h"
#include "core/Result.h"
#include "core/RowMap.h"

#include <QSet>

#include <memory>

namespace velto::pg {

// How the values of one table occurrence of a result become a RowMap: the statement's own table and
// its joined to-one embeds (result columns in libpq's text form, in the order of the fields) or an
// embedded one of a subquery (a JSON array, one element per field).
struct PgShape
{
    struct Field
    {
        enum class Kind
        {
            Column,
            ToOne,
            ToMany
        };
        Kind kind = Kind::Column;
        const local::ColumnDef* column = nullptr; // Column
        int shape = -1;                           // ToOne, ToMany: the embedded table's shape
        // ToOne: joined, its values columns of the statement's rows after its key, which is null
        // when no row joined; otherwise a JSON value of its own.
        bool joined = false;
    };
    std::shared_ptr<const RowColumns> keys;
    QList<Field> fields;
};

// One statement of PostgreSQL text with its `$n` parameters, and how its rows decode.
struct PgStatement
{
    QString sql;
    QVariantList params;
    QList<PgShape> shapes; // shapes[0] is the statement's table
    bool returnsRows = true;
};

// Compiles the query model to one parameterised PostgreSQL statement: embeds become correlated
// subqueries building JSON (to-one a row or null, to-many a list) through the foreign key the
// select text names, filters on an embed restrict that embed only. Every table, column and
// relation name is checked against the server's schema; values are only ever parameters. Row
// security is the server's: every table a statement reads is read with the caller's rights. The
// schema is the one both backends describe their tables with; the digests in it are never read
// (the server compares them, or says whether one is set), and the lookup that row rules cannot
// express (a profile by its phone) goes through the server's function. Which columns of a row a
// caller sees is the database's too: a portal customer's requests read the views of its role.
class PgQueryCompiler
{
public:
    explicit PgQueryCompiler(const local::Schema& schema) : m_schema(schema) {}

    Result<PgStatement> compile(const Query& query);

private:
    struct Embed;
    struct Context;

    Result<PgStatement> compileSelect(Context& ctx, const local::TableDef& table);
    // What the statement reads the table's rows from: the table, or a lookup function's rows.
    static QString rowSource(Context& ctx, const local::TableDef& table);
    Result<PgStatement> compileInsert(Context& ctx, const local::TableDef& table, bool upsert);
    Result<PgStatement> compileUpdate(Context& ctx, const local::TableDef& table);
    Result<PgStatement> compileDelete(Context& ctx, const local::TableDef& table);
    // The rows a write answers with: the select text over the written rows, named "t0".
    // `alsoRead`: a select of the table's rows (alias "e") the answer holds besides the written ones.
    Result<PgStatement> wrapReturning(Context& ctx, const local::TableDef& table, const QString& write,
                                      const QString& alsoRead = {});

    // The select list of `table` at `path` as the shape `shape` (its expressions in order).
    // `flat`: the values are columns of the statement's rows, where a to-one embed is joined;
    // otherwise they are a JSON array, where each embed is a subquery.
    Result<QStringList> selectList(Context& ctx, const local::TableDef& table, const QString& alias,
                                   const QList<SelectItem>& items, const QStringList& path, int shape,
                                   bool flat);
    Result<QString> embedExpression(Context& ctx, const local::TableDef& parent, const QString& parentAlias,
                                    const SelectItem& item, const QStringList& path, bool flat,
                                    PgShape::Field& field);
    Result<QString> filtersAt(Context& ctx, const local::TableDef& table, const QString& alias,
                              const QStringList& path);
    Result<QString> orderAt(Context& ctx, const local::TableDef& table, const QString& alias,
                            const QStringList& path);
    Result<QString> conditionSql(Context& ctx, const local::TableDef& table, const QString& alias,
                                 const Condition& condition);
    Result<QString> comparison(Context& ctx, const local::TableDef& table, const QString& alias,
                               const QString& column, FilterOp op, const QVariant& value);
    Result<QString> writeFilters(Context& ctx, const local::TableDef& table, const QString& alias);
    // The readable columns of `table`, quoted, for a RETURNING list.
    static QString readableColumns(const local::TableDef& table);

    const local::Schema& m_schema;
};

} // namespace velto::pg
