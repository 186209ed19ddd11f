#pragma once

#include "core/RowMap.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>
#include <utility>

namespace velto {

enum class FilterOp
{
    Eq,
    Neq,
    Gt,
    Gte,
    Lt,
    Lte,
    Is,
    In,
    Like,
    ILike,
    Or
};
enum class SortOrder
{
    Asc,
    Desc
};
enum class Nulls
{
    Default,
    First,
    Last
};
enum class QueryKind
{
    Select,
    Insert,
    Update,
    Upsert,
    Delete
};

// One condition. `column` may name a column of an embedded table ("debt_pages.book_id"),
// which restricts that embed only. For Or, `value` is the data backend's text syntax,
// e.g. "is_public.eq.true,target_user_id.eq.X", and `column` names the embed it applies to
// (empty for the main table). For Is, `value` is null, true or false. For In, a QVariantList.
struct Filter
{
    QString column;
    FilterOp op = FilterOp::Eq;
    QVariant value;
};

// "a.b.col" → ({"a", "b"}, "col")
inline std::pair<QStringList, QString> splitPath(const QString& dotted)
{
    QStringList parts = dotted.split(QLatin1Char('.'));
    const QString last = parts.takeLast();
    return {parts, last};
}

// The embed a filter applies to; an or-filter names it whole, a comparison before its column.
inline QStringList filterPath(const Filter& f)
{
    if (f.op == FilterOp::Or)
        return f.column.isEmpty() ? QStringList{} : f.column.split(QLatin1Char('.'));
    return splitPath(f.column).first;
}

struct OrderBy
{
    QString column;
    SortOrder direction = SortOrder::Asc;
    Nulls nulls = Nulls::Default; // Default: nulls last ascending, first descending
};

// The whole description of one table request, as the data backend's query model has it. The
// embedded and the remote client both execute this.
struct Query
{
    QString table;
    QueryKind kind = QueryKind::Select;
    QString columns = QStringLiteral("*"); // select text; for writes, what to return
    bool returning = false;                // writes: return the written rows
    QList<Filter> filters;
    QList<OrderBy> order;
    std::optional<qint64> offset;
    std::optional<qint64> limit;
    RowList rows;       // Insert, Upsert
    RowMap values;      // Update
    QString onConflict; // Upsert: comma-separated columns of a unique key
    bool ignoreDuplicates = false;
    QHash<QString, QString> headers;
};

} // namespace velto
