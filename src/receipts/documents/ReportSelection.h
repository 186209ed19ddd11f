#pragma once

#include "core/RowMap.h"

#include <QStringList>

namespace velto::receipts {

// The side of a list screen that prints its selected rows as a report: the rows as listed, the
// ids the merchant ticked and the flag that keeps its print control busy.
class ReportList
{
public:
    virtual ~ReportList() = default;
    virtual RowList listedRows() const = 0;
    virtual QStringList selectedIds() const = 0;
    virtual void setPrintRunning(bool running) = 0;
};

// The rows whose `id` is among `ids`, in the rows' order; ids that match no row are passed over.
RowList selectedReportRows(const RowList& rows, const QStringList& ids);

} // namespace velto::receipts
