/*
 * Paints payment statements on a paged device, or into PDF bytes by way of the same painting. One
 * painter serves the whole document: paintStatements() passes it to statement() for each contract,
 * which works down the page, so the order of its line, skip and row calls is the layout itself.
 * The table rows share one helper that turns column weights into widths. statementsPdf() only
 * wraps paintStatements() in a callback, so a change to the layout reaches both.
 */
#include "receipts/documents/StatementDocument.h"

#include "core/Money.h"

namespace velto::receipts {

namespace {

using receipts::CellStyle;
using receipts::DocumentPage;
using receipts::DocumentPainter;
using receipts::TableCell;
using receipts::TextStyle;

const QString kCreditArabic = QStringLiteral("أُعدّ هذا الكشف بنظام فيلتو للأقساط");
const QString kCreditLatin = QStringLiteral("Velto Installments");

// The statement's colours, part of the printed document.
const QColor kGrid{0x9E, 0x9E, 0x9E};
const QColor kShade{0xEE, 0xEE, 0xEE};
const QColor kFooter{0x61, 0x61, 0x61};

receipts::DocumentFooter footer()
{
    receipts::DocumentFooter f;
    f.lines = {{kCreditArabic, Qt::AlignRight}, {kCreditLatin, Qt::AlignLeft}};
    f.colour = kFooter;
    return f;
}

QString amountText(double v)
{
    return formatAmount(v);
}

TextStyle lineStyle(qreal size, bool bold)
{
    return TextStyle{.size = size, .bold = bold, .alignment = Qt::AlignRight};
}

// One table row, its cells from the left edge in the order given, the widths by their weights.
void row(DocumentPainter& painter, const QStringList& cells, const QList<qreal>& weights, bool head,
         bool shaded)
{
    CellStyle style;
    style.text = TextStyle{.size = 12, .bold = head, .alignment = Qt::AlignHCenter};
    style.padding = QMarginsF(4, 4, 4, 4);
    style.minHeight = 22;
    style.fill = shaded ? kShade : QColor();
    style.border = kGrid;
    style.borderWidth = 0.7;
    // Weights are relative and need no fixed total. The payments table's add up to 9.4, so its
    // notes column (3.0) takes about 32% of the width and its # column (0.7) about 7%. There must
    // be one weight for each cell: a missing one is read out of range, and an extra one leaves
    // part of the width unused.
    qreal sum = 0;
    for (qreal w : weights)
        sum += w;
    QList<qreal> widths;
    QList<TableCell> row;
    for (qsizetype i = 0; i < cells.size(); ++i) {
        widths.append(painter.width() * weights.at(i) / sum);
        row.append(TableCell{cells.at(i), style});
    }
    painter.row(row, widths);
}

void statement(DocumentPainter& painter, const StatementData& s, StatementStyle style)
{
    painter.newPage();
    painter.line(QStringLiteral("اسم الزبون: ") + reportName(s.customerName), lineStyle(14, true));
    painter.skip(5);
    // Only names are cut to fit a report's line; the item is printed as the contract holds it.
    painter.line(QStringLiteral("نوع البضاعة: ") + s.item, lineStyle(14, true));
    painter.skip(5);
    const bool one = style == StatementStyle::OneContract;
    // The stamp reads left to right inside the Arabic line.
    painter.line(QStringLiteral("تاريخ ووقت الطباعة: ") + QChar(0x2066) + s.printStamp + QChar(0x2069),
                 lineStyle(14, one));
    painter.skip(one ? 30 : 15);
    painter.line(QStringLiteral("تفاصيل التسديدات:"), lineStyle(16, true));
    painter.skip(10);

    // Cells are laid from the left edge, so the columns stand here in reverse of the Arabic
    // reading order: # comes last to land at the far right, where reading starts. The weights
    // below and the cells of each payment row must keep this same order.
    const QStringList heads{QStringLiteral("الملاحظات"), QStringLiteral("الحالة"), QStringLiteral("التاريخ"),
                            QStringLiteral("المبلغ"),    QStringLiteral("القسط"),  QStringLiteral("#")};
    const QList<qreal> widths{3.0, 1.2, 1.6, 1.6, 1.3, 0.7};
    row(painter, heads, widths, true, true);
    for (qsizetype i = 0; i < s.lines.size(); ++i) {
        const StatementLine& l = s.lines.at(i);
        // Numbered by place in the list, so the first line is 1; the order of s.lines decides
        // which instalment number a payment shows.
        const QString n = QString::number(i + 1);
        row(painter,
            {l.notes, QStringLiteral("مسدد"), l.date.isEmpty() ? QStringLiteral("-") : l.date,
             amountText(l.amount), QStringLiteral("القسط ") + n, n},
            widths, false, false);
    }
    painter.skip(25);
    // The totals block stays together.
    painter.room(16 + 8 + 2 * 24);
    // The 72 asked for above is 16 for this heading, 8 for the gap below it and 24 for each of the
    // two rows. It has to be asked for before the heading is painted, and changed along with these
    // sizes.
    painter.line(QStringLiteral("الإجماليات:"), lineStyle(16, true));
    painter.skip(8);
    const QList<qreal> equal{1, 1, 1};
    row(painter, {QStringLiteral("المتبقي"), QStringLiteral("المبلغ المسدد"), QStringLiteral("المبلغ الكلي")},
        equal, true, false);
    row(painter, {amountText(s.remaining), amountText(s.paid), amountText(s.total)}, equal, false, false);
}

} // namespace

QString reportName(const QString& name)
{
    QString clean;
    clean.reserve(name.size());
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        // Directional marks, embeddings and overrides in a name could reorder the text around it,
        // and a line break would split its line.
        if (u == 0x200E || u == 0x200F || (u >= 0x202A && u <= 0x202E) || u == u'\n' || u == u'\r')
            continue;
        clean.append(c);
    }
    // Trimmed after the marks are gone, so that spaces which stood behind a leading or trailing
    // mark go too.
    clean = clean.trimmed();
    // The dots come on top of the 20: a name of 20 stays whole, one of 21 prints as 23 characters.
    if (clean.size() > 20)
        clean = clean.left(20) + QStringLiteral("...");
    return clean;
}

int paintStatements(QPagedPaintDevice& device, const QList<StatementData>& statements, StatementStyle style,
                    const QStringList& fontFamilies, receipts::TextForm form)
{
    DocumentPainter painter(device, DocumentPage::a4Portrait(), receipts::DocumentFont{fontFamilies}, form,
                            footer());
    for (const StatementData& s : statements)
        statement(painter, s, style);
    return painter.pages();
}

QByteArray statementsPdf(const QList<StatementData>& statements, StatementStyle style,
                         const QStringList& fontFamilies)
{
    // Captures by reference, so this callback must not be kept beyond the call to documentPdf().
    const receipts::DocumentPaint paint = [&](QPagedPaintDevice& device, receipts::TextForm form) {
        paintStatements(device, statements, style, fontFamilies, form);
    };
    return receipts::documentPdf(DocumentPage::a4Portrait(), paint);
}

} // namespace velto::receipts
