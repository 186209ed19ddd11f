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
        if (i < cells.size() && cells.at(i).bold)
            cell.style.text.bold = true;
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

// The heading's lines: the title, the stamp, then the report's own, each with the space above it.
QList<ReportLine> headingOf(const ReportDocument& report)
{
    QList<ReportLine> lines{
        {report.title, 0, TextStyle{.size = report.titleSize, .bold = true, .alignment = Qt::AlignHCenter}},
        // The stamp reads left to right inside the Arabic line.
        {kStampLabel + QChar(0x2066) + report.printStamp + QChar(0x2069), report.titleGap,
         TextStyle{.size = report.stampSize, .alignment = Qt::AlignRight}}};
    lines.append(report.headingLines);
    return lines;
}

constexpr qreal kHeadingBoxInside = 12;

// The heading inside its box: the lines measured at the box's inner width, the box drawn, then
// the lines in it.
void boxedHeading(DocumentPainter& painter, const ReportDocument& report)
{
    const QList<ReportLine> lines = headingOf(report);
    const qreal inner = std::max<qreal>(1, painter.width() - 2 * kHeadingBoxInside);
    qreal height = 2 * kHeadingBoxInside;
    for (const ReportLine& l : lines)
        height += l.gapBefore + painter.textHeight(l.text, l.style, inner);
    painter.room(height);
    const QRectF rect(painter.left(), painter.y(), painter.width(), height);
    painter.box(rect, 12, QColor(), ReportColours::headerFill, 1);
    qreal y = rect.top() + kHeadingBoxInside;
    for (const ReportLine& l : lines) {
        y += l.gapBefore;
        const qreal h = painter.textHeight(l.text, l.style, inner);
        painter.text(QRectF(rect.left() + kHeadingBoxInside, y, inner, h), l.text, l.style, false);
        y += h;
    }
    painter.skip(height + report.tableGap);
}

void heading(DocumentPainter& painter, const ReportDocument& report)
{
    if (report.headingBox) {
        boxedHeading(painter, report);
        return;
    }
    for (const ReportLine& l : headingOf(report)) {
        painter.skip(l.gapBefore);
        painter.line(l.text, l.style);
    }
    painter.skip(report.tableGap);
}

// A data row's cells, the stripe on every second row.
QList<TableCell> dataRow(const ReportDocument& report, qsizetype index)
{
    CellStyle style = report.dataStyle;
    if (report.stripe.isValid() && index % 2 == (report.stripeFirst ? 0 : 1))
        style.fill = report.stripe;
    return tableRow(report.rows.at(index), report, style, true);
}

constexpr qreal kTotalBoxText = 12;
constexpr qreal kTotalBoxSides = 12;
constexpr qreal kTotalBoxEnds = 8;

qreal totalBoxHeight(const DocumentPainter& painter, const ReportDocument& report)
{
    if (!report.totalBox)
        return 0;
    const TextStyle text{.size = kTotalBoxText, .bold = true};
    return report.totalBox->gapBefore + painter.textHeight(report.totalBox->label, text, painter.width()) +
           2 * kTotalBoxEnds;
}

// The total's box at the right edge of the content: the label, then the amount in its colour.
void totalBox(DocumentPainter& painter, const ReportDocument& report)
{
    if (!report.totalBox)
        return;
    const ReportDocument::TotalBox& box = *report.totalBox;
    const TextStyle label{.size = kTotalBoxText, .bold = true, .alignment = Qt::AlignRight};
    TextStyle amount = label;
    amount.colour = box.amountColour;
    amount.alignment = Qt::AlignLeft;
    painter.skip(box.gapBefore);
    const qreal labelWidth = painter.textWidth(box.label, label);
    const qreal amountWidth = painter.textWidth(box.amount, amount);
    const qreal line = painter.textHeight(box.label, label, painter.width());
    const qreal height = line + 2 * kTotalBoxEnds;
    painter.room(height);
    const qreal width = std::min(painter.width(), labelWidth + amountWidth + 2 * kTotalBoxSides);
    const QRectF rect(painter.left() + painter.width() - width, painter.y(), width, height);
    painter.box(rect, 8, ReportColours::totalsFill);
    const QRectF inner = rect.adjusted(kTotalBoxSides, kTotalBoxEnds, -kTotalBoxSides, -kTotalBoxEnds);
    painter.text(QRectF(inner.right() - labelWidth, inner.top(), labelWidth, line), box.label, label, false);
    painter.text(QRectF(inner.left(), inner.top(), inner.width() - labelWidth, line), box.amount, amount,
                 false);
    painter.skip(height);
}

// The smallest text a row is given to keep its group on one page.
constexpr qreal kSmallestText = 7;

// The smallest text a one-line cell is given to keep its whole text.
constexpr qreal kSmallestOneLine = 6;

// A one-line cell whose text is wider than the cell gets a smaller text (down to the smallest),
// so that an amount is never cut to its first digits.
QList<TableCell> fittedToTheirLine(const DocumentPainter& painter, QList<TableCell> cells,
                                   const QList<qreal>& widths)
{
    for (qsizetype i = 0; i < cells.size() && i < widths.size(); ++i) {
        TextStyle& text = cells[i].style.text;
        if (text.maxLines != 1 || text.size <= kSmallestOneLine)
            continue;
        const QMarginsF& padding = cells.at(i).style.padding;
        const qreal inner = std::max<qreal>(1, widths.at(i) - padding.left() - padding.right());
        // A text measured to its line's very width may still wrap: keep a little room.
        const qreal room = inner - 1;
        const qreal wide = painter.textWidth(cells.at(i).text, text);
        if (wide > room && room > 0)
            text.size = std::max(kSmallestOneLine, text.size * room / wide - 0.1);
    }
    return cells;
}

// `cells` made to stand at most `height` points high: first less space above and below the
// texts, then fewer lines, then a smaller text.
QList<TableCell> lowered(const DocumentPainter& painter, QList<TableCell> cells, const QList<qreal>& widths,
                         qreal height)
{
    for (qsizetype i = 0; i < cells.size() && i < widths.size(); ++i) {
        CellStyle& s = cells[i].style;
        s.minHeight = std::min(s.minHeight, height);
        const QString& content = cells.at(i).text;
        const qreal inner = std::max<qreal>(1, widths.at(i) - s.padding.left() - s.padding.right());
        qreal text = painter.textHeight(content, s.text, inner);
        if (text + s.padding.top() + s.padding.bottom() <= height)
            continue;
        if (text > height) {
            TextStyle one = s.text;
            one.maxLines = 1;
            const qreal line = painter.textHeight(content, one, inner);
            const int lines = std::max(1, int(height / std::max<qreal>(line, 1)));
            s.text.maxLines = s.text.maxLines > 0 ? std::min(s.text.maxLines, lines) : lines;
            text = painter.textHeight(content, s.text, inner);
            while (text > height && s.text.size > kSmallestText) {
                s.text.size = std::max(kSmallestText, s.text.size - 0.5);
                text = painter.textHeight(content, s.text, inner);
            }
        }
        const qreal around = std::max<qreal>(0, (height - text) / 2);
        s.padding.setTop(std::min(s.padding.top(), around));
        s.padding.setBottom(std::min(s.padding.bottom(), around));
    }
    return cells;
}

// The rows of a table that flows over pages, with the report's line around each page's part of it.
class FramedTable
{
public:
    FramedTable(DocumentPainter& painter, const ReportDocument& report, const QList<qreal>& widths)
        : m_painter(painter), m_report(report), m_widths(widths)
    {}
    ~FramedTable() { close(); }
    FramedTable(const FramedTable&) = delete;
    FramedTable& operator=(const FramedTable&) = delete;

    void row(const QList<TableCell>& cells)
    {
        const qreal height = m_painter.rowHeight(cells, m_widths);
        // The row goes to the next page: this page's part is closed first.
        if (m_open && m_painter.y() + height > m_painter.bottom())
            close();
        m_painter.row(cells, m_widths);
        if (!m_open) {
            m_top = m_painter.y() - height;
            m_open = true;
        }
    }

    void close()
    {
        if (m_open && m_report.tableFrame.isValid()) {
            qreal width = 0;
            for (const qreal w : m_widths)
                width += w;
            m_painter.box(QRectF(m_painter.left(), m_top, width, m_painter.y() - m_top), 0, QColor(),
                          m_report.tableFrame, m_report.tableFrameWidth);
        }
        m_open = false;
    }

private:
    DocumentPainter& m_painter;
    const ReportDocument& m_report;
    const QList<qreal>& m_widths;
    bool m_open = false;
    qreal m_top = 0;
};

// The height of the totals row and the closing lines.
qreal closingHeight(const DocumentPainter& painter, const ReportDocument& report, const QList<qreal>& widths)
{
    qreal height = 0;
    if (report.totals)
        height += painter.rowHeight(
            fittedToTheirLine(painter, tableRow(*report.totals, report, report.totalsStyle, false), widths),
            widths);
    for (const ReportLine& l : report.closingLines)
        height += l.gapBefore + painter.textHeight(l.text, l.style, painter.width());
    return height + totalBoxHeight(painter, report);
}

void closing(DocumentPainter& painter, const ReportDocument& report, const QList<qreal>& widths,
             FramedTable* table = nullptr)
{
    if (report.totals) {
        const QList<TableCell> totals =
            fittedToTheirLine(painter, tableRow(*report.totals, report, report.totalsStyle, false), widths);
        if (table)
            table->row(totals);
        else
            painter.row(totals, widths);
    }
    if (table)
        table->close();
    for (const ReportLine& l : report.closingLines) {
        painter.skip(l.gapBefore);
        painter.line(l.text, l.style);
    }
    totalBox(painter, report);
}

// One group on a page of its own: the heading, the column titles and its rows, lowered where
// they would not all fit; after the last group the totals and the closing lines.
void group(DocumentPainter& painter, const ReportDocument& report, const QList<qreal>& widths, qsizetype from,
           qsizetype count, bool last)
{
    painter.newPage();
    heading(painter, report);
    painter.row(fittedToTheirLine(painter, headerRow(report), widths), widths);
    QList<QList<TableCell>> rows;
    qreal natural = 0;
    for (qsizetype r = from; r < from + count; ++r) {
        rows.append(fittedToTheirLine(painter, dataRow(report, r), widths));
        natural += painter.rowHeight(rows.last(), widths);
    }
    const qreal page = painter.bottom() - painter.y();
    const qreal space = page - (last ? closingHeight(painter, report, widths) : 0);
    if (natural > space && count > 0) {
        // A full group's rows share the page alike; a shorter last group's are no taller. A
        // hair is left over, so that rounding never pushes the last row onto another page.
        const qreal most =
            std::min(page / std::max<qsizetype>(report.rowsPerGroup, count), space / count) - 0.01;
        for (QList<TableCell>& row : rows)
            if (painter.rowHeight(row, widths) > most)
                row = lowered(painter, row, widths, most);
    }
    for (const QList<TableCell>& row : std::as_const(rows))
        painter.row(row, widths);
    if (last)
        closing(painter, report, widths);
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

QString reportStampPattern()
{
    return QStringLiteral(" yyyy/MM/dd - hh:mm AP ");
}

QString reportPrintStamp(const QDateTime& at, const QString& pattern)
{
    return QLocale(QLocale::English).toString(at, pattern);
}

DocumentPage reportPage(const ReportDocument& report)
{
    DocumentPage page = DocumentPage::a4Portrait();
    if (report.margin >= 0)
        page.margins = QMarginsF(report.margin, report.margin, report.margin, report.margin);
    return page;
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
    } else if (natural > 0 && natural <= free) {
        // Columns sized by their content grow in proportion to fill the line.
        for (qsizetype i = 0; i < n; ++i)
            if (report.columns.at(i).width.kind == ColumnWidth::Kind::Content)
                widths[i] *= free / natural;
    } else if (natural > 0) {
        // Too wide for the line: a column narrower than an even share of what is left keeps its
        // width (an amount or a date stays on one line), the wider ones share the rest alike and
        // wrap.
        QList<qsizetype> wide;
        for (qsizetype i = 0; i < n; ++i)
            if (report.columns.at(i).width.kind == ColumnWidth::Kind::Content)
                wide.append(i);
        qreal left = free;
        for (bool kept = true; kept && !wide.isEmpty();) {
            kept = false;
            const qreal share = left / wide.size();
            for (qsizetype k = wide.size() - 1; k >= 0; --k) {
                if (widths.at(wide.at(k)) <= share) {
                    left -= widths.at(wide.at(k));
                    wide.removeAt(k);
                    kept = true;
                }
            }
        }
        for (const qsizetype i : std::as_const(wide))
            widths[i] = left / wide.size();
    }
    return widths;
}

int paintReport(QPagedPaintDevice& device, const ReportDocument& report, const DocumentFont& font,
                TextForm form)
{
    DocumentPainter painter(device, reportPage(report), font, form, reportFooter());
    const QList<qreal> widths = reportColumnWidths(painter, report);
    const qsizetype rows = report.rows.size();
    if (report.rowsPerGroup <= 0) {
        painter.newPage();
        heading(painter, report);
        FramedTable table(painter, report, widths);
        table.row(fittedToTheirLine(painter, headerRow(report), widths));
        for (qsizetype r = 0; r < rows; ++r)
            table.row(fittedToTheirLine(painter, dataRow(report, r), widths));
        closing(painter, report, widths, &table);
        return painter.pages();
    }
    for (qsizetype from = 0; from < rows || from == 0; from += report.rowsPerGroup) {
        const qsizetype count = std::min<qsizetype>(report.rowsPerGroup, rows - from);
        group(painter, report, widths, from, count, from + count >= rows);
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
    return documentPdf(reportPage(report), reportPaint(report, font), report.title);
}

} // namespace velto::receipts
