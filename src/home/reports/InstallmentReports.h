#pragma once

#include "core/RowMap.h"
#include "receipts/documents/PdfReportFrame.h"

#include <QString>

#include <functional>

namespace velto::home {

// Writes an amount in a report cell: "#,##0", Latin digits, no currency.
using AmountFormatter = std::function<QString(double)>;
AmountFormatter reportAmountFormatter();

// The font file the home tab's four reports set all their text in, bold text included: the report
// font asset "assets/fonts/arial.ttf" is our Tajawal (with Noto Sans Arabic for the signs it lacks).
QString installmentReportFontFile();

// The column factors of the detailed reports and their rows per page group, from the longest item
// and customer name (in characters): item 2 below 18, 3 up to 27, 4 from 28; name 2 up to 25, 3
// from 26; 30 rows per group while the two factors add up to less than 6, else 26.
struct DetailedLayout
{
    int itemFactor = 2;
    int nameFactor = 2;
    int rowsPerGroup = 30;
};
DetailedLayout detailedLayout(const RowList& rows);

// The four A4 reports of the open installments, built from the loaders' rows. Each sorts its rows,
// adds its totals and lays its columns out from the left edge of the page (the column a reader
// starts with comes last). The print stamp goes under each title; the document's font is given
// when it is painted.

// "كشف الأقساط اليومية": by customer name then item, one flowing table, a totals row.
receipts::ReportDocument
buildDailyInstallmentsReport(RowList rows, const QString& printStamp,
                             const AmountFormatter& amount = reportAmountFormatter());
// "تقرير مفصّل بكل الأقساط (مبلغ الربح)": newest start first, numbered, groups of 30 or 26, the
// totals under the last group.
receipts::ReportDocument buildProfitAmountReport(RowList rows, const QString& printStamp,
                                                 const AmountFormatter& amount = reportAmountFormatter());
// "تقرير مفصّل بكل الأقساط": as the profit amount report with the interest rate in place of the
// profit.
receipts::ReportDocument buildProfitRateReport(RowList rows, const QString& printStamp,
                                               const AmountFormatter& amount = reportAmountFormatter());
// "تقرير بكل الأقساط": newest start first, numbered, groups of 30, each installment's last payment,
// the total still owed in a line under the last group; direction marks removed from every cell.
receipts::ReportDocument buildAllInstallmentsReport(RowList rows, const QString& printStamp,
                                                    const AmountFormatter& amount = reportAmountFormatter());

} // namespace velto::home
