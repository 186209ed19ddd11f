/*
 * Picks the ticked rows by walking the list once against a hash set of ids, so an id given twice
 * adds no second row.
 */
#include "receipts/documents/ReportSelection.h"

#include <QSet>

namespace velto::receipts {

RowList selectedReportRows(const RowList& rows, const QStringList& ids)
{
    const QSet<QString> wanted(ids.cbegin(), ids.cend());
    RowList selected;
    for (const RowMap& row : rows)
        if (wanted.contains(row.text(QStringLiteral("id"))))
            selected.append(row);
    return selected;
}

} // namespace velto::receipts
