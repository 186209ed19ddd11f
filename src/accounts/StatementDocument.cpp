/*
 * Paints instalment statements as A4 pages on a paged paint device, or returns them as the bytes
 * of a PDF. One StatementPainter takes the whole list, and each statement begins on a page of its
 * own. Blocks are placed from the top down at m_y, which line and row advance by the height they
 * used, after room has broken the page if the block would reach the footer. Positions are in
 * points under the painter's scale, and fonts are sized to match it. Text goes out through
 * drawText, as text or as filled glyph outlines.
 */
#include "accounts/StatementDocument.h"

#include "core/Money.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QRawFont>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>

namespace velto::accounts {

namespace {

// Every text of a statement reads right to left, whichever device records the painting.
QTextOption textOption(Qt::Alignment alignment, bool wrap = false)
{
    QTextOption option(alignment);
    option.setTextDirection(Qt::RightToLeft);
    // Only table cells ask for wrapping. Heading lines and the footer stay on one line, because
    // their boxes are one line high.
    option.setWrapMode(wrap ? QTextOption::WordWrap : QTextOption::NoWrap);
    return option;
}

// The page in points: A4 with 2 cm margins.
constexpr qreal PageWidth = 595.28;
constexpr qreal PageHeight = 841.89;
constexpr qreal Margin = 56.69;
constexpr qreal ContentWidth = PageWidth - 2 * Margin;
constexpr qreal FooterLine = 14;
constexpr qreal FooterHeight = 10 + FooterLine + 5 + FooterLine;
// The lowest point a block may reach: 841.89 - 56.69 - 43 = 742.2. The footer's first line starts
// at 752.2, which leaves the 10 points counted in FooterHeight between them.
constexpr qreal ContentBottom = PageHeight - Margin - FooterHeight;

const QString kCreditArabic = QStringLiteral("أُعدّ هذا الكشف بنظام فيلتو للأقساط");
const QString kCreditLatin = QStringLiteral("Velto Installments");

QString amountText(double v)
{
    return formatAmount(v);
}

// Lays the statement out in points on the device, one page after another.
class StatementPainter
{
public:
    // The size and resolution of the device are read here, so both must be set before the painter
    // is built. The device is held by reference and must outlive it.
    StatementPainter(QPagedPaintDevice& device, const QStringList& families, TextForm form)
        : m_device(device), m_families(families), m_form(form)
    {
        // The A4 layout in points, fitted to whatever the device paints on (an A4 PDF, or the
        // printer's paper in the preview).
        m_scale = std::min(device.width() / PageWidth, device.height() / PageHeight);
        // From here until the destructor ends it, the painter is active on the device. On A4 at
        // 300 dpi the scale is about 300 / 72 = 4.17 device pixels to a point; the smaller ratio
        // is taken so that neither width nor height overflows.
        m_painter.begin(&device);
        m_painter.setLayoutDirection(Qt::RightToLeft);
        m_painter.scale(m_scale, m_scale);
    }
    ~StatementPainter() { m_painter.end(); }

    int pages() const { return m_pages; }

    void statement(const StatementData& s, StatementStyle style)
    {
        // A paged device already has its first page open when painting begins, so only later
        // statements ask for a new one. Calling newPage for the first would leave a blank page in
        // front.
        if (m_pages > 0)
            nextPage();
        else
            startPage();
        // Names are shortened by reportName first, since line neither wraps nor cuts its text.
        line(QStringLiteral("اسم الزبون: ") + reportName(s.customerName), 14, true);
        m_y += 5;
        line(QStringLiteral("نوع البضاعة: ") + reportName(s.item), 14, true);
        m_y += 5;
        const bool one = style == StatementStyle::OneContract;
        // The stamp reads left to right inside the Arabic line.
        line(QStringLiteral("تاريخ ووقت الطباعة: ") + QChar(0x2066) + s.printStamp + QChar(0x2069), 14, one);
        m_y += one ? 30 : 15;
        line(QStringLiteral("تفاصيل التسديدات:"), 16, true);
        m_y += 10;

        // Cells are given from left to right, so the reader, who starts at the right, meets the
        // number first and the notes last. The weights add up to 9.4: the notes get 481.9 * 3 /
        // 9.4 = 153.8 points and the number 35.9.
        const QStringList heads{QStringLiteral("الملاحظات"), QStringLiteral("الحالة"),
                                QStringLiteral("التاريخ"),   QStringLiteral("المبلغ"),
                                QStringLiteral("القسط"),     QStringLiteral("#")};
        const QList<qreal> widths{3.0, 1.2, 1.6, 1.6, 1.3, 0.7};
        row(heads, widths, true, true);
        // The number is the line's place in the list, from 1, and serves both the instalment label
        // and the last cell. An empty date shows as a dash. The head row is drawn once, so rows
        // that run on to a further page follow without it.
        for (qsizetype i = 0; i < s.lines.size(); ++i) {
            const StatementLine& l = s.lines.at(i);
            const QString n = QString::number(i + 1);
            row({l.notes, QStringLiteral("مسدد"), l.date.isEmpty() ? QStringLiteral("-") : l.date,
                 amountText(l.amount), QStringLiteral("القسط ") + n, n},
                widths, false, false);
        }
        m_y += 25;
        // Asks for 72 points at once, for the heading, its gap and two rows, before the heading is
        // drawn. With m_y at 680 the sum is 752, past 742.2, so the block starts on a new page
        // instead of leaving its heading at the foot of this one.
        room(16 + 8 + 2 * 24);
        line(QStringLiteral("الإجماليات:"), 16, true);
        m_y += 8;
        const QList<qreal> equal{1, 1, 1};
        row({QStringLiteral("المتبقي"), QStringLiteral("المبلغ المسدد"), QStringLiteral("المبلغ الكلي")},
            equal, true, false);
        // The amounts must keep the order of the heads above them. They are taken from the
        // statement as given, not added up from its lines.
        row({amountText(s.remaining), amountText(s.paid), amountText(s.total)}, equal, false, false);
    }

private:
    QFont font(qreal size, bool bold) const
    {
        QFont f;
        f.setFamilies(m_families);
        // The painter draws in points scaled to the device, so a size is given in its units.
        f.setPointSizeF(size * 72.0 / m_device.logicalDpiY());
        f.setBold(bold);
        return f;
    }

    void startPage()
    {
        // The footer is painted as soon as the page opens, so no later step has to know which page
        // is the last. It leaves m_y at the top margin for the first block.
        ++m_pages;
        m_y = Margin;
        footer();
    }

    void nextPage()
    {
        // The painter stays active across the break and keeps its scale, so only the page state is
        // set afresh.
        m_device.newPage();
        startPage();
    }

    // Starts a new page unless `height` points still fit above the footer.
    void room(qreal height)
    {
        // Must be called before a block is drawn, as it may move m_y. A block is not split: one
        // taller than a whole page would still be drawn in one piece from the top of the new page.
        if (m_y + height > ContentBottom)
            nextPage();
    }

    void line(const QString& text, qreal size, bool bold)
    {
        const QFont f = font(size, bold);
        // Metrics taken for the device come out in the same units as m_y, because the font was
        // sized for that device.
        const qreal h = QFontMetricsF(f, &m_device).height();
        room(h);
        m_painter.setFont(f);
        m_painter.setPen(Qt::black);
        // Without AlignAbsolute, right alignment in right-to-left text means the opposite edge,
        // and the line would end up at the left margin.
        drawText(QRectF(Margin, m_y, ContentWidth, h), text,
                 textOption(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter));
        m_y += h;
    }

    // One table row, its cells from the left edge in the order given.
    void row(const QStringList& cells, const QList<qreal>& weights, bool head, bool shaded)
    {
        // Cells and weights must be of equal number, since widths are looked up by cell index. The
        // weights are only proportions and need no fixed sum.
        const QFont f = font(12, head);
        m_painter.setFont(f);
        qreal sum = 0;
        for (qreal w : weights)
            sum += w;
        QList<qreal> widths;
        for (qreal w : weights)
            widths.append(ContentWidth * w / sum);
        qreal height = 22;
        const QFontMetricsF metrics(f, &m_device);
        for (qsizetype i = 0; i < cells.size(); ++i) {
            // Each cell is measured at the width left inside its 4 point padding, with the same
            // word wrap it is drawn with. The tallest one sets the row: a text 30 points high
            // gives 38, while short or empty ones leave the minimum of 22.
            const QRectF need = metrics.boundingRect(QRectF(0, 0, widths.at(i) - 8, 1000),
                                                     int(Qt::TextWordWrap), cells.at(i));
            height = std::max(height, need.height() + 8);
        }
        // The height must be known by now so that the row moves to the next page as a whole. A
        // break here paints a footer after the row's font was set, which is why footer restores
        // the painter.
        room(height);
        qreal x = Margin;
        for (qsizetype i = 0; i < cells.size(); ++i) {
            const QRectF cell(x, m_y, widths.at(i), height);
            // The fill comes first so that the border and the text lie on top of it.
            if (shaded)
                m_painter.fillRect(cell, QColor(0xEE, 0xEE, 0xEE));
            m_painter.setPen(QPen(QColor(0x9E, 0x9E, 0x9E), 0.7));
            m_painter.drawRect(cell);
            m_painter.setPen(Qt::black);
            drawText(cell.adjusted(4, 4, -4, -4), cells.at(i), textOption(Qt::AlignCenter, true));
            x += widths.at(i);
        }
        m_y += height;
    }

    // A text in its box. As outlines, the glyphs are laid out here, so a device that records the
    // painting and replays it without the text's direction (the print preview) still shows it
    // right to left.
    void drawText(const QRectF& box, const QString& text, const QTextOption& option)
    {
        if (m_form == TextForm::Text) {
            m_painter.drawText(box, text, option);
            return;
        }
        // Uses the painter's current font, so callers set it before drawing. The device is passed
        // so that the glyphs are sized by its dpi, as the measurements were.
        QTextLayout layout(text, m_painter.font(), &m_device);
        layout.setTextOption(option);
        layout.beginLayout();
        qreal height = 0;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // The width both breaks the text and gives the alignment its edges. Lines are stacked
            // by hand, as the layout does not place them itself.
            line.setLineWidth(box.width());
            line.setPosition(QPointF(0, height));
            height += line.height();
        }
        layout.endLayout();
        const Qt::Alignment align = option.alignment();
        // Centres the stack of lines: 15 points of text in a box of 30 begin 7.5 below its top.
        // Horizontal alignment is already part of the glyph positions.
        const qreal top = align & Qt::AlignVCenter ? box.top() + (box.height() - height) / 2 : box.top();
        const QPointF origin(box.left(), top);
        m_painter.save();
        m_painter.setRenderHint(QPainter::Antialiasing);
        for (const QGlyphRun& run : layout.glyphRuns()) {
            const QRawFont font = run.rawFont();
            const QList<quint32> glyphs = run.glyphIndexes();
            const QList<QPointF> places = run.positions();
            QPainterPath outline;
            // Indexes and positions run in parallel. Positions count from the layout's own corner,
            // so the finished outline is moved to the box afterwards.
            for (qsizetype g = 0; g < glyphs.size(); ++g)
                outline.addPath(font.pathForGlyph(glyphs.at(g)).translated(places.at(g)));
            m_painter.fillPath(outline.translated(origin), m_painter.pen().color());
        }
        m_painter.restore();
    }

    void footer()
    {
        const QFont f = font(10, false);
        // The saved state protects a caller that had set its font or pen before a page break, as
        // row does.
        m_painter.save();
        m_painter.setFont(f);
        m_painter.setPen(QColor(0x61, 0x61, 0x61));
        const qreal top = PageHeight - Margin - 2 * FooterLine - 5;
        drawText(QRectF(Margin, top, ContentWidth, FooterLine), kCreditArabic,
                 textOption(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter));
        // The absolute flag keeps this credit at the left margin although the text option is right
        // to left.
        drawText(QRectF(Margin, top + FooterLine + 5, ContentWidth, FooterLine), kCreditLatin,
                 textOption(Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignVCenter));
        m_painter.restore();
    }

    QPagedPaintDevice& m_device;
    QStringList m_families;
    TextForm m_form;
    QPainter m_painter;
    qreal m_scale = 1;
    // Top of the next block, in points from the top of the page.
    qreal m_y = Margin;
    // Pages started so far; zero also tells statement that nothing has been painted yet.
    int m_pages = 0;
};

} // namespace

QString reportName(const QString& name)
{
    QString clean;
    clean.reserve(name.size());
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        // Drops directional marks, embeddings and overrides, which could reorder the rest of the
        // line, and line breaks, for which a one-line box has no height.
        if (u == 0x200E || u == 0x200F || (u >= 0x202A && u <= 0x202E) || u == u'\n' || u == u'\r')
            continue;
        clean.append(c);
    }
    // Trimming follows the removal, so spaces that stood behind a dropped character go too. The
    // limit counts QChar units: 20 stay as they are, while 25 become the first 20 and three dots.
    clean = clean.trimmed();
    if (clean.size() > 20)
        clean = clean.left(20) + QStringLiteral("...");
    return clean;
}

int paintStatements(QPagedPaintDevice& device, const QList<StatementData>& statements, StatementStyle style,
                    const QStringList& fontFamilies, TextForm form)
{
    // One painter serves the whole list, so the page count runs on from statement to statement. It
    // ends the painting when this function returns.
    StatementPainter painter(device, fontFamilies, form);
    for (const StatementData& s : statements)
        painter.statement(s, style);
    return painter.pages();
}

QByteArray statementsPdf(const QList<StatementData>& statements, StatementStyle style,
                         const QStringList& fontFamilies)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        // Resolution and page layout come before painting, because the scale is worked out from
        // them once.
        writer.setResolution(300);
        // The page has no margins of its own, as the painter adds them. Margins here would shrink
        // the paintable width and with it the whole layout.
        writer.setPageLayout(QPageLayout(QPageSize(QSizeF(PageWidth, PageHeight), QPageSize::Point),
                                         QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Point));
        writer.setCreator(QStringLiteral("Velto"));
        paintStatements(writer, statements, style, fontFamilies);
    }
    return bytes;
}

} // namespace velto::accounts
