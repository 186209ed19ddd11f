#pragma once

#include "backend/local/store/Schema.h"
#include "backend/query/QueryParser.h"
#include "core/Result.h"

namespace velto::local {

// How an embed reaches its table: the parent holds the foreign key (to-one), or the embedded
// table does (to-many, or to-one when its foreign-key column is unique).
struct EmbedRelation
{
    const TableDef* target = nullptr;
    const ForeignKeyDef* fk = nullptr;
    bool parentHoldsKey = true;
    bool toOne = true;

    // The two sides of the join: parent column = child column.
    const QString& parentColumn() const { return parentHoldsKey ? fk->column : fk->refColumn; }
    const QString& childColumn() const { return parentHoldsKey ? fk->refColumn : fk->column; }
};

// Finds the foreign key an embed of a select text goes through. The embed names a table, a
// foreign-key column of the parent or a constraint (by its name or an alias), and its hint may
// pick one of several keys; a name that reaches no table, or more than one key, is an error
// that says so.
class RelationResolver
{
public:
    explicit RelationResolver(const Schema& schema) : m_schema(schema) {}

    Result<EmbedRelation> resolve(const TableDef& parent, const SelectItem& item) const;

private:
    const Schema& m_schema;
};

} // namespace velto::local
