#pragma once

#include "receipts/documents/DocumentPainter.h"

#include <QByteArray>
#include <QColor>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

class QPagedPaintDevice;

namespace velto::receipts {

// The colours of the reports' frame, part of the printed document.
namespace ReportColours {
inline const QColor grid{0x9E, 0x9E, 0x9E};
inline const QColor headerFill{0xE0, 0xE0, 0xE0};
inline const QColor totalsFill{0xEE, 0xEE, 0xEE};
// The dark blue a report may give one total.
inline const QColor totalBlue{0x0D, 0x47, 0xA1};
inline const QColor footer{0x61, 0x61, 0x61};
} // namespace ReportColours

// The stamp pattern of the lists' reports: " yyyy/MM/dd - hh:mm AP " (a blank at each end).
QString reportStampPattern();

// One cell of a report's table: its text and, when valid, a colour of its own.
struct ReportCell
{
    ReportCell() = default;
    ReportCell(QString text, QColor colour = {}) : text(std::move(text)), colour(std::move(colour)) {}
    // An amount as reports print it: "#,##0", Latin digits, no currency.
    static ReportCell amount(double value, QColor colour = {});

    QString text;
    QColor colour;
    bool bold = false;
};

// How wide a column is: by its content (widened with the others to fill the line; when they do not
// fit, the narrow ones keep their width and the wide ones share the rest and wrap), a fixed number
// of points, or a share of what the fixed columns leave, by its factor.
struct ColumnWidth
{
    enum class Kind
    {
        Content,
        Fixed,
        Flexible
    };
    Kind kind = Kind::Content;
    qreal value = 0;

    static ColumnWidth fixed(qreal points) { return {Kind::Fixed, points}; }
    static ColumnWidth flexible(qreal factor) { return {Kind::Flexible, factor}; }
};

struct ReportColumn
{
    QString title;
    ColumnWidth width;
    // The lines a data cell of this column may take; below 0, the data cells' own limit.
    int maxLines = -1;
};

// A line of text above or under the table, `gapBefore` points below what precedes it.
struct ReportLine
{
    QString text;
    qreal gapBefore = 0;
    TextStyle style;
};

// The cells of the lists' reports: centred, 6 points inside the border, titles bold on grey.
CellStyle reportHeaderStyle();
CellStyle reportDataStyle();
CellStyle reportTotalsStyle();

// One A4 report: the title (centred, 16, bold), "تاريخ ووقت الطباعة: " with the stamp (12, at the
// right), the report's own heading lines, then the table (a full grey grid, the column titles bold
// on grey, the rows, the totals row on lighter grey) and the report's closing lines; the credit
// lines at the foot of every page. Columns are listed from the left edge of the page to the right:
// the column a reader starts with comes last.
struct ReportDocument
{
    QString title;
    // The space between the title and the stamp line.
    qreal titleGap = 10;
    QString printStamp;
    // How the moment of building is written into the stamp (English, AM or PM): the frame's own
    // unless the report names another.
    QString stampPattern = reportStampPattern();
    QList<ReportLine> headingLines;
    QList<ReportColumn> columns;
    QList<QList<ReportCell>> rows;
    std::optional<QList<ReportCell>> totals;
    CellStyle headerStyle = reportHeaderStyle();
    CellStyle dataStyle = reportDataStyle();
    CellStyle totalsStyle = reportTotalsStyle();
    // 0: one table flowing over the pages, the column titles on the first page only. Above 0: the
    // rows in groups of this many, each group on a page of its own under the heading and the
    // column titles; the totals and the closing lines follow the last group. Rows too tall for a
    // group to fit its page are made lower (less space inside the cells, fewer lines, then a
    // smaller text), so a page always holds its whole group.
    int rowsPerGroup = 0;
    QList<ReportLine> closingLines;

    // The page's margin on every side, in points; below 0 the frame's own 2 cm.
    qreal margin = -1;
    qreal titleSize = 16;
    qreal stampSize = 12;
    // The space between the heading lines and the table.
    qreal tableGap = 20;
    // The title, the stamp and the heading lines inside a box with a #E0E0E0 line, corners rounded
    // 12 points and 12 points inside.
    bool headingBox = false;
    // A line of its own around the table's part on each page (the cells' lines inside it); none
    // when not valid.
    QColor tableFrame;
    qreal tableFrameWidth = 0.8;
    // The fill of every second data row (the second, the fourth, …, or the first, the third, …
    // when `stripeFirst`); none when not valid.
    QColor stripe;
    bool stripeFirst = false;
    // A closing figure in a shaded box with rounded corners at the right, `gapBefore` points under
    // the table and the closing lines: its label (bold 12) and its amount (bold 12, in its colour).
    struct TotalBox
    {
        QString label;
        QString amount;
        QColor amountColour;
        qreal gapBefore = 16;
    };
    std::optional<TotalBox> totalBox;
};

// The page a report is laid out on: A4 with the report's margin, or the frame's own.
DocumentPage reportPage(const ReportDocument& report);

// The print stamp: the moment written with `pattern` in English (AM or PM).
QString reportPrintStamp(const QDateTime& at, const QString& pattern = reportStampPattern());

// The credit lines at the foot of every report page: size 10, 5 apart, at the left edge.
DocumentFooter reportFooter();

// The widths of the report's columns, in points, from the left edge; they fill the content width.
QList<qreal> reportColumnWidths(const DocumentPainter& painter, const ReportDocument& report);

// Paints the report on `device` in the A4 layout fitted to its page; returns the pages painted.
int paintReport(QPagedPaintDevice& device, const ReportDocument& report, const DocumentFont& font,
                TextForm form = TextForm::Text);

// The report as a painting, for a preview or a print.
DocumentPaint reportPaint(ReportDocument report, DocumentFont font);

// The report as an A4 PDF with its font embedded.
QByteArray reportPdf(const ReportDocument& report, const DocumentFont& font);

} // namespace velto::receipts
