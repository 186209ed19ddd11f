/*
 * Turns installment rows into four report documents: title, print stamp, column definitions,
 * styled cells and sums, without loading or painting anything. Each builder takes its rows by
 * value, sorts them and walks them in that order, formatting money through the given function
 * while the sums end up in a totals row or a closing line. The two detailed reports share one
 * preparation step, which sorts, sums and picks column widths before either adds its columns.
 * Columns and cells are written from the right edge and reversed just before they are stored, so
 * titles, rows and totals must all take that same route to stay matched.
 */
#include "home/reports/InstallmentReports.h"

#include "core/Money.h"
#include "home/reports/InstallmentReportRows.h"

#include <algorithm>

namespace velto::home {

namespace {

using receipts::CellStyle;
using receipts::ColumnWidth;
using receipts::ReportCell;
using receipts::ReportColumn;
using receipts::ReportDocument;
using receipts::ReportLine;
using receipts::TextStyle;

const QString kDash = QStringLiteral("-");
// Our report font sets Arabic wider than the narrow face these columns were measured for: a
// column title that does not fit its column goes on to a second line rather than losing its end.
constexpr int kHeaderLines = 2;

// Decodes the name as Latin-1, which suits the plain ASCII column names used here; Arabic text
// passed this way would come out garbled.
QString key(const char* name)
{
    return QString::fromLatin1(name);
}

// Everything summed or formatted as money is read this way, so text that is not a number counts as
// 0 in its cell and in the sum alike.
double number(const RowMap& row, const char* column)
{
    return reportNumber(row.value(key(column)));
}

// A text cell's content: the value as text, "-" when absent or empty.
QString textOrDash(const RowMap& row, const char* column)
{
    const QString text = row.text(key(column));
    return text.isEmpty() ? kDash : text;
}

// Text is held to one line here; header styles start from the same cell and raise `maxLines`
// afterwards. A `minHeight` of 0 asks for no extra height beyond the content.
CellStyle gridCell(qreal size, bool bold, const QColor& fill, Qt::Alignment alignment,
                   const QMarginsF& padding, qreal minHeight)
{
    CellStyle style;
    style.text = TextStyle{.size = size, .bold = bold, .alignment = alignment, .maxLines = 1};
    style.padding = padding;
    style.minHeight = minHeight;
    style.fill = fill;
    style.border = receipts::ReportColours::grid;
    style.borderWidth = 1;
    return style;
}

// The daily and the detailed reports: one line per cell, at the right, 4 points inside at the
// sides and 6 above and below.
void setListedCells(ReportDocument& report)
{
    const QMarginsF padding(4, 6, 4, 6);
    const Qt::Alignment right = Qt::AlignRight;
    report.headerStyle = gridCell(11, true, receipts::ReportColours::headerFill, right, padding, 0);
    report.headerStyle.text.maxLines = kHeaderLines;
    // A default `QColor` is invalid in Qt, which is not the same as black or white: data cells
    // name no fill colour, unlike the header and totals.
    report.dataStyle = gridCell(10, false, QColor(), right, padding, 0);
    report.totalsStyle = gridCell(10, true, receipts::ReportColours::totalsFill, right, padding, 0);
}

// The columns and cells are written here in reading order, from the right edge; the frame lays
// them out from the left.
template <typename T> QList<T> leftToRight(QList<T> cells)
{
    // Reverses the by-value copy, so the caller's list keeps its order: cells written as A, B, C
    // come back as C, B, A.
    std::reverse(cells.begin(), cells.end());
    return cells;
}

// Replaces whatever columns the report had, whereas `addRow` appends. Each row needs as many cells
// as there are columns, in the same order, since cells and columns are matched by position alone.
void addColumns(ReportDocument& report, const QList<ReportColumn>& fromRight)
{
    report.columns = leftToRight(fromRight);
}

void addRow(ReportDocument& report, const QList<ReportCell>& fromRight)
{
    report.rows.append(leftToRight(fromRight));
}

// Counts UTF-16 units rather than drawn width, so combining marks count as well. An empty list
// gives 0, which leads to the smallest column factors.
int longest(const RowList& rows, const char* column)
{
    qsizetype most = 0;
    for (const RowMap& row : rows)
        most = std::max(most, row.text(key(column)).size());
    return int(most);
}

// The two detailed reports share their order, their first columns and their grouping.
struct Detailed
{
    ReportDocument report;
    RowList rows;
    DetailedLayout layout;
    // Sum of `sale_price`, the figure that both detailed reports print under their purchase price
    // title.
    double cost = 0;
    double total = 0;
    double received = 0;
    double remaining = 0;
    double profit = 0;
};

// Leaves the columns, the rows and the totals row to the caller, because those differ between the
// two reports. After the move only `d.rows` holds the data, so the sums and the layout are read
// from there.
Detailed detailed(RowList rows, const QString& title, const QString& printStamp)
{
    Detailed d;
    sortByStartNewestFirst(rows);
    d.rows = std::move(rows);
    for (const RowMap& r : std::as_const(d.rows)) {
        const double cost = number(r, "sale_price");
        const double total = number(r, "total_with_interest");
        d.cost += cost;
        d.total += total;
        d.received += number(r, "amount_received");
        d.remaining += number(r, "remaining_amount");
        // Profit is worked out from the two prices and not read from the row's `profit`: a cost of
        // 100 and a total of 130 add 30, and a total below the cost lowers the sum.
        d.profit += total - cost;
    }
    d.layout = detailedLayout(d.rows);
    d.report.title = title;
    d.report.printStamp = printStamp;
    d.report.rowsPerGroup = d.layout.rowsPerGroup;
    setListedCells(d.report);
    return d;
}

// Removes the embedding marks U+202A and U+202B with their terminator U+202C, and the single marks
// U+200E and U+200F. Other invisible controls, such as the isolates from U+2066 on, stay in the
// text.
QString withoutDirectionMarks(QString text)
{
    text.remove(QChar(0x202A));
    text.remove(QChar(0x202B));
    text.remove(QChar(0x202C));
    text.remove(QChar(0x200E));
    text.remove(QChar(0x200F));
    return text;
}

QList<ReportCell> withoutDirectionMarks(QList<ReportCell> cells)
{
    for (ReportCell& c : cells)
        c.text = withoutDirectionMarks(c.text);
    return cells;
}

} // namespace

// The function captures nothing, so it can be copied and kept for as long as the caller likes.
AmountFormatter reportAmountFormatter()
{
    return [](double value) { return formatAmount(value); };
}

// The leading colon makes this a Qt resource path: the font is read from the program's own
// resources, not from a folder on disk.
QString installmentReportFontFile()
{
    return QStringLiteral(":/fonts/Tajawal-Regular.ttf");
}

// For example, a longest item of 20 characters gives 3 and a longest name of 30 gives 3; the sum
// of 6 is no longer below 6, so groups hold 26 rows. With a longest name of 10 the sum is 5 and
// groups hold 30.
DetailedLayout detailedLayout(const RowList& rows)
{
    const int item = longest(rows, "item_type");
    const int name = longest(rows, "customer_name");
    DetailedLayout layout;
    layout.itemFactor = item < 18 ? 2 : item < 28 ? 3 : 4;
    layout.nameFactor = name <= 25 ? 2 : 3;
    layout.rowsPerGroup = layout.itemFactor + layout.nameFactor < 6 ? 30 : 26;
    return layout;
}

ReportDocument buildDailyInstallmentsReport(RowList rows, const QString& printStamp,
                                            const AmountFormatter& amount)
{
    // `QString::compare` goes by character code and minds case, not by the locale's alphabet. The
    // sort is stable, so rows with equal name and item keep the order they came in.
    std::stable_sort(rows.begin(), rows.end(), [](const RowMap& a, const RowMap& b) {
        const int byName = QString::compare(a.text(key("customer_name")), b.text(key("customer_name")));
        if (byName != 0)
            return byName < 0;
        return QString::compare(a.text(key("item_type")), b.text(key("item_type"))) < 0;
    });
    ReportDocument report;
    report.title = QStringLiteral("كشف الأقساط اليومية");
    report.printStamp = printStamp;
    setListedCells(report);
    addColumns(report, {{QStringLiteral("اسم الزبون"), ColumnWidth::flexible(2.2)},
                        {QStringLiteral("الصنف"), ColumnWidth::flexible(2.0)},
                        {QStringLiteral("رقم الهاتف"), ColumnWidth::flexible(1.8)},
                        {QStringLiteral("المبلغ الكلي"), ColumnWidth::flexible(1.4)},
                        {QStringLiteral("المبلغ الواصل"), ColumnWidth::flexible(1.4)},
                        {QStringLiteral("التسديد اليومي"), ColumnWidth::flexible(1.4)}});
    double total = 0;
    double received = 0;
    double today = 0;
    for (const RowMap& r : std::as_const(rows)) {
        // Read once for both uses. A customer who paid nothing today shows a dash rather than a
        // zero, so payments of 5000 and 0 print as an amount and a dash over a total of 5000.
        const double paidToday = number(r, "today_paid");
        total += number(r, "total_with_interest");
        received += number(r, "amount_received");
        today += paidToday;
        // Texts go in without the dash fallback here, so an empty phone number leaves its cell
        // blank.
        addRow(report,
               {ReportCell(r.text(key("customer_name"))), ReportCell(r.text(key("item_type"))),
                ReportCell(r.text(key("phone"))), ReportCell(amount(number(r, "total_with_interest"))),
                ReportCell(amount(number(r, "amount_received"))),
                ReportCell(paidToday > 0 ? amount(paidToday) : kDash)});
    }
    // The label sits under the name column, and the two blank cells hold the places of item and
    // phone so that each sum falls under its own column.
    report.totals = leftToRight(QList<ReportCell>{ReportCell(QStringLiteral("الإجمالي")), ReportCell(),
                                                  ReportCell(), ReportCell(amount(total)),
                                                  ReportCell(amount(received)), ReportCell(amount(today))});
    return report;
}

ReportDocument buildProfitAmountReport(RowList rows, const QString& printStamp, const AmountFormatter& amount)
{
    // `rows` is moved from after this call; everything below must read `d.rows`, which is also the
    // sorted list.
    Detailed d = detailed(std::move(rows), QStringLiteral("تقرير مفصّل بكل الأقساط (مبلغ الربح)"), printStamp);
    addColumns(d.report, {{QStringLiteral("ت"), ColumnWidth::fixed(22)},
                          {QStringLiteral("اسم العميل"), ColumnWidth::flexible(d.layout.nameFactor)},
                          {QStringLiteral("الصنف"), ColumnWidth::flexible(d.layout.itemFactor)},
                          {QStringLiteral("سعر الشراء"), ColumnWidth::flexible(1.6)},
                          {QStringLiteral("المبلغ الكلي"), ColumnWidth::flexible(1.6)},
                          {QStringLiteral("المبلغ المستلم"), ColumnWidth::flexible(1.6)},
                          {QStringLiteral("المبلغ المتبقي"), ColumnWidth::flexible(1.6)},
                          {QStringLiteral("الربح الكلي"), ColumnWidth::flexible(1.6)}});
    // The printed number is the place in the sorted list plus one, so the newest start is number
    // 1.
    for (qsizetype i = 0; i < d.rows.size(); ++i) {
        const RowMap& r = d.rows.at(i);
        const double cost = number(r, "sale_price");
        const double total = number(r, "total_with_interest");
        // The last cell uses the same total less cost as `detailed`, so the profit column adds up
        // to the figure in the totals row.
        addRow(d.report,
               {ReportCell(QString::number(i + 1)), ReportCell(textOrDash(r, "customer_name")),
                ReportCell(textOrDash(r, "item_type")), ReportCell(amount(cost)), ReportCell(amount(total)),
                ReportCell(amount(number(r, "amount_received"))),
                ReportCell(amount(number(r, "remaining_amount"))), ReportCell(amount(total - cost))});
    }
    d.report.totals = leftToRight(QList<ReportCell>{
        ReportCell(), ReportCell(), ReportCell(), ReportCell(amount(d.cost)), ReportCell(amount(d.total)),
        ReportCell(amount(d.received)), ReportCell(amount(d.remaining)), ReportCell(amount(d.profit))});
    return d.report;
}

ReportDocument buildProfitRateReport(RowList rows, const QString& printStamp, const AmountFormatter& amount)
{
    Detailed d = detailed(std::move(rows), QStringLiteral("تقرير مفصّل بكل الأقساط"), printStamp);
    addColumns(d.report, {{QStringLiteral("ت"), ColumnWidth::fixed(22)},
                          {QStringLiteral("اسم العميل"), ColumnWidth::flexible(d.layout.nameFactor)},
                          {QStringLiteral("الصنف"), ColumnWidth::flexible(d.layout.itemFactor)},
                          {QStringLiteral("سعر الشراء"), ColumnWidth::flexible(1.6)},
                          {QStringLiteral("سعر البيع"), ColumnWidth::flexible(1.6)},
                          {QStringLiteral("المبلغ المستلم"), ColumnWidth::flexible(1.6)},
                          {QStringLiteral("المبلغ المتبقي"), ColumnWidth::flexible(1.6)},
                          {QStringLiteral("النسبة"), ColumnWidth::flexible(1.2)}});
    for (qsizetype i = 0; i < d.rows.size(); ++i) {
        const RowMap& r = d.rows.at(i);
        const QString rate = r.text(key("interest_rate"));
        addRow(d.report, {ReportCell(QString::number(i + 1)), ReportCell(textOrDash(r, "customer_name")),
                          ReportCell(textOrDash(r, "item_type")), ReportCell(amount(number(r, "sale_price"))),
                          ReportCell(amount(number(r, "total_with_interest"))),
                          ReportCell(amount(number(r, "amount_received"))),
                          ReportCell(amount(number(r, "remaining_amount"))),
                          ReportCell(rate.isEmpty() ? kDash : rate + QLatin1Char('%'))});
    }
    // The last cell stays blank because percentages of different installments do not add up to
    // anything meaningful.
    d.report.totals = leftToRight(QList<ReportCell>{
        ReportCell(), ReportCell(), ReportCell(), ReportCell(amount(d.cost)), ReportCell(amount(d.total)),
        ReportCell(amount(d.received)), ReportCell(amount(d.remaining)), ReportCell()});
    return d.report;
}

ReportDocument buildAllInstallmentsReport(RowList rows, const QString& printStamp,
                                          const AmountFormatter& amount)
{
    sortByStartNewestFirst(rows);
    ReportDocument report;
    report.title = QStringLiteral("تقرير بكل الأقساط");
    report.printStamp = printStamp;
    report.rowsPerGroup = 30;
    const QMarginsF padding(6, 6, 6, 6);
    report.headerStyle =
        gridCell(11, true, receipts::ReportColours::headerFill, Qt::AlignHCenter, padding, 24);
    report.headerStyle.text.maxLines = kHeaderLines;
    report.dataStyle = gridCell(10, false, QColor(), Qt::AlignHCenter, padding, 22);
    // The fixed columns take 25 + 4 × 70 = 305 of the width; name and item have equal factors and
    // so split the rest evenly.
    QList<ReportColumn> columns{{QStringLiteral("ت"), ColumnWidth::fixed(25)},
                                {QStringLiteral("اسم العميل"), ColumnWidth::flexible(3), 3},
                                {QStringLiteral("الصنف"), ColumnWidth::flexible(3), 3},
                                {QStringLiteral("تاريخ القسط"), ColumnWidth::fixed(70)},
                                {QStringLiteral("المبلغ المتبقي"), ColumnWidth::fixed(70)},
                                {QStringLiteral("آخر مبلغ مدفوع"), ColumnWidth::fixed(70)},
                                {QStringLiteral("تاريخ آخر دفعة"), ColumnWidth::fixed(70)}};
    // Has to come before `addColumns`, which stores a reversed copy: titles changed later would
    // not reach the report.
    for (ReportColumn& c : columns)
        c.title = withoutDirectionMarks(c.title);
    addColumns(report, columns);
    double remaining = 0;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const RowMap& r = rows.at(i);
        remaining += number(r, "remaining_amount");
        // An installment without a payment shows a formatted 0 as its last amount and a dash as
        // its date.
        addRow(report,
               withoutDirectionMarks(QList<ReportCell>{
                   ReportCell(QString::number(i + 1)), ReportCell(textOrDash(r, "customer_name")),
                   ReportCell(textOrDash(r, "item_type")), ReportCell(textOrDash(r, "start_date")),
                   ReportCell(amount(number(r, "remaining_amount"))),
                   ReportCell(amount(number(r, "amount_paid"))), ReportCell(textOrDash(r, "payment_date"))}));
    }
    // The sum goes below the table instead of into a totals row, so no totals style is set for
    // this report. The spaces inside the two texts are what keeps the amount apart from the words.
    report.closingLines = {ReportLine{QStringLiteral("مجموع المبالغ المتبقية: ") + amount(remaining) +
                                          QStringLiteral(" دينار عراقي"),
                                      15, TextStyle{.size = 14, .bold = true, .alignment = Qt::AlignRight}}};
    return report;
}

} // namespace velto::home
