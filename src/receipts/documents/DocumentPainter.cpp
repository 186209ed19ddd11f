/*
 * Lays out right-to-left pages in points and paints them on a paged device, opening pages as the
 * content needs them. Flowing content is measured first, then asks `room` for its height, and only
 * then is drawn at `m_y`, which moves down past it. Texts, boxes and rules placed at given
 * coordinates leave `m_y` alone. Measuring and drawing lay text out with the same options and
 * width, so the height reserved is the height drawn. Layout results are cached, as the same text
 * may be asked for again.
 */
#include "receipts/documents/DocumentPainter.h"

#include <QBuffer>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QHash>
#include <QPageLayout>
#include <QPageSize>
#include <QPainterPath>
#include <QPdfWriter>
#include <QRawFont>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>

namespace velto::receipts {

namespace {

// Paper sizes in points, 72 to the inch: 210 mm / 25.4 * 72 = 595.28. A4's width is also the long
// side of a landscape A5.
constexpr qreal A4Width = 595.28;
constexpr qreal A4Height = 841.89;
constexpr qreal A5Height = 419.53;
constexpr qreal TwoCentimetres = 56.69;

const QColor kInk{Qt::black};

QTextOption textOption(Qt::Alignment alignment, bool wrap)
{
    // Left and right are meant on the paper, whatever the text's direction.
    if (alignment & (Qt::AlignLeft | Qt::AlignRight))
        alignment |= Qt::AlignAbsolute;
    QTextOption option(alignment);
    option.setTextDirection(Qt::RightToLeft);
    // A word wider than the line is broken inside, so that wrapped text stays within its width.
    option.setWrapMode(wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    return option;
}

// Lays `text` out in lines `width` wide, at most `maxLines` of them (0: all); returns their height.
qreal layOut(QTextLayout& layout, qreal width, int maxLines)
{
    layout.beginLayout();
    qreal height = 0;
    int lines = 0;
    // `createLine` gives an invalid line once the text is used up, which ends the loop. Lines are
    // stacked from y 0, so the final `height` is also the text's full height.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, height));
        height += line.height();
        // With `maxLines` 0 the count is never touched and the text runs to its end. At the limit
        // the rest of the text gets no line at all, so it is neither measured nor drawn.
        if (maxLines > 0 && ++lines == maxLines)
            break;
    }
    layout.endLayout();
    return height;
}

} // namespace

DocumentPage DocumentPage::a4Portrait()
{
    return {QSizeF(A4Width, A4Height),
            QMarginsF(TwoCentimetres, TwoCentimetres, TwoCentimetres, TwoCentimetres)};
}

DocumentPage DocumentPage::a5Landscape(const QMarginsF& margins)
{
    return {QSizeF(A4Width, A5Height), margins};
}

QPageLayout DocumentPage::pageLayout() const
{
    // `QPageSize` is given upright and the orientation turns it: 595.28 x 419.53 becomes 419.53 x
    // 595.28 with `Landscape`. A square page counts as portrait.
    const bool landscape = size.width() > size.height();
    const QSizeF portrait = landscape ? size.transposed() : size;
    return QPageLayout(QPageSize(portrait, QPageSize::Point),
                       landscape ? QPageLayout::Landscape : QPageLayout::Portrait, margins,
                       QPageLayout::Point);
}

Result<DocumentFont> loadDocumentFont(const QString& ttfFile)
{
    // Families by file path, kept for the life of the process so that a file is registered once. A
    // failed load is not stored, so the next call tries the file again. The hash has no lock: call
    // this from one thread.
    static QHash<QString, QStringList> loaded;
    auto known = loaded.constFind(ttfFile);
    if (known == loaded.cend()) {
        const int id = QFontDatabase::addApplicationFont(ttfFile);
        const QStringList families = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
        if (families.isEmpty())
            return Error::of(QLatin1StringView("font"), QStringLiteral("تعذر تحميل ملف الخط ") + ttfFile);
        known = loaded.insert(ttfFile, families);
    }
    // A copy, so that the fallback appended below does not get into the cached list.
    QStringList families = *known;
    const QString fallback = QStringLiteral("Noto Sans Arabic");
    if (!families.contains(fallback))
        families.append(fallback);
    return DocumentFont{families};
}

// The device is kept by reference and must outlive the painter. Beginning to paint already gives
// the device its first page, though `m_pages` counts it only when something is drawn.
DocumentPainter::DocumentPainter(QPagedPaintDevice& device, DocumentPage page, DocumentFont font,
                                 TextForm form, DocumentFooter footer)
    : m_device(device), m_page(std::move(page)), m_font(std::move(font)), m_form(form),
      m_footer(std::move(footer))
{
    // The layout in points, fitted to whatever the device paints on.
    const qreal scale =
        std::min(device.width() / m_page.size.width(), device.height() / m_page.size.height());
    // The smaller of the two ratios keeps the proportions and fits the whole page. A 595.28-point
    // width on about 2480 pixels (300 dpi) gives a scale near 4.17.
    m_painter.begin(&device);
    m_painter.setLayoutDirection(Qt::RightToLeft);
    m_painter.setRenderHint(QPainter::Antialiasing);
    m_painter.scale(scale, scale);
    m_y = m_page.margins.top();
}

DocumentPainter::~DocumentPainter()
{
    m_painter.end();
}

qreal DocumentPainter::bottom() const
{
    qreal bottom = m_page.size.height() - m_page.margins.bottom();
    if (m_footer.lines.isEmpty())
        return bottom;
    const qreal line = QFontMetricsF(font(m_footer.size, false), &m_device).height();
    return bottom - m_footer.gapAbove - m_footer.lines.size() * line -
           (m_footer.lines.size() - 1) * m_footer.spacing;
}

void DocumentPainter::newPage()
{
    if (m_pages > 0)
        m_device.newPage();
    // Counted before the footer and decoration are drawn: `text`, `box` and `rule` open a page
    // while the count is 0 and would otherwise call back into here without end.
    ++m_pages;
    m_y = m_page.margins.top();
    m_pageEmpty = true;
    footer();
    if (m_decoration) {
        const qreal top = m_y;
        m_decoration(*this);
        // Decoration does not move the content or make the page hold any.
        m_y = top;
        m_pageEmpty = true;
    }
}

// Makes sure a block of `height` can start at `m_y`, opening a page if it would pass the bottom. A
// block taller than a whole page stays on a page that is still empty and runs over its foot, since
// another page would not help. Read `m_y` only after this call.
void DocumentPainter::room(qreal height)
{
    if (m_pages == 0)
        newPage();
    else if (!m_pageEmpty && m_y + height > bottom())
        newPage();
}

QFont DocumentPainter::font(qreal size, bool bold) const
{
    QFont f;
    f.setFamilies(m_font.families);
    // The painter draws in points scaled to the device, so a size is given in its units.
    f.setPointSizeF(size * 72.0 / m_device.logicalDpiY());
    f.setBold(bold);
    return f;
}

// The cache key of a laid-out text, such as "12b2/1/200|..." for bold 12, right-aligned, one line,
// 200 wide. Colour is left out because it does not change the layout. The text comes last, so
// separators inside it cannot be confused with the fields. A new style value that affects layout
// has to be added here.
QString DocumentPainter::layoutKey(const QString& text, const TextStyle& style, qreal width)
{
    QString key;
    key.reserve(text.size() + 40);
    key += QString::number(style.size, 'g', 10);
    key += QLatin1Char(style.bold ? 'b' : 'r');
    key += QString::number(int(style.alignment));
    key += QLatin1Char('/');
    key += QString::number(style.maxLines);
    key += QLatin1Char('/');
    key += QString::number(width, 'g', 17);
    key += QLatin1Char('|');
    key += text;
    return key;
}

qreal DocumentPainter::textHeight(const QString& text, const TextStyle& style, qreal width) const
{
    const QString key = layoutKey(text, style, width);
    if (const auto known = m_heights.constFind(key); known != m_heights.cend())
        return *known;
    QTextLayout layout(text, font(style.size, style.bold), &m_device);
    layout.setTextOption(textOption(style.alignment, true));
    const qreal height = layOut(layout, width, style.maxLines);
    m_heights.insert(key, height);
    return height;
}

qreal DocumentPainter::textWidth(const QString& text, const TextStyle& style) const
{
    // No real width applies to an unwrapped text, so -1 stands in its place.
    const QString key = layoutKey(text, style, -1);
    if (const auto known = m_widths.constFind(key); known != m_widths.cend())
        return *known;
    const qreal width = naturalWidth(text, style);
    m_widths.insert(key, width);
    return width;
}

qreal DocumentPainter::naturalWidth(const QString& text, const TextStyle& style) const
{
    QTextLayout layout(text, font(style.size, style.bold), &m_device);
    layout.setTextOption(textOption(style.alignment, false));
    layout.beginLayout();
    QTextLine line = layout.createLine();
    qreal width = 0;
    if (line.isValid()) {
        // Puts all the characters on this one line, whatever its width, so the natural width
        // covers the whole text.
        line.setNumColumns(int(text.size()));
        width = line.naturalTextWidth();
    }
    layout.endLayout();
    return width;
}

void DocumentPainter::line(const QString& content, const TextStyle& style)
{
    const qreal height = textHeight(content, style, width());
    // May move to a new page, so the box is built from `m_y` only afterwards.
    room(height);
    text(QRectF(left(), m_y, width(), height), content, style, false);
    m_y += height;
}

// Draws in `box` without moving `m_y` or checking the page's bottom. Nothing is clipped: a text
// higher than its box runs below it, or equally above and below when centred. Centred, a text 24
// high in a box of 40 starts 8 down.
void DocumentPainter::text(const QRectF& box, const QString& content, const TextStyle& style, bool centred)
{
    if (m_pages == 0)
        newPage();
    m_pageEmpty = false;
    const QColor colour = style.colour.isValid() ? style.colour : kInk;
    if (m_form == TextForm::Outlines) {
        // The glyphs are placed here, so a device that replays the painting without the text's
        // direction still shows it right to left.
        const Outline& shaped = outline(content, style, box.width());
        const QPointF origin(box.left(),
                             centred ? box.top() + (box.height() - shaped.height) / 2 : box.top());
        m_painter.fillPath(shaped.path.translated(origin), colour);
        return;
    }
    const QFont f = font(style.size, style.bold);
    QTextLayout layout(content, f, &m_device);
    layout.setTextOption(textOption(style.alignment, true));
    // Beyond its line limit a text is not printed: only the lines laid out are drawn.
    const qreal height = layOut(layout, box.width(), style.maxLines);
    const QPointF origin(box.left(), centred ? box.top() + (box.height() - height) / 2 : box.top());
    m_painter.save();
    m_painter.setPen(colour);
    m_painter.setFont(f);
    layout.draw(&m_painter, origin);
    m_painter.restore();
}

// Shapes the text once into a single path with its corner at 0,0, which the caller shifts into
// place and colours. The reference points into `m_outlines`, so use it before another outline is
// added.
const DocumentPainter::Outline& DocumentPainter::outline(const QString& content, const TextStyle& style,
                                                         qreal width)
{
    const QString key = layoutKey(content, style, width);
    if (const auto known = m_outlines.constFind(key); known != m_outlines.cend())
        return *known;
    QTextLayout layout(content, font(style.size, style.bold), &m_device);
    layout.setTextOption(textOption(style.alignment, true));
    Outline shaped;
    // Beyond its line limit a text is not printed: only the lines laid out are drawn.
    shaped.height = layOut(layout, width, style.maxLines);
    for (const QGlyphRun& run : layout.glyphRuns()) {
        const QRawFont raw = run.rawFont();
        // Glyph numbers mean something only within one font, and a text that falls back to another
        // family has runs in several. Shapes are therefore kept apart by family, pixel size,
        // weight and style.
        QHash<quint32, QPainterPath>& glyphs =
            m_glyphs[raw.familyName() + QLatin1Char('/') + QString::number(raw.pixelSize(), 'g', 17) +
                     QLatin1Char('/') + QString::number(raw.weight()) + QLatin1Char('/') +
                     QString::number(int(raw.style()))];
        const QList<quint32> indexes = run.glyphIndexes();
        const QList<QPointF> places = run.positions();
        for (qsizetype g = 0; g < indexes.size(); ++g) {
            auto glyph = glyphs.constFind(indexes.at(g));
            if (glyph == glyphs.cend())
                glyph = glyphs.insert(indexes.at(g), raw.pathForGlyph(indexes.at(g)));
            // The cached shape is relative to the glyph's own origin, and the run's position puts
            // it in the layout.
            shaped.path.addPath(glyph->translated(places.at(g)));
        }
    }
    return *m_outlines.insert(key, shaped);
}

qreal DocumentPainter::rowHeight(const QList<TableCell>& cells, const QList<qreal>& widths) const
{
    qreal height = 0;
    for (qsizetype i = 0; i < cells.size() && i < widths.size(); ++i) {
        const CellStyle& s = cells.at(i).style;
        // Padding wider than the cell would leave no width to wrap in, so at least 1 is kept.
        const qreal inner = std::max<qreal>(1, widths.at(i) - s.padding.left() - s.padding.right());
        const qreal need = textHeight(cells.at(i).text, s.text, inner) + s.padding.top() + s.padding.bottom();
        // `minHeight` is compared with the padded height: a text of 24 with 4 above and below
        // needs 32, so a minimum of 20 changes nothing.
        height = std::max({height, need, s.minHeight});
    }
    return height;
}

// Paints the cells from the left margin rightwards in list order, all as high as the highest. A
// row is never split between pages. Cells without a width, or widths without a cell, are ignored.
void DocumentPainter::row(const QList<TableCell>& cells, const QList<qreal>& widths)
{
    const qreal height = rowHeight(cells, widths);
    room(height);
    m_pageEmpty = false;
    qreal x = left();
    for (qsizetype i = 0; i < cells.size() && i < widths.size(); ++i) {
        const CellStyle& s = cells.at(i).style;
        const QRectF cell(x, m_y, widths.at(i), height);
        // Fill, border, then text, so that the fill covers neither of the others in its cell. An
        // invalid colour means none.
        if (s.fill.isValid())
            m_painter.fillRect(cell, s.fill);
        if (s.border.isValid() && s.borderWidth > 0) {
            m_painter.save();
            m_painter.setPen(QPen(s.border, s.borderWidth));
            m_painter.setBrush(Qt::NoBrush);
            m_painter.drawRect(cell);
            m_painter.restore();
        }
        text(cell.marginsRemoved(s.padding), cells.at(i).text, s.text, true);
        x += widths.at(i);
    }
    m_y += height;
}

// Leaves `m_y` and `m_pageEmpty` as they are, so a page holding just a box still counts as empty
// to `room`.
void DocumentPainter::box(const QRectF& rect, qreal radius, const QColor& fill, const QColor& border,
                          qreal borderWidth)
{
    if (m_pages == 0)
        newPage();
    m_painter.save();
    m_painter.setPen(border.isValid() && borderWidth > 0 ? QPen(border, borderWidth) : QPen(Qt::NoPen));
    m_painter.setBrush(fill.isValid() ? QBrush(fill) : QBrush(Qt::NoBrush));
    m_painter.drawRoundedRect(rect, radius, radius);
    m_painter.restore();
}

void DocumentPainter::rule(qreal y, qreal thickness, const QColor& colour)
{
    if (m_pages == 0)
        newPage();
    // `y` is the middle of the rule: thickness 1 at y 100 covers 99.5 to 100.5.
    m_painter.fillRect(QRectF(left(), y - thickness / 2, width(), thickness), colour);
}

void DocumentPainter::footer()
{
    if (m_footer.lines.isEmpty())
        return;
    const qreal line = QFontMetricsF(font(m_footer.size, false), &m_device).height();
    // Adding the gap back to the content's limit makes the last line end exactly at the bottom
    // margin.
    qreal top = bottom() + m_footer.gapAbove;
    for (const DocumentFooter::Line& l : m_footer.lines) {
        const TextStyle style{
            .size = m_footer.size, .alignment = l.alignment, .colour = m_footer.colour, .maxLines = 1};
        text(QRectF(left(), top, width(), line), l.text, style, true);
        top += line + m_footer.spacing;
    }
    // The footer alone does not make a page hold content.
    m_pageEmpty = true;
}

QByteArray documentPdf(const DocumentPage& page, const DocumentPaint& paint, const QString& title)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        // The inner block destroys the writer before the bytes are returned. `paint` has to end
        // its painting before it returns, as the writer is its device.
        QPdfWriter writer(&buffer);
        writer.setResolution(300);
        QPageLayout layout = page.pageLayout();
        // Without margins the writer's width and height are the whole paper's, which the painter's
        // scale relies on. The page's own margins are applied by the painter, so keeping them here
        // would count them twice.
        layout.setMargins(QMarginsF(0, 0, 0, 0));
        writer.setPageLayout(layout);
        writer.setCreator(QStringLiteral("Velto"));
        if (!title.isEmpty())
            writer.setTitle(title);
        paint(writer, TextForm::Text);
    }
    return bytes;
}

} // namespace velto::receipts
