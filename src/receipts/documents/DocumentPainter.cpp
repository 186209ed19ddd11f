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
    option.setWrapMode(wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    return option;
}

// Lays `text` out in lines `width` wide, at most `maxLines` of them (0: all); returns their height.
qreal layOut(QTextLayout& layout, qreal width, int maxLines)
{
    layout.beginLayout();
    qreal height = 0;
    int lines = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, height));
        height += line.height();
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
    const bool landscape = size.width() > size.height();
    const QSizeF portrait = landscape ? size.transposed() : size;
    return QPageLayout(QPageSize(portrait, QPageSize::Point),
                       landscape ? QPageLayout::Landscape : QPageLayout::Portrait, margins,
                       QPageLayout::Point);
}

Result<DocumentFont> loadDocumentFont(const QString& ttfFile)
{
    static QHash<QString, QStringList> loaded;
    auto known = loaded.constFind(ttfFile);
    if (known == loaded.cend()) {
        const int id = QFontDatabase::addApplicationFont(ttfFile);
        const QStringList families = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
        if (families.isEmpty())
            return Error::of(QLatin1StringView("font"), QStringLiteral("تعذر تحميل ملف الخط ") + ttfFile);
        known = loaded.insert(ttfFile, families);
    }
    QStringList families = *known;
    const QString fallback = QStringLiteral("Noto Sans Arabic");
    if (!families.contains(fallback))
        families.append(fallback);
    return DocumentFont{families};
}

DocumentPainter::DocumentPainter(QPagedPaintDevice& device, DocumentPage page, DocumentFont font,
                                 TextForm form, DocumentFooter footer)
    : m_device(device), m_page(std::move(page)), m_font(std::move(font)), m_form(form),
      m_footer(std::move(footer))
{
    // The layout in points, fitted to whatever the device paints on.
    const qreal scale =
        std::min(device.width() / m_page.size.width(), device.height() / m_page.size.height());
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

qreal DocumentPainter::textHeight(const QString& text, const TextStyle& style, qreal width) const
{
    QTextLayout layout(text, font(style.size, style.bold), &m_device);
    layout.setTextOption(textOption(style.alignment, true));
    return layOut(layout, width, style.maxLines);
}

qreal DocumentPainter::textWidth(const QString& text, const TextStyle& style) const
{
    QTextLayout layout(text, font(style.size, style.bold), &m_device);
    layout.setTextOption(textOption(style.alignment, false));
    layout.beginLayout();
    QTextLine line = layout.createLine();
    qreal width = 0;
    if (line.isValid()) {
        line.setNumColumns(int(text.size()));
        width = line.naturalTextWidth();
    }
    layout.endLayout();
    return width;
}

void DocumentPainter::line(const QString& content, const TextStyle& style)
{
    const qreal height = textHeight(content, style, width());
    room(height);
    text(QRectF(left(), m_y, width(), height), content, style, false);
    m_y += height;
}

void DocumentPainter::text(const QRectF& box, const QString& content, const TextStyle& style, bool centred)
{
    if (m_pages == 0)
        newPage();
    m_pageEmpty = false;
    const QFont f = font(style.size, style.bold);
    const QTextOption option = textOption(style.alignment, true);
    QTextLayout layout(content, f, &m_device);
    layout.setTextOption(option);
    // Beyond its line limit a text is not printed: only the lines laid out are drawn.
    const qreal height = layOut(layout, box.width(), style.maxLines);
    const QPointF origin(box.left(), centred ? box.top() + (box.height() - height) / 2 : box.top());
    const QColor colour = style.colour.isValid() ? style.colour : kInk;
    m_painter.save();
    m_painter.setPen(colour);
    m_painter.setFont(f);
    if (m_form == TextForm::Text) {
        layout.draw(&m_painter, origin);
    } else {
        // The glyphs are placed here, so a device that replays the painting without the text's
        // direction still shows it right to left.
        for (const QGlyphRun& run : layout.glyphRuns()) {
            const QRawFont raw = run.rawFont();
            const QList<quint32> glyphs = run.glyphIndexes();
            const QList<QPointF> places = run.positions();
            QPainterPath outline;
            for (qsizetype g = 0; g < glyphs.size(); ++g)
                outline.addPath(raw.pathForGlyph(glyphs.at(g)).translated(places.at(g)));
            m_painter.fillPath(outline.translated(origin), colour);
        }
    }
    m_painter.restore();
}

qreal DocumentPainter::rowHeight(const QList<TableCell>& cells, const QList<qreal>& widths) const
{
    qreal height = 0;
    for (qsizetype i = 0; i < cells.size() && i < widths.size(); ++i) {
        const CellStyle& s = cells.at(i).style;
        const qreal inner = std::max<qreal>(1, widths.at(i) - s.padding.left() - s.padding.right());
        const qreal need = textHeight(cells.at(i).text, s.text, inner) + s.padding.top() + s.padding.bottom();
        height = std::max({height, need, s.minHeight});
    }
    return height;
}

void DocumentPainter::row(const QList<TableCell>& cells, const QList<qreal>& widths)
{
    const qreal height = rowHeight(cells, widths);
    room(height);
    m_pageEmpty = false;
    qreal x = left();
    for (qsizetype i = 0; i < cells.size() && i < widths.size(); ++i) {
        const CellStyle& s = cells.at(i).style;
        const QRectF cell(x, m_y, widths.at(i), height);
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
    m_painter.fillRect(QRectF(left(), y - thickness / 2, width(), thickness), colour);
}

void DocumentPainter::footer()
{
    if (m_footer.lines.isEmpty())
        return;
    const qreal line = QFontMetricsF(font(m_footer.size, false), &m_device).height();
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
        QPdfWriter writer(&buffer);
        writer.setResolution(300);
        QPageLayout layout = page.pageLayout();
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
