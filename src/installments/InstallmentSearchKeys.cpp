/*
 * Keeps one table of search columns and looks a column's label up in it with a linear scan, which
 * suits its five entries.
 */
#include "installments/InstallmentSearchKeys.h"

namespace velto::installments {

const QList<SearchKeyEntry>& searchKeyEntries()
{
    // Built on the first call and returned by reference ever after, so callers share a single
    // list.
    static const QList<SearchKeyEntry> entries{
        {kSearchByName, QStringLiteral("بحث بالاسم"), QStringLiteral("اسم العميل")},
        {kSearchByItem, QStringLiteral("بحث بالصنف"), QStringLiteral("اسم الصنف")},
        {kSearchByGroup, QStringLiteral("بحث بالمجموعة"), QStringLiteral("اسم المجموعة")},
        {kSearchBySponsor, QStringLiteral("بحث بالكفيل"), QStringLiteral("اسم الكفيل")},
        {kSearchByNotes, QStringLiteral("بحث بالملاحظات"), QStringLiteral("الملاحظات")},
    };
    return entries;
}

QString searchFieldLabel(const QString& key)
{
    for (const SearchKeyEntry& entry : searchKeyEntries()) {
        if (entry.key == key)
            return entry.label;
    }
    // Reached for a key outside the table, the empty key included.
    return QStringLiteral("البحث");
}

} // namespace velto::installments
