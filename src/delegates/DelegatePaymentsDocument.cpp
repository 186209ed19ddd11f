/*
 * Lays out and paints the payments report: a title band, a table, a boxed total and a footer on
 * every page. The same layout runs twice, first on a throwaway PDF to count the pages and then on
 * the real device, because the footer prints the page total before the later pages exist.
 * ReportLayout walks down the page through the painter's current position and starts a new page
 * when a row would reach the footer. The table rows and the total are computed by separate
 * functions from the same payment list.
 */
#include "delegates/DelegatePaymentsDocument.h"

#include "core/Money.h"
#include "delegates/DelegateFilters.h"

#include <QBuffer>
#include <QLocale>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>

namespace velto::delegates {

namespace {

using receipts::CellStyle;
using receipts::DocumentPainter;
using receipts::TableCell;
using receipts::TextStyle;

const QColor kHeaderFill(0xEE, 0xEE, 0xEE);
const QColor kCellBorder(0x9E, 0x9E, 0x9E);
const QColor kTotalFill(0xF2, 0xF2, 0xF2);
const QColor kTotalBorder(0x42, 0x42, 0x42);
constexpr qreal kHeaderGap = 15;
constexpr qreal kFooterSize = 9;
// Space kept free between the last row and the footer line; place() subtracts it when it tests
// whether a row fits.
constexpr qreal kFooterGap = 10;

QString dayText(const QVariant& value)
{
    const std::optional<QDateTime> at = momentOf(value);
    if (!at)
        return QStringLiteral("---");
    return QLocale::c().toString(at->date(), QStringLiteral("yyyy/MM/dd"));
}

// Gives the fallback for a null, invalid or empty column, so no cell of this kind is left blank.
QString embeddedText(const RowMap& row, const QString& table, const QString& column, const QString& fallback)
{
    const QVariant value = row.embedded(table).value(column);
    if (value.isNull() || !value.isValid() || value.toString().isEmpty())
        return fallback;
    return value.toString();
}

// Both the table cell and the total use this reading, so they agree on each payment. A missing or
// unreadable amount counts as 0: it prints as zero and adds nothing.
double amountReceived(const RowMap& payment)
{
    const QVariant value = payment.value(QStringLiteral("amount_paid"));
    if (value.isNull() || !value.isValid())
        return 0;
    bool ok = false;
    const double amount = value.toString().trimmed().toDouble(&ok);
    return ok ? amount : 0;
}

// Leaves out the currency, which only the total box adds.
QString money(double amount)
{
    return formatNumber(amount, QStringLiteral("#,##0"), true);
}

// "yyyy/MM/dd – hh:mm" on the twelve-hour clock and the Arabic mark of the half day.
QString printStamp(const QDateTime& at)
{
    const QLocale arabic(QLocale::Arabic);
    const int hour = at.time().hour();
    const QString half = hour < 12 ? arabic.amText() : arabic.pmText();
    // Hours 0 and 12 both leave remainder 0 and must print as 12. So 00:05 gives "12:05" with the
    // morning mark, and 15:07 gives "03:07" with the afternoon mark.
    const int twelve = hour % 12 == 0 ? 12 : hour % 12;
    return QLocale::c().toString(at.date(), QStringLiteral("yyyy/MM/dd")) + QStringLiteral(" – ") +
           QStringLiteral("%1:%2 ")
               .arg(twelve, 2, 10, QLatin1Char('0'))
               .arg(at.time().minute(), 2, 10, QLatin1Char('0')) +
           half;
}

// The six columns from the left edge of the page: the delegate, the day, the amount, the item,
// the customer and the number; the three named ones share what the fixed ones leave.
QList<qreal> columnWidths(qreal width)
{
    // For a width of 563.28, A4 less its two side margins, 368.28 is left after the fixed columns.
    // The share is 61.38, each named column is 122.76 wide, and the six add up to the full width
    // again.
    const qreal share = (width - 40 - 70 - 85) / 6;
    return {2 * share, 85, 70, 2 * share, 2 * share, 40};
}

// Every cell gets the same style. The reversed order must fit columnWidths, which counts from the
// left: the number comes first in the texts and last in the widths.
QList<TableCell> tableRow(const QStringList& texts, const CellStyle& style)
{
    QList<TableCell> cells;
    // Right to left: the first text stands in the rightmost column.
    for (qsizetype i = texts.size() - 1; i >= 0; --i)
        cells.append(TableCell{texts.at(i), style});
    return cells;
}

// Lays the report out page by page; with `pages` known it also numbers them.
class ReportLayout
{
public:
    // Keeps references to the painter and the report, so both must outlive the layout. A page
    // count of 0 means not known yet.
    ReportLayout(DocumentPainter& painter, const DelegatePaymentsReport& report, int pages)
        : m_p(painter), m_report(report), m_pages(pages)
    {}

    // Runs once per object, from the first page to the last footer. The column titles are placed
    // here and not in startPage, so a following page starts with its rows directly under the title
    // band.
    void paint()
    {
        startPage();
        CellStyle head;
        head.text = TextStyle{.size = 11, .bold = true, .alignment = Qt::AlignHCenter};
        head.fill = kHeaderFill;
        head.border = kCellBorder;
        head.borderWidth = 0.5;
        CellStyle body = head;
        body.text = TextStyle{.size = 10, .alignment = Qt::AlignHCenter};
        // An invalid colour takes away the grey fill copied from the header style; the border is
        // kept.
        body.fill = QColor();
        const QList<qreal> widths = columnWidths(m_p.width());
        const QStringList titles{
            QStringLiteral("ت"),       QStringLiteral("اسم العميل"),     QStringLiteral("الصنف"),
            QStringLiteral("المستلم"), QStringLiteral("تاريخ الاستلام"), QStringLiteral("المندوب")};
        place(tableRow(titles, head), widths);
        for (const QStringList& texts : delegatePaymentsTableRows(m_report.payments))
            place(tableRow(texts, body), widths);

        m_p.skip(10);
        CellStyle box;
        box.text = TextStyle{.size = 12, .bold = true, .alignment = Qt::AlignRight};
        box.padding = QMarginsF(8, 8, 8, 8);
        box.fill = kTotalFill;
        box.border = kTotalBorder;
        box.borderWidth = 0.75;
        const QString total = QStringLiteral("مجموع المبالغ المستلمة: ") +
                              money(delegatePaymentsTotal(m_report.payments)) + QStringLiteral(" د.ع");
        // Sized to the text plus 16 for the left and right padding of 8 each and 4 to spare, but
        // never wider than the page.
        const qreal boxWidth = std::min(m_p.width(), m_p.textWidth(total, box.text) + 16 + 4);
        CellStyle none;
        none.border = QColor();
        // An empty cell without a border fills the left side and pushes the box to the right edge.
        // Going through place() lets the total move to a new page when there is no room for it.
        place({TableCell{QString(), none}, TableCell{total, box}}, {m_p.width() - boxWidth, boxWidth});
        m_p.skip(20);
        // place() prints a footer only when it leaves a page, so the last page needs its own.
        footer();
    }

    // Meaningful after paint(), when it equals the number of pages started.
    int pages() const { return m_page; }

private:
    // Measured back from the bottom margin by the height of one footer line, so the limit follows
    // the font.
    qreal footerTop() const
    {
        const qreal line =
            m_p.textHeight(QStringLiteral("صفحة"), TextStyle{.size = kFooterSize}, m_p.width());
        return m_p.page().size.height() - m_p.page().margins.bottom() - line;
    }

    void startPage()
    {
        m_p.newPage();
        ++m_page;
        const TextStyle title{.size = 16, .bold = true, .alignment = Qt::AlignRight};
        const TextStyle period{.size = 10, .alignment = Qt::AlignLeft};
        const qreal height = m_p.textHeight(QStringLiteral("تسديدات المندوبين"), title, m_p.width());
        // The title and the period share one band, aligned right and left. Drawing them does not
        // need to move the position, so the band's height and the gap are skipped once afterwards.
        const QRectF band(m_p.left(), m_p.y(), m_p.width(), height);
        m_p.text(band, QStringLiteral("تسديدات المندوبين"), title, true);
        m_p.text(band, delegatePaymentsPeriodText(m_report.rangeFrom, m_report.rangeTo), period, true);
        m_p.skip(height + kHeaderGap);
    }

    void footer()
    {
        // Drawn at a fixed place at the bottom, whatever the current row position is.
        const qreal top = footerTop();
        const QRectF band(m_p.left(), top, m_p.width(),
                          m_p.page().size.height() - m_p.page().margins.bottom() - top);
        m_p.text(band, QStringLiteral("تاريخ الطباعة: ") + printStamp(m_report.printedAt),
                 TextStyle{.size = kFooterSize, .alignment = Qt::AlignRight}, true);
        // The question mark appears in the counting run only, or whenever no total was given. It
        // cannot change the count, because no page break depends on the footer's text.
        const QString count = m_pages > 0 ? QString::number(m_pages) : QStringLiteral("?");
        m_p.text(band, QStringLiteral("صفحة ") + QString::number(m_page) + QStringLiteral(" من ") + count,
                 TextStyle{.size = kFooterSize, .alignment = Qt::AlignLeft}, true);
    }

    // A row where it fits, else on a new page under the page's header.
    void place(const QList<TableCell>& cells, const QList<qreal>& widths)
    {
        // The row's bottom edge is compared with the footer's top less the gap. A row is moved at
        // most once: one taller than a whole page is still drawn on the new page without another
        // test.
        if (m_p.y() + m_p.rowHeight(cells, widths) > footerTop() - kFooterGap) {
            // The footer has to come before startPage, which raises m_page; in the other order the
            // old page would get the next page's number and the text would land on the new page.
            footer();
            startPage();
        }
        m_p.row(cells, widths);
    }

    DocumentPainter& m_p;
    const DelegatePaymentsReport& m_report;
    const int m_pages;
    int m_page = 0;
};

// Shared by the counting run and the real one, so both break pages by the same rules. Returns the
// number of pages painted.
int paint(QPagedPaintDevice& device, receipts::TextForm form, const DelegatePaymentsReport& report,
          const receipts::DocumentFont& font, ReportPaper paper, int pages)
{
    DocumentPainter painter(device, delegatePaymentsPage(paper), font, form);
    ReportLayout layout(painter, report, pages);
    layout.paint();
    return layout.pages();
}

// How many pages the report takes: laid out once on a PDF nobody keeps.
int countPages(const DelegatePaymentsReport& report, const receipts::DocumentFont& font, ReportPaper paper)
{
    QBuffer sink;
    sink.open(QIODevice::WriteOnly);
    QPdfWriter writer(&sink);
    writer.setResolution(300);
    QPageLayout layout = delegatePaymentsPage(paper).pageLayout();
    // The writer's own margins are set to zero because the report applies its margins itself;
    // otherwise they would be taken off twice.
    layout.setMargins(QMarginsF(0, 0, 0, 0));
    writer.setPageLayout(layout);
    return paint(writer, receipts::TextForm::Text, report, font, paper, 0);
}

} // namespace

// Sizes are in points, 72 to the inch: Letter is 8.5 by 11 inches, which gives 612 by 792.
receipts::DocumentPage delegatePaymentsPage(ReportPaper paper)
{
    const QSizeF size = paper == ReportPaper::Letter ? QSizeF(612, 792) : QSizeF(595.28, 841.89);
    return receipts::DocumentPage{size, QMarginsF(16, 20, 16, 20)};
}

receipts::DocumentPage delegatePaymentsPaper(ReportPaper paper)
{
    // The whole sheet: the report keeps its own margins inside it.
    receipts::DocumentPage page = delegatePaymentsPage(paper);
    // Only the margins are cleared; the sheet size stays that of the report's page, so both
    // describe the same paper.
    page.margins = QMarginsF();
    return page;
}

// The order of the texts must match the titles in paint() and, reversed, the widths in
// columnWidths.
QList<QStringList> delegatePaymentsTableRows(const RowList& payments)
{
    QList<QStringList> rows;
    rows.reserve(payments.size());
    for (qsizetype i = 0; i < payments.size(); ++i) {
        const RowMap& p = payments.at(i);
        // Numbers follow the position in the list and start at 1, so they depend on the order the
        // caller gives.
        rows.append({QString::number(i + 1),
                     embeddedText(p, QStringLiteral("customers"), QStringLiteral("cust_name"),
                                  QStringLiteral("غير معروف")),
                     embeddedText(p, QStringLiteral("installments"), QStringLiteral("item_type"),
                                  QStringLiteral("---")),
                     money(amountReceived(p)), dayText(p.value(QStringLiteral("payment_date"))),
                     embeddedText(p, QStringLiteral("delegates"), QStringLiteral("username"),
                                  QStringLiteral("بدون مندوب"))});
    }
    return rows;
}

// Adds the numbers themselves and not the formatted cells; an empty list gives 0.
double delegatePaymentsTotal(const RowList& payments)
{
    double total = 0;
    for (const RowMap& p : payments)
        total += amountReceived(p);
    return total;
}

QString delegatePaymentsPeriodText(const std::optional<QDate>& from, const std::optional<QDate>& to)
{
    // One missing end is enough for the general wording; a range open on one side is never
    // printed.
    if (!from || !to)
        return QStringLiteral("الفترة: الكل/اليوم");
    const QString format = QStringLiteral("yyyy/MM/dd");
    return QStringLiteral("الفترة: ") + QLocale::c().toString(*from, format) + QStringLiteral(" - ") +
           QLocale::c().toString(*to, format);
}

void paintDelegatePayments(QPagedPaintDevice& device, receipts::TextForm form,
                           const DelegatePaymentsReport& report, const receipts::DocumentFont& font,
                           ReportPaper paper)
{
    // Each painting lays the report out twice. The count uses the same font and paper as the real
    // run, since either could shift the page breaks.
    const int pages = countPages(report, font, paper);
    paint(device, form, report, font, paper, pages);
}

Result<QByteArray> buildDelegatePaymentsPdf(const DelegatePaymentsReport& report, ReportPaper paper)
{
    const Result<receipts::DocumentFont> font = receipts::loadDocumentFont(delegatePaymentsFontFile());
    // A font that fails to load ends the build here with the loader's error, before anything is
    // painted.
    if (!font.ok())
        return font.error();
    const receipts::DocumentFont families = font.value();
    // The report, font and paper are captured by value, so the painting does not refer to this
    // function's locals.
    const receipts::DocumentPaint painting = [report, families, paper](QPagedPaintDevice& device,
                                                                       receipts::TextForm form) {
        paintDelegatePayments(device, form, report, families, paper);
    };
    return receipts::documentPdf(delegatePaymentsPage(paper), painting,
                                 QStringLiteral("delegate_payments.pdf"));
}

QString delegatePaymentsFontFile()
{
    // The prefix ":/" names a Qt resource, so the font must be compiled into the program under
    // this path.
    return QStringLiteral(":/fonts/Tajawal-Regular.ttf");
}

} // namespace velto::delegates
