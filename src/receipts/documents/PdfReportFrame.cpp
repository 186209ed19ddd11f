#include "receipts/documents/PdfReportFrame.h"

#include "core/Money.h"

#include <QLocale>

#include <algorithm>

namespace velto::receipts {

namespace {

const QString kStampLabel = QStringLiteral("تاريخ ووقت الطباعة: ");
const QString kCreditArabic = QStringLiteral("أُعدّ هذا التقرير بنظام فيلتو للأقساط");
const QString kCreditLatin = QStringLiteral("Velto Installments");

CellStyle gridCell(qreal size, bool bold, const QColor& fill)
{
    CellStyle style;
    style.text = TextStyle{.size = size, .bold = bold, .alignment = Qt::AlignHCenter};
    style.padding = QMarginsF(6, 6, 6, 6);
    style.fill = fill;
    style.border = ReportColours::grid;
    style.borderWidth = 1;
    return style;
}

QList<TableCell> tableRow(const QList<ReportCell>& cells, const ReportDocument& report,
                          const CellStyle& style, bool data)
{
    QList<TableCell> row;
    row.reserve(report.columns.size());
    for (qsizetype i = 0; i < report.columns.size(); ++i) {
        TableCell cell{i < cells.size() ? cells.at(i).text : QString(), style};
        if (i < cells.size() && cells.at(i).colour.isValid())
            cell.style.text.colour = cells.at(i).colour;
        if (data && report.columns.at(i).maxLines >= 0)
            cell.style.text.maxLines = report.columns.at(i).maxLines;
        row.append(cell);
    }
    return row;
}

QList<TableCell> headerRow(const ReportDocument& report)
{
    QList<ReportCell> titles;
    for (const ReportColumn& c : report.columns)
        titles.append(ReportCell(c.title));
    return tableRow(titles, report, report.headerStyle, false);
}

void heading(DocumentPainter& painter, const ReportDocument& report)
{
    painter.line(report.title, TextStyle{.size = 16, .bold = true, .alignment = Qt::AlignHCenter});
    painter.skip(10);
    // The stamp reads left to right inside the Arabic line.
    painter.line(kStampLabel + QChar(0x2066) + report.printStamp + QChar(0x2069),
                 TextStyle{.size = 12, .alignment = Qt::AlignRight});
    for (const ReportLine& l : report.headingLines) {
        painter.skip(l.gapBefore);
        painter.line(l.text, l.style);
    }
    painter.skip(20);
}

void table(DocumentPainter& painter, const ReportDocument& report, const QList<qreal>& widths, qsizetype from,
           qsizetype count, bool last)
{
    painter.row(headerRow(report), widths);
    for (qsizetype r = from; r < from + count; ++r)
        painter.row(tableRow(report.rows.at(r), report, report.dataStyle, true), widths);
    if (!last)
        return;
    if (report.totals)
        painter.row(tableRow(*report.totals, report, report.totalsStyle, false), widths);
    for (const ReportLine& l : report.closingLines) {
        painter.skip(l.gapBefore);
        painter.line(l.text, l.style);
    }
}

qreal naturalWidth(const DocumentPainter& painter, const QString& text, const CellStyle& style)
{
    return painter.textWidth(text, style.text) + style.padding.left() + style.padding.right();
}

} // namespace

ReportCell ReportCell::amount(double value, QColor colour)
{
    return ReportCell(formatAmount(value), std::move(colour));
}

CellStyle reportHeaderStyle()
{
    return gridCell(12, true, ReportColours::headerFill);
}

CellStyle reportDataStyle()
{
    return gridCell(12, false, QColor());
}

CellStyle reportTotalsStyle()
{
    return gridCell(12, true, ReportColours::totalsFill);
}

QString reportPrintStamp(const QDateTime& at)
{
    return QLocale(QLocale::English).toString(at, QStringLiteral(" yyyy/MM/dd - hh:mm AP "));
}

DocumentFooter reportFooter()
{
    DocumentFooter footer;
    footer.lines = {{kCreditArabic, Qt::AlignLeft}, {kCreditLatin, Qt::AlignLeft}};
    footer.size = 10;
    footer.spacing = 5;
    footer.gapAbove = 10;
    footer.colour = ReportColours::footer;
    return footer;
}

QList<qreal> reportColumnWidths(const DocumentPainter& painter, const ReportDocument& report)
{
    const qsizetype n = report.columns.size();
    QList<qreal> widths(n, 0);
    qreal fixed = 0;
    qreal factors = 0;
    qreal natural = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const ReportColumn& c = report.columns.at(i);
        if (c.width.kind == ColumnWidth::Kind::Fixed) {
            widths[i] = c.width.value;
            fixed += c.width.value;
        } else if (c.width.kind == ColumnWidth::Kind::Flexible) {
            factors += c.width.value;
        } else {
            qreal w = naturalWidth(painter, c.title, report.headerStyle);
            for (const QList<ReportCell>& row : report.rows)
                if (i < row.size())
                    w = std::max(w, naturalWidth(painter, row.at(i).text, report.dataStyle));
            if (report.totals && i < report.totals->size())
                w = std::max(w, naturalWidth(painter, report.totals->at(i).text, report.totalsStyle));
            widths[i] = std::max<qreal>(w, 1);
            natural += widths[i];
        }
    }
    const qreal free = std::max<qreal>(0, painter.width() - fixed);
    if (factors > 0) {
        // The flexible columns share what is left once the others have their widths.
        const qreal shared = std::max<qreal>(0, free - natural);
        for (qsizetype i = 0; i < n; ++i)
            if (report.columns.at(i).width.kind == ColumnWidth::Kind::Flexible)
                widths[i] = shared * report.columns.at(i).width.value / factors;
    } else if (natural > 0) {
        // Columns sized by their content grow (or shrink, wrapping) in proportion to fill the line.
        for (qsizetype i = 0; i < n; ++i)
            if (report.columns.at(i).width.kind == ColumnWidth::Kind::Content)
                widths[i] *= free / natural;
    }
    return widths;
}

int paintReport(QPagedPaintDevice& device, const ReportDocument& report, const DocumentFont& font,
                TextForm form)
{
    DocumentPainter painter(device, DocumentPage::a4Portrait(), font, form, reportFooter());
    const QList<qreal> widths = reportColumnWidths(painter, report);
    const qsizetype rows = report.rows.size();
    if (report.rowsPerGroup <= 0) {
        painter.newPage();
        heading(painter, report);
        table(painter, report, widths, 0, rows, true);
        return painter.pages();
    }
    for (qsizetype from = 0; from < rows; from += report.rowsPerGroup) {
        const qsizetype count = std::min<qsizetype>(report.rowsPerGroup, rows - from);
        painter.newPage();
        heading(painter, report);
        table(painter, report, widths, from, count, from + count >= rows);
    }
    return painter.pages();
}

DocumentPaint reportPaint(ReportDocument report, DocumentFont font)
{
    return [report = std::move(report), font = std::move(font)](QPagedPaintDevice& device, TextForm form) {
        paintReport(device, report, font, form);
    };
}

QByteArray reportPdf(const ReportDocument& report, const DocumentFont& font)
{
    return documentPdf(DocumentPage::a4Portrait(), reportPaint(report, font), report.title);
}

} // namespace velto::receipts
