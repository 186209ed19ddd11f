#pragma once

#include <QList>
#include <QString>

namespace velto::installments {

// The searchable columns of a contract list, in the order their menu lists them.
inline const QString kSearchByName = QStringLiteral("cust_name");
inline const QString kSearchByItem = QStringLiteral("item_type");
inline const QString kSearchByGroup = QStringLiteral("group_id");
inline const QString kSearchBySponsor = QStringLiteral("sponsor_name");
inline const QString kSearchByNotes = QStringLiteral("notes");

// One entry of the search column menu.
struct SearchKeyEntry
{
    QString key;      // the column
    QString menuText; // "بحث بالاسم" …
    QString label;    // what the search field searches: "اسم العميل" …
};

// The five columns: name, item, group, sponsor, notes.
const QList<SearchKeyEntry>& searchKeyEntries();

// The label of a column key; "البحث" for any other key.
QString searchFieldLabel(const QString& key);

} // namespace velto::installments
