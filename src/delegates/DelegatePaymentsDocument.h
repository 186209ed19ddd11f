#pragma once

#include "core/Result.h"
#include "core/RowMap.h"
#include "receipts/documents/DocumentPainter.h"

#include <QDate>
#include <QDateTime>
#include <QString>

#include <optional>

class QPagedPaintDevice;

namespace velto::delegates {

// The paper the delegates' report is laid out on; its own margins replace the paper's.
enum class ReportPaper
{
    A4,
    Letter,
};

// The report's page: the paper with 16 points left and right and 20 at the top and bottom.
receipts::DocumentPage delegatePaymentsPage(ReportPaper paper);
// The paper as the preview and the print dialog are given it: the whole sheet, since the report's
// own margins replace the paper's.
receipts::DocumentPage delegatePaymentsPaper(ReportPaper paper);

// What the report prints: the payments as listed, the range they were chosen by and the moment
// of printing.
struct DelegatePaymentsReport
{
    RowList payments;
    std::optional<QDate> rangeFrom;
    std::optional<QDate> rangeTo;
    QDateTime printedAt;
};

// One table row per payment: its number, the customer ("غير معروف"), the item ("---"), the amount
// received, its day as "yyyy/MM/dd" ("---" when unreadable) and the delegate ("بدون مندوب").
QList<QStringList> delegatePaymentsTableRows(const RowList& payments);
// The total received, as the box under the table adds it.
double delegatePaymentsTotal(const RowList& payments);
// "الفترة: الكل/اليوم" without both ends, else "الفترة: " from " - " to.
QString delegatePaymentsPeriodText(const std::optional<QDate>& from, const std::optional<QDate>& to);

// Paints the report on `device`: on every page the title and the period over the table and the
// print stamp and "صفحة n من N" at the foot; the table continues over as many pages as it needs,
// the total after it.
void paintDelegatePayments(QPagedPaintDevice& device, receipts::TextForm form,
                           const DelegatePaymentsReport& report, const receipts::DocumentFont& font,
                           ReportPaper paper);

// The report as PDF bytes on `paper`, for the preview's share and for reading back.
Result<QByteArray> buildDelegatePaymentsPdf(const DelegatePaymentsReport& report, ReportPaper paper);

// The font the report sets its texts in.
QString delegatePaymentsFontFile();

} // namespace velto::delegates
