#pragma once

#include "backend/Query.h"
#include "core/Result.h"

#include <QList>
#include <QString>
#include <QVariant>

namespace velto {

// One entry of a select text: "*", a column ("name" or "alias:name") or an embed
// ("alias:target!hint(children)"; the target is a table, a foreign-key column or a
// constraint name, the hint a constraint name or column).
struct SelectItem
{
    enum class Kind
    {
        Star,
        Column,
        Embed
    };
    Kind kind = Kind::Column;
    QString alias;
    QString name;
    QString hint;
    QList<SelectItem> children;

    // The key of the item in a result row.
    QString key() const { return alias.isEmpty() ? name : alias; }
};

// "*" and empty text select every column.
Result<QList<SelectItem>> parseSelect(const QString& text);

// A condition of the data backend's logic-tree text ("is_public.eq.true,target_user_id.eq.X",
// "and(a.gte.1,a.lte.5)", "not.x.is.null"). Leaf values stay texts (an In leaf holds a
// QVariantList of texts, an Is leaf null, true or false); the compiler coerces them to the
// column's type.
struct Condition
{
    enum class Kind
    {
        Leaf,
        And,
        Or
    };
    Kind kind = Kind::Leaf;
    bool negated = false;
    QString column;
    FilterOp op = FilterOp::Eq;
    QVariant value;
    QList<Condition> children;
};

// The comma-separated alternatives of an or-filter, as one Or condition.
Result<Condition> parseOrFilter(const QString& text);

} // namespace velto
