/*
 * Paints a page's sales invoice through a DocumentPainter, and wraps the same painting as a
 * closure for previews and as PDF bytes. buildDebtInvoicePdf sets the order: heading, items table,
 * total. Each step draws at the painter's current height and moves it down, so the order of the
 * calls is the layout. The footer and the frame are handed to the painter before the first page
 * starts. Two page shapes are in use: debtInvoicePage, whose margins place the frame, and
 * contentPage, set further in, for the text.
 */
#include "debtbooks/DebtInvoiceDocument.h"

#include "debtbooks/DebtBookRules.h"
#include "debtbooks/DebtPageRules.h"
#include "receipts/ReceiptLines.h"

#include <QLocale>

#include <algorithm>

namespace velto::debtbooks {

namespace {

using receipts::CellStyle;
using receipts::DocumentPainter;
using receipts::TableCell;
using receipts::TextStyle;

constexpr qreal kMargin = 24;
constexpr qreal kFramePadding = 16;

const QColor kFrame{0xBD, 0xBD, 0xBD};
const QColor kNameGrey{0x42, 0x42, 0x42};
const QColor kStampGrey{0x61, 0x61, 0x61};
const QColor kTableRule{0x75, 0x75, 0x75};
const QColor kRowRule{0xE0, 0xE0, 0xE0};
const QColor kHeaderFill{0xE0, 0xE0, 0xE0};
const QColor kTotalFill{0xEE, 0xEE, 0xEE};

// The content keeps the frame's inner spacing inside the page's margins.
receipts::DocumentPage contentPage()
{
    // The 24 points of margin and 16 of padding start the content 40 points from the paper's edge.
    receipts::DocumentPage page = debtInvoicePage();
    page.margins += QMarginsF(kFramePadding, kFramePadding, kFramePadding, kFramePadding);
    return page;
}

receipts::DocumentFooter thanksFooter()
{
    receipts::DocumentFooter footer;
    footer.lines = {{QStringLiteral("شكرًا لتعاملكم معنا"), Qt::AlignHCenter}};
    footer.size = 11;
    footer.gapAbove = 12;
    footer.colour = kTableRule;
    return footer;
}

CellStyle cellStyle(qreal size, bool bold, Qt::Alignment alignment, const QColor& fill)
{
    // Titles and item rows share this padding, 4 points at the sides and 6 above and below, so
    // their texts line up within a column.
    CellStyle s;
    s.text = TextStyle{.size = size, .bold = bold, .alignment = alignment};
    s.padding = QMarginsF(4, 6, 4, 6);
    s.fill = fill;
    return s;
}

// The columns from the left edge: price, item, number, so that a reader meets the number first.
QList<qreal> columnWidths(const DocumentPainter& p)
{
    // Price and number are fixed and the item's name takes the rest: on A4, about 595 points wide,
    // the content is 515 and the name gets 400. Cells are matched to widths by position, so
    // headerCells and the rows in buildDebtInvoicePdf must keep this same order.
    return {80, p.width() - 80 - 35, 35};
}

QList<TableCell> headerCells()
{
    return {{QStringLiteral("السعر"), cellStyle(12, true, Qt::AlignHCenter, kHeaderFill)},
            {QStringLiteral("المادة"), cellStyle(12, true, Qt::AlignRight, kHeaderFill)},
            {QStringLiteral("ت"), cellStyle(12, true, Qt::AlignHCenter, kHeaderFill)}};
}

// Drawn at the start of the table and again after each page break in it.
void tableHeader(DocumentPainter& p)
{
    p.rule(p.y(), 0.7, kTableRule);
    p.row(headerCells(), columnWidths(p));
}

void heading(DocumentPainter& p, const DebtInvoice& invoice)
{
    // Two columns side by side: the title and names take the right 60 percent, the date and time
    // the left 40.
    const qreal right = p.width() * 0.6;
    const qreal left = p.width() - right;
    const TextStyle title{.size = 20, .bold = true, .alignment = Qt::AlignRight};
    const TextStyle name{.size = 13, .alignment = Qt::AlignRight, .colour = kNameGrey};
    const TextStyle stamp{.size = 12, .alignment = Qt::AlignLeft, .colour = kStampGrey};
    const QString pageLine = QStringLiteral("صفحة: ") +
                             receipts::cleanReceiptName(invoice.pageName, receipts::ReceiptNameForm::Desktop);
    const QString customerLine =
        QStringLiteral("العميل: ") +
        receipts::cleanReceiptName(invoice.customerName, receipts::ReceiptNameForm::Desktop);
    // The C locale gives plain 0-9 digits and AM or PM whatever the system's language.
    const QLocale en = QLocale::c();
    // Digits and the day's half read left to right inside the Arabic line, as one embedded run
    // (the preview lays its glyphs out without isolates).
    const auto ltr = [](const QString& text) { return QChar(0x202A) + text + QChar(0x202C); };
    const QString date =
        QStringLiteral("التاريخ: ") + ltr(en.toString(invoice.moment, QStringLiteral("yyyy/MM/dd")));
    const QString time =
        QStringLiteral("الوقت: ") + ltr(en.toString(invoice.moment, QStringLiteral("hh:mm AP")));

    p.room(p.textHeight(QStringLiteral("ف"), title, right));
    const qreal top = p.y();
    qreal y = top;
    const qreal x = p.left() + left;
    // Draws one text and moves the local `y` by its measured height, leaving the painter's own
    // position alone. That is what lets the second column start again from `top`.
    const auto put = [&p, &y](qreal at, qreal width, const QString& text, const TextStyle& style) {
        const qreal h = p.textHeight(text, style, width);
        p.text(QRectF(at, y, width, h), text, style, false);
        y += h;
    };
    put(x, right, QStringLiteral("فاتورة المبيعات اليومية"), title);
    y += 4;
    put(x, right, pageLine, name);
    put(x, right, customerLine, name);
    const qreal rightBottom = y;
    y = top;
    put(p.left(), left, date, stamp);
    put(p.left(), left, time, stamp);
    // The painter moves once, past the taller column: if the right one ends 70 points below `top`
    // and the left one 30, it skips 70.
    p.skip(std::max(rightBottom, y) - top);
}

void totalBox(DocumentPainter& p, double total)
{
    const TextStyle label{.size = 16, .bold = true, .alignment = Qt::AlignRight};
    const TextStyle amount{.size = 18, .bold = true, .alignment = Qt::AlignLeft};
    const QString amountText = formatPageAmount(total) + QStringLiteral(" د.ع");
    // The 24 here and the 20 added to the height are the text's padding inside the box, 12 on each
    // side and 10 above and below. They must change together with the margins removed further
    // down.
    const qreal inner = p.width() - 24;
    const qreal height = std::max(p.textHeight(QStringLiteral("المجموع الكلي:"), label, inner),
                                  p.textHeight(amountText, amount, inner)) +
                         20;
    // Room is asked for the whole box before p.y() is read, so the box is placed where that call
    // leaves the painter.
    p.room(height);
    const QRectF box(p.left(), p.y(), p.width(), height);
    p.box(box, 6, kTotalFill);
    const QRectF text = box.marginsRemoved(QMarginsF(12, 10, 12, 10));
    // Label and amount share one rectangle and stand apart only by their alignment, right and
    // left.
    p.text(text, QStringLiteral("المجموع الكلي:"), label, true);
    p.text(text, amountText, amount, true);
    p.skip(height);
}

} // namespace

receipts::DocumentPage debtInvoicePage()
{
    receipts::DocumentPage page = receipts::DocumentPage::a4Portrait();
    page.margins = QMarginsF(kMargin, kMargin, kMargin, kMargin);
    return page;
}

int buildDebtInvoicePdf(QPagedPaintDevice& device, const DebtInvoice& invoice,
                        const receipts::DocumentFont& font, receipts::TextForm form)
{
    DocumentPainter p(device, contentPage(), font, form, thanksFooter());
    // The frame stands around the whole content of every page, down to its foot.
    p.setPageDecoration([](DocumentPainter& painter) {
        // Uses the outer page rather than contentPage, which puts the frame 16 points outside the
        // text on every side.
        const receipts::DocumentPage page = debtInvoicePage();
        const QRectF frame(page.margins.left(), page.margins.top(), page.contentWidth(),
                           page.size.height() - page.margins.top() - page.margins.bottom());
        painter.box(frame, 8, QColor(), kFrame, 0.8);
    });
    p.newPage();
    heading(p, invoice);
    p.skip(12);
    p.rule(p.y(), 0.7, kFrame);
    p.skip(10);

    tableHeader(p);
    const QList<qreal> widths = columnWidths(p);
    // With no items the loop does nothing, and the invoice still shows the titles, the closing
    // rule and the total.
    for (qsizetype i = 0; i < invoice.items.size(); ++i) {
        const RowMap& item = invoice.items.at(i);
        // `i` runs on across pages, so shading and numbering do not restart after a break; the
        // first row, i = 0, is shaded and numbered 1.
        const QColor fill = i % 2 == 0 ? kDebtRowShade : QColor(Qt::white);
        const QList<TableCell> cells{
            {formatPageAmount(debtAmount(item.value(QStringLiteral("amount")))),
             cellStyle(11, false, Qt::AlignHCenter, fill)},
            {item.text(QStringLiteral("item_name")), cellStyle(11, false, Qt::AlignRight, fill)},
            {QString::number(i + 1), cellStyle(11, false, Qt::AlignHCenter, fill)}};
        // The row is measured before it is painted, so one that would pass the bottom goes to the
        // next page whole. The thin rule is drawn only between two rows: the first row, and the
        // first after a break, stand directly under the titles.
        if (p.y() + p.rowHeight(cells, widths) > p.bottom()) {
            // The table closes on this page and goes on under its titles on the next.
            p.rule(p.y(), 0.7, kTableRule);
            p.newPage();
            tableHeader(p);
        } else if (i > 0) {
            p.rule(p.y(), 0.4, kRowRule);
        }
        p.row(cells, widths);
    }
    p.rule(p.y(), 0.7, kTableRule);
    p.skip(18);
    // The total is printed as given and not added up from the items, so whoever fills the
    // DebtInvoice must keep the two in step.
    totalBox(p, invoice.total);
    return p.pages();
}

receipts::DocumentPaint debtInvoicePaint(DebtInvoice invoice, receipts::DocumentFont font)
{
    // The closure owns the invoice and the font, so it can run after the caller's values are gone,
    // and more than once, as painting only reads them.
    return [invoice = std::move(invoice), font = std::move(font)](QPagedPaintDevice& device,
                                                                  receipts::TextForm form) {
        buildDebtInvoicePdf(device, invoice, font, form);
    };
}

QByteArray buildDebtInvoiceDocument(const DebtInvoice& invoice, const receipts::DocumentFont& font)
{
    return receipts::documentPdf(debtInvoicePage(), debtInvoicePaint(invoice, font),
                                 QStringLiteral("فاتورة المبيعات اليومية"));
}

QString debtInvoiceFilePath(const QString& temporaryFolder, qint64 epochMs)
{
    // Only puts the path together; no folder or file is created here.
    return temporaryFolder + QStringLiteral("/فاتورة المبيعات اليومية_") + QString::number(epochMs) +
           QStringLiteral(".pdf");
}

} // namespace velto::debtbooks
