/*
 * Finds the single foreign key that links a parent table to an embedded select item, trying the
 * item's name as a table first and as a key column or constraint otherwise; no match or several
 * give an error, not a guess.
 */
#include "backend/local/query/RelationResolver.h"

#include "backend/ErrorCodes.h"

namespace velto::local {

Result<EmbedRelation> RelationResolver::resolve(const TableDef& parent, const SelectItem& item) const
{
    QList<EmbedRelation> found;
    const auto add = [&](const TableDef* owner, const ForeignKeyDef& fk) {
        EmbedRelation r;
        r.fk = &fk;
        r.parentHoldsKey = owner == &parent;
        r.target = r.parentHoldsKey ? m_schema.table(fk.refTable) : owner;
        // A key held by the other table yields many rows per parent, unless its column alone is
        // unique there.
        r.toOne = r.parentHoldsKey || owner->isUniqueKey({fk.column});
        // A key whose referenced table the schema lacks is dropped here, so it can end as "no
        // relationship".
        if (r.target)
            found.append(r);
    };
    // Applied only when the item names a table: with `billing_id` and `shipping_id` both
    // referencing `addresses`, hint `billing_id` leaves one candidate, no hint leaves two.
    const auto hintMatches = [&](const ForeignKeyDef& fk) {
        return item.hint.isEmpty() || fk.isNamed(item.hint) || fk.column == item.hint;
    };

    if (const TableDef* target = m_schema.table(item.name)) {
        for (const ForeignKeyDef& fk : parent.foreignKeys)
            if (fk.refTable == target->name && hintMatches(fk))
                add(&parent, fk);
        // For a self-reference the loop above already added the key; a second pass would make it
        // ambiguous. Addresses are compared, so `parent` must be the schema's own object.
        if (target != &parent)
            for (const ForeignKeyDef& fk : target->foreignKeys)
                if (fk.refTable == parent.name && hintMatches(fk))
                    add(target, fk);
    } else {
        // A foreign-key column of the parent, or a constraint name in either direction.
        for (const ForeignKeyDef& fk : parent.foreignKeys)
            if (fk.column == item.name || fk.isNamed(item.name))
                add(&parent, fk);
        // The parent's own keys win; other tables are searched only by constraint name, and
        // internal ones stay out.
        if (found.isEmpty())
            for (const TableDef& t : m_schema.tables())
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

} // namespace velto::local
